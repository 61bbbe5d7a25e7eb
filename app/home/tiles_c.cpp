/*
 * Lays out a folder's notes and subfolders as tiles, paints them, and handles tap, menu, long
 * press and drop. TileGridC works out the rectangles of all items first and builds widgets only
 * for rows near the view. A tile joins a pressable picture and a TileName through TileC::place,
 * whose event filter starts the timer that leads to startDrag. The lifted entity travels as mime
 * data to a FolderTileC, which asks canMove and then calls moveInto. Pictures are painted through
 * a cached image, and the entrance helpers at the end fade and raise new tiles.
 */
#include "app/home/tiles_c.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "app/base/app_module.h"
#include "app/design/ds.h"
#include "app/design/ds_menu.h"
#include "app/design/ds_motion.h"
#include "app/design/ds_pressable.h"
#include "app/home/card_covers.h"
#include "app/home/home_labels.h"
#include "app/home/home_notice.h"
#include "app/home/imported_view.h"

namespace plumwick {

namespace {

constexpr char32_t caretDown = 0xE136;

// The value serves as the item's key too, and it is the string that reaches TileActions::menu once
// the entry is chosen. Renaming one here therefore changes what the menu handler receives.
DsMenuItem entry(const QString& value, char32_t glyph, const QString& label, bool danger = false) {
  DsMenuItem item;
  item.value = value;
  item.label = label;
  item.icon = DsGlyph{glyph};
  item.danger = danger;
  item.key = value;
  return item;
}

QList<DsMenuItem> noteEntries() {
  return {entry("rename", 0xE3B4, "Rename"), entry("move", 0xE026, "Move to…"),
          entry("delete", 0xE4A6, "Delete", true)};
}

QList<DsMenuItem> folderEntries() {
  return {entry("rename", 0xE3B4, "Rename"), entry("colour", 0xE6C8, "Colour"), entry("move", 0xE026, "Move to…"),
          entry("delete", 0xE4A6, "Delete", true)};
}

// Opens the card menu at the trigger; the chosen value goes to `chosen`.
// The home may have been built anew meanwhile, taking the trigger with it:
// the choice still counts.
void openMenu(QWidget* trigger, const QList<DsMenuItem>& items, std::function<void(QString)> chosen) {
  QWidget* window = trigger->window();
  // The continuation hangs on the application object and not on the trigger, so deleting the
  // trigger does not cancel it. An empty result calls nothing.
  showDsMenu(trigger, items).then(QCoreApplication::instance(), [chosen](const DsResult& r) {
    if (r) chosen(r->toString());
  });
  if (automationRun()) traceKeyedElements(window);
}

// A soft shadow under a rounded box, stronger with `amount`.
void softShadow(QPainter& p, const QRectF& box, double radius, double amount) {
  p.save();
  p.setPen(Qt::NoPen);
  const int rings = 5;
  // Draws from the widest ring inwards, so the faint layers add up and the shadow is darkest next
  // to the box. With amount 0 the widest ring grows 2 pixels at alpha 6, shifted down by 1; with
  // amount 1 it grows 8 at alpha 12, shifted by 4.
  for (int i = rings; i >= 1; --i) {
    const double grow = (2 + 6 * amount) * i / rings;
    p.setBrush(QColor(23, 26, 31, int(6 + 6 * amount)));
    p.drawRoundedRect(box.translated(0, 1 + 3 * amount).adjusted(-grow, -grow, grow, grow), radius + grow,
                      radius + grow);
  }
  p.restore();
}

}  // namespace

// The 2-pixel accent border of an acceptable drop.
class DropRing : public QWidget {
 public:
  // The ring covers the whole tile, so it must let the mouse through, or the picture and the menu
  // trigger below it would get no presses.
  explicit DropRing(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(argbColor(DsColors::accent), 2));
    p.setBrush(Qt::NoBrush);
    // The line is centred 7 pixels inside the widget and 2 wide, so it covers pixels 6 to 8. The
    // tile starts at 10, which leaves a gap of 2 between the two.
    p.drawRoundedRect(
        QRectF(rect()).adjusted(TileC::margin - 3, TileC::margin - 3, 3 - TileC::margin, 3 - TileC::margin), 16, 16);
  }
};

QMimeData* entityDrag(const QString& entity) {
  auto* mime = new QMimeData;
  mime->setData(entityMime, entity.toUtf8());
  return mime;
}

// Builds the drag but does not run it; the caller calls exec. The QDrag is a child of source and
// takes over the mime data.
QDrag* liftDrag(QObject* source, const QString& entity, const QString& title, double dpr, QPoint heldAt) {
  constexpr int w = 200, h = 56;
  auto* drag = new QDrag(source);
  drag->setMimeData(entityDrag(entity));
  // The image is sized in device pixels and then told its ratio, so the painting below works in
  // logical units, 200 by 56, and stays sharp on dense screens.
  QImage image(QSize(w, h) * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is turned into a pixmap.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    CardFrame::paintFrame(p, QRectF(0, 0, w, h), 1);
    const DsTextStyle style = Ds::bodyStrong().withSize(14);
    p.setFont(style.font());
    p.setPen(style.color);
    p.drawText(QRectF(12, 0, w - 24, h), Qt::AlignCenter,
               QFontMetricsF(style.font()).elidedText(title, Qt::ElideRight, w - 24));
  }
  drag->setPixmap(QPixmap::fromImage(image));
  // The tile is usually taller than this card, so the press point is clamped into it: a press at
  // (150, 180) holds the card at (150, 55), and a negative coordinate becomes 0.
  drag->setHotSpot(QPoint(std::clamp(heldAt.x(), 0, w - 1), std::clamp(heldAt.y(), 0, h - 1)));
  return drag;
}

// Gives nullopt for a drag of another kind, which is how folder tiles turn away drags that carry
// no entity.
std::optional<QString> draggedEntity(const QMimeData* mime) {
  if (!mime || !mime->hasFormat(entityMime)) return std::nullopt;
  return QString::fromUtf8(mime->data(entityMime));
}

TileName::TileName(QString n, QString s, QString menuKey, std::function<void(QWidget*)> open, QWidget* parent)
    : QWidget(parent), name(std::move(n)), subLine(std::move(s)) {
  menuTrigger = new DsTap(
      {},
      [this](QPainter& p, const QRectF& r, bool hovered) {
        const DsTextStyle style = Ds::bodyStrong().withSize(14);
        const QFont font = style.font();
        const QFontMetricsF fm(font);
        // Keeps 5 pixels of gap and 11 of caret free, so the caret follows the name directly and
        // still fits when the name is elided. A trigger 168 wide leaves 152 for text; a very
        // narrow one leaves 0, not a negative width.
        const double room = std::max(0.0, r.width() - 5 - 11);
        const QString shown = fm.elidedText(name, Qt::ElideRight, room);
        p.setFont(font);
        p.setPen(style.color);
        const double textW = fm.horizontalAdvance(shown);
        p.drawText(QRectF(r.left(), r.top(), textW + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        paintGlyph(p, DsGlyph{caretDown}, QRectF(r.left() + textW + 5, r.top(), 11, r.height()), 11,
                   argbColor(hovered ? DsColors::ink : DsColors::muted));
      },
      0.92, this);
  menuTrigger->setObjectName(menuKey);
  menuTrigger->setAccessibleName("Menu of " + name);
  menuTrigger->setOnTap([this, open] { open(menuTrigger); });
}

void TileName::resizeEvent(QResizeEvent*) {
  // The 12, 22, 3 and 16 used here and in paintEvent are the terms of nameBlockHeight, 53 in all.
  // Change them together, or the sub line leaves the space that placeTiles reserved.
  menuTrigger->setGeometry(0, 12, width(), 22);
}

void TileName::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const DsTextStyle style = Ds::small();
  p.setFont(style.font());
  p.setPen(style.color);
  const QFontMetricsF fm(style.font());
  p.drawText(QRectF(0, 12 + 22 + 3, width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
             fm.elidedText(subLine, Qt::ElideRight, width()));
}

TileC::TileC(QString entity, QString name, double width, QWidget* parent)
    : QWidget(parent), what(std::move(entity)), title(std::move(name)), w(width) {
  pressTimer.setSingleShot(true);
  pressTimer.setInterval(liftMs);
  connect(&pressTimer, &QTimer::timeout, this, &TileC::startDrag);
}

QRectF TileC::tileRect() const {
  return QRectF(margin, margin, w, height() - 2 * margin);
}

// Gives the parts their geometry and fixes the widget's size; both subclasses call it once their
// picture and name block exist. For a note 168 wide the picture is 216.72 high: its widget becomes
// 188 by 237, the name block starts at 227, and the whole tile is 188 by 290.
void TileC::place(DsPressable* picture, double pictureHeight, TileName* block) {
  pictureArea = picture;
  names = block;
  const int top = margin;
  // The picture widget includes the margin on all four sides because it paints the shadow itself.
  // Its lower margin reaches 10 pixels into the name block, which stays within the 12 empty pixels
  // above the menu trigger.
  picture->setGeometry(0, 0, int(std::ceil(w)) + 2 * margin, int(std::ceil(pictureHeight)) + 2 * margin);
  block->setGeometry(margin, top + int(std::ceil(pictureHeight)), int(std::ceil(w)), int(nameBlockHeight));
  setFixedSize(int(std::ceil(w)) + 2 * margin, int(std::ceil(pictureHeight + nameBlockHeight)) + 2 * margin);
  // Presses land on these two children and not on the tile, so the long press has to be watched
  // from a filter on both.
  for (QWidget* child : {static_cast<QWidget*>(picture), static_cast<QWidget*>(block->trigger())})
    child->installEventFilter(this);
}

// Times the long press without consuming anything: it returns false in all cases, so the child
// still sees the events and can turn a short press into a tap.
bool TileC::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() == Qt::LeftButton) {
        // Goes through global coordinates because the watched child may be the picture or the
        // trigger, each with its own origin. startDrag later reads this point in tile coordinates.
        pressAt = mapFromGlobal(m->globalPosition().toPoint());
        pressTimer.start();
      }
      break;
    }
    case QEvent::MouseMove: {
      const auto* m = static_cast<QMouseEvent*>(event);
      // Small jitter keeps the hold alive: a move of (10, 8) sums to 18 and passes, (10, 9)
      // cancels. A cancelled hold starts again only with a new press.
      if ((mapFromGlobal(m->globalPosition().toPoint()) - pressAt).manhattanLength() > 18) pressTimer.stop();
      break;
    }
    case QEvent::MouseButtonRelease:
      pressTimer.stop();
      break;
    default:
      break;
  }
  return false;
}

void TileC::startDrag() {
  // The press became a lift: the tap that would follow must not fire.
  if (pictureArea) {
    // The release is placed far outside the picture, so it ends the press there without counting
    // as a tap.
    QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-1e4, -1e4), QPointF(-1e4, -1e4), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pictureArea, &cancel);
  }
  // Subtracting the margin turns the press point from widget coordinates into a point on the
  // visible tile.
  auto* drag = liftDrag(this, what, title, devicePixelRatioF(), pressAt - QPoint(margin, margin));
  setLifted(true);
  // exec runs its own event loop until the drop, and a drop can cause the home to be rebuilt,
  // which deletes this tile. The guarded pointer must be checked before any member is touched
  // afterwards.
  QPointer<TileC> self = this;
  // The result is not read, because the receiving folder does the move itself in its dropEvent.
  drag->exec(Qt::MoveAction);
  if (self) self->setLifted(false);
}

void TileC::paintCached(QPainter& p, const QRectF& r, bool hovered,
                        const std::function<void(QPainter&, const QRectF&, bool)>& draw) {
  const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
  // The size is compared in device pixels, so moving to a screen with another ratio also renews
  // the image. A 188 by 237 picture at ratio 2 needs 376 by 474.
  const QSize size = (r.size() * dpr).toSize();
  // Only size and hover are compared. Whatever else changes the picture, such as a cover that
  // arrives late, must call dropCache, or the old image stays on screen.
  if (cached.isNull() || cached.size() != size || cachedHover != hovered) {
    cached = QImage(size, QImage::Format_ARGB32_Premultiplied);
    cached.setDevicePixelRatio(dpr);
    cached.fill(Qt::transparent);
    QPainter q(&cached);
    // The callback draws in logical units from (0, 0), whatever the position of r; the offset is
    // applied when the image is copied.
    draw(q, QRectF(QPointF(0, 0), r.size()), hovered);
    cachedHover = hovered;
  }
  p.drawImage(r.topLeft(), cached);
}

void TileC::setLifted(bool on) {
  lifted = on;
  // While lifted the tile stays in place at 40 %.
  if (on) {
    auto* fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(0.4);
    setGraphicsEffect(fade);
  } else {
    setGraphicsEffect(nullptr);
  }
}

NoteTileC::NoteTileC(NoteInfo note, double width, std::uint32_t c, const TileActions& actions, QWidget* parent)
    : TileC(note.entity, note.title, width, parent), info(std::move(note)), colour(c) {
  DsPressableConfig cfg;
  // Uses info and not note, which has been moved from by now. The base class takes its copies of
  // entity and title before that move, since bases are initialised first.
  cfg.onTap = [open = actions.open, n = info] {
    if (open) open(n);
  };
  cfg.semanticLabel = info.title;
  cfg.lift = true;
  cfg.pressScale = 0.98;
  cfg.radius = 6;
  cfg.builder = [this](QPainter& p, const QRectF& r, const DsPressState& s) {
    paintCached(p, r, s.hovered,
                [this](QPainter& q, const QRectF& area, bool hovered) { paintPreview(q, area, hovered); });
  };
  auto* preview = new DsPressable(cfg, this);
  preview->setObjectName("note:" + info.title);
  auto* block = new TileName(
      info.title, shortDate(info.modified), "menu:" + info.title,
      [menu = actions.menu, n = info](QWidget* trigger) {
        // The callback holds copies of the handler and the note and not this, because the tile may
        // be gone when the choice arrives. Notes pass 0 as their colour.
        openMenu(trigger, noteEntries(), [menu, n](const QString& v) {
          if (menu) menu(v, n.entity, n.title, 0);
        });
      },
      this);
  place(preview, width * previewRatio, block);
}

void NoteTileC::showEvent(QShowEvent* e) {
  TileC::showEvent(e);
  // Covers are asked for on the first show and not in the constructor, and once per tile, however
  // often it is hidden and shown again.
  if (asked || !info.coverPdf) return;
  asked = true;
  // The key is fixed for the life of the tile: a changed file gets a new tile.
  const QString key = PdfCovers::coverKey(*info.coverPdf, info.coverPage);
  // A cover that is ready is taken at once; a null image leads to the request below.
  coverImage = PdfCovers::shared().done(key);
  if (!coverImage.isNull()) return;
  QPointer<NoteTileC> self = this;
  PdfCovers::shared().request(key, *info.coverPdf, info.coverPage, this, [self](QImage image) {
    // The cover may come after the tile was deleted. If it is still there, the cached picture has
    // to go before the update, or paintCached would draw the one without the cover.
    if (!self) return;
    self->coverImage = std::move(image);
    self->dropCache();
    if (self->pictureArea) self->pictureArea->update();
  });
}

void NoteTileC::paintPreview(QPainter& p, const QRectF& area, bool hovered) {
  const QRectF card = area.adjusted(margin, margin, -margin, -margin);
  p.setRenderHint(QPainter::Antialiasing);
  softShadow(p, card, 6, hovered ? 1 : 0);
  QPainterPath shape;
  shape.addRoundedRect(card, 6, 6);
  p.fillPath(shape, Qt::white);
  p.save();
  p.setClipPath(shape);
  if (!coverImage.isNull()) {
    // Covers the card, cut at the bottom or the sides, aligned top centre.
    const double k = std::max(card.width() / coverImage.width(), card.height() / coverImage.height());
    // The larger factor fills the card both ways, and the clip cuts the rest. On a 168 by 217 card
    // a 600 by 600 image is scaled to 217 by 217 and loses 24.5 at either side; a tall page loses
    // its bottom.
    const QSizeF size(coverImage.width() * k, coverImage.height() * k);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(card.center().x() - size.width() / 2, card.top(), size.width(), size.height()), coverImage);
  } else {
    const QRectF text = card.adjusted(12, 12, -12, -12);
    if (info.snippet.isEmpty()) {
      DsTextStyle style = Ds::small(argbColor(DsColors::muted)).withSize(10);
      QColor c = style.color;
      c.setAlphaF(0.55f);
      p.setFont(style.font());
      p.setPen(c);
      p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, QStringLiteral("Nothing written yet"));
    } else {
      const DsTextStyle style = Ds::small(argbColor(DsColors::ink)).withSize(10);
      const double lineH = 10 * 1.5;
      QTextLayout layout(info.snippet, style.font());
      layout.beginLayout();
      int lines = 0;
      // Stops at 12 lines or when the text runs out, which createLine reports with an invalid
      // line. A long snippet thus costs no more layout than a short one.
      while (lines < 12) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(text.width());
        // Gives each line a slot of 15 pixels and centres it there, so the spacing does not depend
        // on the font's own line height.
        line.setPosition(QPointF(0, lines * lineH + (lineH - line.height()) / 2));
        ++lines;
      }
      layout.endLayout();
      // Twelve lines need 180 pixels. A card 217 high has 193 inside its padding and shows them
      // all; one with 157 shows a cut last line, which the fade then hides.
      const double shownH = std::min(text.height(), lines * lineH);
      p.setPen(style.color);
      p.save();
      // Intersecting keeps the card's rounded clip in force while the text is cut at shownH.
      p.setClipRect(QRectF(text.left(), text.top(), text.width(), shownH), Qt::IntersectClip);
      layout.draw(&p, text.topLeft());
      p.restore();
      // The end fades into the card.
      if (lines >= 12 || shownH < lines * lineH) {
        // The fade covers the last three line heights: with 180 pixels shown it runs from 135,
        // fully clear, to 180, fully white.
        QLinearGradient fade(0, text.top() + shownH - 3 * lineH, 0, text.top() + shownH);
        fade.setColorAt(0, QColor(255, 255, 255, 0));
        fade.setColorAt(1, Qt::white);
        p.fillRect(QRectF(text.left(), text.top() + shownH - 3 * lineH, text.width(), 3 * lineH), fade);
      }
    }
  }
  // The clip has to end before the border, or its outer edge would be cut. The half-pixel inset
  // below puts the 1-pixel line on whole pixels.
  p.restore();
  p.setPen(QPen(argbColor(DsColors::hairline), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  (void)colour;
}

QString FolderTileC::countLine(const FolderInfo& f) {
  QStringList parts;
  if (f.topics > 0) parts << count(f.topics, "topic");
  // The note count is left out only when there are topics and no notes, so the line always has at
  // least one part.
  if (f.notes > 0 || f.topics == 0) parts << count(f.notes, "note");
  return parts.join(", ");
}

// Unlike a note tile, this one keeps its own copy of the actions, because canMove and moveInto are
// needed later, during drags.
FolderTileC::FolderTileC(FolderInfo folder, double width, std::uint32_t c, QString cover, const TileActions& a,
                         QWidget* parent)
    : TileC(folder.dir, folder.name, width, parent),
      info(std::move(folder)),
      colour(c),
      coverName(std::move(cover)),
      actions(a) {
  const QString line = countLine(info);
  DsPressableConfig cfg;
  cfg.onTap = [enter = actions.enter, f = info] {
    if (enter) enter(f);
  };
  cfg.semanticLabel = info.name + ", " + line;
  cfg.lift = true;
  cfg.pressScale = 0.98;
  cfg.radius = 10;
  cfg.builder = [this](QPainter& p, const QRectF& r, const DsPressState& s) {
    paintCached(p, r, s.hovered,
                [this](QPainter& q, const QRectF& area, bool hovered) { paintCover(q, area, hovered); });
  };
  auto* coverArea = new DsPressable(cfg, this);
  coverArea->setObjectName("folder:" + info.name);
  auto* block = new TileName(
      info.name, line, "menu:" + info.name,
      [menu = actions.menu, f = info, c](QWidget* trigger) {
        openMenu(trigger, folderEntries(), [menu, f, c](const QString& v) {
          // Passes the folder's colour along with the choice, where notes pass 0.
          if (menu) menu(v, f.dir, f.name, c);
        });
      },
      this);
  // The extra 10 is the room above the back panel, the same amount that folderTileHeight adds, so
  // picture and reserved place agree.
  place(coverArea, width * backRatio + 10, block);
  setAcceptDrops(true);
  // The drop border lies over the whole tile, above its children.
  ring = new DropRing(this);
  // Needs the final size, so it comes after place; the tile's size is fixed from then on.
  ring->setGeometry(rect());
  ring->hide();
}

void FolderTileC::paintCover(QPainter& p, const QRectF& area, bool hovered) {
  // The panels below are measured up from the bottom edge. With a width of 168 the back is 124.32
  // high and the front 114.32, so 10 pixels of the back show above the front.
  const QRectF box = area.adjusted(margin, margin, -margin, -margin);
  const QColor c = argbColor(colour);
  const double back = w * backRatio;
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // The tab, with rounded top corners only.
  QPainterPath tab;
  // With the winding rule the overlap of the two shapes counts as filled; the default odd-even
  // rule would leave a hole there. The plain rectangle squares off the lower corners of the
  // rounded one.
  tab.setFillRule(Qt::WindingFill);
  tab.addRoundedRect(QRectF(box.left(), box.top() + 2, 70.56, 22), 9, 9);
  tab.addRect(QRectF(box.left(), box.top() + 2 + 11, 70.56, 11));
  p.fillPath(tab.simplified(), Ds::tint(c, 0.32));
  // The back panel: 4 at the top left, 12 at the other corners.
  const QRectF backBox(box.left(), box.bottom() - back, box.width(), back);
  QPainterPath backPath;
  backPath.setFillRule(Qt::WindingFill);
  backPath.addRoundedRect(backBox, 12, 12);
  // This small square covers the large curve at the top left with its own radius of 4. Its other
  // corners fall inside the panel or on its straight edges and do not show.
  backPath.addRoundedRect(QRectF(backBox.left(), backBox.top(), 24, 24), 4, 4);
  p.fillPath(backPath.simplified(), Ds::tint(c, 0.32));
  const QRectF front(box.left(), box.bottom() - (back - 10), box.width(), back - 10);
  softShadow(p, front, 10, hovered ? 1 : 0);
  QPainterPath frontPath;
  frontPath.addRoundedRect(front, 10, 10);
  p.fillPath(frontPath, Ds::tint(c, 0.16));
  p.save();
  p.setClipPath(frontPath);
  paintCoverPattern(p, front, coverName, c);
  paintDuoIcon(p, subjectGlyph(coverName), front, 38.64, Ds::deep(c));
  p.restore();
}

// Refuses everything when no canMove is set. Whether an entity fits this folder is left to that
// callback, which the enter, move and drop handlers all consult through here.
bool FolderTileC::accepts(const QMimeData* mime) const {
  const auto item = draggedEntity(mime);
  return item && actions.canMove && actions.canMove(*item, info.dir);
}

void FolderTileC::dragEnterEvent(QDragEnterEvent* e) {
  if (!accepts(e->mimeData())) {
    e->ignore();
    return;
  }
  e->acceptProposedAction();
  showDrop(true);
}

void FolderTileC::dragMoveEvent(QDragMoveEvent* e) {
  if (accepts(e->mimeData()))
    e->acceptProposedAction();
  else
    e->ignore();
}

void FolderTileC::dragLeaveEvent(QDragLeaveEvent*) {
  showDrop(false);
}

void FolderTileC::dropEvent(QDropEvent* e) {
  // Hides the ring before the checks, so a refused drop clears it too.
  showDrop(false);
  const auto item = draggedEntity(e->mimeData());
  if (!item || !accepts(e->mimeData())) return;
  e->acceptProposedAction();
  if (actions.moveInto) actions.moveInto(*item, info.dir);
}

void FolderTileC::showDrop(bool on) {
  dropOn = on;
  ring->setVisible(on);
  ring->raise();
}

namespace {

// Fades the control and draws it `drop` pixels lower, wherever it stands.
class EntranceEffect : public QGraphicsOpacityEffect {
 public:
  using QGraphicsOpacityEffect::QGraphicsOpacityEffect;
  void setDrop(double d) {
    if (d == shownDrop) return;
    shownDrop = d;
    // The area must be renewed along with the drop, because boundingRectFor depends on it.
    updateBoundingRect();
    update();
  }
  double drop() const { return shownDrop; }
  // Extends the area downwards by the rounded-up drop, or the lowered control would lose its
  // bottom rows.
  QRectF boundingRectFor(const QRectF& r) const override { return r.adjusted(0, 0, 0, std::ceil(shownDrop)); }

 protected:
  void draw(QPainter* p) override {
    p->save();
    p->translate(0, shownDrop);
    QGraphicsOpacityEffect::draw(p);
    p->restore();
  }

 private:
  double shownDrop = 0;
};

}  // namespace

double entranceDrop(const QWidget* control) {
  // The cast yields null for a control without an effect and for one with a plain opacity effect,
  // as stagger uses; both give 0.
  const auto* effect = dynamic_cast<const EntranceEffect*>(control->graphicsEffect());
  return effect ? effect->drop() : 0.0;
}

namespace {

// Where the entrance of the item at `position` stands `elapsedMs` after it
// began: none once the item is in or while motion is off.
struct EntranceRun {
  double start = 0;  // the eased value now
  int durationMs = 0;
  int delayMs = 0;
};

// Works out what is left of the entrance, so a control made midway joins in. With a duration of
// 240, position 3 waits 90 ms: at 150 ms elapsed it is 60 in, starts from the curve at 0.25 and
// has 180 ms left. At 30 ms elapsed it starts from 0, waits 60 and runs the full 240.
std::optional<EntranceRun> entranceRun(QWidget* control, int position, qint64 elapsedMs) {
  const int duration = Ds::motion(control, staggerMs);
  const qint64 into = elapsedMs - staggerDelayMs(position);
  if (duration == 0 || into >= duration) return std::nullopt;
  return EntranceRun{into > 0 ? DsCurves::easeOutCubic().valueForProgress(double(into) / duration) : 0.0,
                     int(duration - std::max<qint64>(0, into)), int(std::max<qint64>(0, -into))};
}

// Shows the start at once, then eases to 1 after the delay.
void play(QWidget* control, const EntranceRun& r, const std::function<void(double)>& show, std::function<void()> done) {
  // Applied before the delay, or the control would stand there fully visible until its turn and
  // then jump back.
  show(r.start);
  auto* run = new QVariantAnimation(control);
  run->setStartValue(r.start);
  run->setEndValue(1.0);
  run->setDuration(r.durationMs);
  run->setEasingCurve(DsCurves::easeOutCubic());
  QObject::connect(run, &QVariantAnimation::valueChanged, control, [show](const QVariant& v) { show(v.toDouble()); });
  QObject::connect(run, &QVariantAnimation::finished, control, std::move(done));
  // The animation is a child of the control and also the timer's context, so deleting the control
  // during the delay cancels the start.
  QTimer::singleShot(r.delayMs, run, [run] { run->start(QAbstractAnimation::DeleteWhenStopped); });
}

}  // namespace

void staggerInPlace(QWidget* control, int position, qint64 elapsedMs) {
  const std::optional<EntranceRun> r = entranceRun(control, position, elapsedMs);
  if (!r) return;
  auto* effect = new EntranceEffect(control);
  control->setGraphicsEffect(effect);
  const double drop = control->height() * 0.05;
  QPointer<QWidget> alive = control;
  play(
      control, *r,
      [effect, drop](double t) {
        effect->setOpacity(t);
        // A control 200 high starts 10 pixels low; at t = 0.4 it is drawn 6 low. Its real position
        // is not touched, so the layout has nothing to correct.
        effect->setDrop(drop * (1 - t));
      },
      [alive] {
        if (alive) alive->setGraphicsEffect(nullptr);
      });
}

void stagger(QWidget* control, int position, qint64 elapsedMs) {
  const std::optional<EntranceRun> r = entranceRun(control, position, elapsedMs);
  if (!r) return;
  auto* fade = new QGraphicsOpacityEffect(control);
  control->setGraphicsEffect(fade);
  // The current position is taken as the final one, so the control must be placed before this
  // call. Each step moves it relative to this point, and the end puts it back exactly here.
  const QPoint home = control->pos();
  const int drop = int(std::round(control->height() * 0.05));
  QPointer<QWidget> alive = control;
  play(
      control, *r,
      [alive, fade, home, drop](double t) {
        if (!alive) return;
        fade->setOpacity(t);
        alive->move(home + QPoint(0, int(std::round(drop * (1 - t)))));
      },
      [alive, home] {
        if (!alive) return;
        alive->move(home);
        alive->setGraphicsEffect(nullptr);
      });
}

TileGridC::TileGridC(std::vector<Item> list, double width, TileActions a, std::optional<qint64> enter, QWidget* parent)
    : QWidget(parent), items(std::move(list)), actions(std::move(a)), geometry(gridC(width)), entrance(enter) {
  std::vector<double> heights;
  heights.reserve(items.size());
  for (const Item& item : items)
    heights.push_back(std::holds_alternative<NoteInfo>(item.what) ? noteTileHeight(geometry.tileWidth)
                                                                  : folderTileHeight(geometry.tileWidth));
  // Items, places and made share one index. Rectangles exist for all items from the start, which
  // gives the grid its full height before most tiles are built.
  places = placeTiles(geometry, heights, &total);
  made.resize(items.size());
  setFixedSize(int(std::ceil(width)), int(std::ceil(total)));
  // The view is not known yet, so the first 1600 pixels are filled; setView adds the rest as it
  // comes near.
  makeTiles(QRect(0, 0, width, 1600));
}

QSize TileGridC::sizeHint() const {
  return size();
}

void TileGridC::setView(const QRect& view) {
  // The extra 200 pixels give some lead while scrolling. A view 800 high at 2000 covers about 1000
  // to 3800. Tiles made earlier are kept, not removed.
  makeTiles(view.adjusted(0, -view.height() - 200, 0, view.height() + 200));
}

void TileGridC::makeTiles(const QRect& area) {
  // Rows are in order: find the first one that reaches the area.
  auto first = std::lower_bound(places.begin(), places.end(), double(area.top()),
                                [](const QRectF& r, double top) { return r.bottom() < top; });
  for (auto it = first; it != places.end() && it->top() <= area.bottom(); ++it) {
    const std::size_t i = std::size_t(it - places.begin());
    // Repeated calls with overlapping areas build a tile only once. The entries are guarded
    // pointers, so one whose tile was deleted reads as null and is built again.
    if (made[i]) continue;
    const Item& item = items[i];
    TileC* tile = nullptr;
    if (const auto* note = std::get_if<NoteInfo>(&item.what))
      tile = new NoteTileC(*note, geometry.tileWidth, item.colour, actions, this);
    else
      tile = new FolderTileC(std::get<FolderInfo>(item.what), geometry.tileWidth, item.colour, item.coverName, actions,
                             this);
    // The widget is larger than its rectangle by the margin, so it is shifted back: a tile at x =
    // 210.67 puts its widget at 201.
    tile->move(int(std::round(it->left())) - TileC::margin, int(std::round(it->top())) - TileC::margin);
    // A child added to a visible parent stays hidden until shown. Before the grid itself is shown
    // this is not needed, as its tiles appear with it.
    if (isVisible()) tile->show();
    // Must follow the move, since stagger takes the present position as the resting place. The
    // item's index sets the delay, so from index 9 on they all wait 270 ms.
    if (entrance) stagger(tile, int(i), *entrance);
    made[i] = tile;
    ++count;
  }
}

}  // namespace plumwick
