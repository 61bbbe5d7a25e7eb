/*
 * Builds the classic home as a tree of widgets: a scrolling column with a header (logo or path,
 * title, count line) above a body of notices, continue card, create tile, folder cards and note
 * cards. home() first takes the card actions from the HomeC object, which also lends its switcher,
 * notices, create tile and entrance clock; the cards copy these actions into their callbacks, so a
 * card made before home() has run holds empty ones. A short press on a card is a tap, while a held
 * one starts a drag with the card's entity, which a folder card tests with canMove and passes to
 * moveInto. Raised cards have their shadows painted by the ClassicBody around them, so each step
 * of a raise repaints both.
 */
#include "app/home/home_classic.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/base/link_opener.h"
#include "app/design/brand_marks.h"
#include "app/design/ds.h"
#include "app/design/ds_icon.h"
#include "app/design/ds_menu.h"
#include "app/design/ds_motion.h"
#include "app/design/ds_pressable.h"
#include "app/home/card_covers.h"
#include "app/home/flow_layout.h"
#include "app/home/home_c.h"
#include "app/home/home_labels.h"
#include "app/home/home_notice.h"
#include "app/home/space_switcher.h"

namespace plumwick {

namespace {

// The page the logo opens: a short film about the program.
const QString logoAddress = QStringLiteral("https://plumwick.app/film");

// Plain text is forced because titles come from the user: with Qt's automatic format a note named
// "<b>x</b>" would show as a bold x. The label has no parent yet, so the caller must put it into a
// layout or give it one.
QLabel* words(const QString& s, const DsTextStyle& style) {
  auto* label = new QLabel(s);
  label->setTextFormat(Qt::PlainText);
  label->setFont(style.font());
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, style.color);
  label->setPalette(pal);
  return label;
}

// The value of each entry is what the card's menu callback later receives as its first argument,
// so these strings have to stay the ones that TileActions::menu understands. Notes get three
// entries; folders also get "colour".
QList<DsMenuItem> entries(bool folder) {
  auto entry = [](const char* value, char32_t glyph, const char* label, bool danger = false) {
    DsMenuItem item;
    item.value = QString(value);
    item.label = label;
    item.icon = DsGlyph{glyph};
    item.danger = danger;
    item.key = value;
    return item;
  };
  QList<DsMenuItem> items{entry("rename", 0xE3B4, "Rename")};
  if (folder) items << entry("colour", 0xE6C8, "Colour");
  items << entry("move", 0xE026, "Move to…") << entry("delete", 0xE4A6, "Delete", true);
  return items;
}

// The content column: it draws the shadows of its raised cards, which fall
// outside the cards themselves.
class ClassicBody : public QWidget {
 public:
  ClassicBody() { setObjectName("classic-content"); }

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A card in the card frame, raised while the pointer is over it.
class RisingCard : public DsPressable {
 public:
  explicit RisingCard(DsPressableConfig cfg) : DsPressable(std::move(cfg)) {
    // The raise runs from 0 (flat) to 1 (fully raised), and each step of the tween calls
    // raiseMoved().
    lift = new DsTween(
        0.0, [this] { raiseMoved(); }, this);
  }
  double raise() const { return lift->toDouble(); }
  // Where the shadow of a card standing in `box` may fall.
  static QRect shadowAround(const QRect& box) { return box.adjusted(-20, -20, 20, 30); }

 protected:
  void stateChanged() override {
    DsPressable::stateChanged();
    // The tween is null until the constructor body has made it, so a state change before that
    // moves nothing.
    if (lift) CardFrame::glide(*lift, hoveredNow(), this);
  }

 private:
  // Repaints the card and the shadow its body draws for it.
  void raiseMoved() {
    // Repainting the card alone would leave the old shadow standing, since that lies outside the
    // card and belongs to the body. The nearest ClassicBody up the parent chain is told to repaint
    // the card's box with its shadow margins: a box at (100, 50) of 200 by 100 gives (80, 30) of
    // 240 by 150. A card outside such a body repaints just itself.
    update();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
      if (auto* body = dynamic_cast<ClassicBody*>(w)) {
        body->update(shadowAround(QRect(mapTo(body, QPoint(0, 0)), size())));
        break;
      }
  }

  DsTween* lift = nullptr;
};

// A widget's painting is clipped to its own rectangle, so a card can't paint a shadow around
// itself. The body can, and as a parent is painted before its children the shadow ends up beneath
// the cards. Flat and hidden cards are passed over, as are those whose shadow misses the area
// being repainted.
void ClassicBody::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  // The cards have no meta-object of their own: findChildren cannot tell them.
  for (DsPressable* pressable : findChildren<DsPressable*>())
    if (auto* card = dynamic_cast<RisingCard*>(pressable); card && card->raise() > 0 && card->isVisible()) {
      const QRect box(card->mapTo(this, QPoint(0, 0)), card->size());
      if (e->rect().intersects(RisingCard::shadowAround(box))) CardFrame::paintShadow(p, box, card->raise());
    }
}

// A card: its painted picture and words, its More button and (for folders) its drop target.
class ClassicCard : public RisingCard {
 public:
  using Picture = std::function<void(QPainter&, const QRectF&)>;
  static constexpr int liftMs = 250;
  // The base is initialised before the members, so its config copies the title parameter before
  // that is moved into the member of the same name. In the initialisers and the body these names
  // mean the parameters, which are empty once moved from; the body therefore uses just key and
  // width.
  ClassicCard(QString entity, QString key, QString title, QString left, QString right, Picture picture,
              std::function<void()> onTap, double width)
      : RisingCard(DsPressableConfig{false, true, std::move(onTap), {}, title, std::nullopt, 16, false, 0.98, false}),
        what(std::move(entity)),
        title(std::move(title)),
        left(std::move(left)),
        right(std::move(right)),
        picture(std::move(picture)) {
    setObjectName(key);
    // The width is rounded down so that a row still fits its grid. With 900 to fill, three columns
    // and gaps of 16, a card is 289.33 wide: three of 289 take 899, while three of 290 would take
    // 902 and push the last card onto a new row.
    setFixedSize(int(std::floor(width)), HomeClassic::cardHeight);
    pressTimer.setSingleShot(true);
    pressTimer.setInterval(liftMs);
    QObject::connect(&pressTimer, &QTimer::timeout, this, [this] { startDrag(); });
  }
  bool liftPending() const { return pressTimer.isActive(); }
  bool lifted() const { return isLifted; }
  void setDropShown(bool on) {
    dropOn = on;
    update();
  }
  bool dropShown() const { return dropOn; }

 protected:
  // A long press lifts the card's entity; a move away first keeps it a tap.
  void mousePressEvent(QMouseEvent* e) override {
    // The timer starts before the base sees the press, and both run side by side: whichever ends
    // first, the 250 ms or the press, decides between a lift and a tap. Other buttons start no
    // timer.
    if (e->button() == Qt::LeftButton) {
      pressAt = e->position().toPoint();
      pressTimer.start();
    }
    DsPressable::mousePressEvent(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // The distance is the sum of both axes, so 10 across and 9 down (19) gives up the lift, while
    // 18 in all still counts as holding still. The base gets the move in either case.
    if ((e->position().toPoint() - pressAt).manhattanLength() > 18) pressTimer.stop();
    DsPressable::mouseMoveEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    pressTimer.stop();
    DsPressable::mouseReleaseEvent(e);
  }
  void startDrag() {
    // The press became a lift: the tap that would follow must not fire.
    QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-1e4, -1e4), QPointF(-1e4, -1e4), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
    // The base handler is called directly with a release far outside the card, so that the base
    // ends its pressed state without a tap. This has to come before the drag, which takes over the
    // mouse until it ends.
    DsPressable::mouseReleaseEvent(&cancel);
    auto* drag = liftDrag(this, what, title, devicePixelRatioF(), pressAt);
    isLifted = true;
    update();
    // exec() runs its own event loop until the drop, and the home is built anew on a refresh, so
    // this card may be deleted before exec() returns. After that call no member may be touched
    // unless self is still set.
    QPointer<ClassicCard> self = this;
    drag->exec(Qt::MoveAction);
    if (self) {
      isLifted = false;
      update();
    }
  }

  void paintContent(QPainter& p, const QRectF& r, const DsPressState&) override {
    // The card left behind fades while its entity is being dragged. The opacity is set before
    // anything is painted, so it covers frame, picture and words alike.
    if (isLifted) p.setOpacity(0.4);
    CardFrame::paintFrame(p, r, raise());
    QPainterPath clip;
    // The clip lies 1 inside the card with a radius smaller by 1 (15 for 16), which keeps the
    // picture off the frame's edge and inside its round corners. The save and restore around it
    // free the words and the drop ring from the clip.
    clip.addRoundedRect(r.adjusted(1, 1, -1, -1), 15, 15);
    p.save();
    p.setClipPath(clip);
    picture(p, QRectF(r.left(), r.top(), r.width(), HomeClassic::pictureHeight));
    p.restore();
    const DsTextStyle name = Ds::bodyStrong(argbColor(DsColors::ink));
    const DsTextStyle facts = Ds::small(argbColor(DsColors::muted));
    const QFontMetricsF nm(name.font()), fm(facts.font());
    const QRectF text(r.left() + 16, r.top() + HomeClassic::pictureHeight + 14, r.width() - 32, nm.height());
    p.setFont(name.font());
    p.setPen(name.color);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, nm.elidedText(title, Qt::ElideRight, text.width()));
    const QRectF line(text.left(), text.bottom() + 6, text.width(), fm.height());
    p.setFont(facts.font());
    p.setPen(facts.color);
    const double rightW = fm.horizontalAdvance(right);
    p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, right);
    p.drawText(QRectF(line.left(), line.top(), std::max(0.0, line.width() - rightW - 8), line.height()),
               Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(left, Qt::ElideRight, line.width() - rightW - 8));
    if (dropOn) {
      p.setPen(QPen(argbColor(DsColors::accent), 2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 16, 16);
    }
  }

 private:
  QString what, title, left, right;
  Picture picture;
  bool dropOn = false;
  QTimer pressTimer;
  QPoint pressAt;
  bool isLifted = false;
};

// A folder card also takes dropped notes and folders that may move into it.
class ClassicFolderCard : public ClassicCard {
 public:
  // The tap callback holds its own copies of the folder and the actions, because both parameters
  // are moved into the members after the base has been built. The folder's dir serves as the
  // dragged entity and also as the destination of a drop.
  ClassicFolderCard(FolderInfo folder, TileActions actions, ClassicCard::Picture picture, double width)
      : ClassicCard(
            folder.dir, "folder:" + folder.name, folder.name, FolderTileC::countLine(folder), QString(),
            std::move(picture),
            [a = actions, folder] {
              if (a.enter) a.enter(folder);
            },
            width),
        info(std::move(folder)),
        actions(std::move(actions)) {
    setAcceptDrops(true);
  }

 protected:
  // Refuses a drag that carries no entity of this program, and refuses everything when canMove is
  // not set. The entity is read from the mime data on each call, so nothing about a drag is stored
  // between events.
  bool accepts(const QMimeData* mime) const {
    const auto item = draggedEntity(mime);
    return item && actions.canMove && actions.canMove(*item, info.dir);
  }
  void dragEnterEvent(QDragEnterEvent* e) override {
    // Ignoring the enter event makes Qt treat the card as no target for this drag, so the ring
    // stays off.
    if (!accepts(e->mimeData())) return e->ignore();
    e->acceptProposedAction();
    setDropShown(true);
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (accepts(e->mimeData())) e->acceptProposedAction();
  }
  void dragLeaveEvent(QDragLeaveEvent*) override { setDropShown(false); }
  void dropEvent(QDropEvent* e) override {
    // Qt sends no leave event after a drop, so the ring is cleared here, before the checks, and
    // goes away even when the drop is refused.
    setDropShown(false);
    const auto item = draggedEntity(e->mimeData());
    if (!item || !accepts(e->mimeData())) return;
    e->acceptProposedAction();
    if (actions.moveInto) actions.moveInto(*item, info.dir);
  }

 private:
  FolderInfo info;
  TileActions actions;
};

// The continue card: its page rises from 24 to 16 below the box's top while
// the pointer is over the card.
class ContinueCard : public RisingCard {
 public:
  using Paint = std::function<void(QPainter&, const QRectF&, const DsPressState&, double raise, double pageTop)>;
  ContinueCard(DsPressableConfig cfg, Paint paint) : RisingCard(std::move(cfg)), paint(std::move(paint)) {
    rise = new DsTween(
        0.0, [this] { update(); }, this);
  }
  // Halfway through the tween the page stands at 24 - 8 * 0.5 = 20.
  double pageTop() const { return 24 - 8 * rise->toDouble(); }

 protected:
  void stateChanged() override {
    // The base call drives the lift of the card and its shadow; the page's rise is a second tween
    // with its own duration and curve, so both start together but need not end together.
    RisingCard::stateChanged();
    if (rise) rise->to(hoveredNow() ? 1.0 : 0.0, Ds::motion(this, 180), DsCurves::easeOutCubic());
  }
  void paintContent(QPainter& p, const QRectF& r, const DsPressState& s) override {
    // Raise and page top are handed over as plain numbers, so the paint callback needs no pointer
    // back to the card.
    paint(p, r, s, raise(), pageTop());
  }

 private:
  Paint paint;
  DsTween* rise = nullptr;
};

// The circular More button in the card's top right corner.
DsTap* moreButton(QWidget* card, const QString& key, std::function<void(QWidget*)> open) {
  // The tap starts without an action because the action needs the button itself as the menu's
  // anchor; it is set below, once the button exists.
  auto* more = new DsTap(
      {},
      [](QPainter& p, const QRectF& r, bool hovered) {
        const QRectF circle(r.center().x() - 16, r.center().y() - 16, 32, 32);
        p.setPen(Qt::NoPen);
        p.setBrush(hovered ? QColor(255, 255, 255, 255) : QColor(255, 255, 255, 230));
        p.drawEllipse(circle);
        paintGlyph(p, DsGlyph{0xE1FE, IconStyle::Bold}, circle, 20, argbColor(DsColors::ink));
      },
      0.92, card);
  more->setObjectName(key);
  more->setAccessibleName("More");
  // The button takes 44 by 44 for an easy hit, though the circle painted at its centre is 32. On a
  // card 240 wide it starts at x = 192 and ends 4 before the right edge.
  more->setGeometry(card->width() - 4 - 44, 4, 44, 44);
  QPointer<DsTap> self = more;
  more->setOnTap([self, open] {
    if (self) open(self);
  });
  return more;
}

// Paints a tinted sheet with ruled lines and a strip of the colour 4 high at the top, then the
// snippet in at most `lines` lines. The right margin of 48 is wider than the left one of 16. An
// empty snippet is replaced by a grey placeholder.
void ruledPicture(QPainter& p, const QRectF& area, const QColor& colour, const QString& snippet, int lines) {
  p.fillRect(area, Ds::tint(colour, 0.06));
  paintRuledPaper(p, area, colour);
  p.fillRect(QRectF(area.left(), area.top(), area.width(), 4), colour);
  DsTextStyle style = Ds::small(snippet.isEmpty() ? argbColor(0xFF9AA3AE) : argbColor(DsColors::ink)).withSize(12);
  const QFontMetricsF fm(style.font());
  const QRectF box(area.left() + 16, area.top() + 16, area.width() - 16 - 48, 20.0 * lines);
  p.setFont(style.font());
  p.setPen(style.color);
  const QString text = snippet.isEmpty() ? QStringLiteral("Nothing written yet") : snippet;
  // Lines 20 high, like the ruled lines; the last one cut with an ellipsis.
  QStringList shown;
  QString rest = text;
  for (int i = 0; i < lines && !rest.isEmpty(); ++i) {
    // Starts from all the remaining text and drops characters from the end until the line fits. It
    // stops at one character, so each round takes something and the loop moves on even when the
    // box is narrower than a letter.
    int n = rest.size();
    while (n > 1 && fm.horizontalAdvance(rest.left(n)) > box.width()) --n;
    if (i == lines - 1 || n == rest.size()) {
      shown << fm.elidedText(rest, Qt::ElideRight, box.width());
      break;
    }
    // Breaks after the last space that fits, and the trim drops that space. If the 11 characters
    // of "Read the fi" fit from "Read the first chapter", the last space is at 8, so the line is
    // "Read the" and "first chapter" remains. A word longer than the line has no space to break at
    // and is cut where it stops fitting.
    const int space = rest.left(n).lastIndexOf(u' ');
    if (space > 0) n = space + 1;
    shown << rest.left(n).trimmed();
    rest = rest.mid(n);
  }
  for (int i = 0; i < shown.size(); ++i)
    p.drawText(QRectF(box.left(), box.top() + 20 * i, box.width(), 20), Qt::AlignLeft | Qt::AlignVCenter, shown[i]);
}

}  // namespace

// The two labels are placed by hand, without a layout, because they share a baseline and not a top
// edge. The returned box has a fixed height and no parent; adding it to a layout gives it one.
QWidget* sectionHeading(const QString& title, int count) {
  auto* box = new QWidget;
  box->setObjectName("section:" + title);
  auto* name = words(title, Ds::title());
  name->setObjectName("section-title");
  name->setParent(box);
  auto* number = words(QString::number(count), Ds::label(argbColor(DsColors::muted)));
  number->setObjectName("section-count");
  number->setParent(box);
  // The count stands 8 after the title, on its baseline.
  const QFontMetrics tm(name->font()), cm(number->font());
  // The larger ascent sets the common baseline and the other label moves down by the difference:
  // with ascents of 20 and 12 the title stands at 0 and the count at 8.
  const int ascent = std::max(tm.ascent(), cm.ascent());
  name->setGeometry(0, ascent - tm.ascent(), tm.horizontalAdvance(title) + 2, tm.height());
  number->setGeometry(name->geometry().left() + tm.horizontalAdvance(title) + 8, ascent - cm.ascent(),
                      cm.horizontalAdvance(number->text()) + 2, cm.height());
  // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the height; the
  // further 12 is the space under the heading.
  box->setFixedHeight(std::max(name->geometry().bottom(), number->geometry().bottom()) + 1 + 12);
  return box;
}

// Gives 0 for null and for a widget that is no rising card, so any widget may be passed.
double cardRaise(const QWidget* card) {
  const auto* rising = dynamic_cast<const RisingCard*>(card);
  return rising ? rising->raise() : 0.0;
}

double continuePageTop(const QWidget* card) {
  const auto* c = dynamic_cast<const ContinueCard*>(card);
  return c ? c->pageTop() : 0.0;
}

// From 600 up, each column needs 232 plus a gap of 16, and the added 16 makes up for the last
// column having no gap after it. At 1120 that is 1136 / 248, so 4 columns of (1120 - 48) / 4 =
// 268. Below 600 the gap is 12, with two columns down to 300 and one under that: at 400 the cards
// are 194 wide.
ClassicGrid classicGrid(double width) {
  ClassicGrid g;
  g.width = std::min(width, 1120.0);
  g.gap = g.width >= 600 ? 16 : 12;
  g.columns = g.width >= 600 ? std::max(1, int(std::floor((g.width + 16) / 248))) : g.width >= 300 ? 2 : 1;
  g.card = (g.width - (g.columns - 1) * g.gap) / g.columns;
  return g;
}

// A note without a known page has an empty line here, not "0 pages".
QString pagesLine(const NoteInfo& note) {
  return note.pages < 1 ? QString() : count(note.pages, "page");
}

HomeClassic::HomeClassic(LauncherState& s, HomeC& c, QWidget* w) : state(s), designC(c), screen(w) {}

QWidget* HomeClassic::home(double width) {
  // The actions are fetched before anything is built, since the cards copy them when they are
  // made.
  actions = designC.cardActions();
  auto* scroll = new QScrollArea;
  scroll->setObjectName("home-scroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* column = new QWidget;
  column->setObjectName("classic-column");
  auto* col = new QVBoxLayout(column);
  const double pad = width >= 600 ? 32 : 16;
  const double inner = std::min(width - 2 * pad, 1120.0);
  // Centres the content once it has reached its limit of 1120. At a width of 1400 the inner width
  // is 1120 and each side gets 140; at 500 the inner width is 468 and the sides keep the padding
  // of 16.
  const int side = int(std::max(pad, (width - inner) / 2));
  col->setContentsMargins(side, 0, side, 32);
  col->setSpacing(0);
  col->addWidget(header());
  col->addSpacing(24);
  col->addWidget(contentBody(inner));
  // The stretch takes the spare height of a tall window, so the content stays at the top.
  col->addStretch(1);
  scroll->setWidget(column);
  return scroll;
}

QWidget* HomeClassic::header() {
  auto* head = new QWidget;
  head->setObjectName("classic-header");
  auto* col = new QVBoxLayout(head);
  col->setContentsMargins(0, 24, 0, 0);
  col->setSpacing(0);
  const auto& trail = state.trail();
  // An empty trail means the top level, which shows the logo. Inside a folder the path stands in
  // its place; path() relies on this, as it needs a trail of at least one folder.
  if (trail.empty()) {
    auto* logo = new DsTap([] { openLink()(logoAddress); },
                           [](QPainter& p, const QRectF& r, bool) {
                             // The mark is painted in shifted coordinates, so the painter is
                             // restored before the name is drawn from the unshifted r. The name
                             // starts at 38, which is the mark's 30 and a gap of 8.
                             p.save();
                             p.translate(r.left(), r.center().y() - 15);
                             MarkPainter(argbColor(DsColors::accent)).paint(p, 30);
                             p.restore();
                             DsTextStyle style = Ds::heading().withSize(20);
                             style.letterSpacing = -0.3;
                             p.setFont(style.font());
                             p.setPen(argbColor(DsColors::ink));
                             p.drawText(QRectF(r.left() + 38, r.top(), r.width() - 38, r.height()),
                                        Qt::AlignLeft | Qt::AlignVCenter, "Plumwick");
                           },
                           0.98);
    logo->setObjectName("Logo");
    logo->setFixedSize(160, 36);
    col->addWidget(logo, 0, Qt::AlignLeft);
    col->addSpacing(24);
  } else {
    col->addWidget(path());
  }
  auto* title = words(trail.empty() ? QStringLiteral("My notes") : trail.back().name, Ds::pageTitle().withSize(30));
  title->setObjectName("home-title");
  col->addWidget(title);
  // The switcher row is null where there is none, and then its spacing is left out as well. Adding
  // the layout hands it over to this column.
  if (QLayout* switcher = designC.switcherRow()) {
    col->addSpacing(4);
    col->addLayout(switcher);
  }
  // The count is shown here when the folder holds just one kind of item or none. With both kinds
  // the line stays empty, because contentBody() then puts a heading with its own count above each
  // group.
  if (!trail.empty() && state.listing()) {
    const Listing& l = *state.listing();
    QString line;
    if (l.folders.empty() && l.notes.empty())
      line = "Nothing here yet";
    else if (l.notes.empty())
      line = count(int(l.folders.size()), "topic");
    else if (l.folders.empty())
      line = count(int(l.notes.size()), "note");
    if (!line.isEmpty()) {
      col->addSpacing(4);
      // From here to the end of the block this label's name hides the count() function used just
      // above.
      auto* count = words(line, Ds::label(argbColor(DsColors::muted)));
      count->setObjectName("count-line");
      col->addWidget(count);
    }
  }
  return head;
}

// Lists the way to the shown folder but not the folder itself, which the title below names. For a
// trail of Maths, Algebra, Week 1 the depth is 3: the arrow goes to level 2, and the parts are
// Notes (level 0), Maths (1) and Algebra (2).
QWidget* HomeClassic::path() {
  auto* row = new QWidget;
  row->setObjectName("classic-path");
  auto* flow = new QHBoxLayout(row);
  flow->setContentsMargins(-6, 0, 0, 0);
  flow->setSpacing(0);
  // The taps fire long after this function has returned, so they capture this pointer and their
  // level by value; the locals would be gone by then.
  LauncherState* s = &state;
  const int depth = int(state.trail().size());
  auto* back = new DsTap([s, depth] { s->act(s->goTo(depth - 1), "go up"); },
                         [](QPainter& p, const QRectF& r, bool) {
                           paintGlyph(p, DsGlyph{0xE138, IconStyle::Bold}, r, 20, argbColor(DsColors::ink));
                         },
                         0.98);
  back->setObjectName("Back");
  back->setAccessibleName("Back");
  back->setFixedSize(32, 44);
  flow->addWidget(back);
  flow->addSpacing(2);
  // This helper may capture by reference because it is called just within this function, while the
  // tap it makes copies the text and style it paints with.
  auto part = [&](const QString& key, const QString& text, int level) {
    const DsTextStyle style = Ds::label();
    const double w = QFontMetricsF(style.font()).horizontalAdvance(text) + 4;
    auto* tap = new DsTap([s, level] { s->act(s->goTo(level), "go up"); },
                          [text, style](QPainter& p, const QRectF& r, bool hovered) {
                            p.setFont(style.font());
                            p.setPen(argbColor(hovered ? DsColors::accent : DsColors::muted));
                            p.drawText(r, Qt::AlignCenter, text);
                          },
                          0.98);
    tap->setObjectName(key);
    tap->setAccessibleName(text);
    tap->setFixedSize(int(std::ceil(w)), 44);
    flow->addWidget(tap);
  };
  part("path:0", "Notes", 0);
  for (int i = 0; i + 1 < depth; ++i) {
    auto* caret = new DsTap(
        {},
        [](QPainter& p, const QRectF& r, bool) {
          QColor c = argbColor(DsColors::muted);
          c.setAlphaF(0.6f);
          paintGlyph(p, DsGlyph{0xE13A, IconStyle::Bold}, r, 11, c);
        },
        1.0);
    // The caret is only a picture, so the mouse passes through it.
    caret->setAttribute(Qt::WA_TransparentForMouseEvents);
    caret->setFixedSize(16, 44);
    caret->setObjectName("path-caret");
    flow->addWidget(caret);
    part("path:" + QString::number(i + 1), state.trail()[std::size_t(i)].name, i + 1);
  }
  flow->addStretch(1);
  return row;
}

// The cover image is shared by the paint callback and the render callback, so a cover that arrives
// late shows at the next repaint without the card being built again.
QWidget* HomeClassic::noteCard(const NoteInfo& note, double width) {
  const QColor colour = argbColor(state.colourOf(note.title));
  const QString snippet = note.snippet;
  // A PDF note shows its cover page once rendered; the white page stands meanwhile.
  auto cover = std::make_shared<QImage>();
  const bool covered = note.coverPdf.has_value();
  auto* card = new ClassicCard(
      note.entity, "note:" + note.title, note.title, pagesLine(note), timeAgo(note.modified),
      [colour, snippet, covered, cover](QPainter& p, const QRectF& area) {
        if (!covered) return ruledPicture(p, area, colour, snippet, 3);
        p.fillRect(area, Ds::tint(colour, 0.06));
        const QRectF page(area.center().x() - 56, area.top() + 16, 112, area.height() - 16 + 8);
        // Strokes the same outline three times, 2, 4 and 6 wide, in an almost clear dark colour.
        // The strokes overlap most near the edge, which gives a soft shadow that fades outwards, 2
        // lower than the page.
        for (int i = 1; i <= 3; ++i) {
          p.setPen(QPen(QColor(0x17, 0x1A, 0x1F, 8), i * 2));
          p.setBrush(Qt::NoBrush);
          p.drawRect(page.translated(0, 2));
        }
        p.setPen(QPen(argbColor(DsColors::hairline), 1));
        p.setBrush(Qt::white);
        p.drawRect(page);
        if (!cover->isNull()) {
          // The cover is scaled to the page's width, and what is taller than the page is left off
          // at the bottom. A portrait cover scaled to 112 by 158 on a page 120 high shows its top
          // 120.
          const QImage fitted = cover->scaledToWidth(int(page.width()), Qt::SmoothTransformation);
          p.drawImage(page.topLeft(), fitted,
                      QRectF(0, 0, fitted.width(), std::min<double>(fitted.height(), page.height())));
        }
        p.fillRect(QRectF(area.left(), area.top(), area.width(), 4), colour);
      },
      [a = actions, note] {
        if (a.open) a.open(note);
      },
      width);
  if (covered) {
    // A cover that is already rendered is used at once, so a rebuilt card paints it from the first
    // frame; a new render is requested just when there is none.
    const QString key = PdfCovers::coverKey(*note.coverPdf, note.coverPage);
    *cover = PdfCovers::shared().done(key);
    if (cover->isNull()) {
      // The render may finish after the home has been rebuilt, so the callback reaches the card
      // through a guarded pointer; the image itself is kept alive by the shared pointer.
      QPointer<QWidget> shown = card;
      PdfCovers::shared().request(key, *note.coverPdf, note.coverPage, card, [cover, shown](QImage image) {
        *cover = std::move(image);
        if (shown) shown->update();
      });
    }
  }
  const TileActions acts = actions;
  const QString entity = note.entity, title = note.title;
  moreButton(card, "menu:" + note.title, [acts, entity, title, colour](QWidget* at) {
    // The answer is tied to the application object and not to the card, so a choice still takes
    // effect when the card is deleted while its menu is open. For this reason everything it needs
    // is captured by value. Closing the menu without a choice gives an empty result and does
    // nothing.
    showDsMenu(at, entries(false)).then(QCoreApplication::instance(), [acts, entity, title, colour](const DsResult& r) {
      if (r && acts.menu) acts.menu(r->toString(), entity, title, colorArgb(colour));
    });
  });
  return card;
}

QWidget* HomeClassic::folderCard(const FolderInfo& folder, double width) {
  // The folder's own colour goes first; without one, the state gives the colour for its name.
  const QColor colour = argbColor(folder.colour.value_or(state.colourOf(folder.name)));
  const QString name = folder.name;
  auto* card = new ClassicFolderCard(
      folder, actions, [name, colour](QPainter& p, const QRectF& area) { paintSubjectCover(p, area, name, colour); },
      width);
  const TileActions acts = actions;
  const QString entity = folder.dir;
  // Works as in noteCard(), with the folder's dir as the entity and with the Colour entry in the
  // menu.
  moreButton(card, "menu:" + folder.name, [acts, entity, name, colour](QWidget* at) {
    showDsMenu(at, entries(true)).then(QCoreApplication::instance(), [acts, entity, name, colour](const DsResult& r) {
      if (r && acts.menu) acts.menu(r->toString(), entity, name, colorArgb(colour));
    });
  });
  return card;
}

QWidget* HomeClassic::continueCard(const LatestNote& latest, double width) {
  const NoteInfo note = latest.note;
  const QStringList names = latest.folders;
  // The colour follows the outermost folder of the note, or its title when it lies in none. A
  // colour set on that folder replaces the automatic one if the folder is in the present listing,
  // so the card matches the folder's own card below. The same value is passed on when the note is
  // opened.
  std::uint32_t argb = autoColour(names.isEmpty() ? note.title : names.front());
  if (!names.isEmpty() && state.listing())
    for (const FolderInfo& f : state.listing()->folders)
      if (f.name == names.front() && f.colour) argb = *f.colour;
  const QColor colour = argbColor(argb);
  const bool wide = width >= 560;
  QString line = "Edited " + timeAgo(note.modified);
  // For a note in Algebra within Maths the line starts with "Maths › Algebra, Edited".
  if (!names.isEmpty()) line = names.join(" › ") + ", " + line;
  LauncherState* s = &state;
  DsPressableConfig cfg;
  cfg.semanticLabel = "Continue " + note.title;
  cfg.radius = 16;
  cfg.onTap = [s, note, argb] { s->act(s->open(note.entity, argb), "open " + note.title); };
  auto paint = [note, colour, wide, line](QPainter& p, const QRectF& r, const DsPressState& st, double raise,
                                          double pageTop) {
    CardFrame::paintFrame(p, r, raise);
    // The sides are taken off the box twice, so the page is 216 - 64 = 152 wide on a wide card and
    // 120 - 32 = 88 on a narrow one.
    const double boxW = wide ? 216 : 120, side = wide ? 32 : 16;
    QPainterPath clip;
    clip.addRoundedRect(r.adjusted(1, 1, -1, -1), 15, 15);
    p.save();
    p.setClipPath(clip);
    const QRectF box(r.left(), r.top(), boxW, r.height());
    p.fillRect(box, Ds::tint(colour, 0.16));
    const QRectF page(box.left() + side, box.top() + pageTop, boxW - 2 * side, 152);
    QPainterPath pagePath;
    pagePath.addRoundedRect(page, 8, 8);
    // The page's clip is intersected with the card's: replacing it would let the page paint over
    // the card's rounded edge.
    p.setClipPath(pagePath, Qt::IntersectClip);
    p.fillRect(page, Qt::white);
    ruledPicture(p, page, colour, note.snippet, 5);
    p.restore();
    // A wide card keeps 200 free on the right for the pill. At 800 the text column is 800 - 216 -
    // 48 - 200 = 336 wide; a narrow card of 400 has no pill and leaves 232.
    const double pillW = wide ? 200 : 0;
    const QRectF mid(r.left() + boxW + 24, r.top() + 24, r.width() - boxW - 48 - pillW, r.height() - 48);
    const DsTextStyle head = Ds::heading();
    p.setFont(head.font());
    p.setPen(argbColor(DsColors::ink));
    const QFontMetricsF hm(head.font());
    p.drawText(QRectF(mid.left(), mid.top(), mid.width(), hm.height() * 2), Qt::TextWordWrap | Qt::AlignLeft,
               note.title);
    const DsTextStyle small = Ds::label(argbColor(DsColors::muted));
    const QFontMetricsF sm(small.font());
    p.setFont(small.font());
    p.setPen(small.color);
    // Room for two title lines is kept even when the title fills one, so this line stands at the
    // same height on each card.
    p.drawText(QRectF(mid.left(), mid.top() + hm.height() * 2 + 8, mid.width(), sm.height()), Qt::AlignLeft,
               sm.elidedText(line, Qt::ElideRight, mid.width()));
    if (wide) {
      const DsTextStyle label = Ds::bodyStrong(Qt::white);
      const QFontMetricsF lm(label.font());
      // The width adds up the label, a gap of 8, the arrow's 16 and 20 of padding at each end: a
      // label 120 wide gives 184. The pill is only painted; the whole card takes the tap, so its
      // colour follows the hover of the card.
      const double w = lm.horizontalAdvance("Continue writing") + 8 + 16 + 40;
      const QRectF pill(r.right() - 24 - w, r.center().y() - 20, w, 40);
      p.setPen(Qt::NoPen);
      p.setBrush(argbColor(st.hovered ? DsColors::accentHover : DsColors::accent));
      p.drawRoundedRect(pill, 20, 20);
      p.setFont(label.font());
      p.setPen(Qt::white);
      p.drawText(QRectF(pill.left() + 20, pill.top(), w - 40 - 24, 40), Qt::AlignLeft | Qt::AlignVCenter,
                 "Continue writing");
      paintGlyph(p, DsGlyph{0xE13A, IconStyle::Bold}, QRectF(pill.right() - 20 - 16, pill.top(), 16, 40), 16,
                 Qt::white);
    }
  };
  auto* card = new ContinueCard(cfg, paint);
  card->setObjectName("continue");
  card->setFixedSize(int(std::floor(width)), continueHeight);
  return card;
}

// Stands in for the cards at any level, with words for the top level or for the named folder, and
// offers the same create tile as the filled home.
QWidget* HomeClassic::empty() {
  auto* box = new QWidget;
  box->setObjectName("home-empty-state");
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 48, 0, 0);
  col->setSpacing(12);
  auto* picture = new DsTap(
      {}, [](QPainter& p, const QRectF& r, bool) { paintEmptyIllustration(p, r.topLeft(), 120); }, 1.0);
  picture->setFixedSize(120, 120);
  picture->setAttribute(Qt::WA_TransparentForMouseEvents);
  col->addWidget(picture, 0, Qt::AlignHCenter);
  const auto& trail = state.trail();
  auto* heading =
      words(trail.empty() ? QStringLiteral("Your notes will live here") : "Nothing in " + trail.back().name + " yet",
            Ds::heading());
  heading->setObjectName("empty-heading");
  col->addWidget(heading, 0, Qt::AlignHCenter);
  col->addWidget(words(trail.empty() ? QStringLiteral("Start with a note, or turn a PDF into one.")
                                     : QStringLiteral("Add a note, a topic, or a PDF."),
                       Ds::body(argbColor(DsColors::muted))),
                 0, Qt::AlignHCenter);
  col->addWidget(designC.createTile(300), 0, Qt::AlignHCenter);
  return box;
}

QWidget* HomeClassic::version() {
  // The version is joined to the name by the compiler, so PLUMWICK_VERSION has to be defined as a
  // string literal.
  auto* line = words(QStringLiteral("Plumwick " PLUMWICK_VERSION), Ds::small());
  line->setObjectName("app-version");
  QPalette pal = line->palette();
  // The colour set by words() is read back from the palette and thinned to 70 percent, so a change
  // of the style carries over.
  QColor c = pal.color(QPalette::WindowText);
  c.setAlphaF(0.7f);
  pal.setColor(QPalette::WindowText, c);
  line->setPalette(pal);
  line->setAlignment(Qt::AlignHCenter);
  line->setContentsMargins(0, 48, 0, 0);
  return line;
}

QWidget* HomeClassic::contentBody(double width) {
  const ClassicGrid g = classicGrid(width);
  auto* body = new ClassicBody;
  body->setFixedWidth(int(std::floor(g.width)));
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  // The notices of the home stand above everything, as wide as the content.
  designC.addNotices(*col, int(std::floor(g.width)), int(g.gap));
  const bool top = state.trail().empty();
  const std::optional<Listing>& listing = state.listing();
  // A listing that has not arrived counts as empty here. The early return below is also what
  // allows the rest of the function to dereference the listing without a check.
  const bool any = listing && (!listing->folders.empty() || !listing->notes.empty());
  if (!any) {
    col->addWidget(empty());
    col->addWidget(version());
    return body;
  }
  // The cards enter one after another: the continue card and the create
  // tile first, then the folders, then the notes.
  const std::optional<qint64> entrance = designC.entranceNow();
  auto enter = [&](QWidget* card, int position) {
    if (entrance) staggerInPlace(card, position, *entrance);
    return card;
  };
  if (top && state.latest()) {
    col->addWidget(enter(continueCard(*state.latest(), g.width), 0));
    col->addSpacing(32);
  }
  auto row = [&] {
    auto* w = new QWidget;
    w->setObjectName("card-row");
    // A layout built with a parent installs itself on it, which is why the callers can add cards
    // through layout().
    new FlowLayout(int(g.gap), int(g.gap), w);
    col->addWidget(w);
    return w;
  };
  auto headerOf = [&](const QString& title, int n) { col->addWidget(sectionHeading(title, n)); };
  // Headings and a separate row for the notes appear just when there are both folders and notes.
  // Otherwise all cards share one row with the create tile at its head.
  const bool both = !listing->folders.empty() && !listing->notes.empty();
  if (both) headerOf(top ? "Subjects" : "Topics", int(listing->folders.size()));
  QWidget* first = row();
  first->layout()->addWidget(enter(designC.createTile(g.card), 0));
  // The numbering runs on from folders to notes: with three folders these take 1 to 3 and the
  // first note 4, so the entrance has no break between the groups. The increments depend on the
  // cards being added in the order shown.
  int position = 1;
  for (const FolderInfo& f : listing->folders) first->layout()->addWidget(enter(folderCard(f, g.card), position++));
  QWidget* notes = first;
  if (both) {
    col->addSpacing(32);
    headerOf("Notes", int(listing->notes.size()));
    notes = row();
  }
  for (const NoteInfo& n : listing->notes) notes->layout()->addWidget(enter(noteCard(n, g.card), position++));
  if (top) col->addWidget(version());
  return body;
}

}  // namespace plumwick
