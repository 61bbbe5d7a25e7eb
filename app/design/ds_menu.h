#pragma once
// Menus: rows of choices inside a popup, with dividers before marked and
// dangerous items.
#include <QFuture>
#include <QList>
#include <QVariant>
#include <functional>
#include <optional>

#include "app/design/ds.h"
#include "app/design/ds_icon.h"
#include "app/design/ds_popup.h"
#include "app/design/ds_pressable.h"

namespace plumwick {

class DsTween;

struct DsMenuItem {
  QVariant value;  // what picking the item yields
  QString label;
  std::optional<DsGlyph> icon;
  bool danger = false;
  bool enabled = true;
  bool separator = false;  // a divider above the item
  bool muted = false;
  QString key;  // the row's object name
  std::optional<DsTextStyle> style;
};

class DsMenuRow : public DsPressable {
  Q_OBJECT
 public:
  DsMenuRow(const DsMenuItem& item, std::function<void()> onTap, bool autofocus, int maxLines = 1,
            QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // The fill's target: hovered, or focused while the last input was a key.
  bool fillShown() const { return fillOn; }
  double fillNow() const;
  QColor rowColour() const;

 protected:
  void paintContent(QPainter& p, const QRectF& r, const DsPressState& s) override;
  void contentStateChanged(const DsPressState& s) override;

 private:
  DsTextStyle labelStyle() const;
  DsMenuItem item;
  int maxLines;
  bool fillOn = false;
  DsTween* fill = nullptr;
};

class DsMenuPanel : public QWidget {
  Q_OBJECT
 public:
  // Without `onPick`, picking closes `route` with the item's value.
  DsMenuPanel(QList<DsMenuItem> items, std::function<void(const QVariant&)> onPick, bool autofocus,
              DsPopupRoute* route = nullptr, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  const QList<DsMenuRow*>& rows() const { return rowWidgets; }
  // The y of each divider line, in panel coordinates.
  QList<double> dividers() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  void pick(const QVariant& value);
  QList<DsMenuItem> items;
  QList<DsMenuRow*> rowWidgets;
  QList<bool> dividerBefore;
  std::function<void(const QVariant&)> onPick;
  QPointer<DsPopupRoute> route;
};

// A popup menu of the items; the future gives the picked value, none when dismissed.
QFuture<DsResult> showDsMenu(QWidget* context, const QList<DsMenuItem>& items);

template <class T>
QFuture<std::optional<T>> showDsMenuOf(QWidget* context, const QList<DsMenuItem>& items) {
  return showDsMenu(context, items).then([](const DsResult& r) -> std::optional<T> {
    if (!r) return std::nullopt;
    return r->template value<T>();
  });
}

}  // namespace plumwick
