#pragma once
// The page number field of the pages panel: "3 / 12" in a small pill; a tap
// on the number opens it for typing, and Enter or a tap elsewhere goes to
// the typed page.
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/editor/observable.h"

namespace plumwick {

class PageJumpBox;

// The number field: digits only; the undo keys do nothing while it is open,
// so they never reach the editor's undo.
class PageJumpField : public QLineEdit {
  Q_OBJECT
 public:
  explicit PageJumpField(QWidget* parent = nullptr);

 signals:
  void submitted();

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

class PageJump : public QWidget {
  Q_OBJECT
 public:
  static constexpr int pillHeight = 34;
  static constexpr int boxWidth = 28;
  static constexpr int endSpace = 8;

  // `current` is the editor's 0-based shown page; `onGo` takes a 0-based index.
  PageJump(Observable<int>& current, std::function<int()> pageCount, std::function<void(int)> onGo,
           QWidget* parent = nullptr);
  ~PageJump() override;

  // The 1-based number shown.
  int now() const;
  // Opens the field for typing with the number selected.
  void start();
  // Leaves typing and goes to the page the text names, if it names one.
  void go(const QString& text);
  bool typing() const { return isTyping; }
  PageJumpField* field() const { return edit; }
  QWidget* box() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString countText() const;
  void place();

  QPointer<Observable<int>> current;
  std::function<int()> pageCount;
  std::function<void(int)> onGo;
  PageJumpBox* numberBox = nullptr;
  PageJumpField* edit = nullptr;
  bool isTyping = false;
};

}  // namespace plumwick
