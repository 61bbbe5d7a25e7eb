/*
 * Turns strokes, highlights and text boxes into PDF annotation data with ready drawing operators,
 * and sends it to the PDF engine page by page. Content is laid out in units of 720 across the page
 * as shown; PageMapping, built from the geometry the engine reports, carries it into PDF points.
 * The writing functions group annotations into requests and block on the replies. PendingInk keeps
 * ink apart: its constructor starts the ink on the pool and sends the highlights, pagesDone then
 * counts annotations, and placementsOf gives the inks out. Without those counts it gives none.
 */
#include "app/container/page_annotations.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "app/container/engine_wait.h"
#include "app/container/export_layout.h"
#include "app/container/pool_each.h"
#include "app/model/markdown.h"

namespace plumwick {

namespace annots {

namespace {

// Room for any double with two decimals, sign included.
constexpr int numberRoom = 320;

// Writes the number as appendN does; gives its length.
int formatN(char* out, double value) {
  // NaN and infinity become 0, since a content stream has no way to write them. Rounding comes
  // before the sign is looked at: -3.456 becomes -346 hundredths and "-3.46", while -0.001 becomes
  // zero and "0.00" without a minus.
  const double hundredths = std::isfinite(value) ? std::round(value * 100) : 0;
  // From here up the value goes through the general conversion, which keeps the cast to long long
  // below in range. It also takes values so large that the multiplication by 100 overflowed to
  // infinity.
  if (std::fabs(hundredths) >= 1e15) {
    const QByteArray general = QByteArray::number(value, 'f', 2);
    std::memcpy(out, general.constData(), std::size_t(general.size()));
    return int(general.size());
  }
  // Integer digits: much faster than a general conversion, and content
  // streams carry millions of these numbers.
  const long long all = std::llabs((long long)hundredths);
  char* at = out;
  if (hundredths < 0) *at++ = '-';
  // Below the limit above, the whole part has at most 13 digits, so 24 characters are enough.
  at = std::to_chars(at, at + 24, all / 100).ptr;
  *at++ = '.';
  *at++ = char('0' + all / 10 % 10);
  *at++ = char('0' + all % 10);
  return int(at - out);
}

}  // namespace

void appendN(QByteArray& out, double value) {
  char buffer[numberRoom];
  out.append(buffer, formatN(buffer, value));
}

QByteArray n(double value) {
  QByteArray out;
  appendN(out, value);
  return out;
}

QString two(int value) {
  return QString::number(value).rightJustified(2, u'0');
}

// The offset in the result is fixed at zero and the time is not converted, so the caller must pass
// a UTC time. 5 March 2024, 14:07:09 gives D:20240305140709+00'00'.
QString pdfDate(const QDateTime& utc) {
  const QDate d = utc.date();
  const QTime t = utc.time();
  return "D:" + QString::number(d.year()).rightJustified(4, u'0') + two(d.month()) + two(d.day()) + two(t.hour()) +
         two(t.minute()) + two(t.second()) + "+00'00'";
}

namespace {

// cp1252 at 0x80..0x9F; 0 where the code page leaves a gap.
constexpr char16_t cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// ASCII and Latin-1 letters keep their code, and the table covers the rest: the en dash U+2013
// stands at index 22 and gives 0x96. Control characters, line breaks included, and characters
// outside the code page become a question mark.
char cp1252(char32_t c) {
  if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) return char(c);
  for (int i = 0; i < 32; ++i)
    if (cp1252High[i] && cp1252High[i] == c) return char(0x80 + i);
  return '?';
}

}  // namespace

// The result goes between the parentheses of a PDF string, so parentheses and backslashes get a
// backslash in front. Going by code points rather than UTF-16 units makes an emoji one question
// mark, not two.
QByteArray winAnsi(const QString& text) {
  QByteArray out;
  out.reserve(text.size());
  for (const char32_t c : text.toUcs4()) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += cp1252(c);
  }
  return out;
}

}  // namespace annots

using annots::n;

// Gives nothing for a box that is empty or not finite, so that callers can skip the page instead
// of dividing by a useless scale.
std::optional<PageMapping> PageMapping::of(const PdfPageInfo& page) {
  const PdfBox& b = page.boundingBox;
  const bool sideways = page.rotation == 90 || page.rotation == 270;
  // On a page turned by 90 or 270 degrees the box's height is what runs across the screen. An
  // upright page 612 points wide has a scale of 612 / 720 = 0.85 points per unit.
  const double shown = sideways ? b.height() : b.width();
  if (!(shown > 0) || !std::isfinite(shown) || !std::isfinite(b.x0) || !std::isfinite(b.y0) || b.isEmpty())
    return std::nullopt;
  PageMapping m;
  const double s = shown / 720;
  m.s = s;
  // (x, y) -> (m11 x + m21 y + dx, m12 x + m22 y + dy): the page as shown,
  // turned back by its rotation into PDF space.
  switch (page.rotation) {
    // With a quarter turn the shown top left corner is the box's lower left one: (0, 0) goes to
    // (x0, y0), and moving right on screen moves up in PDF space.
    case 90:
      m.matrix = QTransform(0, s, s, 0, b.x0, b.y0);
      break;
    case 180:
      m.matrix = QTransform(-s, 0, 0, s, b.x1, b.y0);
      break;
    case 270:
      m.matrix = QTransform(0, -s, -s, 0, b.x1, b.y1);
      break;
    default:
      m.matrix = QTransform(s, 0, 0, -s, b.x0, b.y1);
  }
  m.inverse = m.matrix.inverted();
  return m;
}

// The turn alone, for the Tm operator: dividing by the scale leaves 1, 0 or -1, as the font size
// already carries the scale. The second row is negated because glyphs grow upwards while page
// units grow downwards. An upright page gives "1 0 0 1", one turned by 90 degrees "0 1 -1 0".
QByteArray PageMapping::textMatrix() const {
  const auto unit = [&](double v) { return QByteArray::number(int(std::lround(v / s))); };
  return unit(matrix.m11()) + ' ' + unit(matrix.m12()) + ' ' + unit(-matrix.m21()) + ' ' + unit(-matrix.m22());
}

// The mapping flips or swaps the axes, so the mapped corners may come out in the other order;
// minimum and maximum put the box right again.
PdfBox PageMapping::toPdf(const QRectF& units) const {
  const QPointF a = toPdf(units.topLeft());
  const QPointF c = toPdf(units.bottomRight());
  return {std::min(a.x(), c.x()), std::min(a.y(), c.y()), std::max(a.x(), c.x()), std::max(a.y(), c.y())};
}

namespace {

// A stroke without widths is drawn one unit wide.
constexpr double missingWidth = 1;

AnnotColor colorOf(std::uint32_t argb, bool opaque = false) {
  const auto c = [&](int shift) { return double((argb >> shift) & 0xFF) / 255; };
  return {c(16), c(8), c(0), opaque ? 1.0 : c(24)};
}

// Alpha is left out, as these colour operators take three components; it travels in the
// annotation's colour instead.
QByteArray rgb(const AnnotColor& c) {
  return n(c.red) + ' ' + n(c.green) + ' ' + n(c.blue);
}

QByteArray point(QPointF p) {
  return n(p.x()) + ' ' + n(p.y());
}

// x, y and a blank each.
void appendPoint(QByteArray& out, QPointF p) {
  annots::appendN(out, p.x());
  out += ' ';
  annots::appendN(out, p.y());
  out += ' ';
}

// One cubic Bézier curve, still in page units.
struct Piece {
  QPointF start, c1, c2, end;
};

// The chain of quadratic pieces through the points, each as a cubic.
std::vector<Piece> piecesOf(const QList<QPointF>& p) {
  std::vector<Piece> out;
  const qsizetype count = p.size();
  // Inner points are controls, and the curve passes through the midpoints between them, which
  // keeps it smooth. For x = 0, 6, 12 the first piece runs from 0 to 9 with control 6, the second
  // from 9 to 12 with control 12. A chain of n points gives n - 1 pieces.
  for (qsizetype j = 1; j < count; ++j) {
    const QPointF start = j == 1 ? p[0] : (p[j - 1] + p[j]) / 2;
    const QPointF control = p[j];
    const QPointF end = j + 1 < count ? (p[j] + p[j + 1]) / 2 : p[j];
    // A quadratic curve equals the cubic whose controls lie two thirds of the way from each end to
    // the quadratic control: for 0, 6, 9 these are 4 and 7.
    out.push_back({start, start + (control - start) * 2.0 / 3, end + (control - end) * 2.0 / 3, end});
  }
  return out;
}

// The stroke must have at least one point. Line caps and joins are set to round, which hides the
// seams where one path stops and the next begins with another width.
QByteArray inkOps(const Stroke& stroke, const QList<QPointF>& working, const AnnotColor& color, const PageMapping& m) {
  const double s = m.scale();
  QByteArray ops = "q " + rgb(color) + " RG 1 J 1 j ";
  // Asks the stroke, not the working list, which holds a single point twice. A line of no length
  // with round caps paints a dot as wide as the stroke.
  if (stroke.points.size() == 1) {
    const QByteArray at = point(m.toPdf(working[0]));
    ops += n(stroke.widthAt(0, missingWidth) * s) + " w " + at + " m " + at + " l S ";
    return ops + "Q";
  }
  const std::vector<Piece> pieces = piecesOf(working);
  // Translucent ink is one path of one width: pieces laid over each other
  // would darken where they meet.
  const bool oneWidth = color.alpha < 1;
  // A page of ink is millions of numbers: written straight into one buffer.
  char width[annots::numberRoom];
  // No formatted width has this length, so the first piece always sets a width and starts a path,
  // and the buffer is not compared before it is filled.
  int widthSize = -1;
  char w[annots::numberRoom];
  ops.reserve(ops.size() + qsizetype(pieces.size()) * 64 + 32);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    const int wSize = annots::formatN(w, stroke.widthAt(oneWidth ? 0 : qsizetype(i) + 1, missingWidth) * s);
    // Widths are compared as written, so pieces whose widths agree to two decimals stay in one
    // path. A change strokes the path so far and starts anew at this piece's start, because a PDF
    // path is stroked with a single width.
    if (wSize != widthSize || std::memcmp(w, width, std::size_t(wSize)) != 0) {
      if (i > 0) ops += "S ";
      ops.append(w, wSize);
      ops += " w ";
      appendPoint(ops, m.toPdf(piece.start));
      ops += "m ";
      std::memcpy(width, w, std::size_t(wSize));
      widthSize = wSize;
    }
    appendPoint(ops, m.toPdf(piece.c1));
    appendPoint(ops, m.toPdf(piece.c2));
    appendPoint(ops, m.toPdf(piece.end));
    ops += "c ";
  }
  ops += "S Q";
  return ops;
}

}  // namespace

std::optional<InkAnnot> inkAnnot(const Stroke& stroke, const PageMapping& m) {
  if (stroke.points.isEmpty()) return std::nullopt;
  // A dot is held as two equal points, so its point list also describes a line.
  const QList<QPointF> working =
      stroke.points.size() == 1 ? QList<QPointF>{stroke.points[0], stroke.points[0]} : stroke.points;
  const double s = m.scale();
  InkAnnot ink;
  ink.color = colorOf(stroke.color);
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const QPointF& p : working) {
    const QPointF q = m.toPdf(p);
    // Hundredths of a point, as in the appearance: shorter files, same look.
    ink.points.append(QPointF(std::round(q.x() * 100) / 100, std::round(q.y() * 100) / 100));
    x0 = std::min(x0, q.x()), y0 = std::min(y0, q.y()), x1 = std::max(x1, q.x()), y1 = std::max(y1, q.y());
  }
  // The bounds run through the points, so they are widened by the greatest stroke width, and by
  // one unit at least, to keep thick ink inside the rectangle.
  const double pad = std::max(1.0, stroke.maxWidth(missingWidth)) * s;
  ink.rect = {x0 - pad, y0 - pad, x1 + pad, y1 + pad};
  double sum = 0;
  for (const double w : stroke.widths) sum += w;
  // The border has one width for the whole stroke, so it gets the mean: widths 2 and 4 at scale
  // 0.85 give 2.55 points.
  ink.borderWidth = (stroke.widths.isEmpty() ? missingWidth : sum / double(stroke.widths.size())) * s;
  ink.ops = inkOps(stroke, working, ink.color, m);
  return ink;
}

std::optional<HighlightAnnot> highlightAnnot(const PdfHighlight& highlight, const PageMapping& m) {
  if (highlight.rects.isEmpty()) return std::nullopt;
  HighlightAnnot out;
  // The highlight's own alpha is dropped and the colour is marked as opaque.
  out.color = colorOf(highlight.color, true);
  out.ops = rgb(out.color) + " rg ";
  QRectF all;
  for (const PageRect& r : highlight.rects) {
    const std::array<QPointF, 4> q{m.toPdf(QPointF(r.left, r.top)), m.toPdf(QPointF(r.right, r.top)),
                                   m.toPdf(QPointF(r.left, r.bottom)), m.toPdf(QPointF(r.right, r.bottom))};
    // The corners are stored in the order top left, top right, bottom left, bottom right. The path
    // below visits them as 0, 1, 3, 2 to go round the edge; in stored order it would cross itself.
    out.quads.append(q);
    out.ops += point(q[0]) + " m " + point(q[1]) + " l " + point(q[3]) + " l " + point(q[2]) + " l h f ";
    const QRectF units = r.toRectF().normalized();
    // An empty start rectangle would pull the union towards the origin, so the first rectangle
    // replaces it.
    all = all.isNull() ? units : all.united(units);
  }
  out.rect = m.toPdf(all);
  return out;
}

namespace {

const char* fontOf(const ExportWord& w) {
  // Fixed-width text has one face here, so this test comes first and bold or italic has no effect
  // on it.
  if (w.mono) return "F5";
  if (w.bold && w.italic) return "F4";
  if (w.bold) return "F2";
  return w.italic ? "F3" : "F1";
}

// Later operators paint over earlier ones: backgrounds first, then words, then lines.
QByteArray boxOps(const ExportLayout& layout, const PageMapping& m) {
  const double s = m.scale();
  QByteArray ops = "q ";
  for (const ExportFill& fill : layout.backgrounds) {
    const PdfBox r = m.toPdf(fill.rect);
    ops += rgb(colorOf(fill.color)) + " rg " + n(r.x0) + ' ' + n(r.y0) + ' ' + n(r.width()) + ' ' + n(r.height()) +
           " re f ";
  }
  const QByteArray turn = m.textMatrix();
  for (const ExportWord& w : layout.words)
    ops += QByteArray("BT /") + fontOf(w) + ' ' + n(w.size * s) + " Tf " + rgb(colorOf(w.color)) + " rg " + turn + ' ' +
           point(m.toPdf(QPointF(w.x, w.y))) + " Tm (" + annots::winAnsi(w.text) + ") Tj ET ";
  for (const ExportLine& line : layout.lines)
    ops += rgb(colorOf(line.color)) + " RG " + n(line.thickness * s) + " w " + point(m.toPdf(line.start)) + " m " +
           point(m.toPdf(line.end)) + " l S ";
  return ops + "Q";
}

}  // namespace

FreeTextAnnot freeTextAnnot(const TextBox& box, const PageMapping& m, const textBox::Look& look,
                            const QDateTime& nowUtc) {
  const double s = m.scale();
  FreeTextAnnot annot;
  // The annotation's rectangle lies four units inside the outline on each side, while the drawing
  // below comes from the full layout.
  const QRectF area = textBoxOutline(box, look).adjusted(4, 4, -4, -4);
  annot.rect = m.toPdf(area);
  const QString size = QString::fromLatin1(n(box.size() * s));
  const QString date = annots::pdfDate(nowUtc);
  // Contents gets the words without markup, PlumwickText the Markdown source itself. The size is
  // formatted once, so that DA and DS name the same one.
  annot.strings = {
      {"Contents", plainText(parseMarkdown(box.text()))},
      {"PlumwickText", box.text()},
      {"DA", "0 0 0 rg /Helv " + size + " Tf"},
      {"Subj", "Typewriter"},
      {"DS", "font-family:Helvetica;font-size:" + size + "pt;color:#000000;"},
      {"T", ourAnnotationTag},
      {"NM", box.id()},
      {"CreationDate", date},
      {"M", date},
  };
  annot.ops = boxOps(layoutTextBox(box, look), m);
  return annot;
}

Margins marginsFor(const Doc& doc, const BoxMeasure& measure) {
  // Leaves at least 28 units past the content and rounds up to steps of 40: 10 units beyond the
  // edge give 40, 13 give 80. Content inside the edge gives no margin.
  const auto margin = [](double beyond) { return beyond > 0 ? std::ceil((beyond + 28) / 40) * 40 : 0.0; };
  return {margin(-doc.left(measure)), margin(doc.right(measure) - 720)};
}

namespace {

const QString stopped = QStringLiteral("The PDF engine stopped before the annotations were written");

std::map<int, PdfPageInfo> geometryOf(PdfHandle document, const QVector<int>& pages) {
  return settle(onPdfEngine("pageGeometryOn", pageGeometryOn, GeometryRequest{document, pages}), stopped);
}

// The boxes the page really had, inherited ones included.
PageBoxes unwidened(const PdfPageInfo& info) {
  PageBoxes out{info.effectiveMediaBox, std::nullopt};
  // A crop box is recorded when the page has its own or when the one in force differs from the
  // media box; otherwise it stays unset.
  if (info.cropBox || info.effectiveCropBox != info.effectiveMediaBox) out.crop = info.effectiveCropBox;
  return out;
}

}  // namespace

void writeInkAndHighlights(PdfHandle document, const std::vector<PageContent>& pages) {
  QVector<int> wanted;
  for (const PageContent& p : pages)
    if (!p.doc.strokes().isEmpty() || !p.doc.highlights().isEmpty()) wanted.append(p.page);
  if (wanted.isEmpty()) return;
  const std::map<int, PdfPageInfo> geometry = geometryOf(document, wanted);
  // The annotations are made and compressed on the pool, a few pages at a
  // time, and each few go to the engine while the next are made: the
  // engine, one thread, then only puts them in.
  constexpr std::size_t pagesPerBatch = 8;
  std::vector<QFuture<std::vector<int>>> sent;
  std::exception_ptr failed;
  try {
    for (std::size_t first = 0; first < pages.size(); first += pagesPerBatch) {
      const std::size_t count = std::min(pagesPerBatch, pages.size() - first);
      // One slot for each page of the batch: the jobs write to different slots and need no lock,
      // and the pages keep their order.
      std::vector<std::optional<InkAnnotPage>> made(count);
      poolEach(count, [&](std::size_t i) {
        const PageContent& p = pages[first + i];
        const auto info = geometry.find(p.page);
        if (info == geometry.end()) return;
        const std::optional<PageMapping> m = PageMapping::of(info->second);
        if (!m) return;
        InkAnnotPage page{p.page, {}, {}};
        for (const Stroke& stroke : p.doc.strokes())
          if (auto ink = inkAnnot(stroke, *m)) page.inks.append(std::move(*ink));
        for (const PdfHighlight& h : p.doc.highlights())
          if (auto annot = highlightAnnot(h, *m)) page.highlights.append(std::move(*annot));
        compressInkAppearances(page);
        if (!page.inks.isEmpty() || !page.highlights.isEmpty()) made[i] = std::move(page);
      });
      InkRequest request{document, {}};
      for (std::optional<InkAnnotPage>& page : made)
        if (page) request.pages.push_back(std::move(*page));
      // Not waited for here, so the engine can work on this batch while the pool makes the next.
      if (!request.pages.empty()) sent.push_back(onPdfEngine("inkAndHighlights", inkAndHighlights, std::move(request)));
    }
  } catch (...) {
    // Held back rather than thrown on, because batches already sent still have to be waited for.
    failed = std::current_exception();
  }
  // Every batch sent is waited for, so none runs after this returns.
  for (QFuture<std::vector<int>>& batch : sent) {
    try {
      settle(batch, stopped);
    } catch (...) {
      // The first failure is the one reported; later ones are dropped.
      if (!failed) failed = std::current_exception();
    }
  }
  if (failed) std::rethrow_exception(failed);
}

namespace {

bool hasInkOrHighlights(const PageContent& p) {
  return !p.doc.strokes().isEmpty() || !p.doc.highlights().isEmpty();
}

std::optional<PageMapping> mappingOf(const std::map<int, PdfPageInfo>& geometry, int page) {
  const auto info = geometry.find(page);
  if (info == geometry.end()) return std::nullopt;
  return PageMapping::of(info->second);
}

// Without a mapping the result is an empty list, not a null pointer. The strokes keep their order.
std::shared_ptr<const std::vector<InkObject>> inkObjectsOf(const PageContent& p, const std::optional<PageMapping>& m) {
  auto out = std::make_shared<std::vector<InkObject>>();
  if (!m) return out;
  out->reserve(std::size_t(p.doc.strokes().size()));
  InkCompressor compressor;
  for (const Stroke& stroke : p.doc.strokes())
    if (std::optional<InkAnnot> ink = inkAnnot(stroke, *m)) {
      compressor.compress(*ink);
      out->push_back(inkObject(*ink));
    }
  return out;
}

}  // namespace

PendingInk::PendingInk(PdfHandle document, std::vector<PageContent> pagesIn)
    : document(document), pages(std::move(pagesIn)) {
  QVector<int> wanted;
  for (const PageContent& p : pages)
    if (hasInkOrHighlights(p)) wanted.append(p.page);
  // -1 marks a page for which the engine has given no place; pagesDone and placementsOf pass over
  // it.
  places.assign(pages.size(), -1);
  if (wanted.isEmpty()) return;
  geometry = geometryOf(document, wanted);
  // Sized before the jobs start, since they write into it from other threads; resizing it or
  // changing the pages or geometry while they run would break them.
  made.resize(pages.size());
  work = std::make_unique<PoolBatch>(pages.size(), [this](std::size_t i) {
    if (hasInkOrHighlights(pages[i])) made[i] = inkObjectsOf(pages[i], mappingOf(geometry, pages[i].page));
  });
  // Every page with ink goes to the engine, highlights or not: the engine
  // says where its inks go.
  InkRequest request{document, {}};
  // Pages without a mapping are left out of the request, so replies do not line up with the page
  // list. If pages 0 and 2 are sent, this holds 0 and 2, and the second reply belongs to page 2.
  std::vector<std::size_t> sentFrom;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const PageContent& p = pages[i];
    const std::optional<PageMapping> m = hasInkOrHighlights(p) ? mappingOf(geometry, p.page) : std::nullopt;
    if (!m) continue;
    InkAnnotPage page{p.page, {}, {}};
    for (const PdfHighlight& h : p.doc.highlights())
      if (auto annot = highlightAnnot(h, *m)) page.highlights.append(std::move(*annot));
    request.pages.push_back(std::move(page));
    sentFrom.push_back(i);
  }
  if (request.pages.empty()) return;
  const std::vector<int> before =
      settle(onPdfEngine("inkAndHighlights", inkAndHighlights, std::move(request)), stopped);
  for (std::size_t k = 0; k < sentFrom.size() && k < before.size(); ++k) places[sentFrom[k]] = before[k];
}

PendingInk::~PendingInk() = default;

// Call this once the pages have all their other annotations: placementsOf measures from the end of
// the list, and additions after the count would shift that. A page number shared by several parts
// is counted once.
void PendingInk::pagesDone() {
  AnnotCountRequest counting{document, {}};
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (places[i] >= 0 && !counting.pages.contains(pages[i].page)) counting.pages.append(pages[i].page);
  if (!counting.pages.isEmpty())
    ends = settle(onPdfEngine(QStringLiteral("annotCountsOn"), annotCountsOn, counting), stopped);
}

std::vector<InkPlacement> PendingInk::placementsOf(int page) {
  // The first call waits for the pool, whichever page is asked for, because the ink lists may be
  // read only when the jobs are done. A failure is kept, so later calls throw it again instead of
  // returning incomplete ink.
  if (work) {
    try {
      work->finish();
    } catch (...) {
      failure = std::current_exception();
    }
    work.reset();
  }
  if (failure) std::rethrow_exception(failure);
  std::vector<InkPlacement> out;
  const auto end = ends.find(page);
  if (end == ends.end()) return out;
  // The place is turned into a distance from the end: place 3 on a page with 10 annotations gives
  // 7. Several parts may show the same page, and each adds its own entry.
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (pages[i].page == page && places[i] >= 0 && made[i] && !made[i]->empty())
      out.push_back({end->second - places[i], made[i]});
  return out;
}

// Returns the earlier boxes of just those pages that get a wider one. If the engine fails, this
// throws and they are not returned.
std::map<int, PageBoxes> writeBoxesAndMargins(PdfHandle document, const std::vector<PageContent>& pages,
                                              const textBox::Look& look, const QDateTime& nowUtc) {
  std::vector<const PageContent*> kept;
  QVector<int> wanted;
  for (const PageContent& p : pages)
    if (!p.doc.texts().isEmpty() || p.doc.right(look) > 720 || p.doc.left(look) < 0) {
      kept.push_back(&p);
      wanted.append(p.page);
    }
  std::map<int, PageBoxes> before;
  if (kept.empty()) return before;
  // A page shown by several parts carries the content of all of them on
  // every copy, so each copy gets the margins of the widest on either side.
  std::map<int, Margins> widest;
  for (const PageContent* p : kept) {
    const Margins m = marginsFor(p->doc, look);
    auto [at, fresh] = widest.try_emplace(p->page, m);
    // Left and right are taken apart: margins of 40 and 80 in one part and 0 and 120 in another
    // give 40 and 120.
    if (!fresh) at->second = {std::max(at->second.left, m.left), std::max(at->second.right, m.right)};
  }
  const std::map<int, PdfPageInfo> geometry = geometryOf(document, wanted);
  BoxesRequest request{document, {}};
  for (const PageContent* p : kept) {
    const auto found = geometry.find(p->page);
    if (found == geometry.end()) continue;
    const PdfPageInfo& info = found->second;
    const std::optional<PageMapping> m = PageMapping::of(info);
    if (!m) continue;
    BoxesPage page{p->page, std::nullopt, {}};
    const Margins& margins = widest.at(p->page);
    // A turned page keeps its box, as left and right on screen are not the box's x direction there
    // or run against it.
    if (margins.left + margins.right > 0 && info.rotation == 0) {
      const PdfBox& b = info.boundingBox;
      const double s = m->scale();
      // Margins are in page units and need the scale: a box from 0 to 612 with margins 40 and 80
      // becomes -34 to 680.
      page.newBox = PdfBox{b.x0 - margins.left * s, b.y0, b.x1 + margins.right * s, b.y1};
      before.emplace(p->page, unwidened(info));
    }
    // The mapping was measured on the box before widening, so the text keeps its place on the page
    // content.
    for (const TextBox& box : p->doc.texts()) page.boxes.append(freeTextAnnot(box, *m, look, nowUtc));
    // A page kept for its overhang alone has nothing to send when it is turned.
    if (page.newBox || !page.boxes.isEmpty()) request.pages.push_back(std::move(page));
  }
  if (!request.pages.empty()) settle(onPdfEngine("writeBoxesOn", writeBoxesOn, std::move(request)), stopped);
  return before;
}

}  // namespace plumwick
