#pragma once
// What a screen shows in its place when building it fails, and the guard
// that every screen's refresh runs inside.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace plumwick {

// The stack lines that name a source file of this program, at most four.
QString stackLines(const QString& trace);
// "Something went wrong on this screen.", a blank line, the message, and the
// stack lines after another blank line when there are any.
QString errorScreenText(const QString& message, const QString& trace = {});

class ErrorView : public QWidget {
  Q_OBJECT
 public:
  explicit ErrorView(const QString& text, QWidget* parent = nullptr);
  const QString& text() const { return message; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString message;
};

// Holds one screen built by a function; a failing build shows the error view
// in its place and the rest of the program goes on.
class GuardedScreen : public QWidget {
  Q_OBJECT
 public:
  using Builder = std::function<QWidget*(QWidget* parent)>;
  explicit GuardedScreen(Builder builder, QWidget* parent = nullptr);
  void rebuild();
  QWidget* content() const { return current; }
  ErrorView* errorView() const;

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  Builder builder;
  QPointer<QWidget> current;
};

}  // namespace plumwick
