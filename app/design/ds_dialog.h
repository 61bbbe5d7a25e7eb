#pragma once
// Modal dialogs over a dimmed window, and the standard dialog frame.
#include <QFuture>
#include <QList>
#include <QWidget>
#include <functional>

#include "app/design/ds_popup.h"

namespace plumwick {

class DsDialogRoute : public DsOverlayRoute {
  Q_OBJECT
 public:
  using Builder = std::function<QWidget*(DsDialogRoute& route)>;
  DsDialogRoute(QWidget* window, const Builder& builder);

 protected:
  QRect cardGeometry() const override;
  QPointF origin() const override { return QRectF(rect()).center(); }
};

// Shows the builder's content as a modal dialog; a tap on the dimmed area or
// Escape dismisses it. The future gives the value it is closed with.
QFuture<DsResult> showDialog(QWidget* context, const DsDialogRoute::Builder& builder);

// The frame of a dialog: a heading, the body and a row of actions on the right.
// Plain labels of the body take the body style and plain line edits the kit's
// field look.
class DialogFrame : public QWidget {
  Q_OBJECT
 public:
  DialogFrame(QString title, QWidget* body, QList<QWidget*> actions, bool padBody = true, int maxWidth = 400,
              QWidget* parent = nullptr);
  int maxWidth() const { return widest; }
  QWidget* body() const { return bodyWidget; }
  // The height for a width when nothing has to shrink.
  int naturalHeight(int width) const;
  QSize sizeHint() const override;
  QRect bodyRect() const { return bodyWidget->geometry(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  int titleHeight(int width) const;
  int actionsHeight() const;
  int bodyHeight(int width) const;
  QString title;
  QWidget* bodyWidget;
  QList<QWidget*> actions;
  bool padBody;
  int widest;
};

}  // namespace plumwick
