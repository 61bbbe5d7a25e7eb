/*
 * Declares two pressable buttons that own an animated fill and leave press handling to
 * DsPressable. The base reports state through contentStateChanged and asks for drawing through
 * paintContent; both classes override the pair and connect them through the tween.
 */
#pragma once
// The kit's text button (three kinds) and circular icon button.
#include <QColor>
#include <QString>
#include <functional>
#include <optional>

#include "app/design/ds_icon.h"
#include "app/design/ds_pressable.h"

namespace plumwick {

class DsTween;

enum class DsButtonKind { primary, tonal, ghost };

class DsButton : public DsPressable {
  Q_OBJECT
 public:
  // The height is that of the painted box; the size hints never go below 44, so a 40 px box sits
  // inside a taller hit area.
  DsButton(QString label, std::function<void()> onTap, DsButtonKind kind = DsButtonKind::primary,
           std::optional<DsGlyph> icon = std::nullopt, double height = 40, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  QString label() const { return text; }
  DsButtonKind kind() const { return buttonKind; }
  // The fill and the text colour for the current state.
  QColor fillNow() const;
  QColor fillTarget() const;
  QColor foreground() const;
  // The painted box inside the hit area.
  QRectF boxRect() const;

 protected:
  void paintContent(QPainter& p, const QRectF& r, const DsPressState& s) override;
  void resizeEvent(QResizeEvent*) override;
  void contentStateChanged(const DsPressState&) override { syncFill(); }

 private:
  QColor fillFor(const DsPressState& s) const;
  void syncFill();
  QString text;
  DsButtonKind buttonKind;
  std::optional<DsGlyph> icon;
  // Hides QWidget::height() inside the class, so the widget's own height needs a qualified call.
  double height;
  // Null until the constructor body runs, which is why syncFill checks it. The button is its
  // parent.
  DsTween* fill = nullptr;
};

class DsIconButton : public DsPressable {
  Q_OBJECT
 public:
  // The default colour has the same value as DsColors::ink.
  DsIconButton(DsGlyph icon, QString semanticLabel, std::function<void()> onTap,
               QColor colour = QColor::fromRgba(0xFF171A1F), double size = 22, QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(44, 44); }
  QColor fillNow() const;

 protected:
  void paintContent(QPainter& p, const QRectF& r, const DsPressState& s) override;
  void contentStateChanged(const DsPressState& s) override;

 private:
  DsGlyph icon;
  QColor colour;
  double glyphSize;
  DsTween* fill = nullptr;
};

}  // namespace plumwick
