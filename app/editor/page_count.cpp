/*
 * Turns a left press and release on a label into one callback and hides that label from assistive
 * tools through an accessibility factory, which the constructor installs.
 */
#include "app/editor/page_count.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>

#include "app/design/ds_pressable.h"

namespace plumwick {
namespace {

// Hidden from screen readers: no name, no role, left out of the tree.
class SkippedAccessible : public QAccessibleWidget {
 public:
  explicit SkippedAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::NoRole) {}
  QString text(QAccessible::Text) const override { return {}; }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.invisible = true;
    return s;
  }
};

QAccessibleInterface* skipFactory(const QString&, QObject* o) {
  if (auto* count = qobject_cast<PageCount*>(o)) return new SkippedAccessible(count);
  // Null leaves any other object to the remaining factories.
  return nullptr;
}

}  // namespace

PageCount::PageCount(std::function<void()> tap, QWidget* parent) : QLabel(parent), onTap(std::move(tap)) {
  installAccessibleOnce(skipFactory);
  setCursor(Qt::PointingHandCursor);
}

void PageCount::mousePressEvent(QMouseEvent* e) {
  // A press with another button clears the flag, so the release that follows is no tap.
  pressed = e->button() == Qt::LeftButton;
  e->accept();
}

void PageCount::mouseReleaseEvent(QMouseEvent* e) {
  const bool tap = pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
  pressed = false;
  e->accept();
  // Called last, with the flag already cleared, as the callback may change this widget.
  if (tap && onTap) onTap();
}

}  // namespace plumwick
