/*
 * Shows the current page number beside the page count and turns a typed number into a page index.
 * At rest a tap area paints the number; start() swaps in a line edit over the same rectangle and
 * puts an event filter on the whole application. Enter in the field and a press outside it both
 * end in go(), which takes the filter off, brings the number back and calls the jump callback with
 * an index held inside the page range. One flag, isTyping, says which of the two states holds, and
 * the filter is installed exactly while it is set.
 */
#include "app/editor/page_jump.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointerEvent>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <cmath>

#include "app/design/ds.h"
#include "app/design/ds_field.h"
#include "app/design/ds_pressable.h"
#include "app/design/ds_text.h"

namespace plumwick {

namespace {

bool isUndo(const QKeyEvent* e) {
  // The keypad flag is masked out first, so it cannot spoil the comparison. The modifiers must
  // then match exactly: Ctrl+Shift+Z is not an undo here.
  const auto m = e->modifiers() & ~Qt::KeypadModifier;
  return e->key() == Qt::Key_Z && (m == Qt::ControlModifier || m == Qt::MetaModifier);
}

bool isSubmit(const QKeyEvent* e) {
  return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// The second press of a quick pair arrives as a double click instead of a press, so it has to
// count too. The listed types are all pointer events, which the cast in eventFilter relies on.
bool isPress(QEvent::Type t) {
  return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick || t == QEvent::TouchBegin ||
         t == QEvent::TabletPress;
}

}  // namespace

// The number, centred; a tap anywhere in it opens the field.
class PageJumpBox : public DsTapArea {
 public:
  explicit PageJumpBox(PageJump& jump) : DsTapArea(&jump), jump(jump) {
    setObjectName("page-jump-number");
    setCursor(Qt::IBeamCursor);
  }

 protected:
  bool tapEnabled() const override { return true; }
  void tapped() override { jump.start(); }
  void stateChanged() override {}
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const DsTextStyle style = Ds::bodyStrong();
    const DsTextLines lines = layoutText(QString::number(jump.now()), style, width(), 1);
    paintTextLines(p, lines, style, QPointF(0, (height() - lines.height()) / 2), Qt::AlignHCenter, width());
  }

 private:
  PageJump& jump;
};

PageJumpField::PageJumpField(QWidget* parent) : QLineEdit(parent) {
  setObjectName("page-jump-field");
  // Qt's own caret inverts what lies under it; the cursor is the accent, as the selection.
  giveAccentCaret(this);
  setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this));
  setInputMethodHints(Qt::ImhDigitsOnly);
  setAlignment(Qt::AlignCenter);
  setFrame(false);
  setFont(Ds::bodyStrong().font());
  QPalette pal = palette();
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Text, Ds::bodyStrong().color);
  pal.setColor(QPalette::Highlight, argbColor(DsColors::accent));
  pal.setColor(QPalette::HighlightedText, argbColor(DsColors::white));
  setPalette(pal);
  setTextMargins(0, 0, 0, 0);
}

bool PageJumpField::event(QEvent* e) {
  // Claimed before any window shortcut can see it.
  if (e->type() == QEvent::ShortcutOverride && isUndo(static_cast<QKeyEvent*>(e))) {
    // Accepting the override makes Qt deliver the key as an ordinary key press, which
    // keyPressEvent then swallows.
    e->accept();
    return true;
  }
  return QLineEdit::event(e);
}

void PageJumpField::keyPressEvent(QKeyEvent* e) {
  if (isUndo(e)) {
    e->accept();  // does nothing, and goes no further
    return;
  }
  if (isSubmit(e)) {
    e->accept();
    emit submitted();
    return;
  }
  QLineEdit::keyPressEvent(e);
}

PageJump::PageJump(Observable<int>& shown, std::function<int()> count, std::function<void(int)> go, QWidget* parent)
    : QWidget(parent), current(&shown), pageCount(std::move(count)), onGo(std::move(go)) {
  setAccessibleName("Page number");
  numberBox = new PageJumpBox(*this);
  edit = new PageJumpField(this);
  edit->hide();
  connect(edit, &PageJumpField::submitted, this, [this] { this->go(edit->text()); });
  // The count and the number are painted by two widgets, so both need a repaint.
  connect(&shown, &Notifier::changed, this, [this] {
    update();
    numberBox->update();
  });
  place();
}

PageJump::~PageJump() {
  if (isTyping) qApp->removeEventFilter(this);
}

QWidget* PageJump::box() const {
  return numberBox;
}

int PageJump::now() const {
  const int n = pageCount ? pageCount() : 0;
  const int c = current ? current->value() : 0;
  // With 12 pages an index of 14 shows 12, and with no pages an index of 0 gives min(0, -1) + 1 =
  // 0.
  return std::min(c, n - 1) + 1;
}

QString PageJump::countText() const {
  return "/ " + QString::number(pageCount ? pageCount() : 0);
}

QSize PageJump::sizeHint() const {
  return QSize(boxWidth + int(std::ceil(textWidth(countText(), Ds::bodyStrong()))) + endSpace, pillHeight);
}

void PageJump::place() {
  const QRect r(0, 0, boxWidth, height());
  numberBox->setGeometry(r);
  edit->setGeometry(r);
}

void PageJump::resizeEvent(QResizeEvent*) {
  place();
}

void PageJump::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(argbColor(DsColors::quiet));
  const QRectF pill(0, (height() - pillHeight) / 2.0, width(), pillHeight);
  p.drawRoundedRect(pill, pillHeight / 2.0, pillHeight / 2.0);
  const DsTextStyle style = Ds::bodyStrong(argbColor(DsColors::muted));
  const DsTextLines lines = layoutText(countText(), style, std::max(0, width() - boxWidth), 1);
  paintTextLines(p, lines, style, QPointF(boxWidth, (height() - lines.height()) / 2));
}

void PageJump::start() {
  edit->setText(QString::number(now()));
  edit->selectAll();
  // A second start() while typing resets the text but must not install the filter again.
  if (!isTyping) qApp->installEventFilter(this);
  isTyping = true;
  numberBox->hide();
  edit->show();
  edit->setFocus(Qt::OtherFocusReason);
  update();
}

void PageJump::go(const QString& text) {
  bool ok = false;
  const qlonglong n = text.trimmed().toLongLong(&ok);
  if (!isTyping) return;  // a late second submit
  // Cleared before the focus and visibility changes below, so a call to go() that they set off
  // returns at the check above.
  isTyping = false;
  qApp->removeEventFilter(this);
  if (edit->hasFocus()) edit->clearFocus();
  edit->hide();
  numberBox->show();
  update();
  const int count = pageCount ? pageCount() : 0;
  if (!ok || count <= 0 || !onGo) return;
  // Among 12 pages "5" gives 4, "40" gives 11 and "0" gives 0. The limit is applied in 64 bits
  // before narrowing to int; empty text or a number too long for 64 bits leaves ok false and only
  // closes the field.
  onGo(n < 1 ? 0 : int(std::min<qlonglong>(n - 1, count - 1)));
}

bool PageJump::eventFilter(QObject* watched, QEvent* event) {
  // An application filter sees a press once for the window object and again for widgets, so only
  // widget deliveries count. After the first outside press isTyping is false and repeats are
  // ignored.
  if (isTyping && isPress(event->type()) && watched->isWidgetType()) {
    const QRect field(edit->mapToGlobal(QPoint(0, 0)), edit->size());
    const auto* pe = static_cast<const QPointerEvent*>(event);
    const bool outside = std::any_of(pe->points().begin(), pe->points().end(), [&](const QEventPoint& pt) {
      return !field.contains(pt.globalPosition().toPoint());
    });
    if (outside) go(edit->text());
  }
  // The press is not consumed: the widget under it still receives it.
  return false;
}

}  // namespace plumwick
