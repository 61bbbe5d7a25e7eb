/*
 * Adds and removes the side page beside a PDF page, and works out where margin tabs and the scroll
 * thumb stand. addSide loads stored files through poolRun; then makeSide builds the record, a
 * journal step is added and putSide attaches the side page. removeSide detaches through the same
 * putSide, and step() replays both kinds of journal step for undo and redo. putSide is the one
 * place here that changes page.side and page.entry->side, so the two stay in step.
 */
#include "app/editor/side_pages.h"

#include <QPointer>
#include <algorithm>

#include "app/base/pool_run.h"
#include "app/editor/ink_page_state.h"
#include "app/model/markdown.h"
#include "app/pages/page_text_layer.h"
#include "app/pages/page_texts.h"

namespace plumwick {

namespace {

constexpr double barW = 4, barInset = 4, barEnds = 8, minThumb = 28;

struct Loaded {
  Doc content;
  QString text;
};

}  // namespace

SidePages::SidePages(InkPageState& s) : state(s) {
  if (!state.hooks.sideAt) state.hooks.sideAt = [this](QPointF p) { return sideAt(p); };
}

PgRef SidePages::refOf(const Pg& page) const {
  for (const PgRef& p : state.pages)
    if (p.get() == &page) return p;
  return {};
}

// Does nothing without a folder, for a page that is no PDF or has no id, or when a side page is
// already attached. The future finishes in those cases too, so callers must look at page->side for
// the outcome.
QFuture<void> SidePages::addSide(const PgRef& page) {
  if (!state.dir || !page || !page->entry || page->entry->id.isEmpty() || !page->isPdf() || page->side)
    return QtFuture::makeReadyFuture();
  if (state.hooks.finishEdit) state.hooks.finishEdit(false, false);
  const PageEntry entry = PageEntry::sideOf(page->entry->id);
  std::optional<NoteFiles> files;
  try {
    files.emplace(state.dir->path(), entry, state.sheet());
  } catch (const std::exception&) {
    return QtFuture::makeReadyFuture();
  }
  QPointer<InkPageState> self(&state);
  std::weak_ptr<Pg> weak = page;
  // Files an earlier side page of this page left are read back; missing ones are an empty page.
  return poolRun([files = *files] {
           Loaded got;
           try {
             got.content = files.loadNow();
           } catch (const std::exception&) {
           }
           got.text = files.loadTextNow();
           return got;
         })
      .then(&state, [self, weak, entry, files = *files](const Loaded& got) {
        const PgRef p = weak.lock();
        // Things may have changed during the load: if a second addSide for the same page finished
        // first, p->side is set and this result is dropped.
        if (!self || !self->mounted() || !p || p->side || !self->pages.contains(p)) return;
        SidePages& sides = *self->sidePages;
        const PgRef side = sides.makeSide(*p, entry, files, got.content, got.text);
        // Steps from journalAt on are undone ones and go: with 5 steps and journalAt 3, two are
        // dropped, the new step gets index 3 and journalAt becomes 4.
        self->journal.erase(self->journal.begin() + self->journalAt, self->journal.end());
        self->journal.append({QStringLiteral("k"), side});
        self->journalAt += 1;
        sides.putSide(*p, side);
        self->work(*side);
        std::weak_ptr<Pg> weakSide = side;
        self->clock.afterNextFrame([self, weak, weakSide] {
          const PgRef owner = weak.lock();
          const PgRef s = weakSide.lock();
          if (!self || !self->mounted() || !owner || !s || owner->side != s) return;
          if (self->hooks.focusText)
            self->hooks.focusText(*s);
          else if (s->focus)
            s->focus->requestFocus();
        });
      });
}

PgRef SidePages::makeSide(Pg& page, const PageEntry& entry, const NoteFiles& files, const Doc& content,
                          const QString& text) {
  auto side = std::make_shared<Pg>(entry);
  side->parent = &page;
  side->files = files;
  PageText& controller = textOf(*side);
  if (state.hooks.wire) state.hooks.wire(*side);
  // Loading the stored text is not an edit: the seen revision runs ahead of it.
  side->textSeen = controller.version() + 1;
  controller.apply(parseMarkdown(text), Selection{-1, -1});
  side->textSeen = controller.version();
  side->textHistory = {controller.snap()};
  side->textAt = 0;
  const TextMeasure measured = measureText(controller);
  side->textH = measured.height;
  side->tailBlank = measured.tail;
  // Puts the stored content under each snapshot already in the history, so going back to the first
  // one keeps what was loaded.
  for (DocRef& snapshot : side->history) snapshot = std::make_shared<const Doc>(content.plus(*snapshot));
  return side;
}

void SidePages::putSide(Pg& page, const PgRef& side) {
  if (page.side && page.side->focus && page.side->focus->hasFocus()) page.side->focus->unfocus();
  const PgRef old = page.side;
  page.side = side;
  if (side) side->parent = &page;
  // Done before writeManifest runs, so that hook finds the entry up to date.
  if (page.entry) page.entry->side = side && side->entry ? std::make_shared<const PageEntry>(*side->entry) : nullptr;
  if (!side && old && state.side == old.get()) state.side = nullptr;
  emit state.rebuild();
  if (state.hooks.writeManifest) state.hooks.writeManifest();
  state.viewChanged();
}

void SidePages::removeSide(const PgRef& side) {
  // A side page that was already detached or replaced is left alone, so no second journal step is
  // made for it.
  if (!side || !side->parent || side->parent->side != side) return;
  if (state.hooks.finishEdit) state.hooks.finishEdit(false, false);
  state.journal.erase(state.journal.begin() + state.journalAt, state.journal.end());
  state.journal.append({QStringLiteral("l"), side});
  state.journalAt += 1;
  // The side page keeps its parent pointer after this; step() needs it to find the owner.
  putSide(*side->parent, nullptr);
}

Pg* SidePages::sideAt(QPointF local) const {
  if (state.pages.isEmpty() || state.scale <= 0) return nullptr;
  Pg& hit = state.pageAtDoc((local - state.offset) / state.scale);
  return hit.parent ? &hit : nullptr;
}

// A frame of 400 with content of 1000 has a track of 384 and a thumb of 0.4 * 384 = 153.6. At
// sideY 300, half of the 600 that can scroll, the thumb starts at 8 + 115.2 = 123.2.
std::optional<QRectF> SidePages::scrollThumb(const Pg& side) const {
  const double frame = side.frameH, content = side.height;
  if (content - frame < 1 || frame <= 0) return std::nullopt;
  const double track = std::max(0.0, frame - 2 * barEnds);
  const double thumb = std::min(track, std::max(minThumb, frame / content * track));
  const double at = (track - thumb) * std::clamp(side.sideY / (content - frame), 0.0, 1.0);
  return QRectF(Pg::width - barInset - barW, barEnds + at, barW, thumb);
}

QList<DsMenuItem> SidePages::sideMenuItems() const {
  DsMenuItem remove;
  remove.value = QStringLiteral("remove");
  remove.label = QStringLiteral("Remove side page");
  remove.danger = true;
  remove.key = QStringLiteral("Remove side page");
  remove.icon = DsGlyph{0xE4A6};
  return {remove};
}

void SidePages::sideChosen(const PgRef& side, const QString& value) {
  if (state.mounted() && value == "remove") removeSide(side);
}

MarginTab SidePages::marginTab(int index, Pg& page) const {
  MarginTab tab;
  tab.open = page.extra(state.sheet()) > 0;
  // A margin that holds content cannot be closed.
  tab.enabled = !tab.open || page.usedRight() <= Pg::width;
  tab.key = "margin-tab:" + QString::number(index);
  tab.label = tab.open ? QStringLiteral("Close the margin") : QStringLiteral("Open a margin for notes beside the page");
  return tab;
}

// Does not check whether the margin holds content; a caller has to respect marginTab's enabled
// flag first.
void SidePages::tapMargin(Pg& page) {
  const bool open = page.extra(state.sheet()) > 0;
  state.work(page);
  page.marginW = open ? 0 : openedMargin;
  emit state.rebuild();
  state.viewChanged();
  state.followSizes();
}

QList<SidePages::TabPlace> SidePages::marginTabs() const {
  QList<TabPlace> out;
  if (state.sheet() || state.viewport.isEmpty()) return out;
  const double viewH = state.viewport.height();
  for (int i = 0; i < state.pages.size(); ++i) {
    const PgRef& p = state.pages[i];
    if (!p->isPdf() || !p->pdfPage) continue;
    const double top = state.offset.y() + p->top * state.scale;
    const double bottom = top + p->height * state.scale;
    if (bottom < 0 || top > viewH) continue;
    const double x = state.offset.x() + (p->left + Pg::width + p->shownExtra) * state.scale - tabW;
    double y = viewH / 2 - tabH / 2;
    // The tab is centred in the view but stays 20 pixels inside the page, 76 being tabH + 20. With
    // a view of 800 and a page from 500 to 1300, 372 becomes 520. A page under 96 pixels high
    // leaves clamp no valid range, so the tab goes to top + 20.
    y = bottom - 76 < top + 20 ? top + 20 : std::clamp(y, top + 20, bottom - 76);
    out.append({p, i, QRectF(x, y, tabW, tabH)});
  }
  return out;
}

void SidePages::step(const JournalStep& s, bool undo) {
  const PgRef& side = s.page;
  if (!side || !side->parent) return;
  Pg& owner = *side->parent;
  // Redoing "k" or undoing "l" attaches; the other two cases detach. The journal itself is left as
  // it is.
  const bool attach = (s.kind == "k") != undo;
  putSide(owner, attach ? side : nullptr);
}

}  // namespace plumwick
