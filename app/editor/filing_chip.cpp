/*
 * Shows either a chip button or a painted folder label, and an empty `filed` decides which. A tap
 * leads to file(), which sets `filingNow`, asks the launcher's filing and hands the outcome to
 * chosen(). chosen() clears the flag, keeps the label if there is one, and asks the editor to
 * rebuild. Both run sync(), which brings the button, width limit, tooltip and size hint in line
 * with the two fields, so it must follow a change to either.
 */
#include "app/editor/filing_chip.h"

#include <QPainter>
#include <QPointer>

#include "app/base/trace.h"
#include "app/design/ds.h"
#include "app/design/ds_snack.h"
#include "app/design/ds_text.h"
#include "app/editor/ink_page_state.h"

namespace plumwick {

namespace {

DsTextStyle filedStyle(std::uint32_t accent) {
  return Ds::label(Ds::deep(QColor::fromRgba(accent)));
}

}  // namespace

FilingChip::FilingChip(std::function<void()> onTap, QWidget* parent)
    : DsButton("Save to folder", std::move(onTap), DsButtonKind::tonal, std::nullopt, 44, parent) {
  setObjectName("file-note");
}

FilingAction::FilingAction(InkPageState& s, QWidget* parent) : QWidget(parent), state(s) {
  setObjectName("filing-action");
  chipButton = new FilingChip(nullptr, this);
  sync();
}

QSize FilingAction::sizeHint() const {
  if (filed.isEmpty()) return chipButton->sizeHint();
  const double w = textWidth(filedText(), filedStyle(state.accent()));
  // Rounded up so that a fraction of a pixel does not cut the text: 180.2 asks for 181, while 300
  // is held at 220.
  return QSize(std::min(filedMaxWidth, int(std::ceil(w))), 44);
}

QString FilingAction::filedText() const {
  return "Folder: " + filed;
}

void FilingAction::paintEvent(QPaintEvent*) {
  if (filed.isEmpty()) return;
  QPainter p(this);
  const DsTextStyle style = filedStyle(state.accent());
  const DsTextLines lines = layoutText(filedText(), style, width(), 1);
  paintTextLines(p, lines, style, QPointF(0, (height() - lines.height()) / 2));
}

void FilingAction::resizeEvent(QResizeEvent*) {
  placeChip();
}

void FilingAction::placeChip() {
  const QSize size = chipButton->sizeHint();
  chipButton->setGeometry(QRect(QPoint(0, std::max(0, (height() - size.height()) / 2)), size));
}

void FilingAction::sync() {
  const bool chipShown = filed.isEmpty();
  chipButton->setVisible(chipShown);
  if (chipShown) {
    // While a choice runs the chip gets an empty action, which shows it disabled.
    chipButton->setOnTap(filingNow ? std::function<void()>() : [this] {
      file().onFailed(this,
                      [](const std::exception& e) { Trace::note("file the note: " + QString::fromUtf8(e.what())); });
    });
    placeChip();
  }
  setMaximumWidth(chipShown ? QWIDGETSIZE_MAX : filedMaxWidth);
  setToolTip(chipShown ? QString() : filedText());
  updateGeometry();
  update();
}

QFuture<void> FilingAction::file() {
  const auto& filing = state.page.filing;
  // A running choice, a note already filed or a missing filing is no failure: the caller gets a
  // finished future and nothing changes.
  if (filingNow || !filed.isEmpty() || !filing || !filing->choose) return QtFuture::makeReadyFuture();
  filingNow = true;
  sync();
  QFuture<std::optional<QString>> choosing;
  try {
    choosing = filing->choose();
  } catch (...) {
    // A throw before any future exists must also clear `filingNow`, or the chip would stay
    // disabled.
    chosen(std::nullopt);
    return QtFuture::makeExceptionalFuture(std::current_exception());
  }
  const QPointer<FilingAction> self(this);
  // Takes the future rather than its value, so this also runs when the choice failed. The rethrow
  // below passes that failure on to the caller of file().
  return choosing.then(this, [self](QFuture<std::optional<QString>> done) {
    std::optional<QString> label;
    try {
      label = done.result();
    } catch (...) {
      if (self) self->chosen(std::nullopt);
      throw;
    }
    if (self) self->chosen(label);
  });
}

void FilingAction::chosen(const std::optional<QString>& label) {
  filingNow = false;
  // Without a label `filed` stays empty, and sync() brings the chip back for another try.
  if (label && state.mounted()) {
    filed = *label;
    DsSnack::done(this, "Will file in " + *label + " when you close this PDF");
  }
  sync();
  emit state.rebuild();
}

}  // namespace plumwick
