#pragma once
// The two frames that give the home its card look: the notice card with a
// message, its actions, content below and a close button; and the card
// frame, the white rounded box that rises while the pointer is over it.
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

namespace plumwick {

class DsTween;
class DsIconButton;

struct HomeNoticeConfig {
  QString title;
  QString message;
  QList<QWidget*> actions;
  QWidget* below = nullptr;
  QString closeKey;
  QString closeLabel;  // required with onClose
  std::function<void()> onClose;
};

// A notice of the home: wide from 760 of content width, with the actions
// beside the text at most half as wide; narrow, the actions go under
// everything else.
class HomeNotice : public QWidget {
  Q_OBJECT
 public:
  static constexpr int wideFrom = 760;
  explicit HomeNotice(HomeNoticeConfig config, QWidget* parent = nullptr);
  bool wide() const { return isWide; }
  QWidget* actionsRow() const { return actionBox; }
  DsIconButton* closeButton() const { return close; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  int arrange(int width, bool apply);
  HomeNoticeConfig cfg;
  QWidget* textBox;
  QWidget* actionBox = nullptr;
  DsIconButton* close = nullptr;
  bool isWide = false;
};

// The frame of a card: exactly width × height; a white box with corners of
// 16 clipping its child, its border and shadow following `raised` over 120 ms.
class CardFrame : public QWidget {
  Q_OBJECT
 public:
  CardFrame(double width, double height, QWidget* child, QWidget* parent = nullptr);
  void setRaised(bool raised);
  bool raised() const { return isRaised; }
  // 0 flat, 1 raised; the border and the shadow follow it.
  double raise() const;
  double raiseTarget() const;
  QWidget* child() const { return content; }
  QSize sizeHint() const override;
  // Paints the frame into `box` with the given raise amount.
  static void paintFrame(QPainter& p, const QRectF& box, double raise);
  // Only its shadow, for a parent that draws it where the card cannot.
  static void paintShadow(QPainter& p, const QRectF& box, double raise);
  // Sends `lift` towards raised (1) or flat (0) as the frame does.
  static void glide(DsTween& lift, bool raised, const QWidget* context);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  double w, h;
  QWidget* content;
  DsTween* lift;
  bool isRaised = false;
};

}  // namespace plumwick
