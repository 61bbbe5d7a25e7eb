/*
 * Shows a row of colour dots and decides what a tap on one means: highlight the selection, colour
 * selected words, or set the colour of the tool. Dots derives that mode from the shared page
 * state, offers the matching colours and applies the tapped one. It also turns changes of
 * selection and focus into one signal, on which DotsRow refreshes. A refresh rebuilds the widgets
 * only when a signature of what they show has changed. ColourDot paints a single dot and animates
 * its ring and hover disc.
 */
#include "app/editor/colour_dots.h"

#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

#include "app/design/ds.h"
#include "app/design/ds_icon.h"
#include "app/design/ds_motion.h"
#include "app/design/palette.h"
#include "app/editor/editor_popups.h"
#include "app/editor/editor_screen.h"
#include "app/editor/ink_page_state.h"
#include "app/model/formatting.h"
#include "app/pages/page_text.h"
#include "app/pages/pdf_text.h"
#include "app/pages/text_focus.h"
#include "app/tools/highlighter.h"
#include "app/tools/lasso_tool.h"
#include "app/tools/pictures.h"

namespace plumwick {

namespace {

// Serves both as the text's default colour, which colourText treats as no colour, and as the shade
// that darkens the highlighter rings.
constexpr std::uint32_t black = 0xFF111111;
constexpr char32_t moreGlyph = 0xE3D4;
constexpr char32_t textColourGlyph = 0xEB0A;
constexpr char32_t highlighterGlyph = 0xEC76;

// A small icon in front of the dots saying what a tap does.
class ModeIcon : public QWidget {
 public:
  ModeIcon(char32_t glyph, const QString& label) : glyph(glyph) {
    setAccessibleName(label);
    setFixedSize(16, 44);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintGlyph(p, DsGlyph{glyph}, QRectF(rect()), 16, Ds::editorTheme().primary);
  }

 private:
  char32_t glyph;
};

}  // namespace

// Works on its own copy and returns it. A new colour goes to the end and is ignored once mostPins
// is reached; the last remaining pin cannot be removed, so a list that has pins never becomes
// empty.
std::vector<std::uint32_t> toggledPins(std::vector<std::uint32_t> pins, std::uint32_t colour) {
  const auto at = std::find(pins.begin(), pins.end(), colour);
  if (at == pins.end()) {
    if (pins.size() < mostPins) pins.push_back(colour);
  } else if (pins.size() > 1) {
    pins.erase(at);
  }
  return pins;
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. Each channel is made
// linear before weighting, and alpha is ignored.
double luminance(std::uint32_t argb) {
  auto lin = [](int c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const QColor c = QColor::fromRgba(argb);
  return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
}

// Pads to eight hex digits, so "ink:" with 0xFF111111 gives "ink:ff111111".
QString colourKey(const QString& prefix, std::uint32_t colour) {
  return prefix + QString("%1").arg(colour, 8, 16, QChar('0'));
}

Dots::Dots(InkPageState& s) : state(s) {}

// A PDF selection means highlighting whatever the tool; a selected text field means it only with
// the highlighter in hand, and otherwise means colouring words. Thus highlight and colourWords are
// never both set, and colourWords implies a non-null selectedField, which applyColour relies on.
DotMode Dots::dotMode() {
  DotMode m;
  m.selectedField = state.highlighter->selectedField();
  const bool pdf = state.highlighter->pdfSelected() != nullptr;
  m.highlight = pdf || (m.selectedField && state.tool == Tool::highlighter);
  m.hlPalette = m.highlight || state.tool == Tool::highlighter;
  m.colourWords = m.selectedField && !m.highlight;
  return m;
}

std::vector<std::uint32_t> Dots::shownColours() {
  const DotMode m = dotMode();
  // The eraser has no colour of its own, so dots appear with it only when a selection can take
  // one.
  if (state.tool == Tool::eraser && !m.highlight && !m.colourWords) return {};
  std::vector<std::uint32_t> colours = m.hlPalette ? state.hlPins() : state.penPins();
  const std::uint32_t current = m.hlPalette ? state.hlColour : state.inkColour;
  const bool plain = !m.highlight && !m.colourWords;
  // Without a selection the current colour is always offered, even unpinned, so the row can hold
  // one dot more than there are pins. With a selection only the pins are shown.
  if (plain && std::find(colours.begin(), colours.end(), current) == colours.end()) colours.push_back(current);
  return colours;
}

void Dots::applyColour(std::uint32_t colour) {
  const DotMode m = dotMode();
  if (m.highlight) {
    // The tapped colour also becomes the highlighter's current one, not just the colour of this
    // selection.
    state.hlColour = colour;
    emit state.rebuild();
    state.highlighter->highlightSelection(colour);
  } else if (m.colourWords) {
    colourText(*m.selectedField, colour);
  } else {
    (m.hlPalette ? state.hlColour : state.inkColour) = colour;
    emit state.rebuild();
  }
}

void Dots::colourText(PageText& field, std::uint32_t colour) {
  // A step of its own in the text history, even right after typing.
  state.lastTextAt = -InkPageState::dayUs;
  const Styled styled = field.styled();
  const Selection sel = field.value().selection;
  if (colour == black) {
    // Black is the text's own colour: the words lose any colour.
    const TextRange range = wordOr(styled.text(), sel);
    PendingStyles pending;
    // With an empty range there are no words to change, so the pending styles are carried over
    // without their colour; bold or other pending entries survive.
    if (range.start == range.end && field.pending()) {
      StyleSet kept;
      for (const StyleEntry& e : *field.pending())
        if (e.kind != Kind::color) kept.append(e);
      pending = kept;
    }
    field.format({setStyle(styled, Kind::color, range.start, range.end, false), sel, pending});
    return;
  }
  field.format(toggleStyle(styled, sel, Kind::color, field.pending(), std::int64_t(colour)));
}

// The new pins go into the state and the views are told before the storing hook runs; that hook is
// optional.
void Dots::togglePin(std::uint32_t colour, bool highlighter) {
  const std::vector<std::uint32_t> pins = toggledPins(highlighter ? state.hlPins() : state.penPins(), colour);
  state.setPinsOf(highlighter, pins);
  emit state.rebuild();
  // Stored even when nothing changed, so the file always holds what is shown.
  if (state.page.setPins) state.page.setPins(highlighter ? "highlighter" : "pen", pins);
}

// Called at the start of each refresh, because pages and fields come and go. It compares the
// addresses of the present sources with the last ones and reconnects only when something differs,
// so repeated calls are cheap.
void Dots::watch() {
  std::vector<const QObject*> now;
  for (Pg* p : state.all()) now.insert(now.end(), {p->text.get(), p->focus.get(), &p->selectionTick});
  // Null entries stay in this list, so a text or focus object that appears later changes the
  // comparison and triggers new links.
  now.insert(now.end(), {state.ctl.get(), state.boxFocus.get()});
  // A link whose source is gone means a page went; a new one may sit at its address.
  const bool whole = std::all_of(links.begin(), links.end(), [](const QMetaObject::Connection& c) { return bool(c); });
  if (now == watched && !links.isEmpty() && whole) return;
  watched = now;
  // Disconnecting is safe while one of these signals is being delivered.
  for (const auto& link : links) disconnect(link);
  links.clear();
  auto fire = [this] { emit selectionChanged(); };
  for (Pg* p : state.all()) {
    if (p->text) links.append(connect(p->text.get(), &PageText::changed, this, fire));
    if (p->focus) links.append(connect(p->focus.get(), &TextFocus::changed, this, fire));
    links.append(connect(&p->selectionTick, &Notifier::changed, this, fire));
  }
  if (state.ctl) links.append(connect(state.ctl.get(), &PageText::changed, this, fire));
  if (state.boxFocus) links.append(connect(state.boxFocus.get(), &TextFocus::changed, this, fire));
  if (state.pictures) links.append(connect(&state.pictures->selPicId, &Notifier::changed, this, fire));
  if (state.lassoTool) links.append(connect(&state.lassoTool->lassoTick, &Notifier::changed, this, fire));
}

ColourDot::ColourDot(Face f, QString key, QString label, bool sel, std::function<void()> onTap, QColor ringColour,
                     double slotWidth, double diameter, QWidget* parent)
    : DsPressable(
          [&] {
            DsPressableConfig c;
            c.onTap = std::move(onTap);
            c.semanticLabel = label;
            c.selected = sel;
            c.radius = 22;
            return c;
          }(),
          parent),
      face(f),
      selected(sel),
      ring(ringColour),
      slot(slotWidth),
      faceD(diameter) {
  setObjectName(key);
  setFixedSize(sizeHint());
  // The ring starts at its final value: a row rebuilt around a selected dot shows the ring at once
  // instead of fading it in.
  ringOn = new DsTween(
      sel ? 1.0 : 0.0, [this] { update(); }, this);
  hover = new DsTween(
      0.0, [this] { update(); }, this);
}

// The width follows the slot, rounded to whole pixels, while the height stays 44 however small the
// painted face is.
QSize ColourDot::sizeHint() const {
  return QSize(int(std::round(slot)), 44);
}

void ColourDot::contentStateChanged(const DsPressState& s) {
  const int ms = Ds::motion(this, 120);
  if (ringOn) ringOn->to(selected ? 1.0 : 0.0, ms, DsCurves::easeOut());
  if (hover) hover->to(s.hovered ? 1.0 : 0.0, ms, DsCurves::easeOut());
}

// Paints from back to front: the hover disc, the face, then the selection ring. Ring and hover
// strength come from the tweens, so each tween step only needs a repaint.
void ColourDot::paintContent(QPainter& p, const QRectF& r, const DsPressState&) {
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = r.center();
  const double h = hover ? hover->toDouble() : 0;
  if (h > 0) {
    QColor bg = QColor::fromRgba(DsColors::quiet);
    bg.setAlphaF(h);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    const double d = std::min(r.width(), 40.0);
    p.drawEllipse(centre, d / 2, d / 2);
  }
  const double rad = faceD / 2;
  p.setPen(Qt::NoPen);
  if (face.glyph) {
    p.setBrush(QColor::fromRgba(0xFFEEF1F5));
    p.drawEllipse(centre, rad, rad);
    paintGlyph(p, DsGlyph{*face.glyph}, QRectF(centre - QPointF(rad, rad), QSizeF(faceD, faceD)), faceD * 0.7,
               QColor::fromRgba(DsColors::muted));
  } else {
    p.setBrush(QColor::fromRgba(face.colour));
    // The thin grey edge keeps a pale face visible against a light background.
    if (face.outline) p.setPen(QPen(QColor::fromRgba(0xFFD5DAE1), 1));
    p.drawEllipse(centre, rad, rad);
  }
  const double on = ringOn ? ringOn->toDouble() : (selected ? 1 : 0);
  if (on > 0) {
    QColor c = ring;
    c.setAlphaF(c.alphaF() * on);
    p.setPen(QPen(c, 2));
    p.setBrush(Qt::NoBrush);
    // For a diameter of 18 the face reaches 9 from the centre, and the 2 wide ring is centred at
    // 12, covering 11 to 13. That leaves a gap of 2 between them.
    p.drawEllipse(centre, rad + 3, rad + 3);
  }
}

// The same class serves as the full row and, with onlyMore, as a slot for just the "More colours"
// button. In compact state the button moves from the row to that slot.
DotsRow::DotsRow(InkPageState& s, EditorPopups& p, double slotWidth, bool onlyMore, QWidget* parent)
    : QWidget(parent), state(s), popups(p), slot(slotWidth), moreOnly(onlyMore) {
  setObjectName(moreOnly ? "more-colours-slot" : "colour-dots");
  auto* lay = new QHBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  connect(state.dots.get(), &Dots::selectionChanged, this, &DotsRow::refresh);
  refresh();
}

QWidget* DotsRow::moreColours() const {
  return findChild<QWidget*>("More colours");
}

QSize DotsRow::sizeHint() const {
  return layout()->sizeHint();
}

void DotsRow::setSlot(double width) {
  if (width == slot) return;
  slot = width;
  // The slot width is not part of the signature, so it is cleared to force the rebuild.
  shownSig.clear();
  refresh();
}

void DotsRow::refresh() {
  Dots& dots = *state.dots;
  // Comes before the early return below, so the links are renewed even when the dots themselves
  // stay the same.
  dots.watch();
  const DotMode m = dots.dotMode();
  const std::vector<std::uint32_t> colours = dots.shownColours();
  const std::uint32_t current = m.hlPalette ? state.hlColour : state.inkColour;
  const bool plain = !m.highlight && !m.colourWords;
  // The two kinds of row test compact in opposite ways, so at most one of them has the button.
  // With the eraser and no selection neither has it.
  const bool more = (moreOnly ? state.compact : !state.compact) && !(state.tool == Tool::eraser && plain);
  // Whatever alters the dots must enter this signature, or the row would keep showing the old
  // ones.
  QString sig = QString("%1%2%3%4 %5 %6 %7 ")
                    .arg(m.highlight)
                    .arg(m.hlPalette)
                    .arg(m.colourWords)
                    .arg(more)
                    .arg(current)
                    .arg(popups.isOpen() && state.popup == QString("colours"));
  for (std::uint32_t c : colours) sig += QString::number(c) + ',';
  if (sig == shownSig) return;
  shownSig = sig;
  auto* lay = static_cast<QHBoxLayout*>(layout());
  // A refresh can be caused by a tap on one of these dots, so the widgets are hidden now and
  // deleted later. The layout items belong to the caller after takeAt and are deleted here; that
  // does not delete their widgets.
  while (QLayoutItem* it = lay->takeAt(0)) {
    if (QWidget* w = it->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete it;
  }
  if (colours.empty() || (moreOnly && !more)) {
    // An empty row takes no room at all, rather than leaving a gap.
    setFixedSize(0, 0);
    return;
  }
  // The face leaves 8 of the slot free and stops growing at 18: a slot of 22 gives 14, and 26 or
  // more gives 18.
  const double diameter = std::min(slot - 8, 18.0);
  if (!moreOnly) lay->addSpacing(6);
  if (moreOnly) {
  } else if (m.highlight) {
    lay->addWidget(new ModeIcon(highlighterGlyph, "Highlight the selection"));
    lay->addSpacing(2);
  } else if (m.colourWords) {
    lay->addWidget(new ModeIcon(textColourGlyph, "Colour the selected words"));
    lay->addSpacing(2);
  }
  // The prefix keeps object names apart between modes, so the same colour is named differently as
  // ink, highlight and text colour.
  const QString prefix = m.colourWords ? "text:" : m.hlPalette ? "hl:" : "ink:";
  const auto& families = m.hlPalette ? highlighterFamilies() : penFamilies();
  for (std::uint32_t c : moreOnly ? std::vector<std::uint32_t>{} : colours) {
    // Highlighter colours are pale, so their rings are mixed with black to stand out; pen rings
    // use the colour itself.
    const QColor ring =
        m.hlPalette ? blendArgb(QColor::fromRgba(c), QColor::fromRgba(black), 0.45) : QColor::fromRgba(c);
    // Very light colours get the edge: 0xFFFEEAB7 has a luminance of about 0.83 and is outlined,
    // 0xFFFFD6A5 about 0.72 and is not.
    ColourDot::Face face{c, luminance(c) > 0.8, std::nullopt};
    lay->addWidget(new ColourDot(
        face, colourKey(prefix, c), colourName(c, families), plain && c == current,
        [this, c] { state.dots->applyColour(c); }, ring, slot, diameter));
  }
  if (more) {
    auto* button =
        new ColourDot(ColourDot::Face{0, false, moreGlyph}, "More colours", "More colours",
                      state.popup == QString("colours"), nullptr, QColor::fromRgba(DsColors::ink), slot, diameter);
    // The tap handler needs the button as the popup's anchor, so it is set after construction. It
    // holds a QPointer, which reads null once the button is gone.
    QPointer<QWidget> anchor = button;
    button->setOnTap([this, anchor] {
      // Both flags are reset first, so the popup does not open in a mode left over from its last
      // use.
      state.dots->pinEdit = false;
      state.dots->anyColour = false;
      popups.openPopup("colours", anchor);
    });
    lay->addWidget(button);
  }
  // Widgets added to a shown row wait for a queued show; the layout counts shown ones only.
  for (int i = 0; i < lay->count(); ++i)
    if (QWidget* w = lay->itemAt(i)->widget()) w->show();
  setFixedSize(lay->sizeHint());
}

}  // namespace plumwick
