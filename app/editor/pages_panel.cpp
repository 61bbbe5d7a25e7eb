/*
 * Draws the side list of page thumbnails and keeps its pictures, scroll position and actions in
 * step with the editor's state. The panel's place() and sync() follow state.pagesOpen, showing the
 * column and dropping its pictures on close. The tile list works out its geometry from page
 * heights, paints from it and hit-tests against it, and hands a finished drag to the panel's
 * reorder(). Painting a PDF tile asks the panel for its picture, which a queue renders one at a
 * time and announces through thumbStored. A change of the shown page scrolls the list until that
 * tile is in view.
 */
#include "app/editor/pages_panel.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cstdio>

#include "app/base/app_module.h"
#include "app/base/frame_clock.h"
#include "app/canvas/canvas_doc.h"
#include "app/canvas/canvas_preview.h"
#include "app/design/dock_button.h"
#include "app/design/ds.h"
#include "app/design/ds_motion.h"
#include "app/design/ds_pressable.h"
#include "app/design/ds_snack.h"
#include "app/editor/glide_controller.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/page_jump.h"
#include "app/editor/page_list.h"
#include "app/editor/page_painters.h"
#include "app/editor/page_pictures.h"
#include "app/editor/undo_journal.h"
#include "app/model/markdown.h"
#include "app/pages/page_text.h"

namespace plumwick {

namespace {

constexpr QRgb ink = 0xFF111111;
// Both limits bound the layout work of a text thumbnail: the text is cut to this many characters
// before layout, then to textLines lines.
constexpr int textCut = 700;
constexpr int textLines = 20;

// A run of plain text laid out in the page text's look, cut below `maxLines`.
void drawPlain(QPainter& p, const QString& text, QPointF at, double width, double size, double lineHeight,
               int maxLines) {
  // The pixel size is truncated and kept at 1 or more, while the line step below uses the exact
  // size: 17 at a line height of 1.55 steps 26.35.
  QFont font("Nunito");
  font.setPixelSize(std::max(1, int(size)));
  font.setWeight(QFont::Normal);
  p.setFont(font);
  p.setPen(QColor::fromRgba(ink));
  const double step = size * lineHeight;
  // The line count and y run on across paragraphs, so maxLines limits the whole text and not each
  // paragraph.
  int lines = 0;
  double y = at.y();
  for (const QString& para : text.split('\n')) {
    QTextLayout layout(para, font);
    layout.beginLayout();
    while (lines < maxLines) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(width);
      // Positions are relative to `at`, because every paragraph's layout is drawn from that same
      // origin. Each line is centred in its step.
      line.setPosition(QPointF(0, y - at.y() + (step - line.height()) / 2));
      y += step;
      ++lines;
    }
    layout.endLayout();
    layout.draw(&p, QPointF(at.x(), at.y()));
    if (lines >= maxLines) break;
  }
}

}  // namespace

// -- the tiles --

TileNode::TileNode(QWidget* parent) : QWidget(parent) {
  // The nodes carry names, geometry and activation only. Mouse events pass through them to the
  // list, which does its own hit-testing.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

void TileNode::activate() {
  if (onActivate) onActivate();
}

PageTiles::PageTiles(PagesPanel& panel, InkPageState& state, QWidget* parent)
    : QWidget(parent), panel(panel), state(state) {
  setObjectName("page-list");
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  dropOutlines();
}

PageTiles::~PageTiles() = default;

void PageTiles::dropOutlines() {
  outlines = std::make_unique<StrokeOutlines>();
}

int PageTiles::thumbHeight(double pageHeight) {
  // The cap crops a tall page instead of shrinking it, since paintThumb scales by width alone.
  return int(std::min(pageHeight * thumbW / Pg::width, 198.0));
}

int PageTiles::tileHeight(double pageHeight) {
  // The taller of handle and thumbnail sets the height, plus a fixed 28: a thumbnail at its 198
  // cap, with a handle no taller, gives a tile of 226.
  return 28 + std::max(handleH, thumbHeight(pageHeight));
}

int PageTiles::tileTop(int index) const {
  // Tiles have different heights, so the tops of all earlier tiles are summed. An index equal to
  // the page count gives the bottom of the last tile, which sizeHint() relies on.
  int y = listPad;
  for (int i = 0; i < index && i < state.pages.size(); ++i) y += tileHeight(state.pages[i]->height);
  return y;
}

QRect PageTiles::tileRect(int index) const {
  return QRect(0, tileTop(index), width(), tileHeight(state.pages[index]->height));
}

QRect PageTiles::frameRect(int index) const {
  return tileRect(index).adjusted(tilePadX, tilePadY, -tilePadX, -tilePadY);
}

QRect PageTiles::handleRect(int index) const {
  const QRect f = frameRect(index).adjusted(framePad, framePad, -framePad, -framePad);
  return QRect(f.left(), f.top() + (f.height() - handleH) / 2, handleW, handleH);
}

QRect PageTiles::thumbRect(int index) const {
  const QRect f = frameRect(index).adjusted(framePad, framePad, -framePad, -framePad);
  const int h = thumbHeight(state.pages[index]->height);
  return QRect(f.left() + handleW, f.top() + (f.height() - h) / 2, thumbW, h);
}

QRect PageTiles::menuRect(int index) const {
  const QRect f = frameRect(index).adjusted(framePad, framePad, -framePad, -framePad);
  // QRect::right() is the last pixel inside the rectangle, so the 1 is added to make the menu end
  // flush with the padded frame.
  return QRect(f.right() + 1 - menuSize, f.top() + (f.height() - menuSize) / 2, menuSize, menuSize);
}

int PageTiles::dropIndex(double y, int from) const {
  // The dragged tile lands where its middle is among the others' middles.
  const double mid = y + tileHeight(state.pages[from]->height) / 2.0;
  // Counts the other tiles whose middle lies above the dragged one, which gives its index once it
  // has been taken out of the list. With three tiles 100 high, measured from the first top, page 0
  // dragged to 120 has its middle at 170: past tile 1's centre at 149, short of tile 2's at 249,
  // so it lands at 1.
  int to = 0;
  for (int i = 0; i < state.pages.size(); ++i) {
    if (i == from) continue;
    const QRect r = tileRect(i);
    if (mid > r.center().y()) ++to;
  }
  return to;
}

QSize PageTiles::sizeHint() const {
  return QSize(PagesPanel::maxWidth, tileTop(int(state.pages.size())) + listPad);
}

void PageTiles::relayout() {
  setFixedHeight(sizeHint().height());
  // Called explicitly because a page swap or rename can leave the height unchanged, and then no
  // resize event would place the nodes.
  placeNodes();
  update();
  if (automationRun() && !tracePosted) {
    // Automated runs learn where the handles are, after the layout settles.
    tracePosted = true;
    // tracePosted folds all relayouts within these 50 ms into one trace. It is cleared first, so a
    // later relayout can post again.
    QTimer::singleShot(50, this, [this] {
      tracePosted = false;
      traceHandles();
    });
  }
}

void PageTiles::traceHandles() const {
  if (!isVisible()) return;
  for (const QString& line : elementLines()) std::fprintf(stderr, "%s\n", qPrintable(line));
  std::fflush(stderr);
}

QStringList PageTiles::elementLines() const {
  QStringList out;
  const auto line = [&](const QString& key, const QRect& r, const QString& label) {
    // Positions are global screen coordinates, with tabs separating the key, the four numbers and
    // the optional label. Page numbers count from 1.
    const QPoint at = mapToGlobal(r.topLeft());
    QString text = QString("element: %1\t%2 %3 %4 %5").arg(key).arg(at.x()).arg(at.y()).arg(r.width()).arg(r.height());
    if (!label.isEmpty()) text += "\t" + label;
    out << text;
  };
  for (int i = 0; i < state.pages.size(); ++i) {
    const QString n = QString::number(i + 1);
    line("page:" + n, frameRect(i), "Go to page " + n);
    line("move-page:" + n, handleRect(i), "Move page " + n);
    line("thumb:" + n, thumbRect(i), {});
    if (state.designC()) line("page-menu:" + n, menuRect(i), "Page " + n + " menu");
  }
  return out;
}

void PageTiles::placeNodes() {
  // Nodes belong to positions, not to pages, so reordering pages keeps them and only a change in
  // the page count adds or removes some, at the end.
  const int count = int(state.pages.size());
  while (int(nodes.size()) > count) {
    // The handle, thumbnail and menu nodes are children of the tile, so deleting it deletes them
    // too.
    delete nodes.back().tile;
    nodes.pop_back();
  }
  while (int(nodes.size()) < count) {
    const int i = int(nodes.size());
    Nodes made;
    made.tile = new TileNode(this);
    made.tile->onActivate = [this, i] {
      // The index is fixed when the node is made, and the page list may have shrunk since the last
      // relayout, so it is checked on each activation.
      if (i < state.pages.size()) state.glideToPage(i);
    };
    made.handle = new TileNode(made.tile);
    made.thumb = new TileNode(made.tile);
    made.menu = new TileNode(made.tile);
    made.menu->onActivate = [this, i] {
      if (i < state.pages.size() && state.designC()) state.pageList->pageMenu(i, state.pages[i], this);
    };
    for (TileNode* w : {made.tile, made.handle, made.thumb, made.menu}) w->show();
    nodes.push_back(made);
  }
  const bool menus = state.designC();
  for (int i = 0; i < count; ++i) {
    const Nodes& k = nodes[size_t(i)];
    const QString n = QString::number(i + 1);
    const QRect frame = frameRect(i);
    // A node keeps its index for life, so its names and button roles are set once, on the first
    // pass after it is made.
    if (k.tile->objectName() != "page:" + n) {
      k.tile->setObjectName("page:" + n);
      markAsDsButton(k.tile, "Go to page " + n, true, std::nullopt);
      k.handle->setObjectName("move-page:" + n);
      k.handle->setAccessibleName("Move page " + n);
      k.thumb->setObjectName("thumb:" + n);
      k.menu->setObjectName("page-menu:" + n);
      markAsDsButton(k.menu, "Page " + n + " menu", true, std::nullopt);
    }
    k.tile->setGeometry(frame);
    // Child geometry is relative to the tile node, while the rect helpers answer in list
    // coordinates; hence the shift by the frame's corner.
    k.handle->setGeometry(handleRect(i).translated(-frame.topLeft()));
    k.thumb->setGeometry(thumbRect(i).translated(-frame.topLeft()));
    k.menu->setGeometry(menuRect(i).translated(-frame.topLeft()));
    k.menu->setVisible(menus);
  }
}

void PageTiles::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placeNodes();
}

int PageTiles::tileAt(QPoint p) const {
  // Tests the frames, not the full tiles, so the padding between two frames belongs to no page and
  // gives -1.
  for (int i = 0; i < state.pages.size(); ++i)
    if (frameRect(i).contains(p)) return i;
  return -1;
}

void PageTiles::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  p.fillRect(e->rect(), Qt::white);
  p.setRenderHint(QPainter::Antialiasing);
  // The shown page can lie past the end of a shortened list and is then held to the last page. An
  // empty list gives -1, which matches no tile.
  const int current = std::min(state.shownPage.value(), int(state.pages.size()) - 1);
  for (int i = 0; i < state.pages.size(); ++i) {
    // The dragged tile leaves its slot empty and is painted last, so it floats over the others.
    if (i == dragFrom) continue;
    const QRect r = tileRect(i);
    if (!r.intersects(e->rect())) continue;
    paintTile(p, i, r, i == current);
  }
  if (dragFrom >= 0 && dragFrom < state.pages.size()) {
    QRect r = tileRect(dragFrom);
    r.moveTop(int(dragY));
    p.setOpacity(0.92);
    paintTile(p, dragFrom, r, dragFrom == current);
  }
}

void PageTiles::paintTile(QPainter& p, int index, const QRect& tile, bool current) {
  const QColor accent = QColor::fromRgba(state.accent());
  const QRect frame = tile.adjusted(tilePadX, tilePadY, -tilePadX, -tilePadY);
  const QRectF f = QRectF(frame);
  if (current) {
    // The frame is inset by 1 so that the 2 pixel line stays inside the tile's frame.
    p.setPen(QPen(accent, 2));
    p.setBrush(Ds::tint(accent, 0.13));
    p.drawRoundedRect(f.adjusted(1, 1, -1, -1), 11, 11);
  } else if (index == hovered) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xFFF0F1F3));
    p.drawRoundedRect(f, 12, 12);
  }
  // The rect helpers know only the resting place. This offset moves the parts along with a dragged
  // tile and is 0 for every other tile.
  const int dy = tile.top() - tileTop(index);
  // The handle's grip: two columns of three dots.
  const QRect handle = handleRect(index).translated(0, dy);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(0xFF9AA1AB));
  for (int c = 0; c < 2; ++c)
    for (int r = 0; r < 3; ++r)
      p.drawEllipse(QPointF(handle.center().x() - 3 + 6 * c + 0.5, handle.center().y() - 6 + 6 * r + 0.5), 1.6, 1.6);
  const QRect box = thumbRect(index).translated(0, dy);
  paintThumb(p, *state.pages[index], box);
  QFont font = Ds::bodyStrong().font();
  p.setFont(font);
  p.setPen(current ? Ds::deep(accent) : QColor::fromRgba(ink));
  const QRect number(box.right() + 1 + 8, frame.top(), 40, frame.height());
  p.drawText(number, Qt::AlignLeft | Qt::AlignVCenter, QString::number(index + 1));
  if (state.designC()) {
    const QRect menu = menuRect(index).translated(0, dy);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xFF5F6672));
    for (int k = -1; k <= 1; ++k)
      p.drawEllipse(QPointF(menu.center().x() + 0.5, menu.center().y() + 0.5 + 5 * k), 1.7, 1.7);
  }
}

void PageTiles::paintThumb(QPainter& p, const Pg& page, const QRect& box) {
  p.save();
  QPainterPath shape;
  shape.addRoundedRect(QRectF(box), 6, 6);
  p.fillPath(shape, Qt::white);
  // The clip is set before the transform, in list pixels, so whatever the page draws below is cut
  // at the rounded thumbnail.
  p.setClipPath(shape);
  // From here on everything is drawn in page units. A page whose scaled height passes the
  // thumbnail's cap loses its lower part to the clip.
  const double scale = double(thumbW) / Pg::width;
  p.translate(box.topLeft());
  p.scale(scale, scale);
  const double h = page.height;
  const DocRef& doc = page.doc();
  if (page.isPdf()) {
    // This call also queues a missing picture, so painting is what requests renders. Until one is
    // stored the page shows as white paper with its highlights and ink.
    if (const QImage* picture = panel.thumb(page)) {
      p.setRenderHint(QPainter::SmoothPixmapTransform, false);
      p.drawImage(QRectF(0, 0, Pg::width, h), *picture);
    }
    if (!doc->highlights().isEmpty())
      HighlightPainter(&page, std::make_shared<const QList<PdfHighlight>>(doc->highlights()))
          .paint(p, QSizeF(Pg::width, h));
  } else if (page.isCanvas()) {
    // Stands in for a page that has no board yet; it is declared here so the reference below stays
    // valid while the preview paints.
    const CanvasDoc none = CanvasDoc::empty();
    const CanvasDoc& canvas = page.canvas ? *page.canvas : none;
    CanvasPreview(canvas, QColor::fromRgba(state.accent()))
        .paint(p, QRectF(24, 24, Pg::width - 48, std::max(0.0, h - 48)));
  } else if (page.text) {
    QString text = page.text->value().text;
    if (text.size() > textCut) text.truncate(textCut);
    drawPlain(p, text, QPointF(24, 40), 672, 17, 1.55, textLines);
  }
  // Text boxes show their text with the Markdown parsed away, 400 page units wide when no width is
  // fixed. Ink comes after them and so lies on top.
  for (const TextBox& b : doc->texts())
    drawPlain(p, parseMarkdown(b.text()).text(), b.at(), b.fixedWidth().value_or(400), b.size(), b.lineHeight(), 1000);
  InkPainter::Options clip;
  clip.clipHeight = h;
  // All thumbnails share this one outline store, which lives until dropOutlines() replaces it.
  InkPainter(doc->strokes(), clip).paint(p, *outlines);
  p.restore();
  // The border is drawn after restore(), free of the scale and clip. The half-pixel inset puts its
  // 1 pixel line exactly on a pixel row.
  p.setPen(QPen(QColor::fromRgba(0xFFDADDE2), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

void PageTiles::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const int i = tileAt(e->position().toPoint());
  if (i < 0) return;
  if (handleRect(i).contains(e->position().toPoint())) {
    dragFrom = i;
    // Remembers where in the tile the pointer took hold, so the tile does not jump to the pointer
    // on the first move.
    dragGrab = e->position().y() - tileTop(i);
    dragY = tileTop(i);
    setCursor(Qt::ClosedHandCursor);
    update();
    return;
  }
  // Only noted here; the release decides whether it was a click.
  pressed = i;
}

void PageTiles::mouseMoveEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  if (dragFrom >= 0) {
    // Keeps the whole tile inside the list however far the pointer goes.
    dragY = std::clamp(e->position().y() - dragGrab, 0.0, double(height() - tileHeight(state.pages[dragFrom]->height)));
    update();
    return;
  }
  const int i = tileAt(at);
  setCursor(i >= 0 && handleRect(i).contains(at) ? Qt::OpenHandCursor : Qt::ArrowCursor);
  if (i != hovered) {
    hovered = i;
    update();
  }
}

void PageTiles::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint at = e->position().toPoint();
  if (dragFrom >= 0) {
    const int from = dragFrom;
    const int to = dropIndex(dragY, from);
    // The drag ends before reorder() runs, because that lays out the list again and must not find
    // a tile still floating at its old index.
    dragFrom = -1;
    setCursor(Qt::OpenHandCursor);
    update();
    panel.reorder(from, to);
    return;
  }
  const int i = pressed;
  pressed = -1;
  // A click counts only when it is released on the tile it was pressed on; sliding off to another
  // tile or to a gap cancels it.
  if (i < 0 || i >= state.pages.size() || tileAt(at) != i) return;
  if (state.designC() && menuRect(i).contains(at)) {
    state.pageList->pageMenu(i, state.pages[i], this);
    return;
  }
  state.glideToPage(i);
}

void PageTiles::leaveEvent(QEvent*) {
  hovered = -1;
  update();
}

// -- the panel --

PagesPanel::PagesPanel(InkPageState& s, QWidget* parent) : QWidget(parent), state(s) {
  setObjectName("pages-panel");
  setAutoFillBackground(false);
  auto* column = new QVBoxLayout(this);
  // The 1 pixel on the right leaves the edge line of paintEvent() uncovered.
  column->setContentsMargins(0, 0, 1, 0);
  column->setSpacing(0);

  auto* header = new QWidget;
  header->setFixedHeight(headerH);
  auto* top = new QHBoxLayout(header);
  top->setContentsMargins(16, 0, 6, 0);
  auto* title = new QLabel("Pages");
  title->setObjectName("pages-title");
  QFont strong = Ds::title().font();
  title->setFont(strong);
  top->addWidget(title, 1);
  top->addWidget(new DockButton("Close pages", DsGlyph{0xE4F6, IconStyle::Regular},
                                [this] {
                                  // Only the flag changes here; hiding the panel and freeing its
                                  // pictures are left to sync().
                                  state.pagesOpen = false;
                                  emit state.rebuild();
                                },
                                {}));
  column->addWidget(header);

  auto* jumpRow = new QWidget;
  jumpRow->setFixedHeight(jumpRowH);
  auto* row = new QHBoxLayout(jumpRow);
  row->setContentsMargins(16, 0, 12, 0);
  auto* label = new QLabel("Go to page");
  label->setObjectName("go-to-page");
  label->setFont(Ds::body().font());
  label->setMinimumWidth(0);
  // With an ignored width the label may be squeezed below its text, so a narrow panel keeps room
  // for the number field.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(label, 1);
  jumper = new PageJump(
      state.shownPage, [this] { return int(state.pages.size()); }, [this](int i) { state.glideToPage(i); });
  jumper->setObjectName("Page number in list");
  row->addWidget(jumper);
  column->addWidget(jumpRow);

  auto* divider = new QWidget;
  divider->setFixedHeight(1);
  divider->setStyleSheet("background: #E6E8EC;");
  column->addWidget(divider);

  scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The list takes its width from the viewport, while relayout() fixes its height.
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  list = new PageTiles(*this, state);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);

  scrollGlide = new QVariantAnimation(this);
  scrollGlide->setEasingCurve(DsCurves::easeOutCubic());
  connect(scrollGlide, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { scroll->verticalScrollBar()->setValue(v.toInt()); });
  // The wheel glides the list; a wheel step ends the list's own follow glide.
  wheelGlide = new ListGlide(state.clock, scroll);
  // Two animations can move the same scroll bar, so each stops the other: this one on a wheel
  // step, follow() before it starts its own.
  wheelGlide->beforeGlide = [this] { scrollGlide->stop(); };

  connect(&state.shownPage, &Notifier::changed, this, [this] { listChanged(); });
  connect(&state, &InkPageState::rebuild, this, [this] { list->relayout(); });
  // A stored picture repaints the list without a new layout, as tile sizes do not depend on
  // pictures.
  connect(this, &PagesPanel::thumbStored, list, qOverload<>(&QWidget::update));
  state.pageList->deleteWithUndo = [this](const PgRef& page, int index) { deleteWithUndo(page, index); };
  hide();
}

PagesPanel::~PagesPanel() {
  // The installed function captures this panel, so it must not outlive it.
  if (state.pageList) state.pageList->deleteWithUndo = nullptr;
}

void PagesPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A white column with a thin line on its right edge.
  p.fillRect(rect(), Qt::white);
  p.fillRect(QRect(width() - 1, 0, 1, height()), QColor::fromRgba(0xFFE3E6EA));
}

int PagesPanel::widthFor(int windowWidth, bool compact) {
  // The cap applies in both modes. A compact window of 400 gives 340, or maxWidth if that is
  // smaller.
  return int(std::min(windowWidth * (compact ? 0.85 : 0.4), double(maxWidth)));
}

QRect PagesPanel::place(const QRect& area, bool compact) {
  // Comes first so that visibility and the flag agree before any geometry is set.
  sync();
  if (!state.pagesOpen) return area;
  const int w = widthFor(window() ? window()->width() : area.width(), compact);
  setGeometry(area.left(), area.top(), w, area.height());
  raise();
  list->relayout();
  // Returns the space left for the pages. A compact panel lies over them and takes none; otherwise
  // a panel 300 wide in an area 1000 wide leaves the right 700.
  return compact ? area : area.adjusted(w, 0, 0, 0);
}

void PagesPanel::sync() {
  // Acts only on a change of the flag, so calling it with every place() costs nothing.
  if (state.pagesOpen == shown) return;
  shown = state.pagesOpen;
  if (!shown) {
    hide();
    release();
    return;
  }
  show();
  list->relayout();
  const int now = state.shownPage.value();
  const int from = std::max(0, now - askBefore);
  // The end is exclusive: pages from askBefore before the shown one to askAfter - 1 after it are
  // asked ahead of painting.
  const int to = std::min(int(state.pages.size()), now + askAfter);
  for (int i = from; i < to; ++i) wantThumb(state.pages[i]);
  // Waits for the event loop, because follow() reads the viewport height and the bar's maximum,
  // which the layout has yet to settle.
  QTimer::singleShot(0, this, [this] { follow(state.shownPage.value()); });
}

void PagesPanel::release() {
  // A render under way is not stopped. Its result finds no entry in thumbs and is dropped, and the
  // next nextThumb() ends the run if the panel is still closed.
  queue.clear();
  thumbs.clear();
  list->dropOutlines();
}

const QImage* PagesPanel::thumb(const Pg& page) {
  // wantThumb() needs the shared pointer, so the page is looked up by address; one that is not in
  // the list is not requested.
  for (const PgRef& p : state.pages)
    if (p.get() == &page) {
      wantThumb(p);
      break;
    }
  const auto it = thumbs.find(&page);
  if (it == thumbs.end() || it->second.image.isNull() || it->second.page.expired()) return nullptr;
  // Points into the stored entry, so use it at once: release() or a replaced slot ends its life.
  return &it->second.image;
}

int PagesPanel::thumbVersion(const Pg& page) const {
  const auto it = thumbs.find(&page);
  return it == thumbs.end() ? 0 : it->second.version;
}

void PagesPanel::wantThumb(const PgRef& page) {
  if (!page || !page->isPdf() || !page->pdfPage || !state.pagesOpen) return;
  Thumb& t = thumbs[page.get()];
  // A record at the same address that is not this page is a stale slot.
  if (t.page.lock() != page) t = Thumb{page, QImage(), false, 0};
  // At most one request per page is open. A failed render clears `asked`, so the next paint of the
  // tile asks again.
  if (!t.image.isNull() || t.asked) return;
  t.asked = true;
  queue.append(page);
  runThumbs();
}

QList<PgRef> PagesPanel::queuedPages() const {
  QList<PgRef> out;
  for (const std::weak_ptr<Pg>& w : queue)
    if (PgRef p = w.lock()) out << p;
  return out;
}

void PagesPanel::runThumbs() {
  // One chain of renders runs at a time; a request made meanwhile only joins the queue and the
  // chain picks it up.
  if (running) return;
  running = true;
  nextThumb();
}

void PagesPanel::nextThumb() {
  if (!state.mounted() || !state.pagesOpen || queue.isEmpty()) return finishThumbs();
  // The newest request first: the tiles in sight asked last.
  const PgRef page = queue.takeLast().lock();
  // Pages that went away while queued are skipped.
  if (!page || !page->pdfPage) return nextThumb();
  const PdfPageRef ref = *page->pdfPage;
  // Scales the PDF page to the standard page width, keeping its proportions: one of 600 by 800
  // gets a height of 4/3 of Pg::width. A width of 0 gives 0 instead of a division by zero.
  const double h = ref.info.width > 0 ? Pg::width * ref.info.height / ref.info.width : 0;
  QFuture<QImage> job;
  try {
    job = PagePictures::renderPicture(state.pdf, ref, QRectF(0, 0, Pg::width, h), thumbPx, QRect(), {});
  } catch (...) {
    // Without this `running` would stay true after an exception, and no thumbnail would be
    // rendered again.
    finishThumbs();
    throw;
  }
  std::weak_ptr<int> alive = life;
  std::weak_ptr<Pg> weak = page;
  // Taking the future itself, not the image, makes this run after a failure or cancel too, so the
  // chain goes on. With the panel as context it runs on the panel's thread.
  job.then(this, [this, alive, weak](QFuture<QImage> f) {
    if (alive.expired()) return;
    QImage image;
    try {
      if (!f.isCanceled() && f.resultCount() > 0) image = f.result();
    } catch (...) {
      // A failed render leaves the page without a picture.
    }
    if (const PgRef p = weak.lock()) {
      const auto it = thumbs.find(p.get());
      // The entry may have been released, or its address taken over by another page, while the
      // render ran; only the page that asked gets the picture.
      if (it != thumbs.end() && it->second.page.lock() == p) {
        if (!image.isNull() && state.pagesOpen) {
          it->second.image = image;
          // Drawn once so the first paint of the tile does not convert it.
          QImage warm(1, 1, QImage::Format_ARGB32_Premultiplied);
          QPainter(&warm).drawImage(QRectF(0, 0, 1, 1), image);
          it->second.version += 1;
          emit thumbStored();
        }
        // Cleared on failure as well, or the page could never be requested again.
        it->second.asked = false;
      }
    }
    // Leaves a frame between renders so a long queue does not crowd out painting; `running` stays
    // true in the gap.
    state.clock.afterNextFrame([this, alive] {
      if (!alive.expired()) nextThumb();
    });
  });
}

void PagesPanel::finishThumbs() {
  running = false;
  for (const std::weak_ptr<Pg>& w : queue)
    if (const PgRef p = w.lock()) {
      const auto it = thumbs.find(p.get());
      // Requests dropped with the queue must lose their mark, or wantThumb() would take them for
      // pending forever.
      if (it != thumbs.end()) it->second.asked = false;
    }
  queue.clear();
}

void PagesPanel::reorder(int from, int to) {
  if (from < 0 || from >= state.pages.size()) return;
  to = std::clamp(to, 0, int(state.pages.size()) - 1);
  // Held by reference, since the page's index changes with every step below.
  const PgRef page = state.pages[from];
  const int step = to > from ? 1 : -1;
  // Moves one place per call: from 1 to 3 makes two steps of +1, and an unchanged place makes
  // none.
  for (int k = 0; k < std::abs(to - from); ++k) state.pageList->movePage(page, step);
  list->relayout();
}

void PagesPanel::deleteWithUndo(const PgRef& page, int index) {
  state.pageList->deletePage(page);
  // Only a real delete offers the undo.
  if (!page || state.pages.contains(page)) return;
  // The journal position just after the delete; any later step or undo moves it and so makes this
  // offer lapse.
  const int at = state.journalAt;
  QPointer<InkPageState> self(&state);
  std::weak_ptr<Pg> weak = page;
  // The snack can outlast both the editor state and the page, so the callback holds neither alive
  // and does nothing once either is gone.
  DsSnack::undo(this, "Deleted page " + QString::number(index + 1), [self, weak, at] {
    if (!self) return;
    InkPageState& s = *self;
    const PgRef p = weak.lock();
    // Undo takes back this delete only while it is still the last step and no box is open.
    if (!p || s.editing || s.journalAt != at || at == 0) return;
    const JournalStep& last = s.journal[at - 1];
    if (last.kind != "d" || last.page != p) return;
    journal::undoAny(s);
  });
}

void PagesPanel::listChanged() {
  if (!state.pagesOpen) return;
  list->update();
  const int now = state.shownPage.value();
  // Deferred so that a layout caused by the same change is done before tile positions are compared
  // with the viewport.
  QTimer::singleShot(0, this, [this, now] { follow(now); });
}

void PagesPanel::follow(int index) {
  if (!state.mounted() || !state.pagesOpen || isHidden() || state.pages.isEmpty()) return;
  index = std::clamp(index, 0, int(state.pages.size()) - 1);
  const int top = list->tileTop(index);
  const int bottom = top + PageTiles::tileHeight(state.pages[index]->height);
  QScrollBar* bar = scroll->verticalScrollBar();
  const int view = scroll->viewport()->height();
  // A tile already fully in view does not move the list, which keeps the place the user scrolled
  // to.
  if (top >= bar->value() && bottom <= bar->value() + view) return;
  // Puts the tile's top a third of the way down the viewport, within the bar's range: a top of
  // 1000 in a view of 600 scrolls to 800.
  const int target = std::clamp(top - view / 3, 0, bar->maximum());
  const int ms = Ds::motion(this, followMs);
  scrollGlide->stop();
  // Ends a wheel glide in progress, which would otherwise keep writing to the same bar.
  wheelGlide->controller().drag();
  // With no motion time the list jumps straight to the target.
  if (ms <= 0) {
    bar->setValue(target);
    return;
  }
  scrollGlide->setDuration(ms);
  scrollGlide->setStartValue(bar->value());
  scrollGlide->setEndValue(target);
  scrollGlide->start();
}

}  // namespace plumwick
