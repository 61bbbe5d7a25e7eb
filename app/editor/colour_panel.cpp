/*
 * Builds the colour panel as a widget tree whose content depends on two flags in the shared dots,
 * pinEdit and anyColour. lookOf takes one snapshot of the mode, families, pins and current colour,
 * and the chosen view builds its rows from that. Buttons that switch views change a flag and emit
 * rebuild, while a colour tap goes through Dots to apply or pin. colourPanelSig turns the snapshot
 * and the flags into a string, so a view that starts to depend on something more needs it in
 * there.
 */
#include "app/editor/colour_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "app/design/ds.h"
#include "app/design/ds_button.h"
#include "app/design/ds_icon.h"
#include "app/design/ds_pressable.h"
#include "app/design/palette.h"
#include "app/editor/colour_dots.h"
#include "app/editor/colour_picker.h"
#include "app/editor/editor_popups.h"
#include "app/editor/editor_screen.h"
#include "app/editor/ink_page_state.h"
#include "app/editor/pen_panel.h"
#include "app/model/formatting.h"

namespace plumwick {

namespace {

// The panel's 300 less the margin of 8 on both sides.
constexpr double innerW = 284;
constexpr std::uint32_t nearBlack = 0xFF111111;
constexpr char32_t checkGlyph = 0xE182;
constexpr char32_t backGlyph = 0xE058;

// One snapshot of what the panel shows. families points at tables owned elsewhere; the pins are a
// copy, so pinning does not alter a look already taken.
struct Look {
  DotMode mode;
  const std::vector<Family>* families;
  std::vector<std::uint32_t> pins;
  std::uint32_t current;
  QString title;
};

Look lookOf(InkPageState& state) {
  Look l;
  l.mode = state.dots->dotMode();
  const bool hl = l.mode.hlPalette;
  // hlPalette, not highlight, picks the families, pins and current colour together, so the three
  // cannot come from different tools.
  l.families = hl ? &highlighterFamilies() : &penFamilies();
  l.pins = hl ? state.hlPins() : state.penPins();
  l.current = hl ? state.hlColour : state.inkColour;
  l.title = hl ? "Highlighter colours" : l.mode.colourWords ? "Text colours" : "Pen colours";
  return l;
}

bool pinned(const Look& l, std::uint32_t c) {
  return std::find(l.pins.begin(), l.pins.end(), c) != l.pins.end();
}

QLabel* text(const QString& s, const DsTextStyle& style) {
  auto* label = new QLabel(s);
  label->setFont(style.font());
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, style.color);
  label->setPalette(pal);
  label->setWordWrap(true);
  return label;
}

// Makes the 44 by 44 button for one colour. The edit flag and the pin state are read once here and
// baked into the label, tap and drawing, so a change of either shows after the panel is built
// again.
DsPressable* swatch(InkPageState& state, EditorPopups& popups, const Look& l, const Swatch& s) {
  const bool edit = state.dots->pinEdit;
  const bool isPinned = pinned(l, s.colour);
  // When a tap would colour words or highlight the selection, no swatch counts as the current one.
  const bool plain = !l.mode.colourWords && !l.mode.highlight;
  const bool current = plain && s.colour == l.current;
  const QColor accent = QColor::fromRgba(state.accent());
  DsPressableConfig c;
  c.semanticLabel = s.name + (isPinned ? ", pinned" : "");
  c.selected = edit ? isPinned : current;
  c.pressScale = 0.92;
  c.radius = 22;
  const std::uint32_t colour = s.colour;
  const bool hl = l.mode.hlPalette;
  // Captures the colour by value, since the look is gone when the tap comes; state and popups are
  // references and must outlive the button.
  c.onTap = [&state, &popups, colour, hl, edit] {
    if (edit) {
      state.dots->togglePin(colour, hl);
      return;
    }
    state.dots->applyColour(colour);
    popups.closePopup();
  };
  const bool ringed = !edit && current;
  const bool check = edit && isPinned;
  c.builder = [colour, ringed, check, accent](QPainter& p, const QRectF& r, const DsPressState& st) {
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = r.center();
    if (st.hovered) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromRgba(DsColors::quiet));
      p.drawEllipse(centre, 22, 22);
    }
    p.setBrush(QColor::fromRgba(colour));
    p.setPen(ringed ? QPen(accent, 3) : QPen(QColor::fromRgba(0xFFD5DAE1), 1));
    p.drawEllipse(centre, 16, 16);
    if (check) {
      // The tick follows the colour under it: white has luminance 1 and gets the near black tick,
      // black has 0 and gets a white one.
      const QColor mark = luminance(colour) > 0.5 ? QColor::fromRgba(nearBlack) : QColor(Qt::white);
      paintGlyph(p, DsGlyph{checkGlyph, IconStyle::Bold}, QRectF(centre - QPointF(9, 9), QSizeF(18, 18)), 18, mark);
    }
  };
  auto* b = new DsPressable(c);
  b->setObjectName(colourKey("pick:", colour));
  b->setFixedSize(44, 44);
  return b;
}

// The "Any colour" row: a rainbow circle and the words.
DsPressable* anyColourRow(InkPageState& state) {
  DsPressableConfig c;
  c.semanticLabel = "Any colour";
  c.radius = 10;
  c.onTap = [&state] {
    state.dots->anyColour = true;
    emit state.rebuild();
  };
  c.builder = [](QPainter& p, const QRectF& r, const DsPressState& st) {
    p.setRenderHint(QPainter::Antialiasing);
    if (st.hovered) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor::fromRgba(DsColors::quiet));
      p.drawRoundedRect(r, 10, 10);
    }
    // 22 from the left edge, which lines the circle up with the first swatch of the rows below.
    const QPointF centre(r.left() + 6 + 16, r.center().y());
    QConicalGradient sweep(centre, 0);
    // Seven stops for six hues 60 degrees apart: the last returns to red, so the sweep closes
    // without a seam.
    for (int i = 0; i <= 6; ++i) sweep.setColorAt(i / 6.0, QColor::fromRgba(argbOf({i == 6 ? 0.0 : i * 60.0, 1, 1})));
    p.setPen(Qt::NoPen);
    p.setBrush(sweep);
    p.drawEllipse(centre, 16, 16);
    p.setPen(QColor::fromRgba(DsColors::ink));
    p.setFont(Ds::body().font());
    p.drawText(QRectF(centre.x() + 28, r.top(), r.width(), r.height()), Qt::AlignVCenter | Qt::AlignLeft, "Any colour");
  };
  auto* b = new DsPressable(c);
  b->setObjectName("Any colour");
  b->setFixedHeight(44);
  return b;
}

QWidget* familiesView(InkPageState& state, EditorPopups& popups, const Look& l, QVBoxLayout* col) {
  const bool edit = state.dots->pinEdit;
  auto* head = new QHBoxLayout;
  head->setContentsMargins(0, 0, 0, 0);
  head->addWidget(text(l.title, Ds::title()), 1);
  auto* toggle = new DsButton(
      edit ? "Done" : "Edit pinned",
      [&state] {
        state.dots->pinEdit = !state.dots->pinEdit;
        emit state.rebuild();
      },
      edit ? DsButtonKind::primary : DsButtonKind::tonal, std::nullopt, 32);
  toggle->setObjectName("Edit pinned colours");
  head->addWidget(toggle);
  col->addLayout(head);
  col->addSpacing(4);
  auto* line = text(edit ? "Tap a colour to pin it to the bar or take it off" : colourName(l.current, *l.families),
                    Ds::label(QColor::fromRgba(DsColors::muted)));
  line->setObjectName("colour-name");
  col->addWidget(line);
  if (!edit) col->addWidget(anyColourRow(state));
  col->addSpacing(8);
  // 284 / 44 gives 6 swatches a row with 20 left over, so a family of 8 becomes a row of 6 and a
  // row of 2, kept at the left by the stretch.
  const int perRow = int(innerW / 44);
  for (const Family& f : *l.families) {
    for (std::size_t i = 0; i < f.swatches.size(); i += perRow) {
      auto* row = new QHBoxLayout;
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(0);
      for (std::size_t j = i; j < std::min(f.swatches.size(), i + perRow); ++j)
        row->addWidget(swatch(state, popups, l, f.swatches[j]));
      row->addStretch(1);
      col->addLayout(row);
    }
    col->addSpacing(8);
  }
  return nullptr;
}

void anyColourView(InkPageState& state, EditorPopups& popups, const Look& l, QVBoxLayout* col) {
  auto* head = new QHBoxLayout;
  auto* back = new DsIconButton(DsGlyph{backGlyph}, "Back to colours", [&state] {
    state.dots->anyColour = false;
    emit state.rebuild();
  });
  back->setObjectName("Back to colours");
  head->addWidget(back);
  head->addWidget(text("Any colour", Ds::title()), 1);
  col->addLayout(head);
  col->addSpacing(8);
  const bool hl = l.mode.hlPalette;
  // A pale highlighter colour is a poor place to start: begin from a stronger one.
  const std::uint32_t initial =
      hl ? blendArgb(QColor::fromRgba(l.current), QColor::fromRgba(nearBlack), 0.25).rgba() : l.current;
  col->addWidget(new ColourPicker(
      initial,
      [&state, &popups, hl](std::uint32_t c) {
        // The picker hands over the colour as chosen; for the highlighter pastelOf's result is
        // applied instead, so it can differ from the preview.
        if (hl) c = pastelOf(c);
        state.dots->applyColour(c);
        popups.closePopup();
      },
      innerW));
}

}  // namespace

QString colourPanelSig(InkPageState& state) {
  const Look l = lookOf(state);
  // Five flags as digits, the current colour, then the pins: no flags and ff111111 current start
  // it with 00000 4279308561. The comma after a pin keeps 1,23 apart from 12,3, and reordering the
  // pins changes the string as well.
  QString sig = QString("%1%2%3%4%5 %6 ")
                    .arg(state.dots->pinEdit)
                    .arg(state.dots->anyColour)
                    .arg(l.mode.highlight)
                    .arg(l.mode.hlPalette)
                    .arg(l.mode.colourWords)
                    .arg(l.current);
  for (std::uint32_t c : l.pins) sig += QString::number(c) + ',';
  return sig;
}

QWidget* colourPanel(InkPageState& state, EditorPopups& popups) {
  auto* panel = new PanelColumn(300);
  panel->setObjectName("colour-panel");
  auto* col = new QVBoxLayout(panel);
  col->setContentsMargins(8, 8, 8, 12);
  col->setSpacing(0);
  // The look lives until this call returns, so callbacks made by the views copy what they need
  // from it.
  const Look l = lookOf(state);
  if (state.dots->anyColour)
    anyColourView(state, popups, l, col);
  else
    familiesView(state, popups, l, col);
  return panel;
}

}  // namespace plumwick
