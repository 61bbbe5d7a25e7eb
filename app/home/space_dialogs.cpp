/*
 * Builds the dialogs that make a space and start a semester, and hands what was entered back
 * through a future. Both ask functions put a content widget into a scrolling frame with a cancel
 * and a confirm button. A shared optional carries the answer out of the content's close callback,
 * while the dialog's own result only tells whether there is one. The content widgets keep their
 * choices in plain fields: a tap changes a field, then refresh() brings the view in line with it.
 * Tiles, chips and the switch row are deleted and rebuilt there, so their own taps queue the
 * refresh instead of calling it.
 */
#include "app/home/space_dialogs.h"

#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "app/design/ds.h"
#include "app/design/ds_button.h"
#include "app/design/ds_dialog.h"
#include "app/design/ds_icon.h"
#include "app/design/ds_label.h"
#include "app/home/flow_layout.h"
#include "app/home/launcher_state.h"
#include "app/home/space_switcher.h"
#include "app/library/library_names.h"

namespace plumwick {

namespace {

constexpr std::uint32_t lightGrey = 0xFFF3F5F7;
constexpr std::uint32_t ringGrey = 0xFFD5DBE3;

// Plain text keeps a name that contains markup from being rendered as rich text. The label lets
// mouse events through, so a press on the words of a card or row reaches the pressable under them.
QLabel* words(const QString& s, const DsTextStyle& style, bool wrap = true) {
  auto* label = new QLabel(s);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(wrap);
  label->setFont(style.font());
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, style.color);
  label->setPalette(pal);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// The dialog's content scrolls when the window is too low for it.
class ScrollBody : public QScrollArea {
 public:
  explicit ScrollBody(QWidget* inner) {
    setWidget(inner);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // QScrollArea::setWidget() turns on the inner widget's background fill, so both fills are
    // switched off after it; done earlier, the inner one would come back.
    viewport()->setAutoFillBackground(false);
    inner->setAutoFillBackground(false);
    setObjectName("dialog-scroll");
  }
  bool hasHeightForWidth() const override { return true; }
  // Wrapped text gets taller as the width shrinks, so the scroll area passes on the content's
  // height for the offered width. Content without such a rule answers with its size hint instead.
  int heightForWidth(int w) const override {
    QWidget* inner = widget();
    return inner->hasHeightForWidth() ? inner->heightForWidth(w) : inner->sizeHint().height();
  }
  QSize sizeHint() const override { return widget()->sizeHint(); }
};

// One space picture of the new-space dialog.
class PictureTile : public DsPressable {
 public:
  PictureTile(const QString& key, bool selected, std::function<void()> onTap)
      : DsPressable(
            DsPressableConfig{false, true, std::move(onTap), {}, "Picture " + key, selected, 12, false, 0.98, false}),
        key(key),
        chosen(selected) {
    setObjectName("space-icon:" + key);
    setFixedSize(44, 44);
  }

 protected:
  void paintContent(QPainter& p, const QRectF& r, const DsPressState&) override {
    const QColor accent = argbColor(DsColors::accent);
    // The 2 wide outline is centred on its path, so the selected tile is inset by 1: in a 44 box
    // the path runs from 1 to 43 and the stroke covers 0 to 44. An unselected tile has no outline
    // and fills the whole box.
    p.setPen(chosen ? QPen(accent, 2) : Qt::NoPen);
    p.setBrush(chosen ? Ds::tint(accent, 0.10) : argbColor(lightGrey));
    p.drawRoundedRect(chosen ? r.adjusted(1, 1, -1, -1) : r, 12, 12);
    paintDuoIcon(p, spaceGlyphs(key), r, 24, Ds::deep(accent));
  }

 private:
  QString key;
  bool chosen;
};

// The "Use semesters" row with its switch, which shows the flag only.
class SemestersRow : public DsPressable {
 public:
  SemestersRow(bool on, std::function<void()> onTap)
      : DsPressable(DsPressableConfig{false, true, std::move(onTap), {}, "Use semesters", on, 12, false, 0.98, false}),
        on(on) {
    setObjectName("space-semesters");
    auto* col = new QVBoxLayout(this);
    // The right margin of 60 keeps the words clear of the painted switch: 44 for the track and 16
    // of space before it.
    col->setContentsMargins(0, 8, 60, 8);
    col->setSpacing(2);
    col->addWidget(words("Use semesters", Ds::bodyStrong()));
    col->addWidget(words("For school: subjects start fresh each semester.", Ds::label(argbColor(DsColors::muted))));
  }

 protected:
  void paintContent(QPainter& p, const QRectF& r, const DsPressState&) override {
    const QRectF track(r.right() - 44, r.center().y() - 12, 44, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(on ? argbColor(DsColors::accent) : argbColor(ringGrey));
    p.drawRoundedRect(track, 12, 12);
    p.setBrush(Qt::white);
    // The knob is 20 wide and keeps 2 from the track's end on either side. With a track from 0 to
    // 44 it covers 2 to 22 when off and 22 to 42 when on.
    const double x = on ? track.right() - 22 : track.left() + 2;
    p.drawEllipse(QRectF(x, track.top() + 2, 20, 20));
  }

 private:
  bool on;
};

// A subject chip of the take-over choice.
class SubjectChip : public DsPressable {
 public:
  SubjectChip(const FolderInfo& f, bool ticked, std::function<void()> onTap)
      : DsPressable(DsPressableConfig{false, true, std::move(onTap), {}, f.name, ticked, 10, false, 0.98, false}),
        name(f.name),
        colour(argbColor(f.colour.value_or(autoColour(f.name)))),
        ticked(ticked) {
    setObjectName("take:" + f.name);
  }
  QSize sizeHint() const override {
    const double w = QFontMetricsF(Ds::label().font()).horizontalAdvance(name);
    // Adds up what paintContent() draws: margin 10, colour square 14, gap 8, name, then 8 and 14
    // more for the check if ticked, and margin 10. A name 50 wide gives 92 unticked and 114
    // ticked. The two methods must change together, or the check and the name no longer fit the
    // chip.
    return {int(std::ceil(10 + 14 + 8 + w + (ticked ? 8 + 14 : 0) + 10)), 32};
  }

 protected:
  void paintContent(QPainter& p, const QRectF& r, const DsPressState&) override {
    p.setPen(QPen(argbColor(ringGrey), 1));
    p.setBrush(ticked ? Qt::white : argbColor(lightGrey));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(r.left() + 10, r.center().y() - 7, 14, 14), 4, 4);
    const DsTextStyle style = Ds::label(argbColor(DsColors::ink));
    p.setFont(style.font());
    p.setPen(style.color);
    const double w = QFontMetricsF(style.font()).horizontalAdvance(name);
    // The name starts at 32, which is 10 + 14 + 8 from sizeHint(). The extra 1 of width leaves
    // room for rounding in the measured text.
    p.drawText(QRectF(r.left() + 32, r.top(), w + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (ticked)
      paintGlyph(p, DsGlyph{0xE182, IconStyle::Bold}, QRectF(r.left() + 32 + w + 8, r.top(), 14, r.height()), 14,
                 argbColor(DsColors::accent));
  }

 private:
  QString name;
  QColor colour;
  bool ticked;
};

QLineEdit* lineField(const QString& key, const QString& text, const QString& hint) {
  auto* field = new QLineEdit(text);
  field->setObjectName(key);
  field->setFont(Ds::body().font());
  field->setPlaceholderText(hint);
  return field;
}

DsButton* button(const QString& label, std::function<void()> tap, DsButtonKind kind, const QString& key) {
  auto* b = new DsButton(label, std::move(tap), kind);
  b->setFixedHeight(40);
  if (!key.isEmpty()) b->setObjectName(key);
  return b;
}

// Empties a layout for a rebuild. takeAt() gives up the item without deleting it or its widget, so
// both are deleted here, at once. It must therefore not run inside a handler of one of those
// widgets.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

}  // namespace

QWidget* fieldLabel(const QString& text) {
  auto* label = words(text, Ds::label(argbColor(DsColors::ink)).withWeight(600), false);
  label->setContentsMargins(0, 16, 0, 8);
  return label;
}

Option::Option(const QString& title, const QString& description, bool selected, std::function<void()> onTap,
               QWidget* extra, QWidget* parent)
    : DsPressable(DsPressableConfig{false, true, std::move(onTap), {}, title, selected, 16, false, 0.98, false},
                  parent),
      chosen(selected) {
  auto* col = new QVBoxLayout(this);
  // The left margin leaves room for the ring that paintContent() draws: 16 before it, 18 for the
  // ring and 12 after it, so the text starts at 46.
  col->setContentsMargins(16 + 18 + 12, 14, 16, 14);
  col->setSpacing(2);
  col->addWidget(words(title, Ds::bodyStrong()));
  col->addWidget(words(description, Ds::label(argbColor(DsColors::muted))));
  // Adding the extra widget to this layout makes it a child of the card, which is how
  // NewSemesterDialog::refresh() finds its chips through the card.
  if (extra) col->addWidget(extra);
}

// The flag used for painting and the selected state of the base class are separate and have to be
// changed together. The tap handler does not call this by itself; the owner does.
void Option::setChosen(bool on) {
  chosen = on;
  setSelected(on);
  update();
}

void Option::paintContent(QPainter& p, const QRectF& r, const DsPressState&) {
  const QColor accent = argbColor(DsColors::accent);
  p.setPen(chosen ? QPen(accent, 2) : QPen(argbColor(ringGrey), 1));
  p.setBrush(chosen ? Ds::tint(accent, 0.04) : QColor(Qt::white));
  const double inset = chosen ? 1 : 0.5;
  p.drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), 16, 16);
  const QRectF ring(r.left() + 16, r.top() + 16, 18, 18);
  p.setBrush(Qt::NoBrush);
  if (chosen) {
    // Insetting by half the pen width keeps the stroke inside the 18 box. Here the path is 13
    // across, so a pen of 5 reaches from 18 outside to 8 inside and leaves a thick ring; the
    // unselected ring below is 18 outside and 15 inside.
    p.setPen(QPen(accent, 5));
    p.drawEllipse(ring.adjusted(2.5, 2.5, -2.5, -2.5));
  } else {
    p.setPen(QPen(argbColor(ringGrey), 1.5));
    p.drawEllipse(ring.adjusted(0.75, 0.75, -0.75, -0.75));
  }
}

NewSpaceDialog::NewSpaceDialog(std::function<void(std::optional<NewSpaceAnswer>)> c, QWidget* parent)
    : QWidget(parent), close(std::move(c)) {
  setObjectName("new-space");
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(words("A space has its own subjects and notes, for example private notes, a job or a club.",
                       Ds::body(argbColor(DsColors::muted))));
  col->addWidget(fieldLabel("Name"));
  field = lineField("space-name", QString(), "Private");
  // Return in the name field takes the same path as the confirm button, including the check for an
  // empty name.
  connect(field, &QLineEdit::returnPressed, this, &NewSpaceDialog::make);
  col->addWidget(field);
  col->addWidget(fieldLabel("Picture"));
  auto* pictures = new QWidget;
  // refresh() looks up this widget and the semesters slot by object name, so the names must match
  // there, and both must be in the dialog before the first refresh() call below.
  pictures->setObjectName("space-pictures");
  new FlowLayout(8, 8, pictures);
  col->addWidget(pictures);
  col->addSpacing(16);
  auto* line = dsHairline();
  col->addWidget(line);
  auto* row = new QWidget;
  row->setObjectName("semesters-slot");
  auto* slot = new QVBoxLayout(row);
  slot->setContentsMargins(0, 0, 0, 0);
  col->addWidget(row);
  refresh();
  QPointer<QLineEdit> f = field;
  // Queued, so the focus is asked for only after this constructor has returned and the event loop
  // runs again.
  QMetaObject::invokeMethod(
      field,
      [f] {
        if (f) f->setFocus(Qt::OtherFocusReason);
      },
      Qt::QueuedConnection);
}

void NewSpaceDialog::refresh() {
  // The small choices are made anew from the state, as a tap changes it.
  auto* pictures = findChild<QWidget*>("space-pictures");
  clearLayout(pictures->layout());
  // The new tiles take their selection from the state, so exactly the tile whose key equals the
  // current picture is outlined.
  for (const QString& key : spaceIcons())
    pictures->layout()->addWidget(new PictureTile(key, key == picture, [this, key] {
      picture = key;
      // This tap comes from a tile that refresh() deletes. Queuing lets the handler finish first,
      // and with this dialog as the context the call is dropped if the dialog is gone by then.
      QMetaObject::invokeMethod(
          this, [this] { refresh(); }, Qt::QueuedConnection);
    }));
  auto* slot = findChild<QWidget*>("semesters-slot");
  clearLayout(slot->layout());
  // The row cannot change its own flag after it is built, so flipping the switch replaces the
  // whole row, queued for the same reason as with the tiles.
  slot->layout()->addWidget(new SemestersRow(usesSemesters, [this] {
    usesSemesters = !usesSemesters;
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
  }));
}

void NewSpaceDialog::make() {
  if (Library::cleanTitle(field->text()).isEmpty()) return;
  // The cleaned name is used for the check alone. The answer carries the text as typed, so whoever
  // receives it has to do the cleaning.
  if (close) close(NewSpaceAnswer{field->text(), picture, usesSemesters});
}

NewSemesterDialog::NewSemesterDialog(NewSemesterQuestion question,
                                     std::function<void(std::optional<NewSemesterAnswer>)> c, QWidget* parent)
    : QWidget(parent), q(std::move(question)), close(std::move(c)) {
  setObjectName("new-semester");
  // All subjects start ticked. Ticks are kept by folder path, not by name.
  for (const FolderInfo& f : q.subjects) tickedDirs.insert(f.dir);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(words(q.leaving + " stays exactly as it is. You can switch back to it any time under My notes.",
                       Ds::body(argbColor(DsColors::muted))));
  col->addWidget(fieldLabel("Name"));
  name = lineField("semester-name", q.proposed, QString());
  name->setCursorPosition(int(q.proposed.size()));
  connect(name, &QLineEdit::returnPressed, this, &NewSemesterDialog::start);
  col->addWidget(name);
  col->addWidget(fieldLabel("How to start"));
  QWidget* chips = nullptr;
  // Without subjects no chip holder is made, and the card shows just its two texts. Taking over
  // then gives the same empty list as starting clean.
  if (!q.subjects.empty()) {
    chips = new QWidget;
    chips->setObjectName("take-chips");
    chips->setContentsMargins(0, 8, 0, 0);
    new FlowLayout(8, 8, chips);
  }
  over = new Option(
      "Take over my subjects, empty",
      "The same subjects with their colours and topics, without the notes. Untick what you dropped.", true,
      [this] {
        // The cards stay alive through refresh(), which deletes the chips alone, so a tap on a
        // card may call it directly.
        takeOver = true;
        refresh();
      },
      chips);
  over->setObjectName("take-over");
  col->addWidget(over);
  col->addSpacing(8);
  clean = new Option("Start completely clean", "No subjects. You make new ones as the semester goes.", false, [this] {
    takeOver = false;
    refresh();
  });
  clean->setObjectName("start-clean");
  col->addWidget(clean);
  refresh();
}

void NewSemesterDialog::refresh() {
  over->setChosen(takeOver);
  clean->setChosen(!takeOver);
  auto* chips = over->findChild<QWidget*>("take-chips");
  if (!chips) return;
  // The ticks live in the set and not in the chips, so they survive this rebuild, and also a
  // change to the clean start and back.
  clearLayout(chips->layout());
  for (const FolderInfo& f : q.subjects) {
    const QString dir = f.dir;
    chips->layout()->addWidget(new SubjectChip(f, tickedDirs.contains(dir), [this, dir] {
      // remove() returns false when the folder was not in the set, so this one line toggles: a
      // ticked subject is taken out, an unticked one put in. Touching a chip also selects the
      // take-over card, even if the clean start was chosen.
      if (!tickedDirs.remove(dir)) tickedDirs.insert(dir);
      takeOver = true;
      // Later: this chip is the one being pressed.
      QMetaObject::invokeMethod(
          this, [this] { refresh(); }, Qt::QueuedConnection);
    }));
  }
}

void NewSemesterDialog::start() {
  if (Library::cleanTitle(name->text()).isEmpty()) return;
  NewSemesterAnswer a{name->text(), {}};
  // Walks the subjects instead of the set, as a QSet has no dependable order. With subjects A, B,
  // C and the ticks C and A, the answer is A, C. Under a clean start the ticks are ignored and the
  // list stays empty.
  if (takeOver)
    for (const FolderInfo& f : q.subjects)
      if (tickedDirs.contains(f.dir)) a.takeOver.push_back(f.dir);
  if (close) close(a);
}

namespace {

template <class Answer>
std::function<void(std::optional<Answer>)> closer(QPointer<DsDialogRoute> route,
                                                  std::shared_ptr<std::optional<Answer>> kept) {
  // Turns an optional answer into the end of the dialog: none dismisses the route, a value is kept
  // and closes it with true. Once the route is destroyed, a late call does nothing.
  return [route, kept](std::optional<Answer> a) {
    if (!route) return;
    if (!a) {
      route->dismiss();
      return;
    }
    *kept = std::move(a);
    route->close(true);
  };
}

}  // namespace

QFuture<std::optional<NewSpaceAnswer>> askNewSpace(QWidget* context) {
  auto kept = std::make_shared<std::optional<NewSpaceAnswer>>();
  // The builder and the continuation share the answer's storage, so it lives as long as either of
  // them needs it.
  auto builder = [kept](DsDialogRoute& r) -> QWidget* {
    auto close = closer<NewSpaceAnswer>(&r, kept);
    auto* content = new NewSpaceDialog(close);
    // The confirm button belongs to the frame and not to the content, so it holds a guarded
    // pointer and does nothing if the content has gone.
    QPointer<NewSpaceDialog> d = content;
    auto* cancel = button(
        "Cancel", [close] { close(std::nullopt); }, DsButtonKind::ghost, "space-cancel");
    auto* make = button(
        "Make the space",
        [d] {
          if (d) d->make();
        },
        DsButtonKind::primary, "make-space");
    return new DialogFrame("New space", new ScrollBody(content), {cancel, make}, true, 520);
  };
  return showDialog(context, builder).then([kept](const DsResult& r) -> std::optional<NewSpaceAnswer> {
    // A dialog that ended without a result counts as cancelled, and the caller gets no answer.
    if (!r) return std::nullopt;
    return *kept;
  });
}

QFuture<std::optional<NewSemesterAnswer>> askNewSemester(QWidget* context, NewSemesterQuestion question) {
  auto kept = std::make_shared<std::optional<NewSemesterAnswer>>();
  // The question is captured by value, so the builder does not depend on the caller's copy. The
  // rest follows askNewSpace().
  auto builder = [kept, question](DsDialogRoute& r) -> QWidget* {
    auto close = closer<NewSemesterAnswer>(&r, kept);
    auto* content = new NewSemesterDialog(question, close);
    QPointer<NewSemesterDialog> d = content;
    auto* cancel = button(
        "Cancel", [close] { close(std::nullopt); }, DsButtonKind::ghost, "semester-cancel");
    auto* start = button(
        "Start the semester",
        [d] {
          if (d) d->start();
        },
        DsButtonKind::primary, "start-semester");
    return new DialogFrame("Start a new semester", new ScrollBody(content), {cancel, start}, true, 560);
  };
  return showDialog(context, builder).then([kept](const DsResult& r) -> std::optional<NewSemesterAnswer> {
    if (!r) return std::nullopt;
    return *kept;
  });
}

}  // namespace plumwick
