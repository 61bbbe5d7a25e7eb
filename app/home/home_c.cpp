/*
 * Builds the home screen as Qt widget trees from the current LauncherState: homeDesk makes the
 * wide form with a sidebar, homePhone the narrow one with a floating New button. Both ask
 * placeList for the shown place's content and, when it has none, build the notes column of notices
 * and then tiles or an empty state. A build makes new widgets, so what must outlast one lives in
 * the object: the sidebar tweens in sideLooks and the start time of the card entrance. Taps and
 * menu choices are handed back to LauncherState, mostly through act() with a phrase naming the
 * action.
 */
#include "app/home/home_c.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "app/design/ds.h"
#include "app/design/ds_button.h"
#include "app/design/ds_label.h"
#include "app/design/ds_menu.h"
#include "app/design/ds_motion.h"
#include "app/design/ds_pressable.h"
#include "app/home/card_covers.h"
#include "app/home/create_tile.h"
#include "app/home/home_labels.h"
#include "app/home/home_notice.h"
#include "app/home/imported_place.h"
#include "app/home/imported_view.h"
#include "app/home/onenote_card.h"
#include "app/home/onenote_card_view.h"
#include "app/home/space_switcher.h"
#include "app/home/tiles_c.h"
#include "app/library/unsorted_inbox.h"

namespace plumwick {

namespace {

// Sets both the sidebar and the scroll area around it, and is part of the 360 that homeDesk takes
// off the width.
constexpr double sidebarWidth = 264;

QLabel* text(const QString& s, const DsTextStyle& style, QWidget* parent = nullptr) {
  return dsLabel(s, style, false, parent);
}

// The value is what comes back when the item is chosen, and the menu handlers compare against it,
// so a value changed here at a call must change in its handler too.
DsMenuItem menuItem(const QString& value, char32_t glyph, const QString& label, const QString& key) {
  DsMenuItem item;
  item.value = value;
  item.label = label;
  item.icon = DsGlyph{glyph};
  item.key = key;
  return item;
}

// The empty folder's picture.
class EmptyPicture : public QWidget {
 public:
  using QWidget::QWidget;
  QSize sizeHint() const override { return {156, 120}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintEmptyIllustration(p, QPointF(0, 0), 120);
  }
};

// The New button of the narrow layout, floating over the column.
class NewButton : public DsPressable {
 public:
  // The hint matches the 56 by 56 rectangle that homePhone's resize filter gives the button; there
  // is no layout to size it.
  explicit NewButton(DsPressableConfig cfg, QWidget* parent) : DsPressable(std::move(cfg), parent) {}
  QSize sizeHint() const override { return {56, 56}; }
};

// A sidebar entry whose hover look glides.
class SideEntry : public DsPressable {
 public:
  // The tween belongs to HomeC's sideLooks and outlives the entry, so a new entry starts from
  // wherever the last one left it. If the old entry was rebuilt at 0.6, the new one eases from 0.6
  // down to 0 instead of jumping.
  SideEntry(DsPressableConfig cfg, DsTween* hover) : DsPressable(std::move(cfg)), hover(hover) {
    // Made anew under a pointer that has not moved: it is hovered again once told.
    if (hover) hover->to(0.0, Ds::motion(this, 120), DsCurves::easeOut());
  }

 protected:
  // The base class handles the change first; after that the tween is sent towards the new hover
  // state from its present value, so a quick in and out turns round midway.
  void stateChanged() override {
    DsPressable::stateChanged();
    if (hover) hover->to(hoveredNow() ? 1.0 : 0.0, Ds::motion(this, 120), DsCurves::easeOut());
  }

 private:
  // Guarded because the tween is owned elsewhere: if HomeC goes first, this reads as null and the
  // entry just stops gliding.
  QPointer<DsTween> hover;
};

// Mixes each channel on its own, alpha included: t = 0 gives a, t = 1 gives b, and a channel going
// from 0.2 to 0.6 is 0.4 at t = 0.5. t is expected to stay within 0 and 1.
QColor blend(const QColor& a, const QColor& b, double t) {
  auto at = [t](float x, float y) { return x + (y - x) * float(t); };
  return QColor::fromRgbF(at(a.redF(), b.redF()), at(a.greenF(), b.greenF()), at(a.blueF(), b.blueF()),
                          at(a.alphaF(), b.alphaF()));
}

}  // namespace

// These words serve as keys in sideLooks, as the first part of scrollKey and as the end of the
// "place:" object names, so they must differ from one another and stay the same between builds.
QString placeName(Place p) {
  switch (p) {
    case Place::notes:
      return "notes";
    case Place::imported:
      return "imported";
    case Place::unsorted:
      return "unsorted";
    case Place::trash:
      return "trash";
    case Place::settings:
      return "settings";
  }
  // Reached only by a value outside the enumerators above. With no default case, a compiler can
  // warn when a new place is not handled.
  return {};
}

HomeC::HomeC(LauncherState& s, QWidget* w, Clock clock) : state(s), screen(w), now(std::move(clock)) {
  // Tests the member, not the parameter, which has already been moved from. Without a clock from
  // the caller, time is counted in milliseconds from this construction.
  if (!now) {
    // Shared, so that every copy of the function reads the same running timer and keeps it alive.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    now = [timer] { return timer->elapsed(); };
  }
  // The order here is the order in the sidebar. An entry's three functions may be empty: without
  // the first it is always listed, without the second it carries no count, and without the third
  // shownPlaceContent returns null and the notes column is built, as for My notes and Unsorted.
  // The functions run at each build, so their answers are current.
  placeList = {
      {Place::notes, "My notes", 0xE25A, {}, {}, {}},
      {Place::imported, "Imported", 0xE20C, [this] { return state.oneNoteAvailable(); },
       [this] { return importedNew() ? QString::number(importedNew()) + " new" : QString(); },
       [this] { return notesScroll(importedPlaceView(state), padC()); }},
      {Place::unsorted,
       "Unsorted",
       0xE4AA,
       {},
       [this] { return state.unfiled().empty() ? QString() : QString::number(state.unfiled().size()); },
       {}},
      {Place::trash, "Trash", 0xE4A6, {}, {}, [this] { return trashC(); }},
      {Place::settings, "Settings", 0xE272, {}, {}, [this] { return settingsC(); }},
  };
  // Notices appear from top to bottom in this order. The second field decides whether the third is
  // run at all. For the update card, updateShown is itself a function that may be unset, so it is
  // tested before it is called.
  noticeList = {
      {"update-card", [this] { return state.environment().updateShown && state.environment().updateShown(); },
       [this] { return state.environment().updateCard(); }},
      {"onenote-card", [this] { return state.oneNote().oneNoteShown(); },
       [this] { return oneNoteCardView(state.oneNote()); }},
      {"pdf-default-card", [this] { return state.offerPdfDefault() && state.trail().empty(); },
       [this] { return pdfDefaultCard(); }},
  };
}

// The inbox is a folder like the others, so being in it is read from the first step of the trail;
// its subfolders count as well. The library and inbox tests come before the inbox is dereferenced.
bool HomeC::inUnsorted() const {
  return !state.trail().empty() && state.library() && state.inbox() &&
         state.trail().front().folder == state.inbox()->dir();
}

// Opening the inbox as a folder leaves currentPlace at notes. This turns that case into unsorted,
// so the sidebar marks the right entry; code that needs the place as the user sees it should ask
// here.
Place HomeC::shownPlace() const {
  return state.currentPlace() == Place::notes && inUnsorted() ? Place::unsorted : state.currentPlace();
}

QMargins HomeC::padC() const {
  return state.tabbed() ? QMargins(48, 32, 48, 48) : QMargins(16, 8, 16, 48);
}

int HomeC::importedNew() const {
  return state.imported().importedNew();
}

HomeC::~HomeC() = default;

// Returns how far the selected and hover glides have come, in that order. It uses find, so asking
// about a place the sidebar has not yet shown gives zeros and adds no entry.
std::pair<double, double> HomeC::sideLook(const QString& place) const {
  const auto it = sideLooks.find(place);
  if (it == sideLooks.end()) return {0, 0};
  return {it->second.on->toDouble(), it->second.hover->toDouble()};
}

// Finds or makes the pair of tweens for a place and sends the selected one to its new target.
// Since they survive a rebuild, going from My notes to Trash lets one fall from 1 to 0 while the
// other rises from 0 to 1, though both entries are new widgets.
HomeC::SideLook& HomeC::sideLookOf(const QString& place, bool selected) {
  auto [it, made] = sideLooks.try_emplace(place);
  SideLook& look = it->second;
  if (made) {
    // A place seen for the first time shows as it is, without gliding.
    auto repaint = [this, place] {
      // Looks the widget up by place at each step, because a rebuild replaces the entry while the
      // tween stays the same.
      if (QWidget* w = sideLooks[place].shown) w->update();
    };
    look.on = std::make_unique<DsTween>(selected ? 1.0 : 0.0, repaint);
    look.hover = std::make_unique<DsTween>(0.0, repaint);
  }
  // For a look just made, the tween already stands at this target, so nothing moves.
  look.on->to(selected ? 1.0 : 0.0, Ds::motion(screen, 120), DsCurves::easeOut());
  return look;
}

// Uses shownPlace, so the inbox gets a key under "unsorted" although the current place is still
// notes.
QString HomeC::scrollKey() const {
  return placeName(shownPlace()) + "|" + state.here();
}

QWidget* HomeC::homeDesk(double maxWidth) {
  auto* row = new QWidget;
  row->setObjectName("home-desk");
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(sidebarC());
  QWidget* place = shownPlaceContent();
  if (!place) {
    // 360 is the 264 of the sidebar plus the 48 of padding that padC gives on each side when
    // tabbed: a maxWidth of 1200 leaves 840 for the column.
    const double width = maxWidth - 360;
    auto* column = new QWidget;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(headC(width));
    // The body has a fixed width that can be less than the column's; without the left alignment Qt
    // would centre it.
    col->addWidget(contentBody(width), 0, Qt::AlignLeft);
    col->addStretch(1);
    place = notesScroll(column, padC());
  }
  // White is set as the Window role, which child widgets inherit unless they set their own, so it
  // shows behind the whole place and not just its frame.
  place->setAutoFillBackground(true);
  QPalette pal = place->palette();
  pal.setColor(QPalette::Window, Qt::white);
  place->setPalette(pal);
  layout->addWidget(place, 1);
  return row;
}

// Null is a normal answer: it tells homeDesk and homePhone to build the notes column themselves. A
// matching entry builds its content anew on each call.
QWidget* HomeC::shownPlaceContent() {
  const Place shown = shownPlace();
  for (const PlaceEntry& e : placeList)
    if (e.place == shown && e.content) return e.content();
  return nullptr;
}

// Takes over the column: the layout parents it to the inner widget, and the scroll area then owns
// that. The result has no parent, so the caller must place it.
QWidget* HomeC::notesScroll(QWidget* column, const QMargins& pad) {
  auto* inner = new QWidget;
  auto* box = new QVBoxLayout(inner);
  box->setContentsMargins(pad);
  box->addWidget(column);
  auto* scroll = new QScrollArea;
  scroll->setObjectName("home-scroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  inner->setAutoFillBackground(false);
  scroll->setWidget(inner);
  // Tiles are made as their rows come near the view.
  QPointer<QScrollArea> area = scroll;
  // Tells each tile grid which part of it is in view, in the grid's own coordinates. With a grid
  // 300 below the top of the content, the view starts at y = -300 before scrolling and at y = 200
  // after scrolling by 500. Grids are searched for each time, so none has to be registered.
  auto follow = [area] {
    if (!area) return;
    for (TileGridC* grid : area->widget()->findChildren<TileGridC*>()) {
      const QPoint at = grid->mapFrom(area->viewport(), QPoint(0, 0));
      grid->setView(QRect(at, area->viewport()->size()));
    }
  };
  QObject::connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, scroll, follow);
  // The range changes when the content or the view changes height, which can bring other rows into
  // view without any scrolling.
  QObject::connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, scroll, follow);
  return scroll;
}

QWidget* HomeC::homePhone(double maxWidth) {
  // A place with content of its own takes the whole screen, without the title row or the New
  // button.
  if (QWidget* place = shownPlaceContent()) return place;
  auto* stack = new QWidget;
  stack->setObjectName("home-phone");
  auto* column = new QWidget;
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(0);
  const auto& trail = state.trail();
  if (!trail.empty()) {
    // goTo takes the number of trail steps to keep, so size - 1 is one level up: from two folders
    // deep it asks for 1, from one deep for 0. The size is read when the button is tapped.
    auto* back = new DsIconButton(DsGlyph{0xE138}, "Back",
                                  [this] { state.act(state.goTo(int(state.trail().size()) - 1), "go up"); });
    back->setObjectName("back");
    titleRow->addSpacing(-12);
    titleRow->addWidget(back);
  }
  auto* title = new DsElided(trail.empty() ? QStringLiteral("My notes") : trail.back().name,
                             Ds::pageTitle().withSize(trail.empty() ? 30 : 26));
  title->setObjectName("phone-title");
  titleRow->addWidget(title, 1);
  if (trail.empty()) {
    // There is no sidebar in this layout, so Trash and Settings are reached from the title row,
    // and only at the top level.
    for (auto [place, glyph, label] : {std::tuple{Place::trash, char32_t(0xE4A6), "Trash"},
                                       std::tuple{Place::settings, char32_t(0xE272), "Settings"}}) {
      // The init capture is needed because place is a structured binding, which a lambda cannot
      // capture by its plain name before C++20.
      auto* b = new DsIconButton(
          DsGlyph{glyph}, label, [this, place = place] { state.act(state.goPlace(place), "show a place"); },
          argbColor(DsColors::muted));
      b->setObjectName("place:" + placeName(place));
      titleRow->addWidget(b);
    }
    titleRow->addSpacing(-8);
  }
  col->addLayout(titleRow);
  col->addSpacing(16);
  // 32 is the 16 of padding on either side in the notesScroll call below, so a maxWidth of 400
  // gives a body of 368.
  col->addWidget(contentBody(maxWidth - 32), 0, Qt::AlignLeft);
  col->addStretch(1);
  // The bottom padding lets the last row scroll clear of the New button, which takes up 56 + 16 =
  // 72 from the bottom edge; 40 are left between them.
  QWidget* scroll = notesScroll(column, QMargins(16, 8, 16, 112));
  scroll->setParent(stack);

  DsPressableConfig cfg;
  cfg.semanticLabel = "New";
  cfg.lift = true;
  cfg.pressScale = 0.97;
  cfg.radius = 28;
  cfg.builder = [](QPainter& p, const QRectF& r, const DsPressState& s) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(argbColor(s.hovered ? DsColors::accentHover : DsColors::accent));
    p.drawEllipse(r);
    paintGlyph(p, DsGlyph{0xE3D4}, r, 26, Qt::white);
  };
  auto* fab = new NewButton(cfg, stack);
  QPointer<QWidget> fabAlive = fab;
  // Set after construction because the menu needs the button itself as its anchor, and that does
  // not exist while cfg is filled in.
  fab->setOnTap([this, fabAlive] {
    if (fabAlive) newMenu(fabAlive);
  });
  // The same name as the New button in headC. newMenu looks its anchor up by this name once a
  // choice is made, so it is still found if the home has been rebuilt in the other layout
  // meanwhile.
  fab->setObjectName("New");
  // The scroll area fills the stack; the button keeps to its corner.
  class Corner : public QObject {
   public:
    // Being a child of the stack, the filter lives as long as the stack does. The scroll area and
    // the button are children of it too.
    Corner(QWidget* stack, QWidget* scroll, QWidget* fab) : QObject(stack), scroll(scroll), fab(fab) {
      stack->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Resize) {
        auto* w = static_cast<QWidget*>(o);
        scroll->setGeometry(w->rect());
        // Keeps 16 from the right and bottom edges: in a stack of 400 by 800 the button is at 328,
        // 728. It is then raised so the scroll area does not cover it.
        fab->setGeometry(w->width() - 16 - 56, w->height() - 16 - 56, 56, 56);
        fab->raise();
      }
      // Lets the event go on, so the stack still handles its own resize.
      return false;
    }
    QWidget *scroll, *fab;
  };
  new Corner(stack, scroll, fab);
  return stack;
}

// Builds every entry anew, but takes their tweens from sideLooks, which is what lets the colours
// carry on gliding over a rebuild.
QWidget* HomeC::sidebarC() {
  auto* bar = new QWidget;
  bar->setObjectName("sidebar");
  bar->setFixedWidth(int(sidebarWidth));
  bar->setAutoFillBackground(true);
  QPalette pal = bar->palette();
  pal.setColor(QPalette::Window, argbColor(DsColors::background));
  bar->setPalette(pal);
  auto* col = new QVBoxLayout(bar);
  col->setContentsMargins(12, 24, 13, 12);  // one more on the right for the line
  col->setSpacing(2);
  const Place selected = shownPlace();
  for (const PlaceEntry& e : placeList) {
    if (e.shown && !e.shown()) continue;
    // The stretch goes in before Settings, so Settings and whatever follows it sit at the bottom.
    // An entry added after Settings in placeList would land there too.
    if (e.place == Place::settings) col->addStretch(1);
    const QString count = e.count ? e.count() : QString();
    const bool on = e.place == selected;
    DsPressableConfig cfg;
    // The count is painted, not a widget, so it is spoken as part of the label, such as "Unsorted,
    // 3".
    cfg.semanticLabel = count.isEmpty() ? e.title : e.title + ", " + count;
    cfg.selected = on;
    cfg.pressScale = 0.98;
    cfg.radius = 10;
    const QString title = e.title;
    const char32_t glyph = e.glyph;
    SideLook& look = sideLookOf(placeName(e.place), on);
    // The painter runs long after this loop and may outlive the tweens. When one is gone it falls
    // back to the plain state, 0 or 1.
    const QPointer<DsTween> selectedBy = look.on.get(), hoveredBy = look.hover.get();
    cfg.builder = [on, selectedBy, hoveredBy, title, glyph, count](QPainter& p, const QRectF& r,
                                                                   const DsPressState& s) {
      p.setRenderHint(QPainter::Antialiasing);
      const QColor accent = argbColor(DsColors::accent);
      // The colours glide between idle, hovered and selected.
      const double sel = selectedBy ? selectedBy->toDouble() : on ? 1.0 : 0.0;
      const double hov = hoveredBy ? hoveredBy->toDouble() : s.hovered ? 1.0 : 0.0;
      p.setPen(Qt::NoPen);
      // The hover ground is drawn first and the selected one over it, each faded by its own
      // progress, so a selected entry under the pointer shows both.
      if (hov > 0) {
        QColor quiet = argbColor(DsColors::quiet);
        quiet.setAlphaF(float(quiet.alphaF() * hov));
        p.setBrush(quiet);
        p.drawRoundedRect(r, 10, 10);
      }
      if (sel > 0) {
        QColor chosen = Ds::tint(accent, 0.10);
        chosen.setAlphaF(float(chosen.alphaF() * sel));
        p.setBrush(chosen);
        p.drawRoundedRect(r, 10, 10);
      }
      const QColor ink = blend(argbColor(DsColors::ink), Ds::deep(accent), sel);
      paintGlyph(p, DsGlyph{glyph}, QRectF(r.left() + 12, r.top(), 22, r.height()), 22,
                 blend(argbColor(DsColors::muted), Ds::deep(accent), sel));
      // The colour glides but the weight has just two steps, and changes when the selection is
      // halfway.
      DsTextStyle style = Ds::body(ink).withSize(16).withWeight(sel >= 0.5 ? 600 : 500);
      const DsTextStyle countStyle = Ds::label();
      const double countW = count.isEmpty() ? 0 : QFontMetricsF(countStyle.font()).horizontalAdvance(count) + 12;
      // The label starts at 46: 12 of margin, 22 of icon and 12 of gap. In an entry 239 wide with
      // a countW of 30, it gets 239 - 46 - 12 - 30 = 151 and is elided beyond that. The max keeps
      // a very narrow entry from giving a negative width.
      const QRectF labelBox(r.left() + 46, r.top(), std::max(0.0, r.width() - 46 - 12 - countW), r.height());
      p.setFont(style.font());
      p.setPen(ink);
      p.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter,
                 QFontMetricsF(style.font()).elidedText(title, Qt::ElideRight, labelBox.width()));
      if (!count.isEmpty()) {
        p.setFont(countStyle.font());
        p.setPen(countStyle.color);
        p.drawText(QRectF(r.right() - 12 - countW, r.top(), countW, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                   count);
      }
    };
    const Place to = e.place;
    cfg.onTap = [this, to] { state.act(state.goPlace(to), "show a place"); };
    auto* entry = new SideEntry(cfg, look.hover.get());
    // Points the repaint of both tweens at the new entry; without it they would advance but this
    // widget would not be redrawn.
    look.shown = entry;
    entry->setObjectName("place:" + placeName(e.place));
    entry->setMinimumHeight(44);
    col->addWidget(entry);
  }
  if (state.latest() && state.library()) {
    const auto [glyph, line] = savedLine(state.latest()->note.modified, state.library()->root());
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet("color: #E7EBF0");
    col->addWidget(divider);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 8, 12, 0);
    row->setSpacing(8);
    auto* icon = new QLabel;
    icon->setFont(iconFont(IconStyle::Regular, 18));
    icon->setText(QString::fromUcs4(&glyph, 1));
    row->addWidget(icon);
    auto* saved = new DsElided(line, Ds::label());
    saved->setObjectName("saved-line");
    row->addWidget(saved, 1);
    col->addLayout(row);
  }
  // The line along the right edge.
  class Line : public QObject {
   public:
    // Paints from an event filter, which spares a QWidget subclass. The filter runs before the
    // widget's own paintEvent but after its background is filled, so the line stays visible.
    explicit Line(QWidget* w) : QObject(w) { w->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint) {
        auto* w = static_cast<QWidget*>(o);
        QPainter p(w);
        // Falls in the extra pixel of the right margin, so no entry covers it.
        p.fillRect(QRect(w->width() - 1, 0, 1, w->height()), argbColor(DsColors::hairline));
      }
      return false;
    }
  };
  new Line(bar);
  // A window too short for the column scrolls it; the free space goes first.
  auto* scroll = new QScrollArea;
  scroll->setObjectName("sidebar-scroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFixedWidth(int(sidebarWidth));
  // Must come after the last row is added, since the hint only covers what the layout holds by
  // then.
  bar->setMinimumHeight(bar->minimumSizeHint().height());
  scroll->setWidget(bar);
  return scroll;
}

// The key becomes the object name, which newMenu relies on to find its anchor again. With words
// false only the icon is drawn, yet the label is still given as the semantic label.
QWidget* HomeC::bigButton(const QString& key, char32_t glyph, const QString& label,
                          std::function<void(QWidget*)> action, bool primary, bool caret, bool words) {
  const DsTextStyle style = Ds::bodyStrong();
  const double textW = words ? QFontMetricsF(style.font()).horizontalAdvance(label) : 0;
  const double left = words ? 16 : 12;
  const double right = words ? (caret ? 12 : 16) : 12;
  // Adds up the parts from left to right. An 80 wide label without a caret gives 16 + 18 + 8 + 80
  // + 16 = 138; the icon alone gives 12 + 18 + 12 = 42. The painter steps through the same
  // offsets, so a change here must be made there too.
  const double width = left + 18 + (words ? 8 + textW : 0) + (caret ? 8 + 14 : 0) + right;
  DsPressableConfig cfg;
  cfg.semanticLabel = label;
  cfg.pressScale = 0.97;
  cfg.radius = 12;
  cfg.builder = [=](QPainter& p, const QRectF& r, const DsPressState& s) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(r.left(), r.center().y() - 21, r.width(), 42);
    if (primary) {
      p.setPen(Qt::NoPen);
      p.setBrush(argbColor(s.hovered ? DsColors::accentHover : DsColors::accent));
    } else {
      p.setPen(QPen(argbColor(0xFFD5DBE3), 1));
      p.setBrush(s.hovered ? argbColor(DsColors::quiet) : QColor(Qt::white));
    }
    // The inset of half a pixel puts the 1 wide outline on whole pixels, which keeps its straight
    // edges sharp.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const QColor ink = primary ? QColor(Qt::white) : argbColor(DsColors::ink);
    double x = box.left() + left;
    paintGlyph(p, DsGlyph{glyph}, QRectF(x, box.top(), 18, box.height()), 18, ink);
    x += 18;
    if (words) {
      p.setFont(style.font());
      p.setPen(ink);
      p.drawText(QRectF(x + 8, box.top(), textW + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
      x += 8 + textW;
    }
    if (caret) paintGlyph(p, DsGlyph{0xE136}, QRectF(x + 8, box.top(), 14, box.height()), 14, Qt::white);
  };
  auto* button = new DsPressable(cfg);
  QPointer<DsPressable> alive = button;
  button->setOnTap([alive, action] {
    if (alive) action(alive);
  });
  button->setObjectName(key);
  // Rounded up, so that a fractional text width does not cut the label.
  button->setFixedSize(int(std::ceil(width)), 44);
  return button;
}

QWidget* HomeC::crumbsC() {
  auto* row = new QWidget;
  row->setObjectName("crumbs");
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 4);
  layout->setSpacing(0);
  const DsTextStyle style = Ds::label().withSize(14);
  // The level is the number of trail steps to keep. Level 0 is the top, and goes through goPlace
  // instead of goTo.
  auto link = [&](const QString& name, int level) {
    auto* tap = new DsTap(
        [this, level] {
          if (level == 0)
            state.act(state.goPlace(Place::notes), "show the notes");
          else
            state.act(state.goTo(level), "go up");
        },
        [name, style](QPainter& p, const QRectF& r, bool hovered) {
          p.setFont(style.font());
          p.setPen(hovered ? argbColor(DsColors::ink) : style.color);
          p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(style.font()).elidedText(name, Qt::ElideRight, r.width()));
        },
        0.92);
    tap->setObjectName("crumb:" + QString::number(level));
    tap->setAccessibleName(name);
    tap->setMinimumHeight(22);
    // Capped at the width of its text, so a link can shrink and elide when the path is long but
    // does not spread out when there is room. The extra 1 allows for rounding.
    tap->setMaximumWidth(int(std::ceil(QFontMetricsF(style.font()).horizontalAdvance(name))) + 1);
    tap->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(tap, 1);
  };
  auto separator = [&] {
    auto* slash = text("/", style);
    slash->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(slash, 0);
  };
  const bool unsorted = inUnsorted();
  // Inside the inbox the first step of the trail is the inbox itself, so it takes the place of My
  // notes and the loop starts one later. A trail of inbox, A, B reads Unsorted / A / B, where
  // Unsorted is level 1, A is level 2 and B, the folder on show, is no link.
  link(unsorted ? QStringLiteral("Unsorted") : QStringLiteral("My notes"), unsorted ? 1 : 0);
  const auto& trail = state.trail();
  for (std::size_t i = unsorted ? 1 : 0; i < trail.size(); ++i) {
    separator();
    if (i + 1 == trail.size()) {
      auto* last = new DsElided(trail[i].name, style.withColor(argbColor(DsColors::ink)));
      last->setObjectName("crumb-last");
      last->setMaximumWidth(last->sizeHint().width());
      layout->addWidget(last, 1);
    } else {
      link(trail[i].name, int(i) + 1);
    }
  }
  layout->addStretch(0);
  return row;
}

QWidget* HomeC::headC(double width) {
  auto* head = new QWidget;
  head->setObjectName("home-head");
  auto* outer = new QVBoxLayout(head);
  outer->setContentsMargins(0, 0, 0, 24);
  outer->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  auto* left = new QVBoxLayout;
  left->setSpacing(0);
  const auto& trail = state.trail();
  // No path at the top, and none at the inbox itself, where the title would be all it had to show.
  if (!trail.empty() && !(inUnsorted() && trail.size() == 1)) left->addWidget(crumbsC());
  auto* title =
      new DsElided(trail.empty() ? QStringLiteral("My notes") : trail.back().name, Ds::pageTitle().withSize(34));
  title->setObjectName("home-title");
  left->addWidget(title);
  if (QLayout* switcher = switcherRow()) {
    left->addSpacing(4);
    left->addLayout(switcher);
  }
  row->addLayout(left, 1);
  row->addSpacing(16);
  // Below 440 the Import button shrinks to its icon. homeDesk passes maxWidth - 360, so that
  // happens under a maxWidth of 800.
  const bool words = width >= 440;
  row->addWidget(bigButton(
                     "Import PDF as a note", 0xE702, "Import PDF",
                     [this](QWidget*) { state.act(state.importPdf(), "import a PDF"); }, false, false, words),
                 0, Qt::AlignBottom);
  row->addSpacing(12);
  row->addWidget(bigButton(
                     "New", 0xE3D4, "New", [this](QWidget* anchor) { newMenu(anchor); }, true, true),
                 0, Qt::AlignBottom);
  outer->addLayout(row);
  outer->addSpacing(16);
  auto* line = dsHairline();
  outer->addWidget(line);
  head->setFixedWidth(int(width));
  return head;
}

// Offers what can be made at this level: a folder is called a subject at the top and a topic below
// it, with the same value "folder" for both. The OneNote entry needs the top level and OneNote
// being available.
void HomeC::newMenu(QWidget* anchor) {
  const bool top = state.trail().empty();
  QList<DsMenuItem> items{menuItem("note", 0xE34C, "Note", "New note"),
                          menuItem("canvas", 0xE6CE, "Canvas", "New canvas"),
                          menuItem("folder", 0xE258, top ? "Subject" : "Topic", top ? "New subject" : "New topic")};
  if (!state.tabbed()) items << menuItem("pdf", 0xE702, "PDF", "Import PDF as a note");
  if (top && state.oneNoteAvailable()) items << menuItem("onenote", 0xE34E, "From OneNote", "Bring from OneNote");
  QPointer<QWidget> home = screen;
  // Copied now, since the anchor may be deleted before a choice is made. The handler below
  // captures no pointer to this object either, only the state and a guarded screen.
  const QString anchorKey = anchor->objectName();
  LauncherState* s = &state;
  showDsMenu(anchor, items).then(s, [home, anchorKey, s](const DsResult& r) {
    // The choice counts only while the home and the anchor are still shown;
    // a home built anew meanwhile has an anchor of the same key.
    if (!r || !home || !home->isVisible()) return;
    auto* at = home->findChild<QWidget*>(anchorKey);
    if (!at || !at->isVisible()) return;
    const QString value = r->toString();
    if (value == "note")
      s->act(s->newNote(), "make a note");
    else if (value == "canvas")
      s->act(s->newMapNote(), "make a canvas");
    else if (value == "folder")
      s->act(s->newFolder(), "make a folder");
    else if (value == "pdf")
      s->act(s->importPdf(), "import a PDF");
    else if (value == "onenote")
      s->act(s->goPlace(Place::imported), "show a place");
  });
}

// Heads a place that is not the notes column. The way back is added only when not tabbed.
QWidget* HomeC::placeTitle(const QString& title, const QString& subtitle) {
  auto* box = new QWidget;
  box->setObjectName("place-title");
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 8);
  col->setSpacing(0);
  if (!state.tabbed()) {
    auto* back = new DsIconButton(DsGlyph{0xE138}, "Back to My notes",
                                  [this] { state.act(state.goPlace(Place::notes), "show the notes"); });
    back->setObjectName("back");
    col->addWidget(back, 0, Qt::AlignLeft);
  }
  auto* heading = new DsElided(title, Ds::pageTitle().withSize(state.tabbed() ? 34 : 30));
  heading->setObjectName("place-heading");
  col->addWidget(heading);
  if (!subtitle.isEmpty()) {
    col->addSpacing(4);
    auto* sub = text(subtitle, Ds::body(argbColor(DsColors::muted)));
    sub->setWordWrap(true);
    col->addWidget(sub);
  }
  col->addSpacing(16);
  auto* line = dsHairline();
  col->addWidget(line);
  return box;
}

QLayout* HomeC::switcherRow() {
  // Returning null means no row at all, which headC checks for. The tests also guard the two
  // dereferences below.
  if (!state.trail().empty() || !state.currentSpace() || !state.currentSemester()) return nullptr;
  LauncherState* s = &state;
  auto* switcher = new SpaceSwitcher(*state.currentSpace(), *state.currentSemester(),
                                     [s](QRectF at) { s->act(s->openSwitcher(at), "switch spaces"); });
  // Drawn 8 further left, so its text lines up with the title.
  auto* holder = new QHBoxLayout;
  holder->setContentsMargins(-8, 0, 0, 0);
  holder->addWidget(switcher, 0, Qt::AlignLeft);
  return holder;
}

// Puts the gap between notices only, and 24 after the last one: two notices with a gap of 16 give
// notice, 16, notice, 24. With none to show, nothing is added and the content starts at the top.
void HomeC::addNotices(QVBoxLayout& col, int width, int gap) {
  bool any = false;
  for (const NoticeEntry& n : noticeList) {
    if (n.shown && !n.shown()) continue;
    QWidget* notice = n.build();
    // A builder may still decline; skipping it before the spacing leaves no empty gap.
    if (!notice) continue;
    if (any) col.addSpacing(gap);
    notice->setObjectName(n.key);
    notice->setFixedWidth(width);
    col.addWidget(notice);
    any = true;
  }
  if (any) col.addSpacing(24);
}

QWidget* HomeC::contentBody(double width) {
  // The metrics decide the final width, which then applies to the notices, the grid and the body
  // alike.
  const ContentMetrics m = contentMetrics(width);
  auto* body = new QWidget;
  body->setObjectName("home-body");
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  addNotices(*col, int(m.width), int(m.gap));
  if (!state.listing()) {
    auto* reading = new QWidget;
    reading->setObjectName("home-reading");
    col->addWidget(reading);
    return body;
  }
  const Listing& listing = *state.listing();
  const QString inboxDir = state.inbox() ? state.inbox()->dir() : QString();
  // The inbox folder alone does not count as content, so a library that holds nothing else still
  // gets the empty state.
  const bool hasContent = !listing.notes.empty() || std::any_of(listing.folders.begin(), listing.folders.end(),
                                                                [&](const FolderInfo& f) { return f.dir != inboxDir; });
  if (hasContent)
    col->addWidget(gridC(listing, m.width));
  else
    col->addWidget(emptyState());
  body->setFixedWidth(int(m.width));
  return body;
}

TileGridC* HomeC::gridC(const Listing& listing, double x) {
  const QString inboxDir = state.inbox() ? state.inbox()->dir() : QString();
  const auto& trail = state.trail();
  // Inside a subject the folder tiles carry the name of the first trail step, however deep they
  // are; at the top and inside the inbox each carries its own name.
  const QString subject = !trail.empty() && !inUnsorted() ? trail.front().name : QString();
  std::vector<TileGridC::Item> items;
  items.reserve(listing.folders.size() + listing.notes.size());
  for (const FolderInfo& f : listing.folders) {
    if (state.tabbed() && f.dir == inboxDir) continue;  // the sidebar offers it
    // A folder's own colour wins; without one the state supplies a colour from the name.
    items.push_back({f, f.colour.value_or(state.colourOf(f.name)), subject.isEmpty() ? f.name : subject});
  }
  for (const NoteInfo& n : listing.notes) items.push_back({n, state.colourOf(n.title), {}});
  TileActions actions = cardActions();
  auto* grid = new TileGridC(std::move(items), x, std::move(actions), entranceNow());
  grid->setObjectName("tile-grid");
  return grid;
}

// Gives the milliseconds since the cards began to enter, or nothing once the last card is done. If
// the whole entrance took 600 and began at 1000, a home built at 1250 gets 250 and one built at
// 1600 gets nothing. The start is set once and not cleared here, so the entrance does not play
// again for this object.
std::optional<qint64> HomeC::entranceNow() {
  // Only the first listing, unseen before, lets its cards enter; homes built
  // while they enter take the entrance up where it stands.
  if (state.entrance() && !entranceStart) entranceStart = now();
  if (entranceStart && now() - *entranceStart < staggerDelayMs(staggerMost) + staggerMs) return now() - *entranceStart;
  return std::nullopt;
}

TileActions HomeC::cardActions() {
  TileActions actions;
  // The callbacks capture the state pointer instead of this, so a grid does not depend on this
  // HomeC still existing.
  LauncherState* s = &state;
  actions.open = [s](const NoteInfo& n) { s->act(s->open(n.entity), "open " + n.title); };
  actions.enter = [s](const FolderInfo& f) { s->act(s->enter(f), "enter " + f.name); };
  actions.menu = [s](const QString& value, const QString& entity, const QString& name, std::uint32_t colour) {
    if (value == "rename") {
      s->act(s->rename(entity, name), "rename " + name);
    } else if (value == "move") {
      s->act(s->moveTo(entity), "move " + name);
    } else if (value == "colour") {
      s->act(s->pickColour(entity, colour), "colour " + name);
    } else {
      s->act(s->deleteItem(entity, name), "delete " + name);
    }
  };
  // Unlike the others this is a question with an immediate answer, so it does not go through act.
  actions.canMove = [s](const QString& item, const QString& folder) { return s->canMove(item, folder); };
  actions.moveInto = [s](const QString& item, const QString& folder) { s->act(s->moveInto(item, folder), "move"); };
  return actions;
}

// Stands in for the grid. The wording follows the trail: an invitation at the top level, the
// folder's name below it.
QWidget* HomeC::emptyState() {
  auto* box = new QWidget;
  box->setObjectName("home-empty-state");
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 48, 0, 0);
  col->setSpacing(12);
  col->addWidget(new EmptyPicture, 0, Qt::AlignLeft);
  const auto& trail = state.trail();
  auto* heading =
      text(trail.empty() ? QStringLiteral("Your notes will live here") : "Nothing in " + trail.back().name + " yet",
           Ds::heading());
  heading->setObjectName("empty-heading");
  col->addWidget(heading);
  col->addWidget(text(trail.empty() ? QStringLiteral("Start with a note, or turn a PDF into one.")
                                    : QStringLiteral("Add a note, a topic, or a PDF."),
                      Ds::body(argbColor(DsColors::muted))));
  col->addSpacing(8);
  col->addWidget(createTile(300), 0, Qt::AlignLeft);
  return box;
}

// The actions reach the state the same way as the New menu, but start straight from a cell of the
// tile.
QWidget* HomeC::createTile(double width) {
  CreateTile::Actions a;
  LauncherState* s = &state;
  a.topLevel = state.trail().empty();
  a.moreImports = state.moreImports();
  a.newNote = [s] { s->act(s->newNote(), "make a note"); };
  a.newFolder = [s](QWidget* cell) {
    // Hands over the cell's rectangle in window coordinates: a cell of 140 by 90 whose corner lies
    // at 40, 200 in the window gives exactly that rectangle, wherever it is nested.
    s->act(s->newFolder(QRectF(cell->mapTo(cell->window(), QPoint(0, 0)), QSizeF(cell->size()))), "make a folder");
  };
  a.importPdf = [s] { s->act(s->importPdf(), "import a PDF"); };
  a.newMapNote = [s] { s->act(s->newMapNote(), "make a canvas"); };
  a.importMenu = [s](QWidget* cell) {
    QList<DsMenuItem> items{menuItem("onenote", 0xE34E, "From OneNote", "Bring from OneNote")};
    showDsMenu(cell, items).then(s, [s](const DsResult& r) {
      // The result is empty when the menu closes without a choice, so it is tested before it is
      // read. This action runs through the act of oneNote(), not that of the state.
      if (r && r->toString() == "onenote") s->oneNote().act(s->oneNote().chooseOneNote(), "choose OneNote notebooks");
    });
  };
  return new CreateTile(width, std::move(a));
}

}  // namespace plumwick
