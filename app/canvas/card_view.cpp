#include "app/canvas/card_view.h"

#include <QHash>
#include <QImage>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/canvas/canvas_colour.h"
#include "app/design/ds.h"
#include "app/design/ds_text.h"
#include "app/formula/formula_elements.h"
#include "app/model/markdown.h"
#include "app/model/paragraph.h"
#include "app/model/styled_display.h"

namespace plumwick::detail {
namespace {

constexpr QRgb shadowColour = 0x14171A1F;
constexpr double shadowDrop = 6;
// A blur radius of 18 as a Gaussian's sigma.
constexpr double shadowSigma = 18 * 0.57735 + 0.5;
constexpr double textSideInset = 16;
constexpr double textEndInset = 12;
constexpr double otherInset = 12;
constexpr double titleInset = 4;

QPainterPath roundedBox(const QRectF& rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

// A filled rounded box with its border inside the rectangle, as wide as given.
void paintFrame(QPainter& p, const QRectF& rect, double radius, const QColor& fill, const QColor& border) {
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(rect, radius, radius);
  const double half = borderWidth / 2;
  p.setPen(QPen(border, borderWidth));
  p.setBrush(Qt::NoBrush);
  const double r = std::max(0.0, radius - half);
  p.drawRoundedRect(rect.adjusted(half, half, -half, -half), r, r);
}

// One box-blur pass over an alpha picture, along rows and then columns; three
// of them come close to a Gaussian.
void boxBlur(QImage& alpha, int radius) {
  const int w = alpha.width(), h = alpha.height();
  std::vector<int> out(size_t(std::max(w, h)));
  const int span = 2 * radius + 1;
  auto pass = [&](int count, int length, auto at) {
    for (int i = 0; i < count; ++i) {
      int sum = 0;
      for (int k = -radius; k <= radius; ++k) sum += at(i, std::clamp(k, 0, length - 1));
      for (int k = 0; k < length; ++k) {
        out[size_t(k)] = sum / span;
        sum += at(i, std::min(k + radius + 1, length - 1)) - at(i, std::max(k - radius, 0));
      }
      for (int k = 0; k < length; ++k) at(i, k) = uchar(out[size_t(k)]);
    }
  };
  pass(h, w, [&](int y, int x) -> uchar& { return alpha.scanLine(y)[x]; });
  pass(w, h, [&](int x, int y) -> uchar& { return alpha.scanLine(y)[x]; });
}

// The shadow of a rounded box at a device scale, `margin` pixels around it.
// Lifted cards are few and keep their size while they move, so a handful of
// pictures serve every frame of a drag.
const QImage& shadowPicture(QSize box, double radius, int margin, double sigma) {
  static QHash<QString, QImage> made;
  const QString key = QStringLiteral("%1 %2 %3 %4").arg(box.width()).arg(box.height()).arg(radius).arg(margin);
  if (const auto it = made.constFind(key); it != made.constEnd()) return *it;
  if (made.size() >= 16) made.clear();
  QImage alpha(box + QSize(2 * margin, 2 * margin), QImage::Format_Alpha8);
  alpha.fill(0);
  {
    QPainter p(&alpha);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(margin, margin, box.width(), box.height()), radius, radius);
  }
  const int r = std::max(1, int(std::lround(sigma * 0.9)));
  for (int i = 0; i < 3; ++i) boxBlur(alpha, r);
  QImage picture(alpha.size(), QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  {
    QPainter p(&picture);
    p.drawImage(0, 0, alpha);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(picture.rect(), QColor::fromRgba(shadowColour));
  }
  return *made.insert(key, picture);
}

double deviceScale(const QPainter& p) {
  const QTransform t = p.combinedTransform();
  return std::max(0.01, std::hypot(t.m11(), t.m12()));
}

void paintShadow(QPainter& p, const QRectF& rect, double radius) {
  const double s = deviceScale(p);
  const double margin = std::ceil(3 * shadowSigma);
  const QSize box(std::max(1, int(std::lround(rect.width() * s))), std::max(1, int(std::lround(rect.height() * s))));
  const int marginPx = std::max(1, int(std::lround(margin * s)));
  const QImage& picture = shadowPicture(box, radius * s, marginPx, shadowSigma * s);
  const double m = marginPx / s;
  p.drawImage(QRectF(rect.left() - m, rect.top() + shadowDrop - m, box.width() / s + 2 * m, box.height() / s + 2 * m),
              picture);
}

TextStyle cardTextStyle() {
  TextStyle s;
  s.families = {QStringLiteral("Nunito")};
  s.size = 16;
  s.height = 1.45;
  s.weight = 500;
  s.color = canvasInk;
  return s;
}

const FormulaLook& formulas() {
  static const FormulaLook look = formulaLook();
  return look;
}

// The card's text centred on each line and, as a block, in the card's height
// less its end insets; what runs over is cut at the card's rounded edge.
void paintCardText(QPainter& p, const CNode& node, const QColor& accent, const QRectF& rect, double radius) {
  const TextStyle base = cardTextStyle();
  const QList<Span> spans = markdownSpans(bulletsForEditor(node.text), base, MdTheme(accent.rgba()));
  const double width = std::max(1.0, rect.width() - 2 * textSideInset);
  const auto para = Paragraph::layout(paragraphSpec(spans, base, formulas()), width);
  const double room = rect.height() - 2 * textEndInset;
  const double top = rect.top() + textEndInset + (room - para->height()) / 2;
  p.save();
  if (para->height() > room) p.setClipPath(roundedBox(rect, radius), Qt::IntersectClip);
  const PlaceholderPainter placeholders = formulaPainter(spans, formulas());
  for (const LineMetrics& line : para->lines()) {
    // The engine lays lines out from the left; each is painted on its own,
    // shifted to the middle, the clip picking it out by its height.
    const QPointF origin(rect.left() + textSideInset + (width - line.width) / 2, top);
    const QRectF only(rect.left(), top + line.top + line.height / 4, rect.width(), line.height / 2);
    para->paint(p, origin, {}, placeholders, only);
  }
  p.restore();
}

// What a node of another type shows: its file, else its address, else its type.
QString otherText(const CNode& node) {
  for (const char* key : {"file", "url"}) {
    const auto it = node.extra.find(key);
    if (it == node.extra.end()) continue;
    if (it->is_string()) return QString::fromStdString(it->get_ref<const std::string&>());
    return QString::fromStdString(it->dump());
  }
  return node.type;
}

void paintOtherText(QPainter& p, const CNode& node, const QRectF& rect, double radius) {
  const DsTextStyle style = Ds::label();
  const double width = std::max(1.0, rect.width() - 2 * otherInset);
  const DsTextLines lines = layoutText(otherText(node), style, width, 3);
  const double room = rect.height() - 2 * otherInset;
  const double top = rect.top() + otherInset + (room - lines.height()) / 2;
  p.save();
  if (lines.height() > room) p.setClipPath(roundedBox(rect, radius), Qt::IntersectClip);
  paintTextLines(p, lines, style, QPointF(rect.left() + otherInset, top), Qt::AlignHCenter, width);
  p.restore();
}

}  // namespace

QRectF CardView::paintedBounds() const {
  const QRectF r = node.rect;
  if (node.isGroup()) return r.adjusted(0, -titleBandHeight, 0, 0);
  if (!lifted) return r;
  const double m = std::ceil(3 * shadowSigma) + 1;
  return r.adjusted(-m, -m, m, m + shadowDrop);
}

void CardView::paint(QPainter& painter) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (node.isGroup())
    paintGroup(painter);
  else
    paintBox(painter);
  painter.restore();
}

void CardView::paintGroup(QPainter& p) const {
  const std::optional<QColor> c = canvasColour(node.color);
  const QRectF r = node.rect;
  paintFrame(p, r, groupRadius, c ? Ds::tint(*c, 0.07) : Ds::tint(accent, 0.05), c ? *c : cardBorder(accent));
  if (hideLabel || !node.label || node.label->isEmpty()) return;
  const DsTextStyle style = Ds::title(Ds::deep(c.value_or(accent))).withSize(17);
  const double width = std::max(1.0, r.width() - titleInset);
  const DsTextLines line = layoutText(*node.label, style, width, 1);
  const double top = r.top() - titleBandHeight + (titleBandHeight - line.height()) / 2;
  paintTextLines(p, line, style, QPointF(r.left() + titleInset, top));
}

void CardView::paintBox(QPainter& p) const {
  const std::optional<QColor> c = canvasColour(node.color);
  const QRectF r = node.rect;
  if (lifted) paintShadow(p, r, cardRadius);
  paintFrame(p, r, cardRadius, c ? Ds::tint(*c, 0.1) : QColor(Qt::white), c ? *c : cardBorder(accent));
  if (node.isText())
    paintCardText(p, node, accent, r, cardRadius);
  else
    paintOtherText(p, node, r, cardRadius);
}

}  // namespace plumwick::detail

namespace plumwick::detail {

double typedTextHeight(const QString& text, double width) {
  const TextStyle base = cardTextStyle();
  // A zero-width space after the text, so a trailing line break counts.
  const QList<Span> spans{Span{text + QChar(0x200B), base, std::nullopt}};
  return Paragraph::layout(paragraphSpec(spans, base), std::max(1.0, width))->height();
}

}  // namespace plumwick::detail
