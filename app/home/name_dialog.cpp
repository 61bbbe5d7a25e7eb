/*
 * Builds one name question in two layouts, a dialog and an anchored panel, and turns its outcome
 * into an optional text. Both layouts share the same field and button pair, and Return, the
 * confirm button and Cancel all end in one close callback. askName picks the layout by the anchor,
 * ties that callback to the route it opens and maps the route's result to the answer.
 */
#include "app/home/name_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "app/design/ds.h"
#include "app/design/ds_button.h"
#include "app/design/ds_dialog.h"
#include "app/design/ds_popup.h"

namespace plumwick {

namespace {

using Close = std::function<void(std::optional<QString>)>;

QLineEdit* nameField(const NameQuestion& q, const Close& close) {
  auto* field = new QLineEdit(q.initial);
  field->setObjectName("name-field");
  field->setFont(Ds::body().font());
  field->setPlaceholderText(q.hint);
  field->selectAll();
  QPointer<QLineEdit> f = field;
  QObject::connect(field, &QLineEdit::returnPressed, field, [f, close] {
    if (f) close(f->text());
  });
  // Focused once shown: a field focused before it is in a window loses it.
  QMetaObject::invokeMethod(
      field,
      [f] {
        if (f) f->setFocus(Qt::OtherFocusReason);
      },
      Qt::QueuedConnection);
  return field;
}

std::pair<DsButton*, DsButton*> nameButtons(const NameQuestion& q, QLineEdit* field, const Close& close) {
  auto* cancel = new DsButton(
      "Cancel", [close] { close(std::nullopt); }, DsButtonKind::ghost);
  cancel->setObjectName("name-cancel");
  cancel->setFixedHeight(40);
  // Field and button are separate widgets, so the button watches the field and does nothing once
  // it is gone.
  QPointer<QLineEdit> f = field;
  auto* ok = new DsButton(
      q.action,
      [f, close] {
        if (f) close(f->text());
      },
      DsButtonKind::primary);
  ok->setObjectName("name-ok");
  ok->setFixedHeight(40);
  return {cancel, ok};
}

}  // namespace

QWidget* nameDialog(const NameQuestion& q, Close close) {
  auto* field = nameField(q, close);
  auto [cancel, ok] = nameButtons(q, field, close);
  auto* frame = new DialogFrame(q.title, field, {cancel, ok}, true, 400);
  return frame;
}

// At 300 wide with margins of 16 on both sides, 268 pixels remain for the field and the buttons.
QWidget* namePanel(const NameQuestion& q, Close close) {
  auto* panel = new QWidget;
  panel->setObjectName("name-panel");
  panel->setFixedWidth(300);
  auto* col = new QVBoxLayout(panel);
  col->setContentsMargins(16, 16, 16, 16);
  col->setSpacing(0);
  auto* title = new QLabel(q.title);
  // Without this, QLabel could read a title that looks like markup as rich text.
  title->setTextFormat(Qt::PlainText);
  title->setFont(Ds::title().font());
  col->addWidget(title);
  col->addSpacing(12);
  auto* field = nameField(q, close);
  col->addWidget(field);
  col->addSpacing(12);
  auto [cancel, ok] = nameButtons(q, field, close);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addStretch(1);
  row->addWidget(cancel);
  row->addWidget(ok);
  col->addLayout(row);
  return panel;
}

QFuture<std::optional<QString>> askName(QWidget* context, const NameQuestion& q, std::optional<QRectF> anchor) {
  // A result without a value becomes none, while a confirmed empty field comes back as an empty
  // string, so callers can tell the two apart.
  auto answer = [](const DsResult& r) -> std::optional<QString> {
    if (!r) return std::nullopt;
    return r->toString();
  };
  // The callback holds the route weakly: a call that comes after the route has gone is ignored.
  auto closer = [](QPointer<DsOverlayRoute> route) {
    return [route](std::optional<QString> text) {
      if (!route) return;
      if (text)
        route->close(*text);
      else
        route->dismiss();
    };
  };
  // The builder copies the question, as `q` is only a reference and need not outlive this call.
  if (anchor) {
    auto* route = new DsPopupRoute(
        context->window(), *anchor, [q, closer](DsPopupRoute& r) { return namePanel(q, closer(&r)); },
        Ds::reducedMotion());
    return route->result().then(answer);
  }
  return showDialog(context, [q, closer](DsDialogRoute& r) { return nameDialog(q, closer(&r)); }).then(answer);
}

}  // namespace plumwick
