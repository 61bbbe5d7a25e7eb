/*
 * Builds the card's widgets from the state held in OneNoteCard, preferring a running import over a
 * kept result, and a kept result over the offer. The text, counts and buttons are fixed when the
 * card is built, so a change of state shows once oneNoteCardView is called again. The buttons hold
 * the OneNoteCard by reference, so it has to outlive them. OneNoteCardSize wraps the finished card
 * and animates from the height kept in drawnHeight, which is the one value passed from an old card
 * widget to the next.
 */
#include "app/home/onenote_card_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/design/ds.h"
#include "app/design/ds_button.h"
#include "app/design/ds_label.h"
#include "app/design/ds_motion.h"
#include "app/home/onenote_card.h"

namespace plumwick {

namespace {

constexpr char32_t closeGlyph = 0xE4F6;

QLabel* text(const QString& s, const DsTextStyle& style, bool wrap = true) {
  return dsLabel(s, style, wrap);
}

// One line, cut with an ellipsis to the width it gets.
class OneLine : public QWidget {
 public:
  OneLine(QString s, DsTextStyle style) : line(std::move(s)), look(std::move(style)) {
    setFont(look.font());
    setMinimumWidth(40);
    // The text is painted by hand, so assistive tools learn it from this name, which stays whole
    // even when the painted line is cut.
    setAccessibleName(line);
  }
  QSize sizeHint() const override {
    return QSize(fontMetrics().horizontalAdvance(line), int(std::ceil(look.lineHeight())));
  }
  // The minimum stays at 40 pixels however long the text is, so a long page title cannot force the
  // card wider. The layout may shrink the line below its size hint, and paintEvent then cuts the
  // text to fit.
  QSize minimumSizeHint() const override { return QSize(40, sizeHint().height()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(look.color);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(line, Qt::ElideRight, width()));
  }

 private:
  QString line;
  DsTextStyle look;
};

DsButton* button(const QString& label, const QString& key, DsButtonKind kind, std::function<void()> onTap) {
  auto* b = new DsButton(label, std::move(onTap), kind);
  b->setObjectName(key);
  return b;
}

// The home's notice card: title, message, actions, the block below and the
// dismiss control.
QWidget* notice(const QString& title, const QString& message, QList<QWidget*> actions, QWidget* below,
                std::function<void()> onDismiss) {
  auto* card = new QFrame;
  card->setObjectName("onenote-notice");
  // The rule is bound to the object name because a plain QFrame rule would also reach the labels
  // inside, QLabel being a QFrame, and give each of them a border.
  card->setStyleSheet(
      QStringLiteral("#onenote-notice { background: #FFFFFF; border: 1px solid #E7EBF0; "
                     "border-radius: 16px; }"));
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(20, 16, 12, 16);
  col->setSpacing(6);
  auto* head = new QHBoxLayout;
  auto* heading = text(title, Ds::title(argbColor(DsColors::ink)));
  heading->setObjectName("onenote-card-title");
  head->addWidget(heading, 1);
  // An empty onDismiss leaves the close control out. cardFor passes one only for the offer, so a
  // run or a result cannot be dismissed from here.
  if (onDismiss) {
    auto* close = new DsIconButton(DsGlyph{closeGlyph}, "Dismiss OneNote suggestion", std::move(onDismiss),
                                   argbColor(DsColors::muted), 18);
    close->setObjectName("Not now");
    head->addWidget(close, 0, Qt::AlignTop);
  }
  col->addLayout(head);
  auto* said = text(message, Ds::body(argbColor(DsColors::muted)));
  said->setObjectName("onenote-card-message");
  col->addWidget(said);
  // A null block is allowed: resultBlock returns null when there is nothing to list, and the extra
  // spacing then goes too.
  if (below) {
    col->addSpacing(6);
    col->addWidget(below);
  }
  if (!actions.isEmpty()) {
    col->addSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (QWidget* a : actions) row->addWidget(a);
    row->addStretch(1);
    col->addLayout(row);
  }
  return card;
}

QWidget* runningBlock(const OneNoteRunProgress& progress) {
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 8, 0);
  col->setSpacing(8);
  auto* bar = new OneNoteBar(progress.done, progress.total);
  bar->setObjectName("onenote-bar");
  col->addWidget(bar);
  // A OneLine instead of a wrapping label keeps this block at one height whatever the length of
  // the page title.
  auto* line = new OneLine(oneNoteText::cardProgress(progress), Ds::label(argbColor(DsColors::ink)));
  line->setObjectName("onenote-progress");
  col->addWidget(line);
  return box;
}

QWidget* resultBlock(const OneNoteImportResult& result) {
  const QString skipped = oneNoteText::skippedLine(result);
  if (skipped.isEmpty() && result.failed <= 0) return nullptr;
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 8, 0);
  col->setSpacing(2);
  if (!skipped.isEmpty()) {
    auto* line = text(skipped, Ds::body(argbColor(DsColors::ink)));
    line->setObjectName("onenote-skipped");
    col->addWidget(line);
  }
  if (result.failed > 0) {
    // The gap separates the two parts, so it is added only when the skipped line stands above the
    // failed pages.
    if (!skipped.isEmpty()) col->addSpacing(8);
    auto* heading = text(oneNoteText::failedHeading(result), Ds::body(argbColor(DsColors::ink)));
    heading->setObjectName("onenote-failed");
    col->addWidget(heading);
    for (const QString& l : oneNoteText::failedShown(result)) {
      auto* item = new OneLine("• " + l, Ds::body(argbColor(DsColors::ink)));
      item->setObjectName("failed:" + l);
      col->addWidget(item);
    }
    // The list above holds at most 8 lines; with 11 failed lines this one reads "and 3 more".
    if (const int more = oneNoteText::failedMore(result); more > 0) {
      auto* rest = text(QStringLiteral("and %1 more").arg(more), Ds::body(argbColor(DsColors::muted)));
      rest->setObjectName("failed-more");
      col->addWidget(rest);
    }
  }
  return box;
}

}  // namespace

OneNoteBar::OneNoteBar(int d, int t, QWidget* parent) : QWidget(parent), done(d), total(t) {
  setFixedHeight(6);
  setMinimumWidth(40);
  // The loop is needed only without a total. It moves phase from 0 to 1 in 1400 ms, and paintEvent
  // places the moving stretch by it.
  if (total <= 0) dsLoop(this, 0, 1, 1400, [this](double v) { phase = v; });
}

// No value means nothing is counted yet, and checking that first also keeps the division away from
// zero. 3 of 12 gives 0.25, and a count past the total is held at 1.
std::optional<double> OneNoteBar::share() const {
  if (total <= 0) return std::nullopt;
  return std::clamp(double(done) / total, 0.0, 1.0);
}

void OneNoteBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  QPainterPath track;
  track.addRoundedRect(r, 3, 3);
  p.fillPath(track, Ds::tint(argbColor(DsColors::accent), 0.15));
  QRectF fill;
  // Without a share, a stretch of 30% of the width travels from just left of the bar to just past
  // its right end. At a width of 200 it is 60 wide: its left edge is at -60 for phase 0, at 70 for
  // phase 0.5 and at 200 for phase 1. Cutting it with the bar's rectangle hides what lies outside.
  if (const auto s = share())
    fill = QRectF(r.left(), r.top(), r.width() * *s, r.height());
  else
    fill = QRectF(r.left() + (r.width() * 1.3) * phase - r.width() * 0.3, r.top(), r.width() * 0.3, r.height()) & r;
  // Nothing is filled at 0 pages done, or while the stretch is wholly outside the bar.
  if (fill.width() <= 0) return;
  QPainterPath bar;
  bar.addRoundedRect(fill, 3, 3);
  p.fillPath(bar, argbColor(DsColors::accent));
}

OneNoteCardSize::OneNoteCardSize(QWidget* card, int& drawnHeight, QWidget* parent)
    : QWidget(parent), drawn(drawnHeight) {
  setObjectName("onenote-card");
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  // Top alignment keeps the card from being stretched to the wrapper's height while that height is
  // animated.
  col->addWidget(card, 0, Qt::AlignTop);
  // Once laid out, the card's own height is known.
  QTimer::singleShot(0, this, [this] { grow(); });
}

void OneNoteCardSize::grow() {
  QWidget* card = layout()->itemAt(0)->widget();
  // Wrapped text makes the height depend on the width, so this needs the width from the first
  // layout and cannot run in the constructor.
  const int to = card->hasHeightForWidth() ? card->heightForWidth(width()) : card->sizeHint().height();
  const int from = drawn;
  // The target is stored before the early return and before the animation starts, so the next card
  // has a height to start from even if this one goes midway. With 180 stored and a new card of
  // 120, 120 is kept at once while the size runs from 180 to 120.
  drawn = to;
  const int ms = Ds::motion(this, durationMs);
  // A stored height of 0 means no card was drawn before, so the first one appears at full size.
  if (from <= 0 || from == to || ms <= 0) return;
  running = true;
  setFixedHeight(from);
  auto* size = new QVariantAnimation(this);
  size->setStartValue(from);
  size->setEndValue(to);
  size->setDuration(ms);
  size->setEasingCurve(DsCurves::easeOutCubic());
  connect(size, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setFixedHeight(v.toInt()); });
  connect(size, &QVariantAnimation::finished, this, [this] {
    running = false;
    // setFixedHeight set both limits. Releasing them lets the layout change the height again, for
    // instance when a new width wraps the text differently.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
  });
  size->start(QAbstractAnimation::DeleteWhenStopped);
}

namespace {

// This picks the content only; it does not ask oneNoteShown(), so whether a card belongs on the
// home is the caller's decision.
QWidget* cardFor(OneNoteCard& card) {
  if (const auto& progress = card.progress())
    return notice("Bringing your OneNote notes over",
                  "You can keep working. The notes appear in your subjects as they arrive.", {},
                  runningBlock(*progress), nullptr);
  if (const auto& result = card.result()) {
    QList<QWidget*> actions;
    if (result->failed > 0)
      actions << button("Try again", "OneNote again", DsButtonKind::tonal, [&card] { card.again(); });
    // When pages failed, "Try again" takes the tonal style and "Done" steps back to ghost;
    // otherwise "Done" is the single, tonal button.
    actions << button("Done", "OneNote done", result->failed > 0 ? DsButtonKind::ghost : DsButtonKind::tonal,
                      [&card] { card.done(); });
    return notice("Your OneNote notes are here", oneNoteText::resultMessage(*result), actions, resultBlock(*result),
                  nullptr);
  }
  // bringOneNote() without a list means all notebooks. Both actions go through act(), which shows
  // a failure instead of letting it escape from the button's handler.
  QList<QWidget*> actions{button("Bring them over", "Bring OneNote notes", DsButtonKind::primary,
                                 [&card] { card.act(card.bringOneNote(), "bring OneNote notes over"); }),
                          button("Choose notebooks", "Choose notebooks", DsButtonKind::ghost,
                                 [&card] { card.act(card.chooseOneNote(), "choose OneNote notebooks"); })};
  return notice("Bring your OneNote notes along",
                "Every notebook comes over with its sections, typed text, handwriting, pictures and worksheets. "
                "OneNote keeps its own copy.",
                actions, nullptr, [&card] { card.dismiss(); });
}

}  // namespace

// drawnHeight is passed by reference, so grow() writes the new height back into the card's state,
// where the next widget finds it.
QWidget* oneNoteCardView(OneNoteCard& card) {
  return new OneNoteCardSize(cardFor(card), card.drawnHeight);
}

}  // namespace plumwick
