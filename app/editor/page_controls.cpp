/*
 * Keeps a list of small controls laid over the pages and serves painting, hovering and presses
 * from it. place() rebuilds the list from the page stack and the margin tabs, and the rest works
 * on the last list placed, so it has to run again when the view moves. What must survive a
 * rebuild, the held control and the running fades, is stored by key instead of by position.
 * Hovering only changes a target opacity; the ticker moves the tabs there and repaints the area.
 */
#include "app/editor/page_controls.h"

#include <QPainterPath>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "app/base/frame_clock.h"
#include "app/design/ds_icon.h"
#include "app/design/ds_menu.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/page_list.h"
#include "app/editor/side_pages.h"

namespace plumwick {

namespace {

constexpr double cornerDip = 0.92, tabShrink = 0.98;
constexpr char32_t dots = 0xE1FE, tabOpenGlyph = 0xE138, tabClosedGlyph = 0xE13A;

}  // namespace

PageControls::PageControls(InkPageState& s, QWidget* a) : state(s), area(a) {}

// Defined here because the header only forward-declares Ticker, which the unique_ptr must see
// complete to delete.
PageControls::~PageControls() = default;

double PageControls::target(const PageControl& c) const {
  if (!c.enabled) return 0;
  return hover && c.rect.contains(*hover) ? 1.0 : tabIdle;
}

double PageControls::opacity(const QString& key) const {
  const auto found = fades.find(key);
  return found == fades.end() ? 0 : found->second.now;
}

// Each tab eases toward its look from where it is now; a tab seen for the
// first time starts at its look.
void PageControls::retarget() {
  const std::int64_t now = state.clock.nowUs();
  bool moving = false;
  for (const PageControl& c : shown) {
    if (c.look == PageControl::Look::corner) continue;
    const double to = target(c);
    auto [at, fresh] = fades.try_emplace(c.key, Fade{to, to, to, now});
    Fade& f = at->second;
    // Only a changed target restarts the clock, as place() also comes through here and would
    // otherwise hold a running fade at its start. If hovering ends at 0.775, the tab returns to
    // 0.55 from there, over a full 120 ms.
    if (!fresh && f.to != to) f = Fade{f.now, to, f.now, now};
    moving |= f.now != f.to;
  }
  if (!moving) return;
  if (!ticker) ticker = std::make_unique<Ticker>(state.clock, [this](std::int64_t) { tick(); });
  if (!ticker->isActive()) ticker->start();
}

void PageControls::tick() {
  const std::int64_t now = state.clock.nowUs();
  bool moving = false;
  for (auto& [key, f] : fades) {
    // From idle to hovered, after 60 ms: t = 0.5 and 0.55 + 0.45 * 0.5 = 0.775. The clamp holds
    // the end value however late a frame comes.
    const double t = std::clamp(double(now - f.startUs) / double(fadeUs), 0.0, 1.0);
    f.now = f.from + (f.to - f.from) * t;
    moving |= t < 1;
  }
  if (!moving && ticker) ticker->stop();
  if (area) area->update();
}

void PageControls::hoverAt(std::optional<QPointF> at) {
  hover = at;
  retarget();
}

const std::vector<PageControl>& PageControls::place(const PageStackList& stack) {
  shown.clear();
  const QTransform view = state.view();
  QPointer<InkPageState> self(&state);
  QPointer<QWidget> context = area;
  for (const StackItem& it : stack) {
    if (it.kind != StackItem::Kind::pageMenu && it.kind != StackItem::Kind::sideMenu) continue;
    // Only the corner goes through the view; the 32-pixel size is added after, so zoom does not
    // change it.
    const QPointF corner = view.map(it.rect.topLeft());
    PageControl c;
    c.rect = QRectF(corner, QSizeF(cornerSize, cornerSize));
    std::weak_ptr<Pg> weak = it.page;
    if (it.kind == StackItem::Kind::pageMenu) {
      const int n = it.index + 1;
      c.key = "page-menu:" + QString::number(n);
      c.label = "Page " + QString::number(n) + " menu";
      const int index = it.index;
      c.action = [self, context, weak, index] {
        const PgRef p = weak.lock();
        if (self && p && context) self->pageList->pageMenu(index, p, context);
      };
    } else {
      c.key = QStringLiteral("side-menu");
      c.label = QStringLiteral("Side page menu");
      c.action = [self, context, weak] {
        if (!self || !context) return;
        // The answer arrives after the user has picked, when the side page may be gone, so it is
        // looked up again.
        showDsMenu(context, self->sidePages->sideMenuItems()).then(self.data(), [self, weak](const DsResult& picked) {
          const PgRef side = weak.lock();
          if (self && side && picked) self->sidePages->sideChosen(side, picked->toString());
        });
      };
    }
    shown.push_back(std::move(c));
  }
  for (const SidePages::TabPlace& t : state.sidePages->marginTabs()) {
    const MarginTab tab = state.sidePages->marginTab(t.index, *t.page);
    PageControl c;
    c.look = tab.open ? PageControl::Look::tabOpen : PageControl::Look::tabClosed;
    c.key = tab.key;
    c.label = tab.label;
    c.rect = t.rect;
    c.enabled = tab.enabled;
    std::weak_ptr<Pg> weak = t.page;
    // A disabled tab is still listed, so that it can fade to 0, but has no action to press.
    if (tab.enabled)
      c.action = [self, weak] {
        const PgRef p = weak.lock();
        // The record can outlive its place in the note, so being alive is not enough.
        if (self && p && self->pages.contains(p)) self->sidePages->tapMargin(*p);
      };
    shown.push_back(std::move(c));
  }
  retarget();
  return shown;
}

void PageControls::paint(QPainter& p) const {
  // A neutral grey: the page's own greys (its hint, its lines) are bluish.
  const QColor ink(0xFF646464);
  for (const PageControl& c : shown) {
    const bool hovered = hover && c.rect.contains(*hover);
    const bool down = held == c.key;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (down) {
      // A corner menu dips, a tab shrinks a little, while held.
      const double k = c.look == PageControl::Look::corner ? cornerDip : tabShrink;
      // Scales about the centre: a held 32-pixel corner menu spans 29.44 pixels and stays in
      // place.
      p.translate(c.rect.center());
      p.scale(k, k);
      p.translate(-c.rect.center());
    }
    if (c.look == PageControl::Look::corner) {
      if (hovered || down) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x14000000));
        p.drawRoundedRect(c.rect, 10, 10);
      }
      paintGlyph(p, DsGlyph{dots, IconStyle::Bold}, c.rect, 20, ink);
    } else {
      // A disabled tab fades out: a margin that holds content stays open.
      const double shownAt = opacity(c.key);
      // Each turn of the loop saved the painter, so skipping a tab must restore it first.
      if (shownAt <= 0) {
        p.restore();
        continue;
      }
      p.setOpacity(shownAt);
      QPainterPath tab;
      const QRectF r = c.rect;
      const double radius = 10;
      tab.moveTo(r.right(), r.top());
      tab.lineTo(r.left() + radius, r.top());
      tab.quadTo(r.topLeft(), QPointF(r.left(), r.top() + radius));
      tab.lineTo(r.left(), r.bottom() - radius);
      tab.quadTo(r.bottomLeft(), QPointF(r.left() + radius, r.bottom()));
      tab.lineTo(r.right(), r.bottom());
      tab.closeSubpath();
      p.setPen(QPen(QColor(0xFFE3E6EA), 1));
      p.setBrush(hovered ? QColor(0xFFEEF0F3) : QColor(Qt::white));
      p.drawPath(tab);
      const char32_t glyph = c.look == PageControl::Look::tabOpen ? tabOpenGlyph : tabClosedGlyph;
      paintGlyph(p, DsGlyph{glyph, IconStyle::Bold}, r, 14, ink);
    }
    p.restore();
  }
}

bool PageControls::over(QPointF at) const {
  for (const PageControl& c : shown)
    if (c.enabled && c.rect.contains(at)) return true;
  return false;
}

bool PageControls::press(QPointF at) {
  for (const PageControl& c : shown) {
    if (!c.enabled || !c.rect.contains(at) || !c.action) continue;
    // The key is kept, not a pointer, because place() empties the vector and may run before the
    // release.
    held = c.key;
    if (area) area->update();
    return true;
  }
  return false;
}

void PageControls::release(QPointF at, bool up) {
  if (!held) return;
  const QString key = *std::exchange(held, std::nullopt);
  if (area) area->update();
  if (!up) return;
  for (const PageControl& c : shown) {
    if (c.key != key || !c.enabled || !c.rect.contains(at) || !c.action) continue;
    // A copy, since the action may lead to place(), which would destroy the function while it
    // runs. For the same reason the loop is left right after.
    auto act = c.action;
    act();
    return;
  }
}

}  // namespace plumwick
