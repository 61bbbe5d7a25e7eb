#pragma once
// The home's one-line question: a dialog with a title, a field with a hint
// and a confirm button. Gives the text, or none when dismissed.
#include <QFuture>
#include <QString>
#include <optional>

class QWidget;

namespace plumwick {

QFuture<std::optional<QString>> askLine(QWidget* context, const QString& title, const QString& hint,
                                        const QString& start, const QString& confirm);

}  // namespace plumwick
