#pragma once
// The home's question for one name: a modal dialog, or a small panel beside
// the control that was tapped when an anchor is given. Both hand back the
// text exactly as typed (the callers trim it), or none when cancelled.
#include <QFuture>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

class QLineEdit;
class QWidget;

namespace plumwick {

struct NameQuestion {
  QString title;
  QString initial;  // filled in and selected, so typing replaces it
  QString action;   // the confirming button's label
  QString hint;     // shown in the empty field
};

// `anchor` is in the coordinates of `context`'s window.
QFuture<std::optional<QString>> askName(QWidget* context, const NameQuestion& question,
                                        std::optional<QRectF> anchor = std::nullopt);

// The field and buttons of either form, closing through `close` (none: cancelled).
QWidget* nameDialog(const NameQuestion& question, std::function<void(std::optional<QString>)> close);
QWidget* namePanel(const NameQuestion& question, std::function<void(std::optional<QString>)> close);

}  // namespace plumwick
