#include "app/design/ds_field.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleHints>
#include <QTimer>
#include <cmath>

namespace plumwick {
namespace {

constexpr int border = 1;
constexpr int focusBorder = 2;
// QLineEdit keeps this much room between its contents rectangle and the text.
constexpr int innerMarginX = 2;
constexpr int innerMarginY = 1;

// Hides the line edit's own caret so that the accent one can be drawn instead.
class NoCaretStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric m, const QStyleOption* o, const QWidget* w) const override {
    if (m == PM_TextCursorWidth) return 0;
    return QProxyStyle::pixelMetric(m, o, w);
  }
};

QStyle* noCaretStyle() {
  // Shared by every field and kept for the life of the process: widgets do not own their style.
  static NoCaretStyle* s = new NoCaretStyle;
  return s;
}

QString rgba(const QColor& c) {
  return QString("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Draws the caret in the accent after the field has painted itself, blinking
// at the platform's rate and shown again after every move.
class AccentCaret : public QObject {
 public:
  explicit AccentCaret(QLineEdit* f) : QObject(f), field(f) {
    setObjectName("accent-caret");
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    blink.setInterval(flash > 0 ? flash / 2 : 0);
    connect(&blink, &QTimer::timeout, this, [this] {
      shown = !shown;
      field->update();
    });
    connect(field, &QLineEdit::cursorPositionChanged, this, &AccentCaret::wake);
    connect(field, &QLineEdit::textChanged, this, &AccentCaret::wake);
    field->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != field) return false;
    switch (e->type()) {
      case QEvent::FocusIn:
        wake();
        break;
      case QEvent::FocusOut:
        blink.stop();
        break;
      case QEvent::Paint: {
        // The field paints first; the caret goes on top.
        static_cast<QObject*>(field)->event(e);
        if (field->hasFocus() && shown && !field->isReadOnly()) {
          const QRect r = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
          // The line edit's cursor rectangle holds the caret 5 px in from its left.
          QPainter p(field);
          p.fillRect(QRect(r.left() + 5, r.top(), 1, std::max(1, r.height() - 1)), argbColor(DsColors::accent));
        }
        return true;
      }
      default:
        break;
    }
    return false;
  }

 private:
  void wake() {
    shown = true;
    if (field->hasFocus() && blink.interval() > 0) blink.start();
    field->update();
  }
  QLineEdit* field;
  QTimer blink;
  bool shown = true;
};

}  // namespace

DsFieldLook denseFieldLook(const DsTextStyle& text) {
  DsFieldLook l;
  l.padX = 8;
  l.padY = 12;
  l.text = text;
  l.border = argbColor(DsColors::popupBorder);
  return l;
}

bool hasFieldLook(const QLineEdit* field) {
  return field->findChild<QObject*>("accent-caret", Qt::FindDirectChildrenOnly) != nullptr;
}

void giveAccentCaret(QLineEdit* field) {
  if (hasFieldLook(field)) return;
  field->setStyle(noCaretStyle());
  new AccentCaret(field);
}

void applyFieldLook(QLineEdit* field, const DsFieldLook& look) {
  giveAccentCaret(field);
  field->setFont(look.text.font());
  // The padding counts from the field's edge, so the border and the line
  // edit's own margin come off it, and the thicker focus border takes its
  // extra pixel from the padding: the text stays put. The line edit's line is
  // the font's own height; the rest of the style's line height goes above and
  // below, so the field is as tall as the style asks.
  const double extra = std::max(0.0, look.text.lineHeight() - QFontMetricsF(look.text.font()).height());
  const int above = int(std::floor(extra / 2)), below = int(std::ceil(extra - extra / 2 - 1e-9));
  auto pad = [&](int b) {
    const int x = std::max(0, look.padX - b - innerMarginX);
    const int y = look.padY - b - innerMarginY;
    return QString("%1px %2px %3px %4px").arg(std::max(0, y + above)).arg(x).arg(std::max(0, y + below)).arg(x);
  };
  field->setStyleSheet(QString("QLineEdit { background: white; border: %1px solid %2; border-radius: 12px; "
                               "padding: %3; color: %4; }"
                               "QLineEdit:focus { border: %5px solid %6; padding: %7; }")
                           .arg(border)
                           .arg(rgba(look.border))
                           .arg(pad(border))
                           .arg(rgba(look.text.color))
                           .arg(focusBorder)
                           .arg(rgba(argbColor(DsColors::accent)))
                           .arg(pad(focusBorder)));
}

}  // namespace plumwick
