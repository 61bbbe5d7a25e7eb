/*
 * Draws a note's save status and fades from one status to the next. follow() runs when
 * state.saveState changes: it moves the shown status into previous, renames the widget, then
 * starts a Ticker that raises amount from 0 to 1. paintEvent only reads these fields and paints
 * both statuses with opposite opacities. savedLook turns a status text into key, colour and glyph,
 * for the naming as well as the painting.
 */
#include "app/editor/saved_mark.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "app/base/frame_clock.h"
#include "app/design/ds.h"
#include "app/design/ds_motion.h"
#include "app/design/ds_pressable.h"
#include "app/design/ds_text.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/note_save.h"

namespace plumwick {
namespace {

// A status bar to screen readers: they read its new name when it changes.
class LiveAccessible : public QAccessibleWidget {
 public:
  explicit LiveAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::StatusBar) {}
};

// Returns null for other objects, so Qt goes on to ask the next factory.
QAccessibleInterface* liveFactory(const QString&, QObject* o) {
  if (auto* mark = qobject_cast<SavedMark*>(o)) return new LiveAccessible(mark);
  return nullptr;
}

}  // namespace

SavedLook savedLook(const QString& status, bool filing, QColor accent) {
  if (status == NoteSave::notSaved)
    return {"saved-mark:false", QColor::fromRgba(0xFFD64545), DsGlyph{0xE4E2, IconStyle::Fill}};
  const QColor grey = QColor::fromRgba(0xFF5E6672);
  if (status == NoteSave::saved)
    return {"saved-mark:true", filing ? Ds::deep(accent) : grey, DsGlyph{0xE182, IconStyle::Regular}};
  // Any text other than the two above lands here; the empty glyph makes paintStatus draw dots.
  return {"saved-mark:saving", grey, DsGlyph{}};
}

SavedMark::SavedMark(InkPageState& s, QWidget* parent) : QWidget(parent), state(s) {
  installAccessibleOnce(liveFactory);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  connect(&state.saveState, &Notifier::changed, this, &SavedMark::follow);
  // Taken over directly, without follow(), so the first status appears with no fade and no
  // announcement.
  shownStatus = state.saveState.value();
  name();
}

void SavedMark::name() {
  setObjectName(shownStatus ? savedLook(*shownStatus, state.filing, QColor::fromRgba(state.accent())).key
                            : QString("saved-mark"));
  setAccessibleName(shownStatus.value_or(QString()));
  setVisible(shownStatus.has_value());
}

// Defined here because the header only forward declares Ticker, and unique_ptr needs the full type
// to delete it.
SavedMark::~SavedMark() = default;

void SavedMark::setCompact(bool c) {
  if (compact == c) return;
  compact = c;
  updateGeometry();
  update();
}

void SavedMark::follow() {
  const std::optional<QString> next = state.saveState.value();
  if (next == shownStatus) return;
  previous = shownStatus;
  shownStatus = next;
  // Comes after shownStatus is set, since name() reads it, and before the event, so a screen
  // reader that asks for the name gets the new one.
  name();
  if (next) {
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
  }
  updateGeometry();
  const int ms = state.animationsOff() ? 0 : Ds::motion(this, fadeMs);
  fader.reset();
  if (ms <= 0 || !previous) {
    amount = 1;
    previous.reset();
    update();
    return;
  }
  amount = 0;
  fader = std::make_unique<Ticker>(state.clock, [this, ms](std::int64_t elapsedUs) {
    // With ms at 180, 90000 elapsed microseconds give 0.5.
    amount = std::clamp(double(elapsedUs) / (ms * 1000.0), 0.0, 1.0);
    update();
    if (amount >= 1) {
      previous.reset();
      fader.reset();
    }
  });
  fader->start();
  update();
}

double SavedMark::widthFor(const std::optional<QString>& status) const {
  if (!status) return 0;
  if (compact) return iconSize;
  return iconSize + gap + std::ceil(textWidth(*status, Ds::small()));
}

QSize SavedMark::sizeHint() const {
  // Both statuses are on screen during a fade, so the wider one sets the width.
  const double w = std::max(widthFor(shownStatus), widthFor(previous));
  return QSize(int(std::ceil(w)), int(std::ceil(std::max(iconSize, Ds::small().lineHeight()))));
}

void SavedMark::paintStatus(QPainter& p, const QString& status, double opacity) const {
  const SavedLook look = savedLook(status, state.filing, QColor::fromRgba(state.accent()));
  p.save();
  p.setOpacity(opacity);
  const QRectF box(0, (height() - iconSize) / 2, iconSize, iconSize);
  if (look.icon.valid()) {
    paintGlyph(p, look.icon, box, iconSize, look.colour);
  } else {
    // Three dots while the note is being written.
    p.setPen(Qt::NoPen);
    p.setBrush(look.colour);
    // The centres lie at x 3, 8 and 13, so with radius 1.6 the row spans 1.4 to 14.6 of the 16
    // wide box.
    for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(box.left() + 3 + i * 5, box.center().y()), 1.6, 1.6);
  }
  if (!compact) {
    const DsTextStyle style = Ds::small(look.colour);
    p.setFont(style.font());
    p.setPen(look.colour);
    p.drawText(QRectF(iconSize + gap, 0, width() - iconSize - gap, height()), Qt::AlignVCenter | Qt::AlignLeft, status);
  }
  p.restore();
}

void SavedMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (previous && amount < 1) paintStatus(p, *previous, 1 - amount);
  if (shownStatus) paintStatus(p, *shownStatus, amount);
}

}  // namespace plumwick
