#pragma once
// The small controls that stand on the pages: each page's corner menu, each
// side page's corner menu and the margin tabs of PDF pages. They are painted
// over the pages in pixels of the pages area, at their size whatever the
// zoom, and a press on one is theirs alone.
#include <QPainter>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "app/editor/page_stack.h"

class QWidget;

namespace plumwick {

class InkPageState;

struct PageControl {
  enum class Look { corner, tabOpen, tabClosed };
  Look look = Look::corner;
  QString key;
  QString label;
  QRectF rect;  // pages-area pixels
  bool enabled = true;
  std::function<void()> action;
};

class PageControls {
 public:
  static constexpr double cornerSize = 32;

  // `area` is the pages area: menus open beside it.
  PageControls(InkPageState& state, QWidget* area);

  // The controls of the stack as the view shows it now.
  const std::vector<PageControl>& place(const PageStackList& stack);
  const std::vector<PageControl>& controls() const { return shown; }
  void paint(QPainter& painter, std::optional<QPointF> hover) const;
  // Runs the control under a press; true when there was one.
  bool press(QPointF at);
  bool over(QPointF at) const;

 private:
  InkPageState& state;
  QPointer<QWidget> area;
  std::vector<PageControl> shown;
};

}  // namespace plumwick
