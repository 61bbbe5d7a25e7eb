#pragma once
// The pen panel, the editor's popup "pen": the line sizes (only in the
// classic layout; the design bar's shelf has its own) and the switches for
// pressure and straightening shapes. Every change goes through
// PenStyleX::setPen, so it is stored at once.
#include <QString>
#include <QWidget>
#include <functional>

#include "app/design/ds_pressable.h"

namespace plumwick {

class InkPageState;

// The five line sizes, thinnest first, with their names.
struct LineSize {
  double width;
  const char* name;
};
inline constexpr LineSize lineSizes[] = {
    {1.5, "Extra fine"}, {2.2, "Fine"}, {3.0, "Medium"}, {4.5, "Thick"}, {7.0, "Extra thick"}};
// "pen-size:3.0": at least one digit after the point.
QString sizeKey(const QString& prefix, double width);

// A switch row: title over a second line, then the switch; a tap anywhere
// on the row flips it.
class SwitchRow : public DsPressable {
  Q_OBJECT
 public:
  SwitchRow(QString key, QString title, QString second, bool value, std::function<void(bool)> onChange,
            QWidget* parent = nullptr);
  bool value() const { return on; }
  QSize sizeHint() const override;
  int heightForWidth(int w) const override;
  bool hasHeightForWidth() const override { return true; }

 protected:
  void paintContent(QPainter& p, const QRectF& r, const DsPressState& s) override;

 private:
  QString title, second;
  bool on;
};

// A popup's column of a fixed width: its size hint says so, so the popup
// takes that width whatever its rows need.
class PanelColumn : public QWidget {
 public:
  explicit PanelColumn(int width) : w(width) { setFixedWidth(width); }
  QSize sizeHint() const override { return QSize(w, QWidget::sizeHint().height()); }

 private:
  int w;
};

// The panel's content, 300 wide.
QWidget* penPanel(InkPageState& state);

}  // namespace plumwick
