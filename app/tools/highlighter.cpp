/*
 * Toggles a colour over whole words, from a pointer drag or from a selection that already exists.
 * The constructor hooks the drag handlers into the state's pointer targets; hlStart, hlMove and
 * hlEnd then share hlDrag, from whose anchor and focus hlRange works out the word range afresh
 * each time. While the drag runs hlShow only paints a preview; hlEnd takes it away again before it
 * commits. The free functions at the top work on plain values and do the toggling for both ways
 * in.
 */
#include "app/tools/highlighter.h"

#include <algorithm>
#include <utility>

#include "app/editor/ink_page_state.h"
#include "app/editor/page_stack.h"
#include "app/editor/undo_journal.h"
#include "app/model/formatting.h"
#include "app/model/ids.h"
#include "app/model/markdown.h"
#include "app/model/text_box_geometry.h"
#include "app/pages/page_text.h"
#include "app/pages/text_field.h"
#include "app/pages/text_focus.h"
#include "app/pdf/web_links.h"

namespace plumwick {

namespace {

// Punctuation ends a word: from a caret after the d of "don't" the range widens to "don" alone.
bool wordy(QChar c) {
  return c.isLetterOrNumber();
}

bool blank(QChar c) {
  return QString(c).trimmed().isEmpty();
}

PgRef refOf(const InkPageState& s, const Pg& page) {
  for (const PgRef& p : s.pages) {
    if (p.get() == &page) return p;
    if (p->side.get() == &page) return p->side;
  }
  return {};
}

bool collapsedOrNone(const TextValue& v) {
  return !v.hasSelection() || v.selection.isCollapsed();
}

}  // namespace

// For "one two", anchor 1 and focus 5 give [0, 7). A caret between two blanks finds no letter on
// either side and gives an empty range.
std::pair<int, int> wordRange(const QString& text, int anchor, int focus, bool pdf) {
  const int n = int(text.size());
  int start = std::clamp(std::min(anchor, focus), 0, n);
  int end = std::clamp(std::max(anchor, focus) + (pdf ? 1 : 0), start, n);
  while (start > 0 && wordy(text[start - 1])) --start;
  while (end < n && wordy(text[end])) ++end;
  return {start, end};
}

Styled toggledHighlight(const Styled& styled, int start, int end, std::uint32_t colour) {
  const MarkValue value = std::int64_t(colour);
  const bool on = !hasStyle(styled, Kind::highlight, start, end, value);
  return setStyle(styled, Kind::highlight, start, end, on, value);
}

QList<PageRect> highlightRects(const QVector<QRectF>& boxes, int start, int end) {
  QList<PageRect> out;
  for (const QRectF& r : lineRects(boxes, start, end)) out.append(PageRect{r.left(), r.top(), r.right(), r.bottom()});
  return out;
}

QList<PdfHighlight> toggledPdfHighlights(const QList<PdfHighlight>& highlights, const QString& text,
                                         const QVector<QRectF>& boxes, int start, int end, std::uint32_t c) {
  // Blanks are skipped, so two highlighted words with a bare space between them still toggle off.
  // One visible character without the colour is enough to turn the whole call into adding.
  bool remove = true;
  for (int i = std::max(start, 0); i < std::min(end, int(text.size())) && remove; ++i) {
    if (blank(text[i])) continue;
    remove = std::any_of(highlights.begin(), highlights.end(),
                         [&](const PdfHighlight& h) { return h.color == c && h.from <= i && i < h.to; });
  }
  QList<PdfHighlight> out;
  QList<PdfHighlight> touching;
  for (const PdfHighlight& h : highlights) {
    // A highlight that merely shares an end with the range meets it without overlapping. For the
    // range [4, 7), a highlight [0, 4) of the same colour is gathered for merging, while one of
    // another colour stays as it is.
    const bool meets = h.from <= end && h.to >= start;
    const bool overlaps = h.from < end && start < h.to;
    if (meets && (h.color == c || overlaps))
      touching.append(h);
    else
      out.append(h);
  }
  auto add = [&](int from, int to) { out.append(PdfHighlight(c, from, to, highlightRects(boxes, from, to), newId())); };
  if (remove) {
    // What lies outside the range stays, as highlights of their own.
    for (const PdfHighlight& h : touching) {
      if (h.color != c) continue;
      // Taking [4, 7) out of [0, 10) leaves [0, 4) and [7, 10). A neighbour [0, 4) that only
      // touched the range comes back whole, under a new id.
      if (h.from < start) add(h.from, start);
      if (end < h.to) add(end, h.to);
    }
    return out;
  }
  // The new highlight spans everything gathered: [4, 7) with [0, 4) and [6, 9) becomes [0, 9).
  int from = start, to = end;
  for (const PdfHighlight& h : touching) {
    if (h.color != c) continue;
    from = std::min(from, h.from);
    to = std::max(to, h.to);
  }
  add(from, to);
  return out;
}

// -- Highlighter --

Highlighter::Highlighter(InkPageState& s) : state(s) {
  // The handlers keep this object's address, so it has to outlive their use by the state.
  PointerTargets& t = state.targets;
  t.hlStart = [this](QPointF p, QPointF local) { return hlStart(p, local); };
  t.hlMove = [this](const PointerEvent& e) { hlMove(state.toCanvas(e.position), e.position); };
  t.hlEnd = [this](bool cancel) { hlEnd(cancel); };
  t.hlDrag = [this] { return hlDrag.has_value(); };
}

// hlShow sets selectionHl before it asks for a selection, which lets this search pass over the
// preview of a drag.
Pg* Highlighter::pdfSelected() const {
  for (Pg* p : state.all())
    if (p->selection && !p->selectionHl) return p;
  return nullptr;
}

std::optional<TextBox> Highlighter::boxOf(const Pg& page, const QString& id) const {
  for (const TextBox& b : page.doc()->texts())
    if (b.id() == id) return b;
  return std::nullopt;
}

PageText* Highlighter::selectedField() {
  // While a box is edited the page texts are not searched, even when the box itself has no
  // selection.
  if (state.editing) {
    if (state.ctl && state.boxFocus && state.boxFocus->hasFocus() && !collapsedOrNone(state.ctl->value()))
      return state.ctl.get();
    return nullptr;
  }
  for (Pg* p : state.all()) {
    if (p->isPdf() || !p->text || !p->focus || !p->focus->hasFocus()) continue;
    if (!collapsedOrNone(p->text->value())) return p->text.get();
  }
  return nullptr;
}

void Highlighter::pressHighlighter() {
  if (!selectedField() && !pdfSelected()) {
    state.choose(Tool::highlighter);
    return;
  }
  // The tool is set directly here because choosing it a second time would go back to the pen, and
  // the selection must be highlighted whichever tool was on.
  if (state.tool != Tool::highlighter) {
    state.tool = Tool::highlighter;
    emit state.rebuild();
  }
  highlightSelection(state.hlColour);
}

void Highlighter::highlightSelection(std::uint32_t colour) {
  if (Pg* page = pdfSelected()) {
    const auto [start, end] = *page->selection;
    // The search covers more than the current page, so the page found is entered before the
    // commit.
    state.enter(*page);
    journal::commit(state, std::make_shared<const Doc>(highlightPdf(*page, start, end, colour)));
    if (state.targets.pdfClearSelection) state.targets.pdfClearSelection();
    return;
  }
  PageText* text = selectedField();
  if (!text) return;
  // A step of its own, even right after typing.
  state.lastTextAt = -InkPageState::dayUs;
  const Selection sel = text->value().selection;
  // The caret collapses to the end of the range, so the next press finds no selection here and
  // goes on to choosing the tool.
  text->apply(toggledHighlight(text->styled(), sel.start(), sel.end(), colour), Selection::caret(sel.end()));
}

std::optional<Highlighter::Hit> Highlighter::hlAt(QPointF point, QPointF screen, const Drag* going) {
  Pg& page = state.current();
  const textBox::Look& look = state.boxLook();
  if (going && going->box) {
    // Once in a box, the drag stays with it wherever the pointer goes.
    const std::optional<TextBox> box = boxOf(page, *going->box);
    if (!box) return std::nullopt;
    return Hit{box->id(), textBox::indexAt(*box, point, look)};
  }
  // Boxes are looked up only at the start. A drag begun on page text therefore never jumps into a
  // box it passes over, and its anchor and focus stay indices into one text.
  if (!going) {
    const QList<TextBox> boxes = state.boxesAt(point);
    if (!boxes.isEmpty()) return Hit{boxes.front().id(), textBox::indexAt(boxes.front(), point, look)};
  }
  if (page.isPdf()) {
    if (!state.targets.pdfCharAt) return std::nullopt;
    // A running drag looks four times as far for a character as its start did, so the pointer may
    // stray between lines without losing the range.
    const std::optional<int> i = state.targets.pdfCharAt(point, going ? dragSlop : startSlop);
    if (!i) return std::nullopt;
    return Hit{std::nullopt, *i};
  }
  if (!going && !state.onPageText(screen)) return std::nullopt;
  TextField* field = state.targets.textField ? state.targets.textField(page) : nullptr;
  if (!field) return std::nullopt;
  return Hit{std::nullopt, field->layout()->positionAt(field->toField(screen)).offset};
}

bool Highlighter::hlStart(QPointF point, QPointF screen) {
  const std::optional<Hit> hit = hlAt(point, screen, nullptr);
  if (!hit) return false;
  // Focus starts equal to anchor, so a press released without moving highlights the word under it.
  hlDrag = Drag{hit->box, hit->index, refOf(state, state.current()), hit->index};
  hlShow();
  return true;
}

void Highlighter::hlMove(QPointF point, QPointF screen) {
  // The drag belongs to the page it began on; moves are ignored once that page is gone or no
  // longer current.
  if (!hlDrag || hlDrag->page.lock().get() != &state.current()) return;
  const std::optional<Hit> hit = hlAt(point, screen, &*hlDrag);
  // Within one character or caret position nothing changes.
  if (!hit || hit->index == hlDrag->focus) return;
  hlDrag->focus = hit->index;
  hlShow();
}

Highlighter::Range Highlighter::hlRange(const Drag& drag) {
  const PgRef page = drag.page.lock();
  if (!page) return {};
  QString text;
  if (drag.box) {
    // Box text is stored as Markdown, but the range is measured on the parsed text, the same form
    // hlEnd toggles. If the box has vanished the text stays empty, the range becomes [0, 0) and
    // hlEnd changes nothing.
    if (const std::optional<TextBox> box = boxOf(*page, *drag.box)) text = parseMarkdown(box->text()).text();
  } else if (page->isPdf()) {
    text = page->pdfText;
  } else if (page->text) {
    text = page->text->value().text;
  }
  const auto [start, end] = wordRange(text, drag.anchor, drag.focus, page->isPdf() && !drag.box);
  return {text, start, end};
}

void Highlighter::hlShow() {
  if (!hlDrag) return;
  const PgRef page = hlDrag->page.lock();
  if (!page) return;
  const Range r = hlRange(*hlDrag);
  const std::uint32_t c = state.hlColour;
  if (hlDrag->box) {
    boxPreview.set(BoxPreview{*hlDrag->box, r.start, r.end, c});
  } else if (!page->isPdf()) {
    if (page->text) page->text->showPreview(TextPreview{TextRange{r.start, r.end}, c});
  } else {
    // The PDF selection shows the range, painted as a highlight while the preview colour is set.
    page->selectionHl = c;
    // pdfSelect is given the last character itself: [4, 7) is passed as 4 and 6. An empty range
    // would put the end before the start, hence the test.
    if (r.start < r.end && state.targets.pdfSelect) state.targets.pdfSelect(r.start, r.end - 1);
  }
}

// Takes the drag as an argument because hlEnd has already emptied hlDrag. The PDF selection is
// cleared only if selectionHl marks it as a preview.
void Highlighter::hlClear(const Drag& drag) {
  boxPreview.set(std::nullopt);
  const PgRef page = drag.page.lock();
  if (!page) return;
  if (page->text) page->text->showPreview(std::nullopt);
  if (page->selectionHl) {
    page->selectionHl.reset();
    if (state.targets.pdfClearSelection) state.targets.pdfClearSelection();
  }
}

void Highlighter::hlEnd(bool cancel) {
  if (!hlDrag) return;
  const Drag drag = *std::exchange(hlDrag, std::nullopt);
  const Range r = hlRange(drag);
  hlClear(drag);
  if (cancel || r.start >= r.end) return;
  const PgRef page = drag.page.lock();
  if (!page || page.get() != &state.current()) return;
  const std::uint32_t c = state.hlColour;
  if (drag.box) {
    const std::optional<TextBox> box = boxOf(*page, *drag.box);
    if (!box) return;
    const QString text = toMarkdown(toggledHighlight(parseMarkdown(box->text()), r.start, r.end, c));
    QList<TextBox> boxes;
    // The list is rebuilt in its old order with only the text of this box changed; its id, place
    // and sizes carry over.
    for (const TextBox& b : page->doc()->texts())
      boxes.append(b.id() == box->id() ? TextBox(box->at(), text, box->lineHeight(), box->size(), box->id(),
                                                 box->fixedWidth(), box->wide())
                                       : b);
    journal::commit(state, std::make_shared<const Doc>(page->doc()->withBoxes(std::move(boxes))));
  } else if (page->isPdf()) {
    journal::commit(state, std::make_shared<const Doc>(highlightPdf(*page, r.start, r.end, c)));
  } else if (PageText* text = page->text.get()) {
    // Its own step of the text history, never merged into typing just before.
    state.lastTextAt = -InkPageState::dayUs;
    text->apply(toggledHighlight(text->styled(), r.start, r.end, c), text->value().selection);
  }
}

Doc Highlighter::highlightPdf(Pg& page, int start, int end, std::uint32_t colour) {
  const Doc& d = *page.doc();
  return Doc(d.strokes(), d.texts(),
             toggledPdfHighlights(d.highlights(), page.pdfText, page.pdfBoxes, start, end, colour), d.cuts(),
             d.pictures());
}

void Highlighter::paintInto(PageStack& stack) {
  stack.boxPreview = [this](const Pg& page, const TextBox& box) -> std::optional<Preview> {
    const std::optional<BoxPreview>& p = boxPreview.value();
    // The preview value names a box but no page, so the page is checked through the running drag.
    if (!p || p->box != box.id() || !hlDrag || hlDrag->page.lock().get() != &page) return std::nullopt;
    return Preview{p->start, p->end, p->color};
  };
}

}  // namespace plumwick
