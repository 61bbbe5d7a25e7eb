#include "app/home/ask_line.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "app/design/ds_button.h"
#include "app/design/ds_dialog.h"

namespace plumwick {

QFuture<std::optional<QString>> askLine(QWidget* context, const QString& title, const QString& hint,
                                        const QString& start, const QString& confirm) {
  auto builder = [=](DsDialogRoute& route) -> QWidget* {
    auto* field = new QLineEdit(start);
    field->setObjectName("ask-field");
    field->setPlaceholderText(hint);
    QPointer<DsDialogRoute> r = &route;
    QPointer<QLineEdit> f = field;
    auto done = [r, f] {
      if (r && f) r->close(f->text());
    };
    QObject::connect(field, &QLineEdit::returnPressed, field, done);
    auto* cancel = new DsButton(
        "Cancel",
        [r] {
          if (r) r->dismiss();
        },
        DsButtonKind::ghost);
    cancel->setObjectName("ask-cancel");
    auto* ok = new DsButton(confirm, done, DsButtonKind::primary);
    ok->setObjectName("ask-confirm");
    // Focus given before the field is in the dialog's window is lost on the
    // way in: it is given once the dialog is up, so the name can be typed.
    QTimer::singleShot(0, field, [f] {
      if (f) f->setFocus(Qt::OtherFocusReason);
    });
    return new DialogFrame(title, field, {cancel, ok});
  };
  return showDialog(context, builder).then([](const DsResult& r) -> std::optional<QString> {
    if (!r) return std::nullopt;
    return r->toString();
  });
}

}  // namespace plumwick
