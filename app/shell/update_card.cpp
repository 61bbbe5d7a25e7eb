/*
 * Turns an update notice into a card that paints its own texts and highlights and holds the
 * buttons as child widgets. updateCardContent chooses the words, and layoutFor places everything
 * for a given width. Height, button geometry and painting each call layoutFor anew instead of
 * keeping a result, so they agree whenever the width is the same. The grid is measured in
 * highlightsGrid and wrapped again in paintEvent, so both must use the same styles and text width.
 */
#include "app/shell/update_card.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "app/base/fonts.h"
#include "app/design/ds.h"
#include "app/design/ds_icon.h"

namespace plumwick {
namespace {

// wideFrom and gridOneColumnBelow are compared with the content width, which is the card's less 17
// on each side: the wide form starts at a card width of 794, and more than one column is possible
// from 674.
constexpr double border = 1, padding = 16, wideFrom = 760, gridOneColumnBelow = 640;
constexpr double buttonHeight = 40, iconButton = 44;
constexpr char32_t closeGlyph = 0xE4F6;
constexpr char16_t highlightGlyph = 0xE182;
const QString restartLabel = QStringLiteral("Restart now");

// A highlight's title and text in the kit's own styles.
DsTextStyle highlightTitle() {
  return Ds::bodyStrong();
}
DsTextStyle highlightText() {
  return Ds::label();
}

// Wrapped text with the style's fixed line height; lines and their tops.
struct Wrapped {
  // Shared because a QTextLayout cannot be copied, so that Wrapped can be.
  std::shared_ptr<QTextLayout> layout;
  double height = 0;
};

// The height is the number of lines times the style's line height: three lines at 20 give 60,
// whatever the font's own height.
Wrapped wrap(const QString& text, const DsTextStyle& style, double width) {
  auto layout = std::make_shared<QTextLayout>(text, style.font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  layout->setCacheEnabled(true);
  layout->beginLayout();
  double y = 0;
  const double line = style.lineHeight();
  for (QTextLine l = layout->createLine(); l.isValid(); l = layout->createLine()) {
    l.setLineWidth(std::max(1.0, width));
    // Centre the glyphs' own height in the style's line box.
    l.setPosition(QPointF(0, y + (line - l.height()) / 2));
    y += line;
  }
  layout->endLayout();
  return {layout, y};
}

void draw(QPainter& p, const Wrapped& w, const DsTextStyle& style, QPointF at) {
  p.setPen(style.color);
  w.layout->draw(&p, at);
}

}  // namespace

UpdateCardContent updateCardContent(const UpdateNotice& notice) {
  UpdateCardContent c;
  const QString& v = notice.info.version;
  if (notice.ready) {
    c.title = "Plumwick " + v + " is ready";
    c.message = "It installs by itself when you close Plumwick. Your notes stay as they are.";
    c.restartAction = true;
    c.closeLabel = "Hide update until next time";
  } else {
    c.title = "Plumwick is now " + v;
    c.message = "Here is what is new.";
    c.closeLabel = "Dismiss update news";
  }
  const auto& h = notice.info.highlights;
  c.highlights.assign(h.begin(), h.begin() + std::min<std::size_t>(h.size(), 4));
  return c;
}

HighlightsGrid highlightsGrid(double width, const std::vector<Highlight>& highlights) {
  HighlightsGrid g;
  // Without this return a wide grid would get zero columns and divide by them below.
  if (highlights.empty()) return g;
  g.columns = width < gridOneColumnBelow ? 1 : int(std::min<std::size_t>(highlights.size(), 3));
  // Width 800 with three columns leaves 800 - 32 = 768, so 256 for each item.
  g.itemWidth = (width - (g.columns - 1) * 16.0) / g.columns;
  const std::size_t shown = std::min<std::size_t>(highlights.size(), 4);
  // 16 for the icon and 8 between it and the text; paintEvent takes off the same 24.
  const double textWidth = g.itemWidth - 16 - 8;
  double top = 0;
  // row * columns is the index of the row's first item: four items in three columns give rows at 0
  // and 3, and 6 ends the loop.
  for (std::size_t row = 0; row * g.columns < shown; ++row) {
    double rowHeight = 0;
    std::vector<QRectF> cells;
    for (std::size_t col = 0; col < std::size_t(g.columns) && row * g.columns + col < shown; ++col) {
      const Highlight& h = highlights[row * g.columns + col];
      // The icon is 16 high and drawn 4 below the top, so a cell needs at least 20.
      const double height = std::max(
          20.0, wrap(h.title, highlightTitle(), textWidth).height + wrap(h.text, highlightText(), textWidth).height);
      cells.emplace_back(col * (g.itemWidth + 16), top, g.itemWidth, height);
      rowHeight = std::max(rowHeight, height);
    }
    g.items.insert(g.items.end(), cells.begin(), cells.end());
    top += rowHeight + 12;
  }
  // Takes back the gap added after the last row: rows of 60 and 40 bring top to 124, and the grid
  // is 112 high.
  g.height = top - 12;
  return g;
}

// Everything placed for one width, in the card's coordinates.
struct UpdateCard::Layout {
  bool wide = false;
  QRectF text, title, message, restart, close, grid;
  Wrapped titleText, messageText;
  std::optional<HighlightsGrid> highlights;
  double height = 0;
};

// shown is built from the member notice, as n has been moved from by then; this needs notice
// declared before shown.
UpdateCard::UpdateCard(UpdateState* s, UpdateNotice n, QWidget* parent)
    : QWidget(parent), state(s), notice(std::move(n)), shown(updateCardContent(notice)) {
  setObjectName("update-card");
  setAccessibleName(shown.title);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  QPointer<UpdateState> st = state;
  if (shown.restartAction)
    restart = new DsButton(
        restartLabel,
        [st] {
          if (st) st->updater().installNow();
        },
        DsButtonKind::tonal, std::nullopt, buttonHeight, this);
  close = new DsIconButton(
      DsGlyph{closeGlyph, IconStyle::Regular}, shown.closeLabel,
      [st] {
        if (st) st->dismiss();  // the launcher may drop this card now
      },
      argbColor(DsColors::muted), 22, this);
}

UpdateCard::Layout UpdateCard::layoutFor(double width) const {
  Layout l;
  const double inset = border + padding;
  const double content = std::max(0.0, width - 2 * inset);
  l.wide = content >= wideFrom;
  double right = inset + content;
  l.close = QRectF(right - iconButton, inset, iconButton, iconButton);
  // The top row fills from the right: at a width of 800 the close button takes 739 to 783, a
  // restart button 120 wide takes 611 to 731, and the text keeps 17 to 595.
  right -= iconButton + 8;
  const QSize button = restart ? restart->sizeHint() : QSize();
  if (restart && l.wide) {
    const double w = std::min<double>(button.width(), content / 2);
    l.restart = QRectF(right - w, inset, w, button.height());
    right -= w + 16;
  }
  const double textWidth = std::max(1.0, right - inset);
  l.titleText = wrap(shown.title, Ds::title(), textWidth);
  l.messageText = wrap(shown.message, Ds::label(), textWidth);
  l.title = QRectF(inset, inset + 4, textWidth, l.titleText.height);
  l.message = QRectF(inset, l.title.bottom() + 4, textWidth, l.messageText.height);
  // The lowest of the three sets where the rest begins; in the narrow form the restart button has
  // no place yet and counts as 0.
  double y = std::max({l.message.bottom(), l.close.bottom(), l.restart.isNull() ? 0.0 : l.restart.bottom()});
  if (!shown.highlights.empty()) {
    l.highlights = highlightsGrid(content, shown.highlights);
    l.grid = QRectF(inset, y + 12, content, l.highlights->height);
    y = l.grid.bottom();
  }
  if (restart && !l.wide) {
    l.restart = QRectF(inset, y + 8, std::min<double>(button.width(), content), button.height());
    y = l.restart.bottom();
  }
  // Rounded up, so that the conversion to int in heightForWidth cuts nothing off.
  l.height = std::ceil(y + inset);
  return l;
}

std::optional<HighlightsGrid> UpdateCard::grid() const {
  return layoutFor(width()).highlights;
}

int UpdateCard::heightForWidth(int w) const {
  return int(layoutFor(w).height);
}

QSize UpdateCard::sizeHint() const {
  return QSize(800, heightForWidth(800));
}

void UpdateCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const Layout l = layoutFor(width());

  p.setPen(QPen(argbColor(DsColors::hairline), border));
  p.setBrush(argbColor(DsColors::white));
  // Half a pixel inwards, so the outline, 1 wide and centred on its path, stays inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);

  draw(p, l.titleText, Ds::title(), l.title.topLeft());
  draw(p, l.messageText, Ds::label(), l.message.topLeft());

  if (l.highlights) {
    const double textWidth = l.highlights->itemWidth - 24;
    for (std::size_t i = 0; i < l.highlights->items.size(); ++i) {
      const QRectF cell = l.highlights->items[i].translated(l.grid.topLeft());
      p.setPen(argbColor(DsColors::accent));
      p.setFont(iconFont(IconStyle::Bold, 16));
      p.drawText(QRectF(cell.left(), cell.top() + 4, 16, 16), Qt::AlignCenter, QString(QChar(highlightGlyph)));
      const Wrapped title = wrap(shown.highlights[i].title, highlightTitle(), textWidth);
      draw(p, title, highlightTitle(), QPointF(cell.left() + 24, cell.top()));
      draw(p, wrap(shown.highlights[i].text, highlightText(), textWidth), highlightText(),
           QPointF(cell.left() + 24, cell.top() + title.height));
    }
  }
}

void UpdateCard::resizeEvent(QResizeEvent*) {
  const Layout l = layoutFor(width());
  if (restart) restart->setGeometry(l.restart.toRect());
  close->setGeometry(l.close.toRect());
}

}  // namespace plumwick
