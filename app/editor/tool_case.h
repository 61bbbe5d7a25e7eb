#pragma once
// The drawing tools of the design bar as small pictures of real tools in a
// case: the current one stands raised, a hovered one rises a little, the
// rest sit low. Drawn from fixed paths, so they stay sharp at any scale.
#include <QColor>
#include <QEasingCurve>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/design/ds_pressable.h"

class QPainter;

namespace plumwick {

class FrameClock;
class Ticker;

enum class CaseKind { pen, hl, eraser, lasso };

// Draws one tool in a box; `lift` is how far down the tool sits, in units.
struct CasePainter {
  CaseKind kind;
  double lift;
  std::uint32_t ink;
  std::uint32_t hl;
  std::uint32_t hlDark;

  void paint(QPainter& p, QSizeF size) const;
  // The dark highlighter colour follows the highlighter colour, so it is not compared.
  bool shouldRepaint(const CasePainter& old) const;
};

class CaseTool : public DsTapArea {
  Q_OBJECT
 public:
  static constexpr double raisedLift = 10, hoverLift = 20, restLift = 26;
  static constexpr std::int64_t liftUs = 180000;
  static constexpr int boxW = 40, boxH = 72;

  CaseTool(FrameClock& clock, QString label, CaseKind kind, std::function<void()> action, QWidget* parent = nullptr);
  ~CaseTool() override;
  // Takes the editor's state as it is now; a change of `raised` moves the tool.
  void set(bool raised, std::uint32_t ink, std::uint32_t hl, std::uint32_t hlDark);
  CaseKind kind() const { return painter.kind; }
  QString label() const { return name; }
  bool raised() const { return isRaised; }
  double lift() const { return painter.lift; }
  double targetLift() const;
  const CasePainter& shown() const { return painter; }
  int repaints() const { return repaintCount; }
  QSize sizeHint() const override { return QSize(boxW, boxH); }
  // The curve the lift follows.
  static QEasingCurve liftCurve();

 public slots:
  void activate();

 protected:
  bool tapEnabled() const override { return true; }
  void tapped() override { activate(); }
  void stateChanged() override { follow(); }
  void paintEvent(QPaintEvent*) override;

 private:
  void follow();
  void repaintWith(const CasePainter& next);
  QString name;
  std::function<void()> action;
  bool isRaised = false;
  bool placed = false;
  CasePainter painter;
  double from = restLift, to = restLift;
  std::unique_ptr<Ticker> ticker;
  int repaintCount = 0;
};

// The dark highlighter colour: `hl` blended 45 % toward near-black.
std::uint32_t darkHighlighter(std::uint32_t hl);

}  // namespace plumwick
