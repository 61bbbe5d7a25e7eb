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
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/editor/page_stack.h"

class QWidget;

namespace plumwick {

class InkPageState;
class Ticker;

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
  static constexpr std::int64_t fadeUs = 120'000;
  static constexpr double tabIdle = 0.55;

  // `area` is the pages area: menus open beside it and it repaints while a tab fades.
  PageControls(InkPageState& state, QWidget* area);
  ~PageControls();

  // The controls of the stack as the view shows it now.
  const std::vector<PageControl>& place(const PageStackList& stack);
  const std::vector<PageControl>& controls() const { return shown; }
  void paint(QPainter& painter) const;
  // The mouse moved over the area (none: it left); tabs fade toward their look.
  void hoverAt(std::optional<QPointF> at);
  // How opaque a margin tab is now: 0.55 idle, 1 hovered, 0 disabled.
  double opacity(const QString& key) const;
  // A press on a control shows it pressed; true when there was one. Its
  // release over the same control runs it (`up`: not a cancel).
  bool press(QPointF at);
  void release(QPointF at, bool up);
  // The control held down, if any.
  const std::optional<QString>& pressed() const { return held; }
  bool over(QPointF at) const;

 private:
  struct Fade {
    double from = 0, to = 0, now = 0;
    std::int64_t startUs = 0;
  };
  double target(const PageControl& c) const;
  void retarget();
  void tick();

  InkPageState& state;
  QPointer<QWidget> area;
  std::vector<PageControl> shown;
  std::optional<QPointF> hover;
  std::optional<QString> held;
  std::map<QString, Fade> fades;
  std::unique_ptr<Ticker> ticker;
};

}  // namespace plumwick
