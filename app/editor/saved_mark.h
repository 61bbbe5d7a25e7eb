#pragma once
// The save status beside the note's title: a check once saved, a row of dots
// while saving, a red problem sign while a write keeps failing. The text is
// read out by screen readers whenever it changes.
#include <QColor>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/design/ds_icon.h"

namespace plumwick {

class InkPageState;
class Ticker;

// How one status looks.
struct SavedLook {
  QString key;  // "saved-mark:true", "saved-mark:false" or "saved-mark:saving"
  QColor colour;
  DsGlyph icon;  // none for the three dots
};
SavedLook savedLook(const QString& status, bool filing, QColor accent);

class SavedMark : public QWidget {
  Q_OBJECT
 public:
  static constexpr int fadeMs = 180;
  static constexpr double iconSize = 16;
  static constexpr double gap = 4;

  SavedMark(InkPageState& state, QWidget* parent = nullptr);
  ~SavedMark() override;

  // The status shown now, none while nothing was saved yet.
  std::optional<QString> status() const { return shownStatus; }
  // 0 to 1: how far the cross-fade from the previous status has come.
  double fade() const { return amount; }
  // In a compact window only the icon shows.
  void setCompact(bool compact);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(class QPaintEvent*) override;

 private:
  void follow();
  // Names the mark after its status for tests and screen readers; hidden without one.
  void name();
  void paintStatus(QPainter& p, const QString& status, double opacity) const;
  double widthFor(const std::optional<QString>& status) const;
  InkPageState& state;
  std::optional<QString> shownStatus, previous;
  std::unique_ptr<Ticker> fader;
  double amount = 1;
  bool compact = false;
};

}  // namespace plumwick
