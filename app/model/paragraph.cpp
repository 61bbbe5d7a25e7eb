#include "app/model/paragraph.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QRegion>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <vector>

#include "app/base/fonts.h"
#include "app/model/glyph_blend.h"

namespace plumwick {
namespace {

// Internal pixels per page unit. Qt realises fonts at whole pixel sizes; at
// this scale that rounding stays below 0.15 % for the sizes in use, while the
// glyphs stay small enough to shape quickly. It is fixed: a scale that
// depended on the paragraph would make breaks depend on the other runs.
constexpr double S = 8;
// Beyond this a width counts as unlimited (Qt keeps widths in 26.6 fixed point).
constexpr double widestLine = 1'000'000;
constexpr int objectType = QTextFormat::UserObject + 1;

// Names the styled text uses mapped onto the families the program ships, so
// that a font installed on one machine never changes the layout.
QStringList engineFamilies(const QStringList& families) {
  static const QHash<QString, QString> aliases{
      {"Consolas", "Noto Sans Mono"},
      {"Menlo", "Noto Sans Mono"},
      {"Courier New", "Noto Sans Mono"},
      {"monospace", "Noto Sans Mono"},
      {"PhosphorRegular", iconFamily(IconStyle::Regular)},
      {"PhosphorBold", iconFamily(IconStyle::Bold)},
      {"PhosphorFill", iconFamily(IconStyle::Fill)},
      {"PhosphorDuotone", iconFamily(IconStyle::Duotone)},
  };
  QStringList out;
  for (const QString& f : families) {
    const QString name = aliases.value(f, f);
    if (!out.contains(name)) out << name;
  }
  if (out.isEmpty()) out << "Inter";
  return out;
}

// A run's style with nothing left absent.
struct Resolved {
  QStringList families;
  double size = defaultTextSize;
  int weight = 400;
  bool italic = false;
  std::uint32_t color = 0xFF000000;
  std::optional<std::uint32_t> background;
  bool underline = false;
  bool strike = false;
  std::uint32_t decorationColor = 0xFF000000;
  std::optional<double> height;
  // Page units: the font's own ascent and descent, the run's share of its
  // line, and the decoration lines.
  double fontAscent = 0, fontDescent = 0, ascent = 0, descent = 0;
  double underlinePos = 0, strikePos = 0, lineWidth = 0;
  QFont font;
};

struct FontMetricsEntry {
  double ascent, descent, underlinePos, strikePos, lineWidth;
};

FontMetricsEntry metricsOf(const QFont& font) {
  static std::mutex lock;
  static QHash<QString, FontMetricsEntry> cache;
  const QString key = font.key();
  std::lock_guard g(lock);
  auto it = cache.find(key);
  if (it == cache.end()) {
    const QFontMetricsF m(font, unitDevice());
    it = cache.insert(key,
                      {m.ascent() / S, m.descent() / S, m.underlinePos() / S, m.strikeOutPos() / S, m.lineWidth() / S});
  }
  return *it;
}

Resolved resolve(const TextStyle& style, const TextStyle& base) {
  Resolved r;
  r.families = engineFamilies(style.families.isEmpty() ? base.families : style.families);
  r.size = style.size.value_or(base.size.value_or(defaultTextSize));
  r.weight = std::clamp(style.weight, 1, 1000);
  r.italic = style.italic;
  r.color = style.color.value_or(base.color.value_or(0xFF000000));
  r.background = style.background;
  r.underline = style.underline;
  r.strike = style.strike;
  r.decorationColor = style.decorationColor.value_or(r.color);
  r.height = style.height ? style.height : base.height;

  r.font.setFamilies(r.families);
  r.font.setPointSizeF(std::max(r.size, 1 / S) * S);
  r.font.setWeight(QFont::Weight(r.weight));
  r.font.setItalic(r.italic);
  r.font.setHintingPreference(QFont::PreferNoHinting);
  const FontMetricsEntry m = metricsOf(r.font);
  r.fontAscent = m.ascent;
  r.fontDescent = m.descent;
  r.underlinePos = m.underlinePos;
  r.strikePos = m.strikePos;
  r.lineWidth = m.lineWidth;
  const double natural = m.ascent + m.descent;
  const double h = r.height ? r.size * *r.height : natural;
  r.ascent = natural > 0 ? h * m.ascent / natural : h;
  r.descent = h - r.ascent;
  return r;
}

// Places lines itself; Qt only breaks blocks into lines and shapes them.
class UnitLayout : public QAbstractTextDocumentLayout {
 public:
  UnitLayout(QTextDocument* doc, const QHash<int, InlineBox>* objects)
      : QAbstractTextDocumentLayout(doc), objects(objects) {}

  void draw(QPainter*, const PaintContext&) override {}
  int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
  int pageCount() const override { return 1; }
  QSizeF documentSize() const override { return {}; }
  QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
  QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }
  void documentChanged(int, int, int) override {}

 protected:
  // Called on every shaping access, so it must stay a table lookup.
  void resizeInlineObject(QTextInlineObject item, int position, const QTextFormat&) override {
    const InlineBox box = objects->value(position);
    item.setWidth(box.width * S);
    item.setAscent(box.baseline * S);
    item.setDescent((box.height - box.baseline) * S);
  }
  void positionInlineObject(QTextInlineObject, int, const QTextFormat&) override {}
  // The engine paints objects itself, in page units.
  void drawInlineObject(QPainter*, const QRectF&, QTextInlineObject, int, const QTextFormat&) override {}

 private:
  const QHash<int, InlineBox>* objects;
};

// A stretch of text in one style, or one placeholder.
struct Piece {
  int start = 0;
  int end = 0;
  int style = 0;         // index into styles
  int placeholder = -1;  // index into paraSpec.placeholders
};

struct LineRef {
  QTextLayout* layout = nullptr;
  int blockStart = 0;
  int index = 0;  // in its block
  int block = 0;
};

// A font in a colour: the glyph cache keeps a face per device size of each.
struct GlyphLook {
  QRawFont font;
  std::uint32_t color = 0;
};

// The glyphs of one laid-out line as painting needs them, gathered from Qt's
// glyph runs at the first paint that shows the line, not at every paint.
struct LineGlyphs {
  struct Run {
    const GlyphLook* look = nullptr;
    qsizetype first = 0, count = 0;  // into glyphs
    QGlyphRun glyphs;                // for Qt's own drawing
  };
  struct Glyph {
    quint32 index = 0;
    double x = 0, y = 0;  // the pen from the line's left and top, page units
  };
  double ascent = 0;  // Qt's, page units
  std::vector<Run> runs;
  std::vector<Glyph> glyphs;
};

// One block of a paragraph (its text between line feeds) as Qt lays it out.
// Laying blocks out is most of what a layout costs, and an edit changes one
// block: equal blocks of layouts made on one thread share one of these, and
// the glyphs gathered for painting its lines.
struct BlockLayout {
  QTextDocument doc;
  QHash<int, InlineBox> objects;  // by offset in the block
  QTextLayout* layout() const { return doc.begin().layout(); }

  mutable std::mutex glyphLock;
  mutable std::vector<std::unique_ptr<LineGlyphs>> lineGlyphs;  // by line of the block
  mutable std::deque<GlyphLook> looks;                          // never moved: runs point at them
};

// The blocks last laid out on this thread, by all they were made from.
class BlockCache {
 public:
  static BlockCache& shared() {
    thread_local BlockCache cache;
    return cache;
  }

  std::shared_ptr<const BlockLayout> find(const QByteArray& key) {
    const auto it = entries.find(key);
    if (it == entries.end()) return nullptr;
    recent.splice(recent.begin(), recent, it->place);
    return it->block;
  }

  void insert(const QByteArray& key, std::shared_ptr<const BlockLayout> block) {
    if (entries.contains(key)) return;
    recent.push_front(key);
    entries.insert(key, {std::move(block), recent.begin()});
    bytes += key.size();
    // Paragraphs keep the blocks they use; the cache only bounds the rest.
    while (recent.size() > 1 && (qsizetype(recent.size()) > maxBlocks || bytes > maxBytes)) {
      bytes -= recent.back().size();
      entries.remove(recent.back());
      recent.pop_back();
    }
  }

  void clear() {
    entries.clear();
    recent.clear();
    bytes = 0;
  }

 private:
  static constexpr qsizetype maxBlocks = 128;
  static constexpr qsizetype maxBytes = 512 << 10;  // of keys, which hold the text
  struct Entry {
    std::shared_ptr<const BlockLayout> block;
    std::list<QByteArray>::iterator place;
  };
  QHash<QByteArray, Entry> entries;
  std::list<QByteArray> recent;  // most recently used first
  qsizetype bytes = 0;
};

// x·a/255 rounded, on each byte of a pixel.
inline QRgb byteMul(QRgb x, uint a) {
  uint rb = (x & 0xff00ff) * a;
  rb = ((rb + ((rb >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
  uint ag = ((x >> 8) & 0xff00ff) * a;
  ag = (ag + ((ag >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
  return ag | rb;
}

}  // namespace

struct GlyphCache::Impl {
  struct Face;
  // One glyph at one quarter-pixel position, tinted in its face's colour.
  struct Glyph {
    Face* face = nullptr;
    quint32 key = 0;                   // glyph index × 4 + quarter
    std::list<Glyph>::iterator place;  // in recent
    QPoint offset;                     // of the inked box's top left from the pen, device pixels
    int width = 0, height = 0;
    // Coverage of the inked box, already bent for the face's colour, rows
    // padded with empty bytes to whole groups of eight. Empty rows and
    // columns are cut off once here rather than skipped at every draw.
    int stride = 0;
    std::vector<uchar> mask;
    QImage image;  // the mask tinted, made for painters that need images
    std::int64_t bytes = 0;
    bool empty() const { return width == 0; }
  };
  // A font at one device size in one colour.
  struct Face {
    QString key;
    QRawFont font;
    QRgb color = 0;
    std::array<uchar, 256> coverage{};
    // Glyphs by key, in pages of 256: looked up for every glyph drawn.
    using Page = std::array<Glyph*, 256>;
    std::vector<std::unique_ptr<Page>> pages;
    int count = 0;

    Glyph* find(quint32 key) const {
      const size_t page = key >> 8;
      return page < pages.size() && pages[page] ? (*pages[page])[key & 255] : nullptr;
    }
    void set(quint32 key, Glyph* g) {
      const size_t page = key >> 8;
      if (page >= pages.size()) pages.resize(page + 1);
      if (!pages[page]) pages[page] = std::make_unique<Page>(Page{});
      (*pages[page])[key & 255] = g;
    }
  };

  // What a font engine at one size costs besides its glyphs, roughly.
  static constexpr std::int64_t faceBytes = 16 << 10;
  // Qt blends its own glyph images in a gamma-corrected space, which thins
  // dark text on light ground; images blended plainly match it when their
  // coverage is bent the same way (exact on white, the page's ground).
  static constexpr double textGamma = 1.7;
  std::int64_t budget = 0;
  std::int64_t bytes = 0;
  std::list<Glyph> recent;  // most recently drawn first
  QHash<QString, std::shared_ptr<Face>> faces;
  // Paints under way: faces they resolved stay until the last one ends.
  int painting = 0;

  Face& face(const QRawFont& font, double pixelSize, QRgb color) {
    // Sizes are kept in 1/64 px, as the font engines measure.
    const qint64 size = std::llround(pixelSize * 64);
    const QString key = QString("%1|%2|%3|%4|%5|%6")
                            .arg(font.familyName(), font.styleName())
                            .arg(font.weight())
                            .arg(int(font.style()))
                            .arg(size)
                            .arg(color);
    std::shared_ptr<Face>& f = faces[key];
    if (!f) {
      f = std::make_shared<Face>();
      f->key = key;
      f->font = font;
      f->font.setPixelSize(size / 64.0);
      f->color = color;
      const double c = qGray(color) / 255.0;
      const double linear = std::pow(c, textGamma);
      for (int i = 0; i < 256; ++i) {
        const double a = i / 255.0;
        const double shown = std::pow(a * linear + (1 - a), 1 / textGamma);
        const double bent = c < 0.999 ? (1 - shown) / (1 - c) : a;
        f->coverage[size_t(i)] = uchar(std::clamp(std::lround(bent * 255), 0L, 255L));
      }
      bytes += faceBytes;
    }
    return *f;
  }

  // The mask moved right by a quarter pixels, one column wider.
  static QImage shifted(const QImage& mask, int quarter) {
    if (quarter == 0 || mask.isNull()) return mask;
    const int w = mask.width(), h = mask.height();
    QImage out(w + 1, h, QImage::Format_Alpha8);
    const int f = quarter * 64;  // of 256
    for (int y = 0; y < h; ++y) {
      const uchar* in = mask.constScanLine(y);
      uchar* o = out.scanLine(y);
      for (int x = 0; x <= w; ++x) {
        const int here = x < w ? in[x] : 0;
        const int left = x > 0 ? in[x - 1] : 0;
        o[x] = uchar((here * (256 - f) + left * f + 128) >> 8);
      }
    }
    return out;
  }

  static QImage bent(QImage mask, const Face& face) {
    for (int y = 0; y < mask.height(); ++y) {
      uchar* line = mask.scanLine(y);
      for (int x = 0; x < mask.width(); ++x) line[x] = face.coverage[line[x]];
    }
    return mask;
  }

  // Keeps the inked box of the mask, placed at offset from the pen.
  static void keepInk(Glyph& g, const QImage& mask, QPoint offset) {
    int left = mask.width(), right = -1, top = mask.height(), bottom = -1;
    for (int y = 0; y < mask.height(); ++y) {
      const uchar* line = mask.constScanLine(y);
      for (int x = 0; x < mask.width(); ++x)
        if (line[x]) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = y;
        }
    }
    if (right < 0) return;
    g.width = right - left + 1;
    g.height = bottom - top + 1;
    g.stride = (g.width + 7) & ~7;
    g.offset = offset + QPoint(left, top);
    g.mask.assign(size_t(g.stride) * size_t(g.height), 0);
    for (int y = 0; y < g.height; ++y)
      std::memcpy(g.mask.data() + size_t(y) * size_t(g.stride), mask.constScanLine(top + y) + left, size_t(g.width));
  }

  const QImage& image(Glyph& g) {
    if (g.image.isNull() && !g.empty()) {
      g.image = QImage(g.width, g.height, QImage::Format_ARGB32_Premultiplied);
      const QRgb color = qPremultiply(g.face->color);
      for (int y = 0; y < g.height; ++y) {
        const uchar* in = g.mask.data() + size_t(y) * size_t(g.stride);
        auto* out = reinterpret_cast<QRgb*>(g.image.scanLine(y));
        for (int x = 0; x < g.width; ++x) out[x] = byteMul(color, in[x]);
      }
      g.bytes += g.image.sizeInBytes();
      bytes += g.image.sizeInBytes();
    }
    return g.image;
  }

  Glyph& glyph(Face& face, quint32 index, int quarter) {
    const quint32 key = index << 2 | quint32(quarter);
    if (Glyph* g = face.find(key)) {
      if (g->place != recent.begin()) recent.splice(recent.begin(), recent, g->place);
      return *g;
    }
    recent.emplace_front();
    Glyph& g = recent.front();
    g.face = &face;
    g.key = key;
    g.place = recent.begin();
    QImage mask = face.font.alphaMapForGlyph(index, QRawFont::PixelAntialiasing);
    if (!mask.isNull()) {
      if (mask.format() != QImage::Format_Alpha8) mask = mask.convertToFormat(QImage::Format_Alpha8);
      const QRectF bounds = face.font.boundingRect(index);
      keepInk(g, bent(shifted(mask, quarter), face), QPoint(int(std::floor(bounds.x())), int(std::floor(bounds.y()))));
    }
    g.bytes = std::int64_t(sizeof(Glyph)) + 32 + std::int64_t(g.mask.capacity());
    face.set(key, &g);
    ++face.count;
    bytes += g.bytes;
    evict();
    return g;
  }

  void beginPaint() { ++painting; }
  void endPaint() {
    if (--painting > 0) return;
    evict();
    // A font at a size no longer drawn (a pinch passes through many) goes too.
    for (auto it = faces.begin(); it != faces.end();)
      if (it.value()->count == 0) {
        bytes -= faceBytes;
        it = faces.erase(it);
      } else {
        ++it;
      }
  }

  void evict() {
    // The glyph just made stays, however large.
    while (bytes > budget && recent.size() > 1) {
      const Glyph& oldest = recent.back();
      Face* face = oldest.face;
      bytes -= oldest.bytes;
      face->set(oldest.key, nullptr);
      --face->count;
      recent.pop_back();
      if (face->count == 0 && painting == 0) {
        bytes -= faceBytes;
        const QString key = face->key;
        faces.remove(key);
      }
    }
  }
};

GlyphCache::GlyphCache(std::int64_t budget) : d(std::make_unique<Impl>()) {
  d->budget = std::max<std::int64_t>(budget, 0);
}
GlyphCache::~GlyphCache() = default;

GlyphCache& GlyphCache::shared() {
  thread_local GlyphCache cache;
  return cache;
}

std::int64_t GlyphCache::bytes() const {
  return d->bytes;
}
std::int64_t GlyphCache::budget() const {
  return d->budget;
}
int GlyphCache::glyphCount() const {
  return int(d->recent.size());
}
void GlyphCache::clear() {
  d->recent.clear();
  d->faces.clear();
  d->bytes = 0;
}

struct Paragraph::Impl {
  ParagraphSpec paraSpec;
  double maxWidth = 0;
  QHash<int, InlineBox> objects;   // by offset
  std::vector<int> objectOffsets;  // ascending
  QHash<int, int> placeholderAt;   // offset to index into paraSpec.placeholders
  QHash<int, int> placeholderOfId;
  std::vector<std::shared_ptr<const BlockLayout>> blocks;
  std::vector<int> blockStarts;
  std::vector<Resolved> styles;
  std::vector<Piece> pieces;
  QList<LineMetrics> lines;
  std::vector<LineRef> refs;
  std::vector<bool> graphemeStart;  // per offset 0..length
  std::vector<int> wordBounds;
  double height = 0;
  double longest = 0;

  int length() const { return int(paraSpec.text.size()); }
  QTextLine qline(int k) const { return refs[size_t(k)].layout->lineAt(refs[size_t(k)].index); }
  double xOf(int k, int offset) const { return qline(k).cursorToX(offset - refs[size_t(k)].blockStart) / S; }
  int pieceAt(int offset) const {
    auto it = std::upper_bound(pieces.begin(), pieces.end(), offset, [](int o, const Piece& p) { return o < p.start; });
    return int(it - pieces.begin()) - 1;
  }
  int placeholderIndex(int id) const { return placeholderOfId.value(id, -1); }

  void buildPieces();
  void buildBlocks();
  std::shared_ptr<const BlockLayout> makeBlock(int start, int end, int lineFeedStyle,
                                               const std::vector<QTextCharFormat>& formats) const;
  void layoutBlock(const BlockLayout& block) const;
  void measureLines();
  void buildBoundaries();
  const LineGlyphs& glyphsOf(int line) const;
  template <class Visible>
  void paintText(QPainter& painter, QPointF origin, std::optional<QRectF> clip, GlyphCache::Impl& glyphs,
                 const Visible& visible) const;
  // Calls f(line, start, end, piece) for each part of start..end on one line
  // and in one piece.
  template <class F>
  void forEachPart(int start, int end, F&& f) const;
  QRectF partRect(int line, int start, int end, int piece, BoxHeight mode) const;
  std::optional<QRectF> placeholderBox(int index) const;
  // The line of an offset, downstream.
  int lineOf(int offset) const {
    auto it =
        std::upper_bound(lines.begin(), lines.end(), offset, [](int o, const LineMetrics& m) { return o < m.start; });
    return std::max(0, int(it - lines.begin()) - 1);
  }
};

void Paragraph::Impl::buildPieces() {
  const int n = length();
  // Where several placeholders claim one offset, or one id, the last wins.
  for (int i = 0; i < paraSpec.placeholders.size(); ++i) {
    const Placeholder& p = paraSpec.placeholders[i];
    placeholderOfId.insert(p.id, i);
    if (p.offset >= 0 && p.offset < n && paraSpec.text[p.offset] == QChar(0xFFFC)) {
      objects.insert(p.offset, p.box);
      placeholderAt.insert(p.offset, i);
    }
  }
  objectOffsets.assign(objects.keyBegin(), objects.keyEnd());
  std::sort(objectOffsets.begin(), objectOffsets.end());

  styles.push_back(resolve(paraSpec.base, paraSpec.base));
  QList<StyledRun> runs = paraSpec.runs;
  std::stable_sort(runs.begin(), runs.end(), [](const StyledRun& a, const StyledRun& b) { return a.start < b.start; });
  // Runs repeat a few styles; each distinct one is resolved once.
  std::vector<std::pair<TextStyle, int>> seen;
  auto styleIndex = [&](const TextStyle& s) {
    for (const auto& [style, index] : seen)
      if (style == s) return index;
    styles.push_back(resolve(s, paraSpec.base));
    seen.emplace_back(s, int(styles.size()) - 1);
    return int(styles.size()) - 1;
  };
  auto add = [&](int from, int to, int style) {
    int s = from;
    for (auto it = std::lower_bound(objectOffsets.begin(), objectOffsets.end(), from);
         it != objectOffsets.end() && *it < to; ++it) {
      const int i = *it;
      if (i > s) pieces.push_back({s, i, style, -1});
      pieces.push_back({i, i + 1, style, placeholderAt.value(i)});
      s = i + 1;
    }
    if (to > s) pieces.push_back({s, to, style, -1});
  };
  int at = 0;
  for (const StyledRun& r : runs) {
    const int s = std::clamp(std::max(r.start, at), 0, n);
    const int e = std::clamp(r.end, 0, n);
    if (e <= s) continue;
    if (s > at) add(at, s, 0);
    add(s, e, styleIndex(r.style));
    at = e;
  }
  if (at < n) add(at, n, 0);
}

void Paragraph::Impl::buildBlocks() {
  std::vector<QTextCharFormat> formats;
  formats.reserve(styles.size());
  for (const Resolved& r : styles) {
    QTextCharFormat f;
    f.setFont(r.font, QTextCharFormat::FontPropertiesAll);
    f.setForeground(QColor::fromRgba(r.color));
    formats.push_back(f);
  }
  // What a block's layout depends on: the width, its text, the formats of
  // its pieces and of the line feed before it, and its objects' sizes.
  std::vector<QByteArray> looks;
  looks.reserve(styles.size());
  for (const Resolved& r : styles) {
    // Every family of the list, and the size to the last bit: a font's key
    // names only the first family and rounds the size.
    QByteArray look = r.families.join(',').toUtf8() + '|' + r.font.key().toUtf8() + '|';
    const double size = r.font.pointSizeF();
    look.append(reinterpret_cast<const char*>(&size), sizeof size);
    looks.push_back(look + '|' + QByteArray::number(r.color) + '|');
  }
  const QString& text = paraSpec.text;
  BlockCache& cache = BlockCache::shared();
  int start = 0, lineFeedStyle = -1;
  for (int i = 0; i <= length(); ++i) {
    if (i < length() && text[i] != u'\n') continue;
    QByteArray key;
    key.append(reinterpret_cast<const char*>(&maxWidth), sizeof maxWidth);
    key.append(lineFeedStyle >= 0 ? looks[size_t(lineFeedStyle)] : QByteArray("-|"));
    key.append(reinterpret_cast<const char*>(text.constData() + start), qsizetype(i - start) * 2);
    for (int p = std::max(0, pieceAt(start)); p < int(pieces.size()) && pieces[size_t(p)].start < i; ++p) {
      const Piece& piece = pieces[size_t(p)];
      if (piece.end <= start) continue;  // before an empty last block
      const int from = std::max(piece.start, start) - start, to = std::min(piece.end, i) - start;
      key.append(reinterpret_cast<const char*>(&from), sizeof from);
      key.append(reinterpret_cast<const char*>(&to), sizeof to);
      key.append(looks[size_t(piece.style)]);
      if (piece.placeholder >= 0) {
        const InlineBox& box = paraSpec.placeholders[piece.placeholder].box;
        key.append(reinterpret_cast<const char*>(&box), sizeof box);
      }
    }
    std::shared_ptr<const BlockLayout> block = cache.find(key);
    if (!block) {
      block = makeBlock(start, i, lineFeedStyle, formats);
      cache.insert(key, block);
    }
    blocks.push_back(std::move(block));
    blockStarts.push_back(start);
    if (i < length()) {
      const int p = pieceAt(i);
      lineFeedStyle = p >= 0 ? pieces[size_t(p)].style : 0;
    }
    start = i + 1;
  }
}

std::shared_ptr<const BlockLayout> Paragraph::Impl::makeBlock(int start, int end, int lineFeedStyle,
                                                              const std::vector<QTextCharFormat>& formats) const {
  auto block = std::make_shared<BlockLayout>();
  for (auto it = std::lower_bound(objectOffsets.begin(), objectOffsets.end(), start);
       it != objectOffsets.end() && *it < end; ++it)
    block->objects.insert(*it - start, objects.value(*it));
  QTextDocument& doc = block->doc;
  doc.setDocumentLayout(new UnitLayout(&doc, &block->objects));
  doc.documentLayout()->setPaintDevice(unitDevice());
  doc.setUndoRedoEnabled(false);
  QTextCursor cursor(&doc);
  // Inside an edit block the cursor does not ask the layout for its x after
  // every insert, which would itemize the block each time.
  cursor.beginEditBlock();
  // A block after a line feed carries the line feed's format, as Qt gives it.
  if (lineFeedStyle >= 0) cursor.setBlockCharFormat(formats[size_t(lineFeedStyle)]);
  const QString& text = paraSpec.text;
  for (int p = std::max(0, pieceAt(start)); p < int(pieces.size()) && pieces[size_t(p)].start < end; ++p) {
    const Piece& piece = pieces[size_t(p)];
    if (piece.end <= start) continue;
    QTextCharFormat format = formats[size_t(piece.style)];
    if (piece.placeholder >= 0) {
      format.setObjectType(objectType);
      cursor.insertText(QString(QChar(0xFFFC)), format);
      continue;
    }
    const int from = std::max(piece.start, start), to = std::min(piece.end, end);
    if (to > from) cursor.insertText(text.mid(from, to - from), format);
  }
  cursor.endEditBlock();
  layoutBlock(*block);
  return block;
}

void Paragraph::Impl::layoutBlock(const BlockLayout& block) const {
  QTextLayout* tl = block.layout();
  QTextOption option(Qt::AlignLeft);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setUseDesignMetrics(true);
  tl->setTextOption(option);
  const QString text = block.doc.begin().text();
  const bool hasObjects = !block.objects.isEmpty();
  std::optional<QTextBoundaryFinder> breaks;
  if (hasObjects) breaks.emplace(QTextBoundaryFinder::Line, text);
  tl->beginLayout();
  for (;;) {
    QTextLine line = tl->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(maxWidth * S);
    line.setPosition(QPointF(0, 0));  // lines are placed in doubles by the engine
    // Qt breaks after an inline object even where no break is allowed (before
    // ",", ".", ")" …): narrow that line to the object's left edge so that
    // the object moves down with what follows it.
    for (int round = 0; hasObjects && round < 8; ++round) {
      const int end = line.textStart() + line.textLength();
      const int last = end - 1;
      if (end >= text.size() || last <= line.textStart() || !block.objects.contains(last)) break;
      breaks->setPosition(end);
      if (breaks->isAtBoundary()) break;
      line.setLineWidth(line.cursorToX(last));
    }
  }
  tl->endLayout();
}

void Paragraph::Impl::measureLines() {
  double top = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    QTextLayout* tl = blocks[b]->layout();
    const int base = blockStarts[b];
    const bool last = b + 1 == blocks.size();
    for (int i = 0; i < tl->lineCount(); ++i) {
      const QTextLine ql = tl->lineAt(i);
      LineMetrics m;
      m.start = base + ql.textStart();
      m.end = m.start + ql.textLength();
      m.hardBreak = i + 1 == tl->lineCount() && !last;
      double asc = 0, desc = 0;
      if (m.start == m.end) {
        // An empty line takes the style of its own line feed.
        const int p = pieceAt(m.start);
        const Resolved& r = !last && p >= 0 ? styles[size_t(pieces[size_t(p)].style)] : styles[0];
        asc = r.ascent;
        desc = r.descent;
      } else {
        for (int p = std::max(0, pieceAt(m.start)); p < int(pieces.size()) && pieces[size_t(p)].start < m.end; ++p) {
          const Piece& piece = pieces[size_t(p)];
          if (piece.placeholder >= 0) {
            const InlineBox& b = paraSpec.placeholders[piece.placeholder].box;
            asc = std::max(asc, b.baseline);
            desc = std::max(desc, b.height - b.baseline);
          } else {
            asc = std::max(asc, styles[size_t(piece.style)].ascent);
            desc = std::max(desc, styles[size_t(piece.style)].descent);
          }
        }
      }
      m.top = top;
      m.ascent = asc;
      m.descent = desc;
      m.height = asc + desc;
      m.baseline = top + asc;
      m.width = std::min(ql.naturalTextWidth() / S, maxWidth);
      top += m.height;
      longest = std::max(longest, m.width);
      lines.append(m);
      refs.push_back({tl, base, i, int(b)});
    }
  }
  height = top;
}

void Paragraph::Impl::buildBoundaries() {
  const int n = length();
  graphemeStart.assign(size_t(n) + 1, false);
  QTextBoundaryFinder g(QTextBoundaryFinder::Grapheme, paraSpec.text);
  for (int p = 0; p >= 0; p = int(g.toNextBoundary())) graphemeStart[size_t(p)] = true;
  graphemeStart[0] = graphemeStart[size_t(n)] = true;
  QTextBoundaryFinder w(QTextBoundaryFinder::Word, paraSpec.text);
  for (int p = 0; p >= 0; p = int(w.toNextBoundary())) wordBounds.push_back(p);
  if (wordBounds.back() != n) wordBounds.push_back(n);
}

const LineGlyphs& Paragraph::Impl::glyphsOf(int k) const {
  const LineRef& ref = refs[size_t(k)];
  const BlockLayout& block = *blocks[size_t(ref.block)];
  std::lock_guard guard(block.glyphLock);
  if (block.lineGlyphs.empty()) block.lineGlyphs.resize(size_t(ref.layout->lineCount()));
  std::unique_ptr<LineGlyphs>& line = block.lineGlyphs[size_t(ref.index)];
  if (line) return *line;
  // Equal blocks have equal pieces (their colours and objects included), so
  // what is gathered here holds for every paragraph sharing the block.
  line = std::make_unique<LineGlyphs>();
  const QTextLine ql = qline(k);
  line->ascent = ql.ascent() / S;
  forEachPart(lines[k].start, lines[k].end, [&](int, int s, int e, int p) {
    const Piece& piece = pieces[size_t(p)];
    if (piece.placeholder >= 0) return;
    const std::uint32_t color = styles[size_t(piece.style)].color;
    for (const QGlyphRun& run : ql.glyphRuns(s - ref.blockStart, e - s)) {
      const QRawFont font = run.rawFont();
      auto look = std::find_if(block.looks.begin(), block.looks.end(),
                               [&](const GlyphLook& l) { return l.color == color && l.font == font; });
      if (look == block.looks.end()) look = block.looks.insert(look, {font, color});
      const QList<quint32> indexes = run.glyphIndexes();
      const QList<QPointF> positions = run.positions();
      line->runs.push_back({&*look, qsizetype(line->glyphs.size()), indexes.size(), run});
      for (qsizetype i = 0; i < indexes.size(); ++i)
        line->glyphs.push_back({indexes[i], positions[i].x() / S, positions[i].y() / S});
    }
  });
  return *line;
}

template <class Visible>
void Paragraph::Impl::paintText(QPainter& painter, QPointF origin, std::optional<QRectF> clip, GlyphCache::Impl& glyphs,
                                const Visible& visible) const {
  // Qt's own text drawing for a run: on vector devices, through rotations,
  // and at sizes where glyph images would not pay.
  const QTransform world = painter.worldTransform();
  auto drawRun = [&](int k, const QGlyphRun& run, std::uint32_t color) {
    const QTextLine ql = qline(k);
    painter.save();
    painter.setWorldTransform(world);
    painter.translate(origin.x(), origin.y() + lines[k].baseline);
    painter.scale(1 / S, 1 / S);
    painter.setPen(QColor::fromRgba(color));
    painter.drawGlyphRun(QPointF(0, -ql.ascent()), run);
    painter.restore();
  };
  QPaintDevice* target = painter.device();
  QPaintEngine* engine = painter.paintEngine();
  const QTransform device = painter.deviceTransform();
  const double scale = device.m11();
  const bool raster = target && engine && engine->type() == QPaintEngine::Raster &&
                      device.type() <= QTransform::TxScale && scale > 0 &&
                      std::abs(device.m22() - scale) <= 1e-9 * scale;
  // Device pixels that can show; glyphs wholly outside are not drawn.
  QRectF area;
  // What the engine may paint: in a widget, the part of the window's back
  // buffer being repainted.
  const QRegion system = raster ? engine->systemClip() : QRegion();
  if (raster) {
    // What the painter adds below the world transform (a redirection, the
    // device pixel ratio) is undone while images are drawn at device pixels.
    const QTransform below = world.inverted() * device;
    area = below.mapRect(QRectF(0, 0, target->width(), target->height()));
    if (painter.hasClipping()) area &= device.mapRect(painter.clipBoundingRect());
    if (clip) area &= device.mapRect(*clip);
    if (!system.isEmpty()) area &= QRectF(system.boundingRect());
    painter.save();
    painter.setWorldTransform(device.inverted() * world);
  }
  // Into a plain image the masks are blended here: a painter call per glyph
  // would cost more than the glyph. A widget paints into such an image too,
  // its window's back buffer, which its engine draws on.
  QImage* image = nullptr;
  std::vector<QRect> imageAreas;  // where blending may write, device pixels
  QPaintDevice* pixels = raster ? engine->paintDevice() : nullptr;
  if (pixels && pixels->devType() == QInternal::Image && painter.opacity() >= 1 &&
      painter.compositionMode() == QPainter::CompositionMode_SourceOver) {
    auto* candidate = static_cast<QImage*>(pixels);
    if (candidate->format() == QImage::Format_ARGB32_Premultiplied || candidate->format() == QImage::Format_RGB32) {
      QRegion allowed(area.toAlignedRect() & candidate->rect());
      // Under the transform set above, the clip comes back in device pixels
      // as it was given, not rounded through the page's scale.
      if (painter.hasClipping()) allowed &= painter.clipRegion();
      if (!system.isEmpty()) allowed &= system;
      // A clip of many pieces is left to the painter.
      if (allowed.rectCount() <= 16) {
        image = candidate;
        imageAreas.assign(allowed.begin(), allowed.end());
      }
    }
  }
  // Writes where the painter writes, without detaching the image.
  auto* bits = image ? reinterpret_cast<QRgb*>(const_cast<uchar*>(image->constBits())) : nullptr;
  const qsizetype stride = image ? image->bytesPerLine() / 4 : 0;
  const BlendKernel kernel = bestBlendKernel();
  auto blendInto = [&](const QRect& into, const GlyphCache::Impl::Glyph& g, QRgb color, int x, int y) {
    const int areaRight = into.right() + 1;
    const int left = std::max(x, into.left()), right = std::min(x + g.width, areaRight);
    const int top = std::max(y, into.top()), bottom = std::min(y + g.height, into.bottom() + 1);
    if (left >= right || top >= bottom) return;
    // Whole groups of eight where the mask's empty padding and the area
    // allow: blending nothing leaves a pixel as it was, and is cheaper than
    // blending the last few pixels one by one.
    int width = right - left;
    const int whole = (width + 7) & ~7;
    if (left - x + whole <= g.stride && left + whole <= areaRight) width = whole;
    blendMask(g.mask.data() + qsizetype(top - y) * g.stride + (left - x), g.stride, width, bottom - top, color,
              bits + qsizetype(top) * stride + left, stride, kernel);
  };
  auto blend = [&](const GlyphCache::Impl::Glyph& g, QRgb color, int x, int y) {
    for (const QRect& into : imageAreas) blendInto(into, g, color, x, y);
  };

  // Faces are found once per look and paint, not per run or glyph.
  std::vector<std::pair<const GlyphLook*, GlyphCache::Impl::Face*>> faces;
  auto faceOf = [&](const GlyphLook& look, double size) -> GlyphCache::Impl::Face& {
    for (const auto& [l, f] : faces)
      if (l == &look) return *f;
    faces.emplace_back(&look, &glyphs.face(look.font, size, look.color));
    return *faces.back().second;
  };
  glyphs.beginPaint();
  const double m11 = device.m11(), m22 = device.m22(), dx = device.dx(), dy = device.dy();
  for (int k = 0; k < lines.size(); ++k) {
    if (!visible(k)) continue;
    const LineGlyphs& line = glyphsOf(k);
    const double lineY = origin.y() + lines[k].baseline - line.ascent;
    for (const LineGlyphs::Run& run : line.runs) {
      const GlyphLook& look = *run.look;
      const double size = look.font.pixelSize() * scale / S;
      if (!raster || size < 2 || size > 512) {
        drawRun(k, run.glyphs, look.color);
        continue;
      }
      GlyphCache::Impl::Face& face = faceOf(look, size);
      const QRgb premultiplied = qPremultiply(look.color);
      const double xMax = area.right() + size, xMin = area.left() - 2 * size;
      const double yMin = area.top() - size, yMax = area.bottom() + 2 * size;
      for (qsizetype i = run.first; i < run.first + run.count; ++i) {
        const LineGlyphs::Glyph& placed = line.glyphs[size_t(i)];
        // The device transform is a scale and a move: mapped as Qt maps it.
        const double penX = m11 * (origin.x() + placed.x) + dx, penY = m22 * (lineY + placed.y) + dy;
        if (penX > xMax || penX < xMin || penY < yMin || penY > yMax) continue;
        // Quarter pixels across, as Qt positions its own glyph images;
        // whole pixels down, on the baseline.
        double x = std::floor(penX);
        int quarter = int(std::floor((penX - x) * 4 + 1e-6));
        if (quarter == 4) {
          x += 1;
          quarter = 0;
        }
        GlyphCache::Impl::Glyph& g = glyphs.glyph(face, placed.index, quarter);
        if (g.empty()) continue;
        const int atX = int(x) + g.offset.x(), atY = int(std::lround(penY)) + g.offset.y();
        if (image)
          blend(g, premultiplied, atX, atY);
        else
          painter.drawImage(QPoint(atX, atY), glyphs.image(g));
      }
    }
  }
  glyphs.endPaint();
  if (raster) painter.restore();
}

template <class F>
void Paragraph::Impl::forEachPart(int start, int end, F&& f) const {
  start = std::clamp(start, 0, length());
  end = std::clamp(end, 0, length());
  if (start >= end) return;
  auto first =
      std::lower_bound(lines.begin(), lines.end(), start, [](const LineMetrics& m, int o) { return m.end <= o; });
  for (int k = int(first - lines.begin()); k < lines.size() && lines[k].start < end; ++k) {
    const int a = std::max(start, lines[k].start);
    const int b = std::min(end, lines[k].end);
    for (int p = std::max(0, pieceAt(a)); p < int(pieces.size()) && pieces[size_t(p)].start < b; ++p) {
      const int s = std::max(a, pieces[size_t(p)].start);
      const int e = std::min(b, pieces[size_t(p)].end);
      if (s < e) f(k, s, e, p);
    }
  }
}

QRectF Paragraph::Impl::partRect(int line, int start, int end, int piece, BoxHeight mode) const {
  const double x1 = xOf(line, start);
  const double x2 = xOf(line, end);
  const LineMetrics& m = lines[line];
  const Piece& p = pieces[size_t(piece)];
  double top = m.top, bottom = m.top + m.height;
  if (mode != BoxHeight::line) {
    if (p.placeholder >= 0) {
      const InlineBox& b = paraSpec.placeholders[p.placeholder].box;
      top = m.baseline - b.baseline;
      bottom = top + b.height;
    } else {
      const Resolved& r = styles[size_t(p.style)];
      top = m.baseline - (mode == BoxHeight::run ? r.ascent : r.fontAscent);
      bottom = m.baseline + (mode == BoxHeight::run ? r.descent : r.fontDescent);
    }
  }
  return QRectF(QPointF(std::min(x1, x2), top), QPointF(std::max(x1, x2), bottom));
}

Paragraph::Paragraph(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Paragraph::~Paragraph() = default;

std::shared_ptr<const Paragraph> Paragraph::layout(ParagraphSpec paraSpec, double maxWidth) {
  auto impl = std::make_unique<Impl>();
  impl->paraSpec = std::move(paraSpec);
  impl->maxWidth = std::isfinite(maxWidth) ? std::clamp(maxWidth, 0.0, widestLine) : widestLine;
  impl->buildPieces();
  impl->buildBlocks();
  impl->measureLines();
  impl->buildBoundaries();
  return std::shared_ptr<const Paragraph>(new Paragraph(std::move(impl)));
}

void Paragraph::forgetSharedBlocks() {
  BlockCache::shared().clear();
}

const ParagraphSpec& Paragraph::paraSpec() const {
  return d->paraSpec;
}
double Paragraph::maxWidth() const {
  return d->maxWidth;
}
double Paragraph::height() const {
  return d->height;
}
double Paragraph::longestLine() const {
  return d->longest;
}
const QList<LineMetrics>& Paragraph::lines() const {
  return d->lines;
}

int Paragraph::lineAt(TextPosition position) const {
  const auto& lines = d->lines;
  const int o = std::clamp(position.offset, 0, d->length());
  auto it = std::lower_bound(lines.begin(), lines.end(), o, [](const LineMetrics& m, int v) { return m.end < v; });
  int k = std::min(int(it - lines.begin()), int(lines.size()) - 1);
  if (position.affinity == Affinity::downstream && k + 1 < lines.size() && !lines[k].hardBreak && lines[k].end == o &&
      lines[k + 1].start == o)
    ++k;
  return k;
}

QRectF Paragraph::caretRect(TextPosition position) const {
  const int k = lineAt(position);
  const int o = std::clamp(position.offset, d->lines[k].start, d->lines[k].end);
  const LineMetrics& m = d->lines[k];
  return QRectF(d->xOf(k, o), m.top, 0, m.height);
}

TextPosition Paragraph::positionAt(QPointF point) const {
  const auto& lines = d->lines;
  int k = 0;
  while (k + 1 < lines.size() && point.y() >= lines[k].top + lines[k].height) ++k;
  const LineMetrics& m = lines[k];
  const double x = point.x();
  // Carets grow left to right along a line, so the nearest one is found by
  // bisection. QTextLine::xToCursor misses by a grapheme after a wrapped
  // line's trailing blank and after emoji drawn from fallback glyphs.
  int lo = m.start, hi = m.end;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (d->xOf(k, mid) < x)
      lo = mid + 1;
    else
      hi = mid;
  }
  int after = lo;
  while (after < m.end && !d->graphemeStart[size_t(after)]) ++after;
  int before = after > m.start ? previousGrapheme(after) : after;
  before = std::max(before, m.start);
  const int best =
      std::abs(d->xOf(k, before) - x) <= std::abs(d->xOf(k, after) - x) && d->xOf(k, before) < x ? before : after;
  const bool softEnd = best == m.end && !m.hardBreak && k + 1 < lines.size() && m.end > m.start;
  return {best, softEnd ? Affinity::upstream : Affinity::downstream};
}

QList<QRectF> Paragraph::boxes(int start, int end, BoxHeight mode) const {
  QList<QRectF> out;
  int lastLine = -1;
  d->forEachPart(start, end, [&](int k, int s, int e, int p) {
    const QRectF r = d->partRect(k, s, e, p, mode);
    if (!out.isEmpty() && lastLine == k && out.last().top() == r.top() && out.last().bottom() == r.bottom() &&
        std::abs(out.last().right() - r.left()) < 1e-9)
      out.last().setRight(r.right());
    else
      out.append(r);
    lastLine = k;
  });
  return out;
}

std::optional<QRectF> Paragraph::Impl::placeholderBox(int index) const {
  const Placeholder& ph = paraSpec.placeholders[index];
  if (!objects.contains(ph.offset)) return std::nullopt;
  const int k = lineOf(ph.offset);
  const LineMetrics& m = lines[k];
  return QRectF(xOf(k, ph.offset), m.baseline - ph.box.baseline, ph.box.width, ph.box.height);
}

std::optional<QRectF> Paragraph::placeholderRect(int id) const {
  const int i = d->placeholderIndex(id);
  if (i < 0) return std::nullopt;
  return d->placeholderBox(i);
}

std::pair<int, int> Paragraph::wordAt(int offset) const {
  const auto& b = d->wordBounds;
  const int o = std::clamp(offset, 0, d->length());
  auto it = std::upper_bound(b.begin(), b.end(), o);
  if (it == b.end()) return b.size() >= 2 ? std::pair{b[b.size() - 2], b.back()} : std::pair{o, o};
  if (it == b.begin()) return {o, o};
  return {*(it - 1), *it};
}

int Paragraph::nextGrapheme(int offset) const {
  const int n = d->length();
  int o = std::clamp(offset, 0, n);
  if (o == n) return n;
  for (++o; o < n && !d->graphemeStart[size_t(o)]; ++o) {
  }
  return o;
}

int Paragraph::previousGrapheme(int offset) const {
  int o = std::clamp(offset, 0, d->length());
  if (o == 0) return 0;
  for (--o; o > 0 && !d->graphemeStart[size_t(o)]; --o) {
  }
  return o;
}

void Paragraph::paint(QPainter& painter, QPointF origin, const QList<Overlay>& overlays,
                      const PlaceholderPainter& placeholders, std::optional<QRectF> clip) const {
  paint(painter, origin, overlays, placeholders, clip, GlyphCache::shared());
}

void Paragraph::paint(QPainter& painter, QPointF origin, const QList<Overlay>& overlays,
                      const PlaceholderPainter& placeholders, std::optional<QRectF> clip, GlyphCache& glyphs) const {
  const auto& lines = d->lines;
  auto visible = [&](int k) {
    if (!clip) return true;
    const double top = origin.y() + lines[k].top;
    return top <= clip->bottom() && top + lines[k].height >= clip->top();
  };
  painter.save();
  painter.setPen(Qt::NoPen);
  // Backgrounds are painted here rather than put into formats, so that a
  // selection or preview never splits shaping or needs a new layout.
  for (int p = 0; p < int(d->pieces.size()); ++p) {
    const Piece& piece = d->pieces[size_t(p)];
    const Resolved& r = d->styles[size_t(piece.style)];
    if (!r.background || piece.placeholder >= 0) continue;
    d->forEachPart(piece.start, piece.end, [&](int k, int s, int e, int q) {
      if (visible(k))
        painter.fillRect(d->partRect(k, s, e, q, BoxHeight::run).translated(origin), QColor::fromRgba(*r.background));
    });
  }
  for (const Overlay& o : overlays) {
    if (!o.background) continue;
    d->forEachPart(o.start, o.end, [&](int k, int s, int e, int q) {
      if (visible(k))
        painter.fillRect(d->partRect(k, s, e, q, BoxHeight::run).translated(origin), QColor::fromRgba(*o.background));
    });
  }
  d->paintText(painter, origin, clip, *glyphs.d, visible);
  // Decorations are drawn here: formats have no colour for a strike line.
  auto line = [&](double x1, double x2, double y, double thickness, std::uint32_t color) {
    painter.fillRect(QRectF(origin.x() + x1, origin.y() + y - thickness / 2, x2 - x1, thickness),
                     QColor::fromRgba(color));
  };
  for (int p = 0; p < int(d->pieces.size()); ++p) {
    const Piece& piece = d->pieces[size_t(p)];
    const Resolved& r = d->styles[size_t(piece.style)];
    if ((!r.underline && !r.strike) || piece.placeholder >= 0) continue;
    d->forEachPart(piece.start, piece.end, [&](int k, int s, int e, int) {
      if (!visible(k)) return;
      const double x1 = d->xOf(k, s), x2 = d->xOf(k, e);
      const double t = std::max(r.lineWidth, r.size / 20);
      if (r.underline) line(x1, x2, lines[k].baseline + r.underlinePos, t, r.decorationColor);
      if (r.strike) line(x1, x2, lines[k].baseline - r.strikePos, t, r.decorationColor);
    });
  }
  for (const Overlay& o : overlays) {
    if (!o.underline) continue;
    d->forEachPart(o.start, o.end, [&](int k, int s, int e, int q) {
      if (!visible(k)) return;
      const Resolved& r = d->styles[size_t(d->pieces[size_t(q)].style)];
      line(d->xOf(k, s), d->xOf(k, e), lines[k].baseline + r.underlinePos, std::max(r.lineWidth, r.size / 20),
           *o.underline);
    });
  }
  if (placeholders)
    for (int i = 0; i < d->paraSpec.placeholders.size(); ++i) {
      const Placeholder& ph = d->paraSpec.placeholders[i];
      // Measured only when it shows: measuring shapes its line.
      if (!visible(d->lineOf(ph.offset))) continue;
      const std::optional<QRectF> rect = d->placeholderBox(i);
      if (!rect) continue;
      painter.save();
      placeholders(painter, rect->translated(origin), ph);
      painter.restore();
    }
  painter.restore();
}

// A 72-dpi device: point sizes are pixel sizes, whatever the screens say.
QPaintDevice* unitDevice() {
  // Every measurer comes here first: no layout may see a fallback font.
  ensureAppFonts();
  static QImage device = [] {
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    return image;
  }();
  return &device;
}

}  // namespace plumwick
