/*
 * Runs the function that builds a screen and, when it throws, puts a plain widget with the failure
 * text in its place. The exception becomes text through errorText, errorScreenText wraps it and
 * adds what stackLines keeps, and ErrorView paints the result. GuardedScreen holds one current
 * child and stretches it over its own area on rebuild and on resize.
 */
#include "app/design/error_screen.h"

#include <QPainter>
#include <QRegularExpression>

#include "app/base/error_text.h"
#include "app/design/ds.h"

namespace plumwick {

QString stackLines(const QString& trace) {
  // The folder must start the line or follow white space, "(" or "/", so "(app/design/ds.cpp:12)"
  // matches and "myapp/x.cpp:12" does not.
  static const QRegularExpression source(R"((^|[\s(/])(app|host|common)/[\w./-]+\.(cpp|h):\d+)");
  QStringList kept;
  for (const QString& line : trace.split('\n')) {
    if (source.match(line).hasMatch()) kept << line;
    if (kept.size() == 4) break;
  }
  return kept.join('\n');
}

QString errorScreenText(const QString& message, const QString& trace) {
  QString text = "Something went wrong on this screen.\n\n" + message;
  const QString stack = stackLines(trace);
  if (!stack.isEmpty()) text += "\n\n" + stack;
  return text;
}

ErrorView::ErrorView(const QString& text, QWidget* parent) : QWidget(parent), message(text) {
  setObjectName("error-screen");
  setAccessibleName(text);
}

void ErrorView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), argbColor(DsColors::background));
  const auto style = Ds::small(argbColor(DsColors::muted)).withSize(11);
  p.setFont(style.font());
  p.setPen(style.color);
  p.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, message);
}

GuardedScreen::GuardedScreen(Builder b, QWidget* parent) : QWidget(parent), builder(std::move(b)) {
  rebuild();
}

void GuardedScreen::rebuild() {
  QWidget* next = nullptr;
  try {
    next = builder(this);
  } catch (...) {
    next = new ErrorView(errorScreenText(errorText(std::current_exception())), this);
  }
  // Deleted later, because a rebuild may start inside an event of the old screen itself.
  if (current && current != next) current->deleteLater();
  current = next;
  if (current) {
    current->setGeometry(rect());
    current->show();
  }
}

ErrorView* GuardedScreen::errorView() const {
  return qobject_cast<ErrorView*>(current.data());
}

void GuardedScreen::resizeEvent(QResizeEvent*) {
  if (current) current->setGeometry(rect());
}

}  // namespace plumwick
