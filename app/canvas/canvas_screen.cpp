/*
 * Draws and runs a full-screen node canvas: a title bar on top, a drawing surface below it, and
 * floating boxes of controls over that. Pointer, touch, wheel and key input is turned into calls
 * on one shared editor state and on the navigation built on it. The state answers with signals: a
 * tick repaints and moves what follows the view, while a rebuild request recreates the history
 * buttons, the toolbar and the text field. Geometry passes between canvas units, surface pixels
 * and screen pixels, where the last two differ by the bar's height. Closing commits an open edit
 * first, then disposes of the state and emits a signal.
 */
#include "app/canvas/canvas_screen.h"

#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/canvas/canvas_colour.h"
#include "app/canvas/canvas_keys.h"
#include "app/canvas/canvas_navigation.h"
#include "app/canvas/canvas_scene.h"
#include "app/canvas/overlay_painter.h"
#include "app/design/ds.h"
#include "app/design/ds_button.h"
#include "app/design/ds_icon.h"
#include "app/design/ds_menu.h"
#include "app/design/ds_motion.h"
#include "app/design/ds_pressable.h"

namespace plumwick {

namespace {

// These literals are alpha, red, green, blue, with alpha 0xFF, so each colour is opaque.
const QColor ink = QColor::fromRgba(0xFF171A1F);
const QColor rule = QColor::fromRgba(0xFFE7EBF0);
const QColor hoverFill = QColor::fromRgba(0xFFF3F5F7);
const QColor faint = QColor::fromRgba(0xFFD5DBE3);
const QColor grey = QColor::fromRgba(0xFF5E6672);

QColor deskFor(const QColor& accent) {
  return detail::mixColour(hoverFill, accent, 0.06);
}

DsGlyph glyph(char32_t code) {
  return DsGlyph{code, IconStyle::Regular};
}

// Each layer carries a third of the shadow's alpha, so the layers add up near the box and thin out
// further away. With dy 6 and blur 18, the layers grow by 9, 6 and 3 and drop by 6, 4 and 2. The
// loop runs from the widest layer to the narrowest, and the white box then covers their middle.
void paintShadowedBox(QPainter& p, const QRectF& r, double radius, const QColor& shadow, double dy, double blur) {
  p.setPen(Qt::NoPen);
  // A few widening layers stand in for the blur.
  for (int i = 3; i >= 1; --i) {
    QColor c = shadow;
    c.setAlphaF(shadow.alphaF() / 3);
    p.setBrush(c);
    const double grow = blur * i / 6;
    p.drawRoundedRect(r.translated(0, dy * i / 3).adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
  }
  p.setBrush(Qt::white);
  p.setPen(QPen(rule, 1));
  // The half-pixel inset centres the 1 px border on a pixel row, so it stays crisp and inside the
  // rectangle.
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// A white box with a border and a shadow holding a row or column of controls.
class ControlBox : public QWidget {
 public:
  ControlBox(bool vertical, QWidget* parent) : QWidget(parent), vertical(vertical) {
    setAttribute(Qt::WA_TranslucentBackground);
  }
  // The box becomes the Qt parent and so owns the widget. A caller should size the widget before
  // adding it, because the layout uses its current size and falls back to the size hint when that
  // is empty.
  void add(QWidget* w) {
    w->setParent(this);
    items.append(w);
    w->show();
    relayout();
  }
  // 2 px of padding inside the 1 px border.
  void relayout() {
    // Offsets start at 3, the border plus the padding, and the same 3 is added again at the far
    // end. Three 44 x 44 buttons and one 44 x 32 control in a column end at 3 + 164 = 167, which
    // gives a box of 50 x 170.
    int at = 3, across = 0;
    for (QWidget* w : items) {
      const QSize s = w->size().isEmpty() ? w->sizeHint() : w->size();
      // The widest item (or the tallest, in a row) must be known before anything is placed, since
      // a column centres its narrower items within it. That is why the list is walked twice.
      across = std::max(across, vertical ? s.width() : s.height());
    }
    for (QWidget* w : items) {
      const QSize s = w->size().isEmpty() ? w->sizeHint() : w->size();
      if (vertical) {
        w->setGeometry(3 + (across - s.width()) / 2, at, s.width(), s.height());
        at += s.height();
      } else {
        w->setGeometry(at, 3, s.width(), s.height());
        at += s.width();
      }
    }
    resize(vertical ? QSize(across + 6, at + 3) : QSize(at + 3, across + 6));
  }
  const QList<QWidget*>& children() const { return items; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The box fills the widget, so a shadow would be cut at its edges: the
    // border alone marks it.
    p.setBrush(Qt::white);
    p.setPen(QPen(rule, 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }

 private:
  bool vertical;
  // Raw pointers in layout order; ownership lies with the Qt parent. Deleting an item does not
  // take it out of this list, so the box must not be laid out again afterwards. build() replaces
  // the whole history box for that reason.
  QList<QWidget*> items;
};

// A pressable that shows one glyph in a box, filled while hovered.
DsPressable* glyphPress(const QString& key, const QString& label, char32_t code, std::function<void()> onTap,
                        QSize size) {
  DsPressableConfig c;
  c.onTap = std::move(onTap);
  c.semanticLabel = label;
  c.radius = 10;
  c.pressScale = 0.98;
  // The builder outlives this call, so it captures the glyph code by value and reads the hover
  // state afresh at each paint.
  c.builder = [code](QPainter& p, const QRectF& r, const DsPressState& s) {
    p.setRenderHint(QPainter::Antialiasing);
    if (s.hovered) {
      p.setPen(Qt::NoPen);
      p.setBrush(hoverFill);
      p.drawRoundedRect(r, 10, 10);
    }
    paintGlyph(p, glyph(code), r, 22, ink);
  };
  auto* b = new DsPressable(c);
  b->setObjectName(key);
  b->setAccessibleName(label);
  b->resize(size);
  return b;
}

DsIconButton* iconButton(const QString& key, const QString& label, char32_t code, std::function<void()> onTap,
                         QColor colour, double size = 20) {
  auto* b = new DsIconButton(glyph(code), label, std::move(onTap), colour, size);
  b->setObjectName(key);
  // placeToolbar() computes the toolbar's width as 44 per button plus 6, so this size and that sum
  // have to change together.
  b->resize(44, 44);
  return b;
}

CanvasCursor shown(CanvasCursor c) {
  return c;
}

Qt::CursorShape cursorShape(CanvasCursor c) {
  switch (shown(c)) {
    case CanvasCursor::defer:
    case CanvasCursor::basic:
      return Qt::ArrowCursor;
    case CanvasCursor::grabbing:
      return Qt::ClosedHandCursor;
    case CanvasCursor::precise:
      return Qt::CrossCursor;
    case CanvasCursor::resizeLeftRight:
      return Qt::SizeHorCursor;
    case CanvasCursor::resizeUpDown:
      return Qt::SizeVerCursor;
    // Qt's forward diagonal runs from top left to bottom right, and its backward diagonal from top
    // right to bottom left.
    case CanvasCursor::resizeUpLeftDown:
      return Qt::SizeFDiagCursor;
    case CanvasCursor::resizeUpRightDown:
      return Qt::SizeBDiagCursor;
  }
  return Qt::ArrowCursor;
}

// The inline editor's rectangle in canvas units, with its kind.
struct EditorBox {
  QRectF rect;
  enum { card, group, label } kind;
  std::optional<QColor> fill;
};

// One source for the edited rectangle: the surface paints the frame from it, and the field takes
// its place and its kind from it. Nothing is returned when no edit is open, or when the edited
// node or edge can no longer be found, so callers must test the result.
std::optional<EditorBox> editorBox(const CanvasEditorState& s) {
  if (s.editing) {
    const CNode* n = s.doc.node(*s.editing);
    if (!n) return std::nullopt;
    // A group's name is edited in a strip 34 units high that sits on the group's top edge. A group
    // at top 100 and 120 wide gives a strip from 66 to 100, widened to 200 so that a short group
    // still leaves room to type.
    if (s.editingGroup)
      return EditorBox{QRectF(n->rect.left(), n->rect.top() - 34, std::max(n->rect.width(), 200.0), 34),
                       EditorBox::group, std::nullopt};
    return EditorBox{n->rect, EditorBox::card, canvasColour(n->color)};
  }
  if (s.editingEdge) {
    const auto g = s.geom(*s.editingEdge);
    if (!g) return std::nullopt;
    // The label box is centred on the middle of the line: for a midpoint of (300, 200) it spans
    // 190 to 410 across and 180 to 220 down.
    const QPointF m = g->at(0.5);
    return EditorBox{QRectF(m.x() - 110, m.y() - 20, 220, 40), EditorBox::label, std::nullopt};
  }
  return std::nullopt;
}

}  // namespace

// The canvas area: takes every pointer event and paints the scene under the
// view's transform, the overlay in pixels and the empty hint.
class CanvasSurface : public QWidget {
 public:
  explicit CanvasSurface(CanvasScreen& screen) : QWidget(&screen), screen(screen) {
    setObjectName("canvas-surface");
    // Without tracking, Qt sends move events just while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
  }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override {
    // The mouse's back button is the system's back action.
    if (e->button() == Qt::BackButton) {
      screen.close();
      return;
    }
    feed(PointerEvent::fromMouse(*e, clockNow()));
  }
  void mouseMoveEvent(QMouseEvent* e) override { feed(PointerEvent::fromMouse(*e, clockNow())); }
  void mouseReleaseEvent(QMouseEvent* e) override { feed(PointerEvent::fromMouse(*e, clockNow())); }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    // The editor counts double taps itself; the second press is a press.
    PointerEvent p = PointerEvent::fromMouse(*e, clockNow());
    p.phase = PointerPhase::down;
    feed(p);
  }
  void leaveEvent(QEvent*) override { screen.state().onExit(); }
  void wheelEvent(QWheelEvent* e) override {
    // The sign is flipped because Qt reports a turn towards the user as negative. Devices with
    // pixel deltas are used as they are; otherwise the angle is scaled so that one notch of 120
    // becomes 100 pixels, and a notch down yields +100.
    QPointF d = -QPointF(e->pixelDelta());
    if (d.isNull()) d = -QPointF(e->angleDelta()) * (100.0 / 120.0);
    screen.navigation().onSignal(d, e->position());
    e->accept();
  }
  bool event(QEvent* e) override {
    switch (e->type()) {
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel:
        // One touch event can carry several fingers, so it is split into one pointer event per
        // entry and each is fed in turn. Accepting the event keeps the later updates coming and
        // stops Qt from synthesising mouse events, which would feed the same press twice.
        for (const PointerEvent& p : PointerEvent::fromTouch(*static_cast<QTouchEvent*>(e), clockNow())) feed(p);
        e->accept();
        return true;
      case QEvent::NativeGesture: {
        auto* g = static_cast<QNativeGestureEvent*>(e);
        if (g->gestureType() == Qt::BeginNativeGesture) {
          padTotal = 1;
          screen.navigation().padStart();
        } else if (g->gestureType() == Qt::ZoomNativeGesture) {
          // Each zoom event carries a change relative to the one before, while padMove() is given
          // the total since the gesture began. Two events of 0.1 give 1.1 and then 1.21. A pan
          // passes the total unchanged, so it does not disturb the zoom reached so far.
          padTotal *= 1 + g->value();
          screen.navigation().padMove({}, padTotal, g->position());
        } else if (g->gestureType() == Qt::PanNativeGesture) {
          screen.navigation().padMove(g->delta(), padTotal, g->position());
        }
        e->accept();
        return true;
      }
      default:
        return QWidget::event(e);
    }
  }

 private:
  std::int64_t clockNow() const { return screen.state().clock.nowUs(); }
  // The single way from input to the editor state for mouse and touch alike. A cancelled pointer
  // ends like a released one, so a gesture is not left open when the system takes the touch away.
  void feed(const PointerEvent& p) {
    CanvasEditorState& s = screen.state();
    switch (p.phase) {
      case PointerPhase::down:
        s.onDown(p);
        break;
      case PointerPhase::move:
        s.onMove(p);
        break;
      case PointerPhase::up:
      case PointerPhase::cancel:
        s.onUp(p);
        break;
      case PointerPhase::hover:
        s.onHover(p);
        break;
    }
  }
  CanvasScreen& screen;
  double padTotal = 1;
};

void CanvasSurface::paintEvent(QPaintEvent*) {
  CanvasEditorState& s = screen.state();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setClipRect(rect());
  // This copy is declared ahead of the scene because the scene holds just a pointer to its
  // document, and the copy has to live until the painting is done.
  CanvasDoc shownDoc;
  const CanvasDoc* doc = &s.doc;
  if (s.mode == detail::Mode::reconnect && s.selectedEdge) {
    shownDoc = s.doc;
    // The line being reconnected is dropped from the copy, so it is not drawn at its old ends
    // while the loose line is shown. The real document keeps it, and the full copy is made in this
    // mode alone.
    std::erase_if(shownDoc.edges, [&](const CEdge& e) { return e.id == *s.selectedEdge; });
    doc = &shownDoc;
  }
  detail::Scene scene;
  scene.doc = doc;
  scene.selectedEdge = s.selectedEdge;
  scene.editing = s.editing;
  scene.labelEdge = s.editingEdge;
  scene.loose = s.looseLine();
  if (s.mode == detail::Mode::move)
    for (const QString& id : s.selected) scene.lifted.insert(id);
  scene.fresh = s.fresh;
  scene.accent = s.editor.accent;
  scene.fades = screen.fades.get();
  // A group's name is edited without a drawn frame, so its box is left out here.
  if (const auto box = editorBox(s); box && box->kind != EditorBox::group) {
    const QColor accent = s.editor.accent;
    // The callback captures the box and accent by value. It works in canvas units and restores the
    // painter, so the pen and brush it sets do not leak into the rest of the scene.
    scene.overlay = [box = *box, accent](QPainter& q) {
      q.save();
      if (box.kind == EditorBox::card) paintShadowedBox(q, box.rect, 10, QColor::fromRgba(0x14171A1F), 6, 18);
      q.setPen(QPen(accent, 2));
      q.setBrush(box.fill ? Ds::tint(*box.fill, 0.1) : QColor(Qt::white));
      q.drawRoundedRect(box.rect, 10, 10);
      q.restore();
    };
  }
  // The offset is applied before the scale, so it stays in pixels whatever the zoom is. The
  // overlay comes after restore() because it is drawn in untransformed surface pixels and on top
  // of the scene.
  p.save();
  p.translate(s.view.offset());
  p.scale(s.view.scale(), s.view.scale());
  scene.paint(p);
  p.restore();
  const detail::OverlayState overlay = s.overlayState();
  detail::OverlayPainter(overlay).paint(p);
  if (s.doc.nodes.empty() && !s.editing) {
    const QPointF c = QRectF(rect()).center();
    const DsTextStyle strong = Ds::bodyStrong(grey);
    const DsTextStyle small = Ds::label();
    // The height of the whole hint is added up first, so icon and both lines are centred as one
    // block. The later step of 52 is the 40 px icon plus its gap of 12.
    const double h = 40 + 12 + strong.lineHeight() + 4 + small.lineHeight();
    double top = c.y() - h / 2;
    paintGlyph(p, DsGlyph{0xE6CE, IconStyle::Regular}, QRectF(c.x() - 20, top, 40, 40), 40, faint);
    top += 52;
    p.setFont(strong.font());
    p.setPen(strong.color);
    p.drawText(QRectF(0, top, width(), strong.lineHeight()), Qt::AlignCenter, "Double-click anywhere to add a card");
    top += strong.lineHeight() + 4;
    p.setFont(small.font());
    p.setPen(small.color);
    p.drawText(QRectF(0, top, width(), small.lineHeight()), Qt::AlignCenter,
               "Drag from the dot on a card's side to connect it");
  }
}

// The inline text field: a single line for titles and labels, several for a card.
class CanvasField {
 public:
  // Builds the widget from the state's text and selection, but leaves size, position and font to
  // placeField(). It returns null when there is no box to edit in, which syncField() checks for.
  static QWidget* make(CanvasScreen& screen, QWidget* parent) {
    CanvasEditorState& s = screen.state();
    const auto box = editorBox(s);
    if (!box) return nullptr;
    const QColor hintColour = QColor::fromRgbF(grey.redF(), grey.greenF(), grey.blueF(), 0.6);
    QWidget* w = nullptr;
    if (box->kind == EditorBox::card) {
      auto* edit = new QPlainTextEdit(parent);
      edit->setPlaceholderText("Type here");
      edit->setPlainText(s.field.text);
      QTextOption o = edit->document()->defaultTextOption();
      o.setAlignment(Qt::AlignHCenter);
      edit->document()->setDefaultTextOption(o);
      edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      edit->setFrameShape(QFrame::NoFrame);
      edit->document()->setDocumentMargin(0);
      QTextCursor c = edit->textCursor();
      // The first call sets the anchor and the second moves the cursor while keeping it, which
      // selects the text between the two.
      c.setPosition(s.field.selectionStart);
      c.setPosition(s.field.selectionEnd, QTextCursor::KeepAnchor);
      edit->setTextCursor(c);
      // Connected after the text is filled in, so that filling does not come back to the state as
      // typing. Using the field as context ends the connection with it.
      QObject::connect(edit, &QPlainTextEdit::textChanged, edit,
                       [&screen, edit] { screen.state().typed(edit->toPlainText()); });
      w = edit;
    } else {
      auto* edit = new QLineEdit(parent);
      edit->setPlaceholderText(box->kind == EditorBox::group ? "Group name" : "Label");
      edit->setText(s.field.text);
      edit->setFrame(false);
      edit->setAlignment(box->kind == EditorBox::label ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
      // A line edit takes a start and a length, unlike the text cursor used for cards, hence the
      // subtraction. From 2 to 5 gives a length of 3.
      edit->setSelection(s.field.selectionStart, s.field.selectionEnd - s.field.selectionStart);
      QObject::connect(edit, &QLineEdit::textChanged, edit, [&screen](const QString& t) { screen.state().typed(t); });
      // Return commits a title or a label. A card has no such connection, since Return there
      // starts a new line.
      QObject::connect(edit, &QLineEdit::returnPressed, edit, [&screen] { screen.state().finishEdit(); });
      w = edit;
    }
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, ink);
    pal.setColor(QPalette::PlaceholderText, hintColour);
    w->setPalette(pal);
    w->setAutoFillBackground(false);
    w->setAttribute(Qt::WA_TranslucentBackground);
    w->setStyleSheet("background: transparent; border: none;");
    w->setObjectName("canvas-field");
    return w;
  }
};

CanvasScreen::CanvasScreen(CanvasEditor editor, FrameClock& clock, QWidget* parent) : QWidget(parent) {
  setObjectName("canvas-screen");
  setFocusPolicy(Qt::StrongFocus);
  // Full screen: it keeps to its parent's size.
  if (parent) {
    // A child widget gets no notice of its parent's resize, so the parent's events are watched and
    // handled in eventFilter().
    parent->installEventFilter(this);
    setGeometry(parent->rect());
  }
  CanvasEditorState::Hooks hooks;
  // Modifiers are asked for at the moment they are needed, so the answer is right even if another
  // window saw the key change. Space is no modifier to Qt and has to be tracked through the key
  // events.
  hooks.keys = [this] {
    const Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
    HeldKeys k;
    k.space = spaceHeld;
    k.shift = m & Qt::ShiftModifier;
    k.ctrl = m & (Qt::ControlModifier | Qt::MetaModifier);
    k.alt = m & Qt::AltModifier;
    return k;
  };
  // The order matters: the navigation is built on the state, and the key table on both. The
  // surface and the controls come after that, and build() comes last because it touches all of
  // them.
  editorState = std::make_unique<CanvasEditorState>(std::move(editor), clock, std::move(hooks));
  CanvasEditorState& s = *editorState;
  nav = std::make_unique<CanvasNavigation>(s);
  keyTable = std::make_unique<CanvasKeys>(s, *nav);
  keyTable->setClipboard = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
  keyTable->clipboardText = [] { return QGuiApplication::clipboard()->text(); };
  fades = std::make_unique<detail::NodeFades>(clock, [this] {
    if (area) area->update();
  });
  s.hooks.contextMenu = [this](QPointF local, QPointF global) { openMenu(local, global); };
  s.hooks.focusField = [this] {
    syncField();
    // Focus waits for the next turn of the event loop, so the event being handled cannot take it
    // back. The field may have been replaced or removed by then, so it is looked up again.
    QTimer::singleShot(0, this, [this] {
      if (fieldWidget) fieldWidget->setFocus(Qt::OtherFocusReason);
    });
  };
  s.hooks.focusEditor = [this] { setFocus(Qt::OtherFocusReason); };

  area = new CanvasSurface(*this);
  back = iconButton(
      "canvas:back", "Back to the note", 0xE138, [this] { close(); }, ink, 22);
  back->setParent(this);
  buildControls();
  buildAddBar();
  connect(&s, &CanvasEditorState::tickChanged, this, [this] {
    area->update();
    placeField();
    if (zoomBox) zoomBox->update();
    for (QWidget* w : zoomBox->findChildren<QWidget*>()) w->update();
    // The view moved or a gesture began: the toolbar follows or hides.
    if (bool(toolbar) != toolbarShown())
      buildToolbar();
    else
      placeToolbar();
  });
  connect(&s, &CanvasEditorState::rebuildNeeded, this, [this] { build(); });
  connect(&s, &CanvasEditorState::cursorChanged, this, [this] { area->setCursor(cursorShape(editorState->cursor)); });
  build();
}

CanvasScreen::~CanvasScreen() {
  *alive = false;
  // A screen destroyed without close() still commits its open edit before the state is disposed
  // of. The flag is set first so that close() does nothing if it is reached from here.
  if (!isClosed) {
    isClosed = true;
    editorState->finishEdit();
    editorState->dispose();
  }
  delete fieldWidget;
  // Emptying the hooks keeps the state from calling into a screen that is being torn down.
  editorState->hooks = {};
  nav.reset();
}

QWidget* CanvasScreen::surface() const {
  return area;
}

QWidget* CanvasScreen::field() const {
  return fieldWidget;
}

// Safe to call repeatedly: the second call returns at once, and closed() is emitted one time. The
// edit is committed while the state is still in use. The widget does not hide or delete itself;
// that is left to whoever listens to the signal.
void CanvasScreen::close() {
  if (isClosed) return;
  editorState->finishEdit();
  isClosed = true;
  nav->stopGlide();
  editorState->dispose();
  emit closed();
}

void CanvasScreen::buildControls() {
  CanvasEditorState& s = *editorState;
  auto* zoom = new ControlBox(true, this);
  // The two zoom factors are reciprocals, 1.25 x 0.8 = 1, so a step in followed by a step out
  // multiplies back to the same scale.
  zoom->add(iconButton(
      "canvas:zoom-in", "Zoom in", 0xE310, [this] { nav->zoomBy(1.25); }, ink));
  zoom->add(iconButton(
      "canvas:zoom-out", "Zoom out", 0xE30E, [this] { nav->zoomBy(0.8); }, ink));
  DsPressableConfig c;
  c.onTap = [this] { nav->resetZoom(); };
  c.semanticLabel = "Reset zoom";
  c.radius = 10;
  c.pressScale = 0.98;
  c.builder = [&s](QPainter& p, const QRectF& r, const DsPressState& st) {
    p.setRenderHint(QPainter::Antialiasing);
    if (st.hovered) {
      p.setPen(Qt::NoPen);
      p.setBrush(hoverFill);
      p.drawRoundedRect(r, 10, 10);
    }
    const DsTextStyle t = Ds::small(ink);
    p.setFont(t.font());
    p.setPen(t.color);
    // The scale is read at each paint, so the tick handler just has to repaint this control to
    // keep the figure current. A scale of 0.667 shows as 67%.
    p.drawText(r, Qt::AlignCenter, QString::number(std::lround(s.view.scale() * 100)) + "%");
  };
  auto* reset = new DsPressable(c);
  reset->setObjectName("canvas:zoom-reset");
  reset->setAccessibleName("Reset zoom");
  reset->resize(44, 32);
  zoom->add(reset);
  zoom->add(iconButton(
      "canvas:fit", "Zoom to fit", 0xE1D0, [this] { nav->fit(); }, ink));
  zoomBox = zoom;
  // Starts empty; build() swaps it for a filled box.
  historyBox = new ControlBox(true, this);
}

void CanvasScreen::buildAddBar() {
  auto* bar = new ControlBox(false, this);
  bar->add(glyphPress(
      "canvas:add-card", "Add card", 0xE348,
      [this] {
        CanvasEditorState& s = *editorState;
        // The middle of the surface is converted to canvas units, so the card lands in view
        // however far the user has panned or zoomed.
        s.addCard(s.view.toCanvas(QPointF(s.size.width() / 2, s.size.height() / 2)));
      },
      QSize(46, 44)));
  bar->add(glyphPress(
      "canvas:add-group", "Add group", 0xE69C, [this] { editorState->addGroup(); }, QSize(46, 44)));
  addBar = bar;
}

// Recreates everything that depends on the document, the history or the selection. The new history
// box must exist before buildToolbar() raises it and before layoutArea() positions it.
void CanvasScreen::build() {
  CanvasEditorState& s = *editorState;
  // The history buttons follow the history.
  delete undoButton;
  delete redoButton;
  auto* history = static_cast<ControlBox*>(historyBox);
  // With three history entries, position 0 offers redo, position 1 offers both and position 2
  // offers undo. An unavailable button gets an empty callback and the faint colour.
  const bool canUndo = s.historyAt >= 1, canRedo = s.historyAt < s.history.size() - 1;
  undoButton =
      iconButton("canvas:undo", "Undo", 0xE08A,
                 canUndo ? std::function<void()>([this] { editorState->undo(); }) : nullptr, canUndo ? ink : faint);
  redoButton =
      iconButton("canvas:redo", "Redo", 0xE08C,
                 canRedo ? std::function<void()>([this] { editorState->redo(); }) : nullptr, canRedo ? ink : faint);
  auto* fresh = new ControlBox(true, this);
  fresh->add(undoButton);
  fresh->add(redoButton);
  delete history;
  historyBox = fresh;
  historyBox->show();
  buildToolbar();
  syncField();
  layoutArea();
  area->update();
}

// Finds what the toolbar hangs on, in surface pixels. Selected nodes are united into one
// rectangle, skipping ids that no longer exist. A selected line with a known shape replaces that
// by a 2 x 2 box around its midpoint, so the toolbar centres there.
std::optional<QRectF> CanvasScreen::selectionBox() const {
  const CanvasEditorState& s = *editorState;
  std::optional<QRectF> box;
  for (const QString& id : s.selected)
    if (const CNode* n = s.doc.node(id)) box = box ? box->united(n->rect) : n->rect;
  if (s.selectedEdge && s.doc.edge(*s.selectedEdge))
    if (const auto g = s.geom(*s.selectedEdge)) {
      const QPointF m = g->at(0.5);
      box = QRectF(m.x() - 1, m.y() - 1, 2, 2);
    }
  if (!box) return std::nullopt;
  return s.view.rectToScreen(*box);
}

bool CanvasScreen::toolbarShown() const {
  using detail::Mode;
  const CanvasEditorState& s = *editorState;
  const bool busy = s.mode == Mode::move || s.mode == Mode::resize || s.mode == Mode::marquee ||
                    s.mode == Mode::connect || s.mode == Mode::reconnect || s.mode == Mode::pinch;
  return !busy && !s.editing && !s.editingEdge && selectionBox();
}

// The entrance's progress from 0 to 1. The length is in milliseconds and the clock in
// microseconds, hence the factor of 1000. At 60 ms of 120, t is 0.5 and the cubic ease gives 1 -
// 0.5³ = 0.875. A length of zero is answered early, before it could be divided by.
double CanvasScreen::entranceValue() const {
  const int length = Ds::motion(this, 120);
  if (length <= 0) return 1;
  const double t = std::clamp(double(editorState->clock.nowUs() - entranceFrom) / (length * 1000.0), 0.0, 1.0);
  return DsCurves::easeOutCubic().valueForProgress(t);
}

void CanvasScreen::placeToolbar() {
  const auto box = selectionBox();
  if (!toolbar || !box) return;
  const double v = entranceValue();
  // The ticker calls this method on each frame, so it is stopped here once the toolbar has
  // arrived.
  if (v >= 1 && entrance) entrance->stop();
  // The main row alone counts, so opening a second row of swatches does not shift the buttons
  // sideways. Four buttons give 4 x 44 + 6 = 182.
  const double w = 44 * toolbarKeys.size() + 6;
  const QSizeF area = editorState->size;
  // The toolbar is centred over the selection and kept 8 px from the sides. The inner max keeps
  // the upper bound from falling below the lower one on a narrow surface, which std::clamp does
  // not allow.
  const double left = std::clamp(box->center().x() - w / 2, 8.0, std::max(8.0, area.width() - w - 8));
  double top = box->top() - 44 - 20;
  // Too close to the top, the toolbar goes below the selection instead: a box starting at 60 would
  // put it at -4. The lower limit keeps it at least 114 px above the surface's bottom edge.
  if (top <= 8) top = std::min(box->bottom() + 20, area.height() - 44 - 70);
  // The toolbar is a child of the screen and not of the surface, so the bar's height is added. It
  // starts 4 px low and rises as the value reaches 1.
  toolbar->move(int(std::lround(left)), barHeight + int(std::lround(top + (1 - v) * 4)));
  if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(toolbar->graphicsEffect())) fade->setOpacity(v);
}

QStringList CanvasScreen::toolbarButtons() const {
  return toolbarKeys;
}

void CanvasScreen::buildToolbar() {
  using detail::Mode;
  CanvasEditorState& s = *editorState;
  delete toolbar;
  toolbar = nullptr;
  toolbarKeys.clear();
  if (!toolbarShown()) {
    toolbarKey.clear();
    return;
  }
  const CEdge* line = s.selectedEdge ? s.doc.edge(*s.selectedEdge) : nullptr;
  const CNode* node = s.selected.size() == 1 ? s.doc.node(s.selected.front()) : nullptr;
  const QColor accent = s.editor.accent;
  auto* holder = new QWidget(this);
  auto* main = new ControlBox(false, holder);
  main->setObjectName("canvas-toolbar");
  auto b = [&](ControlBox* row, const QString& key, const QString& label, char32_t code, std::function<void()> act,
               bool on) {
    row->add(iconButton("canvas:" + key, label, code, std::move(act), on ? accent : ink));
    // The second row shares this helper, but its keys are kept out because the list drives the
    // width in placeToolbar().
    if (row == main) toolbarKeys.append(key);
  };
  // Pressing the button of the open panel closes it, and another panel's button switches to that
  // one. The toolbar holds no panel state of its own and is rebuilt from the state's.
  auto toggle = [this](const QString& name) {
    CanvasEditorState& st = *editorState;
    if (st.panel == name)
      st.panel.reset();
    else
      st.panel = name;
    build();
  };
  b(
      main, "remove", "Remove", 0xE4A6, [this] { editorState->removeSelection(); }, false);
  b(
      main, "colour", "Set colour", 0xE6C8, [toggle] { toggle("colour"); }, s.panel == QString("colour"));
  if (line) {
    const char32_t dirGlyph =
        line->fromArrow && line->toArrow ? 0xE0A0 : (line->fromArrow || line->toArrow ? 0xE06C : 0xE6D2);
    b(
        main, "direction", "Line direction", dirGlyph, [toggle] { toggle("direction"); },
        s.panel == QString("direction"));
    // The id is copied, since the pointer leads into the document, which may have changed by the
    // time the button is pressed.
    const QString id = line->id;
    b(
        main, "label", "Edit label", 0xE3B4, [this, id] { editorState->startLabelEdit(id); }, false);
  } else {
    b(
        main, "zoom", "Zoom to selection", 0xE30C, [this] { nav->zoomToSelection(); }, false);
  }
  if (node && (node->isText() || node->isGroup())) {
    const QString id = node->id;
    b(
        main, "edit", node->isGroup() ? "Rename group" : "Edit", 0xE3B4, [this, id] { editorState->startEdit(id); },
        false);
  }
  if (!line && !s.selected.isEmpty())
    b(
        main, "group", "Create group", 0xE69C, [this] { editorState->groupSelection(); }, false);
  ControlBox* extra = nullptr;
  if (s.panel == QString("colour")) {
    extra = new ControlBox(false, holder);
    std::optional<QString> current;
    if (node && node->color)
      current = node->color;
    else if (line)
      current = line->color;
    const std::optional<QColor> currentColour = current ? canvasColour(current) : std::nullopt;
    struct Swatch {
      QString key, label;
      std::optional<QColor> fill;
    };
    const QList<Swatch> swatches{{"none", "No colour", std::nullopt},
                                 {"0", "Colour 1", QColor::fromRgba(0xFF4F7CF7)},
                                 {"1", "Colour 2", QColor::fromRgba(0xFF38C793)},
                                 {"2", "Colour 3", QColor::fromRgba(0xFFFF9F43)},
                                 {"3", "Colour 4", QColor::fromRgba(0xFF8B6FF7)},
                                 {"4", "Colour 5", QColor::fromRgba(0xFFF46AC2)},
                                 {"5", "Colour 6", QColor::fromRgba(0xFF22B8CF)}};
    for (const Swatch& w : swatches) {
      const std::optional<QString> value = w.fill ? std::optional<QString>(canvasHex(*w.fill)) : std::nullopt;
      // A swatch is current when the stored colour equals its own hex text exactly; the empty
      // swatch is current when no colour is stored.
      const bool isCurrent = w.fill ? (current && *current == *value) : !current;
      (void)currentColour;
      DsPressableConfig c;
      c.onTap = [this, value] { editorState->setColour(value); };
      c.semanticLabel = w.label;
      c.selected = isCurrent;
      c.radius = 22;
      c.pressScale = 0.98;
      c.builder = [fill = w.fill, isCurrent](QPainter& p, const QRectF& r, const DsPressState& st) {
        p.setRenderHint(QPainter::Antialiasing);
        const double d = st.hovered ? 24 : 22;
        // The dot is placed around the centre, so its growth from 22 to 24 px on hover is even on
        // all sides and the widget keeps its size.
        const QRectF dot(r.center().x() - d / 2, r.center().y() - d / 2, d, d);
        p.setBrush(fill.value_or(Qt::white));
        p.setPen(isCurrent ? QPen(ink, 2) : QPen(fill.value_or(faint), 1));
        p.drawEllipse(dot);
      };
      auto* dot = new DsPressable(c);
      dot->setObjectName("canvas-colour:" + w.key);
      dot->setAccessibleName(w.label);
      dot->resize(36, 44);
      extra->add(dot);
    }
  } else if (s.panel == QString("direction") && line) {
    extra = new ControlBox(false, holder);
    b(
        extra, "dir-none", "Nondirectional", 0xE6D2, [this] { editorState->setDirection(false, false); },
        !line->fromArrow && !line->toArrow);
    b(
        extra, "dir-one", "Unidirectional", 0xE06C, [this] { editorState->setDirection(false, true); },
        !line->fromArrow && line->toArrow);
    b(
        extra, "dir-both", "Bidirectional", 0xE0A0, [this] { editorState->setDirection(true, true); },
        line->fromArrow && line->toArrow);
  }
  main->move(0, 0);
  QSize total = main->size();
  if (extra) {
    extra->move(0, main->height() + 8);
    total = QSize(std::max(main->width(), extra->width()), extra->y() + extra->height());
  }
  holder->resize(total);
  // Every new selection gets a new toolbar, which rises into place once.
  QString key = s.selected.values().join(",") + s.selectedEdge.value_or(QString());
  // The rise restarts only when the ids differ, so opening a panel or resizing the window does not
  // replay it. Hiding the toolbar clears the key, which is why the same selection gets the rise
  // again after a drag.
  if (key != toolbarKey) {
    toolbarKey = key;
    entranceFrom = s.clock.nowUs();
    if (!entrance) entrance = std::make_unique<Ticker>(s.clock, [this](std::int64_t) { placeToolbar(); });
    entrance->start();
  }
  auto* fade = new QGraphicsOpacityEffect(holder);
  holder->setGraphicsEffect(fade);
  toolbar = holder;
  // Placed before it is shown, so the first frame already has the right position and opacity. The
  // control boxes are raised after it and stay on top where they overlap.
  placeToolbar();
  holder->show();
  holder->raise();
  zoomBox->raise();
  historyBox->raise();
  addBar->raise();
}

void CanvasScreen::syncField() {
  CanvasEditorState& s = *editorState;
  std::optional<QString> now = s.editing ? s.editing : s.editingEdge;
  // The same item is still being edited, so the widget is kept: replacing it at each rebuild would
  // lose the cursor, the focus and the field's own undo steps.
  if (now && fieldFor == now && fieldWidget) {
    placeField();
    return;
  }
  if (fieldWidget) {
    QWidget* old = fieldWidget;
    fieldWidget = nullptr;
    old->hide();
    // This can run inside a signal of the field itself, as when Return ends the edit, so the
    // widget is hidden now and deleted later. Deleting it here would destroy the sender in the
    // middle of its call.
    old->deleteLater();
  }
  fieldFor = now;
  if (!now) return;
  fieldWidget = CanvasField::make(*this, area);
  if (!fieldWidget) return;
  fieldWidget->installEventFilter(this);
  fieldWidget->show();
  placeField();
}

void CanvasScreen::placeField() {
  if (!fieldWidget) return;
  CanvasEditorState& s = *editorState;
  const auto box = editorBox(s);
  if (!box) return;
  // Insets and font size are multiplied by the view's scale, so the text keeps its proportion to
  // the card. At 0.5 the card's 16 px font becomes 8 and its side inset 7.5. The floor of 1 is
  // there because Qt takes no pixel size of zero.
  const double k = s.view.scale();
  QRectF r = s.view.rectToScreen(box->rect);
  QFont font;
  if (box->kind == EditorBox::card) {
    r.adjust(15 * k, 11 * k, -15 * k, -11 * k);
    font = QFont("Nunito");
    font.setPixelSize(std::max(1, int(std::lround(16 * k))));
    font.setWeight(QFont::Medium);
  } else if (box->kind == EditorBox::group) {
    font = Ds::title().font();
    font.setPixelSize(std::max(1, int(std::lround(17 * k))));
  } else {
    font = Ds::label().font();
    font.setPixelSize(std::max(1, int(std::lround(14 * k))));
  }
  // This runs on each tick, and setting an equal font again would lay out the text for nothing.
  if (fieldWidget->font() != font) fieldWidget->setFont(font);
  fieldWidget->setGeometry(r.toAlignedRect());
}

void CanvasScreen::layoutArea() {
  CanvasEditorState& s = *editorState;
  const QRect a(0, barHeight, width(), std::max(0, height() - barHeight));
  area->setGeometry(a);
  // The state's idea of its viewport comes from here. Placing the toolbar and adding a card both
  // read it, so it has to be set before either.
  s.size = QSizeF(a.size());
  back->setGeometry(8, 3 + (barHeight - 3 - 44) / 2, 44, 44);
  // QRect::right() is left + width - 1, so 1 is added to get the true edge. At a width of 1000, a
  // 50 px box lands at 999 + 1 - 16 - 50 = 934. The same holds for bottom() below.
  zoomBox->move(a.right() + 1 - 16 - zoomBox->width(), a.top() + 16);
  historyBox->move(a.right() + 1 - 16 - historyBox->width(), zoomBox->y() + zoomBox->height() + 8);
  addBar->move(a.left() + (a.width() - addBar->width()) / 2, a.bottom() + 1 - 16 - addBar->height());
  zoomBox->raise();
  historyBox->raise();
  addBar->raise();
  // The first layout with a real size fits the document into view, one time. Both flags are set
  // before the timer fires, so the further layouts of a start-up do not queue another fit and a
  // later resize leaves the user's view alone.
  if (!s.fitted && s.size.width() > 0 && s.size.height() > 0 && !fitScheduled) {
    s.fitted = true;
    fitScheduled = true;
    QTimer::singleShot(0, this, [this] { nav->fitTo(editorState->doc.bounds(), false); });
  }
}

void CanvasScreen::resizeEvent(QResizeEvent*) {
  // The layout goes first because the toolbar is clamped to the size it stores.
  layoutArea();
  buildToolbar();
}

void CanvasScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor accent = editorState->editor.accent;
  p.fillRect(rect(), deskFor(accent));
  p.fillRect(QRect(0, 0, width(), barHeight), Qt::white);
  p.fillRect(QRect(0, 0, width(), 3), accent);
  p.fillRect(QRect(0, barHeight - 1, width(), 1), rule);
  const DsTextStyle t = Ds::title(Ds::deep(accent));
  p.setFont(t.font());
  p.setPen(t.color);
  // The title starts at 56, past the back button's margin, width and gap. The width cannot go
  // negative on a very narrow window, and a title that does not fit is cut with an ellipsis.
  const QRect titleBox(8 + 44 + 4, 3, std::max(0, width() - 8 - 44 - 4 - 8), barHeight - 4);
  p.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
             p.fontMetrics().elidedText(editorState->editor.title, Qt::ElideRight, titleBox.width()));
}

void CanvasScreen::keyReleaseEvent(QKeyEvent* e) {
  // A held key repeats as pairs of release and press, so repeated releases are ignored or Space
  // would seem to be let go.
  if (e->key() == Qt::Key_Space && !e->isAutoRepeat()) spaceHeld = false;
  QWidget::keyReleaseEvent(e);
}

void CanvasScreen::focusOutEvent(QFocusEvent* e) {
  // Once focus is elsewhere the release of Space is not delivered here, and the key would seem
  // held for good.
  spaceHeld = false;
  QWidget::focusOutEvent(e);
}

void CanvasScreen::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space && !editorState->editing && !editorState->editingEdge) spaceHeld = true;
  CanvasKey k;
  k.key = e->key();
  const Qt::KeyboardModifiers m = e->modifiers();
  k.ctrl = m & (Qt::ControlModifier | Qt::MetaModifier);
  k.shift = m & Qt::ShiftModifier;
  // The keys at the positions of 1 and 2, whatever the layout prints on them.
  const quint32 code = e->nativeScanCode();
  const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
  // X11 key codes are the kernel's codes plus 8, so the key at the position of 1 is 2 + 8 = 10
  // under xcb and 2 otherwise; its neighbour is 11 or 3.
  if (code == (x11 ? 10u : 2u)) k.physical = 1;
  if (code == (x11 ? 11u : 3u)) k.physical = 2;
  // The key table has the first say, so Escape closes the screen only when the table had no use
  // for it.
  if (keyTable->onKey(k)) {
    e->accept();
    return;
  }
  // The system's back action: an Escape nothing above wanted, or Alt+Left.
  // It leaves like the back button, committing an open edit first.
  if ((e->key() == Qt::Key_Escape && m == Qt::NoModifier) || (e->key() == Qt::Key_Left && m == Qt::AltModifier)) {
    e->accept();
    close();
    return;
  }
  QWidget::keyPressEvent(e);
}

bool CanvasScreen::eventFilter(QObject* watched, QEvent* e) {
  if (watched == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  // Escape in the field ends the edit, keeping the text.
  if (watched == fieldWidget && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
    editorState->finishEdit();
    // Consuming the event keeps Escape from travelling up to keyPressEvent(), where it could go on
    // to close the whole screen.
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

void CanvasScreen::openMenu(QPointF local, QPointF global) {
  (void)global;
  const QList<CanvasMenuItem> items = keyTable->menuFor(local);
  QList<DsMenuItem> menu;
  for (const CanvasMenuItem& it : items) {
    DsMenuItem m;
    // This value is what comes back as the menu's result and is handed to runMenu(), so it
    // identifies the action; the label is just shown.
    m.value = it.value;
    m.label = it.text;
    m.icon = glyph(it.glyph);
    m.danger = it.danger;
    m.key = "canvas-menu:" + it.value;
    DsTextStyle style;
    style.family = QStringLiteral("Inter");
    style.size = 15;
    style.weight = 600;
    style.height = 1.5;
    style.color = it.danger ? QColor::fromRgba(0xFFD64545) : ink;
    m.style = style;
    menu.append(m);
  }
  // The menu opens at the press: a point-sized anchor stands there.
  auto* anchor = new QWidget(area);
  anchor->setGeometry(QRect(local.toPoint(), QSize(1, 1)));
  anchor->show();
  QPointer<QWidget> anchorRef(anchor);
  std::weak_ptr<bool> live = alive;
  // The menu answers later, when the screen may have been closed or the anchor removed with the
  // surface, so both are checked first. The anchor is removed whatever the outcome, and an empty
  // result runs nothing. The press position is kept so that the chosen action applies where the
  // menu was opened.
  showDsMenu(anchor, menu).then(this, [this, live, anchorRef, local](const DsResult& r) {
    if (anchorRef) anchorRef->deleteLater();
    if (live.expired() || isClosed || !r) return;
    keyTable->runMenu(r->toString(), local);
  });
}

}  // namespace plumwick
