/*
 * Asks for a link's address in a dialog and hands the answer back as a future. Three outcomes must
 * be kept apart: none means the dialog closed without an answer, an empty string means no link,
 * and other text is the new address. Done and the Return key share one check, which keeps the
 * dialog open while the address has a scheme outside the accepted ones.
 */
#include "app/pages/link_dialog.h"

#include <QAction>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include "app/design/ds_button.h"
#include "app/design/ds_dialog.h"
#include "app/design/ds_icon.h"

namespace plumwick {

namespace {

constexpr char32_t linkIcon = 0xE2E2;
constexpr std::uint32_t linkIconColor = 0xFF4F7CF7;

QIcon glyphIcon(const DsGlyph& glyph, QColor colour) {
  // 40 pixels at a ratio of 2 make a 20 by 20 drawing area. The ratio is set before the painter
  // starts, so the glyph is placed in those units.
  QPixmap pixmap(QSize(40, 40));
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  paintGlyph(p, glyph, QRectF(0, 0, 20, 20), 18, colour);
  return QIcon(pixmap);
}

}  // namespace

std::optional<QString> safeAddress(const QString& typed) {
  const QString trimmed = typed.trimmed();
  // Blank input is an empty string and not none, so an emptied field is accepted.
  if (trimmed.isEmpty()) return trimmed;
  // A scheme is letters, digits, "+", "-" or "." after a letter, then ":".
  static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]*):"));
  const QRegularExpressionMatch m = scheme.match(trimmed);
  if (!m.hasMatch()) return trimmed;
  // Lowered because schemes ignore case: "HTTPS:" passes like "https:".
  const QString name = m.captured(1).toLower();
  if (name == u"http" || name == u"https" || name == u"mailto") return trimmed;
  return std::nullopt;
}

QFuture<std::optional<QString>> showLinkDialog(QWidget* context, const std::optional<QString>& current) {
  const bool hasCurrent = current.has_value();
  const QString start = current.value_or(QString());
  return showDialog(context,
                    [hasCurrent, start](DsDialogRoute& route) -> QWidget* {
                      auto* field = new QLineEdit(start);
                      field->setObjectName("link-address");
                      field->setPlaceholderText("https://www.example.org");
                      field->addAction(glyphIcon(DsGlyph{linkIcon}, QColor::fromRgba(linkIconColor)),
                                       QLineEdit::LeadingPosition);
                      // Becomes null when the route is destroyed, so a late click or key press
                      // does nothing.
                      QPointer<DsDialogRoute> r(&route);
                      // An address that would not open stays in the field, selected.
                      const auto finish = [r, field] {
                        if (!r) return;
                        // This tests the optional and not its string, so an empty field closes the
                        // dialog too. The text is handed over as typed, outer spaces included.
                        if (safeAddress(field->text())) return r->close(field->text());
                        field->setFocus(Qt::OtherFocusReason);
                        field->selectAll();
                      };
                      QObject::connect(field, &QLineEdit::returnPressed, field, finish);
                      auto* body = new QWidget;
                      auto* lay = new QVBoxLayout(body);
                      lay->setContentsMargins(0, 0, 0, 0);
                      lay->addWidget(field);
                      QList<QWidget*> actions;
                      // Offered only when there was a link; it closes with an empty string, the
                      // same answer as Done on an empty field.
                      if (hasCurrent) {
                        auto* remove = new DsButton(
                            "Remove link",
                            [r] {
                              if (r) r->close(QString());
                            },
                            DsButtonKind::ghost, std::nullopt, 40);
                        remove->setObjectName("Remove link");
                        actions << remove;
                      }
                      auto* done = new DsButton("Done", finish, DsButtonKind::primary, std::nullopt, 40);
                      done->setObjectName("Done");
                      actions << done;
                      // The field takes the focus once the dialog is shown.
                      QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
                      return new DialogFrame("Link", body, actions, true, 400);
                    })
      .then([](const DsResult& result) -> std::optional<QString> {
        // Tests for a missing result only; an empty string is an answer and passes through.
        if (!result) return std::nullopt;
        return result->toString();
      });
}

}  // namespace plumwick
