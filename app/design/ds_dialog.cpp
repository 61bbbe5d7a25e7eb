/*
 * Builds modal dialogs and lays out their standard frame. showDialog creates a route on the
 * context's window, the route's constructor runs the builder and installs the result as its card,
 * and cardGeometry then sizes and centres that card. A DialogFrame measures itself as title, body
 * and actions, and its resize and paint code relies on the same measurements, so the paddings must
 * agree across them. Body labels and fields are restyled at construction and again on show.
 */
#include "app/design/ds_dialog.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTextDocument>
#include <cmath>

#include "app/design/ds.h"
#include "app/design/ds_field.h"
#include "app/design/ds_motion.h"
#include "app/design/ds_text.h"

namespace plumwick {
namespace {

constexpr int edge = 16;  // the frame keeps this far from the window's edges

DsOverlayRoute::Transition dialogTransition() {
  DsOverlayRoute::Transition t;
  t.openMs = 180;
  t.closeMs = 120;
  t.openCurve = DsCurves::easeOutCubic();
  t.closeCurve = DsCurves::easeInCubic();
  t.scaleFrom = 0.95;
  QColor b = argbColor(DsColors::ink);
  b.setAlphaF(0.32f);
  t.barrier = b;
  return t;
}

constexpr const char* shownAsProperty = "plumwickBodyHtml";

// A plain label of the body takes the body style's line height: Qt's own
// spacing for plain text is the font's, a good deal tighter.
void styleBodyLabel(QLabel* l) {
  if (l->testAttribute(Qt::WA_SetFont) || !l->styleSheet().isEmpty()) return;  // styled by its caller
  const QString text = l->text();
  const QVariant shownAs = l->property(shownAsProperty);
  // Text that still equals the markup set last time is left alone; otherwise each show would
  // escape and wrap the markup again.
  if (shownAs.isValid() && shownAs.toString() == text) return;
  const bool plain =
      l->textFormat() == Qt::PlainText || (l->textFormat() == Qt::AutoText && !Qt::mightBeRichText(text));
  if (!plain || text.isEmpty()) return;
  // pre-wrap keeps line breaks and runs of spaces, and escaping makes a typed < appear as itself.
  // The label text goes in last because a further arg() call would replace any %1 it contains.
  const QString html = QString("<p style=\"margin:0; white-space:pre-wrap; line-height:%1px\">%2</p>")
                           .arg(Ds::body().lineHeight())
                           .arg(text.toHtmlEscaped());
  // A PlainText label would show the tags literally; AutoText can stay, as it recognises the
  // markup.
  if (l->textFormat() == Qt::PlainText) l->setTextFormat(Qt::RichText);
  l->setText(html);
  l->setProperty(shownAsProperty, html);
}

bool isPlainField(const QLineEdit* f) {
  // The editors inside spin and combo boxes belong to those controls.
  const QWidget* p = f->parentWidget();
  if (qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QComboBox*>(p)) return false;
  return f->styleSheet().isEmpty() || hasFieldLook(f);
}

void styleBody(QWidget* body) {
  // findChildren leaves out the body itself, so it is listed first in case it is a label or a
  // field.
  QList<QWidget*> all{body};
  all += body->findChildren<QWidget*>();
  for (QWidget* w : all) {
    if (auto* l = qobject_cast<QLabel*>(w)) styleBodyLabel(l);
    // A field that already has the look is passed over, so one given its own look, such as the
    // dense one, keeps it.
    if (auto* f = qobject_cast<QLineEdit*>(w); f && isPlainField(f) && !hasFieldLook(f)) applyFieldLook(f, {});
  }
}

}  // namespace

DsDialogRoute::DsDialogRoute(QWidget* window, const Builder& builder) : DsOverlayRoute(window, dialogTransition()) {
  setObjectName("dialog-route");
  setCard(builder(*this));
}

// A 360 px window leaves 328 for the card, at x = 16; a 1000 px window gives a default frame its
// full 400, at x = 300. Without a card the result is an empty rectangle.
QRect DsDialogRoute::cardGeometry() const {
  QWidget* c = card();
  if (!c) return {};
  int maxW = width() - 2 * edge;
  if (auto* f = qobject_cast<DialogFrame*>(c)) maxW = std::min(maxW, f->maxWidth());
  const int w = std::max(0, std::min(c->sizeHint().width(), maxW));
  int h = c->hasHeightForWidth() ? c->heightForWidth(w) : c->sizeHint().height();
  // The frame's size hint is measured at its widest. A narrower card can wrap onto more lines, so
  // the height is taken again at the width actually used.
  if (auto* f = qobject_cast<DialogFrame*>(c)) h = f->naturalHeight(w);
  h = std::max(0, std::min(h, height() - 2 * edge));
  return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

QFuture<DsResult> showDialog(QWidget* context, const DsDialogRoute::Builder& builder) {
  auto* route = new DsDialogRoute(context->window(), builder);
  return route->result();
}

// ---- DialogFrame

DialogFrame::DialogFrame(QString t, QWidget* body, QList<QWidget*> acts, bool pad, int maxW, QWidget* parent)
    : QWidget(parent), title(std::move(t)), bodyWidget(body), actions(std::move(acts)), padBody(pad), widest(maxW) {
  setObjectName("dialog");
  setAccessibleName(title);
  setFont(Ds::body().font());  // the body's text takes the dialog content style
  bodyWidget->setParent(this);
  for (QWidget* a : actions) a->setParent(this);
  styleBody(bodyWidget);
}

void DialogFrame::showEvent(QShowEvent*) {
  styleBody(bodyWidget);  // picks up what the body gained or changed since
}

// The 48 is 24 px on each side. Width and line limit must match the layout in paintEvent, or the
// body would overlap the heading. A heading 28.6 px high gives 24 + 29 + 16 = 69.
int DialogFrame::titleHeight(int width) const {
  const DsTextLines l = layoutText(title, Ds::heading(), std::max(1, width - 48), 20);
  return 24 + int(std::ceil(l.height())) + 16;
}

// Without actions only the bottom padding remains. With 44 px buttons the result is 24 + 44 + 24 =
// 92.
int DialogFrame::actionsHeight() const {
  if (actions.isEmpty()) return 24;
  int h = 0;
  for (QWidget* a : actions) h = std::max(h, a->sizeHint().height());
  return 24 + h + 24;
}

int DialogFrame::bodyHeight(int width) const {
  const int bw = std::max(0, width - (padBody ? 48 : 0));
  return bodyWidget->hasHeightForWidth() ? bodyWidget->heightForWidth(bw) : bodyWidget->sizeHint().height();
}

int DialogFrame::naturalHeight(int width) const {
  return titleHeight(width) + bodyHeight(width) + actionsHeight();
}

QSize DialogFrame::sizeHint() const {
  return QSize(widest, naturalHeight(widest));
}

// Title and actions keep their heights and the body takes what is left: at 400 px high with a 69
// px title and 92 px of actions, it gets at most 239.
void DialogFrame::resizeEvent(QResizeEvent*) {
  const int th = titleHeight(width());
  const int ah = actionsHeight();
  // The body gives way when the window is too short.
  const int bh = std::max(0, std::min(bodyHeight(width()), height() - th - ah));
  const int bx = padBody ? 24 : 0;
  bodyWidget->setGeometry(bx, th, width() - 2 * bx, bh);
  int x = width() - 24;
  // Placed from the right, so the last action ends at the 24 px padding. In a 400 px frame two 80
  // px buttons land at 296 and, after the 8 px gap, 208.
  for (int i = int(actions.size()) - 1; i >= 0; --i) {
    const QSize s = actions[i]->sizeHint();
    x -= s.width();
    actions[i]->setGeometry(x, th + bh + 24, s.width(), s.height());
    x -= 8;
  }
}

void DialogFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(QPen(argbColor(DsColors::hairline), 1));
  p.setBrush(Qt::white);
  // The half-pixel inset keeps the 1 px outline, which is centred on its path, inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
  const DsTextLines l = layoutText(title, Ds::heading(), std::max(1, width() - 48), 20);
  paintTextLines(p, l, Ds::heading(), QPointF(24, 24));
}

}  // namespace plumwick
