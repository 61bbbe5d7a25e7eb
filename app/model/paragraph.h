#pragma once
// The one paragraph engine of the program: styled runs and inline boxes laid
// out in page units on a fixed 72-dpi basis without hinting, so every user
// (page text, text boxes, thumbnails, export) breaks lines identically at any
// zoom. Layouts are immutable and may be shared.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

class QPaintDevice;

namespace plumwick {

// Font size a run takes when neither it nor the paragraph's base names one.
inline constexpr double defaultTextSize = 14;

// The look of a run. Absent values are taken from the paragraph's base style.
struct TextStyle {
  QStringList families;  // first choice first
  std::optional<double> size;
  int weight = 400;
  bool italic = false;
  std::optional<std::uint32_t> color;  // ARGB
  std::optional<std::uint32_t> background;
  bool underline = false;
  bool strike = false;
  std::optional<std::uint32_t> decorationColor;  // else the text colour
  // Line height as a multiple of the size, spread above and below the text in
  // proportion to the font's ascent and descent; absent: the font's own.
  std::optional<double> height;

  bool operator==(const TextStyle& other) const = default;
};

// The size of an inline object; baseline is its distance from the box top.
struct InlineBox {
  double width = 0;
  double height = 0;
  double baseline = 0;
  bool operator==(const InlineBox& other) const = default;
};

// A styled range of the paragraph's text (end excluded).
struct StyledRun {
  int start = 0;
  int end = 0;
  TextStyle style;
};

// An inline object standing on a U+FFFC of the text, on the baseline.
struct Placeholder {
  int offset = 0;
  InlineBox box;
  int id = 0;  // the caller's handle, given back when painting
};

// What to lay out. Text outside every run takes the base style; "\n" ends a
// line; a U+FFFC without a placeholder has no size.
struct ParagraphSpec {
  QString text;
  QList<StyledRun> runs;
  QList<Placeholder> placeholders;
  TextStyle base;
};

// At a soft line break one offset is both the end of a line (upstream) and the
// start of the next (downstream).
enum class Affinity { downstream, upstream };
struct TextPosition {
  int offset = 0;
  Affinity affinity = Affinity::downstream;
  bool operator==(const TextPosition& other) const = default;
};

// One laid-out line in page units; end excludes the line feed.
struct LineMetrics {
  int start = 0;
  int end = 0;
  bool hardBreak = false;  // ends at a line feed
  double top = 0;
  double height = 0;
  double ascent = 0;
  double descent = 0;
  double baseline = 0;  // from the paragraph's top
  double width = 0;     // natural width of the line's content
};

// How tall the boxes of a range are: the run's share of its line, the font's
// own ascent and descent, or the whole line.
enum class BoxHeight { run, font, line };

// Something drawn over a range without changing the layout: selection,
// preview, the composing range of an input method.
struct Overlay {
  int start = 0;
  int end = 0;
  std::optional<std::uint32_t> background;
  std::optional<std::uint32_t> underline;
};

// Paints an inline object into its rectangle (page units, painter coordinates).
using PlaceholderPainter = std::function<void(QPainter&, const QRectF&, const Placeholder&)>;

// The 72-dpi device on which every styled text is measured.
QPaintDevice* unitDevice();

// Glyph images for painting text on raster devices: each glyph is rendered
// once per font, device size and quarter-pixel position and drawn as a mask
// in its run's colour, so text costs the same at any zoom. The cache keeps
// at most `budget` bytes and drops the least recently drawn glyphs first.
class GlyphCache {
 public:
  static constexpr std::int64_t defaultBudget = 32 << 20;
  explicit GlyphCache(std::int64_t budget = defaultBudget);
  ~GlyphCache();
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  // The cache of the calling thread, which every paragraph painted there
  // shares (all those of the windows on the UI thread).
  static GlyphCache& shared();

  std::int64_t bytes() const;
  std::int64_t budget() const;
  int glyphCount() const;
  void clear();

  struct Impl;

 private:
  friend class Paragraph;
  std::unique_ptr<Impl> d;
};

class Paragraph {
 public:
  // Lays out within maxWidth page units (infinite for no limit). The blocks
  // between line feeds are shared with earlier layouts made on this thread
  // from the same block, width and formats, so an edit lays out one block.
  static std::shared_ptr<const Paragraph> layout(ParagraphSpec paraSpec, double maxWidth);
  // Forgets the blocks this thread keeps for sharing: the next layouts start
  // from nothing (as a benchmark of whole layouts needs).
  static void forgetSharedBlocks();
  ~Paragraph();
  Paragraph(const Paragraph&) = delete;
  Paragraph& operator=(const Paragraph&) = delete;

  const ParagraphSpec& paraSpec() const;
  double maxWidth() const;
  double height() const;
  // The natural width of the widest line, at most the layout width.
  double longestLine() const;
  const QList<LineMetrics>& lines() const;
  // Index of the line that holds the position.
  int lineAt(TextPosition position) const;

  // The caret before the position's character: zero wide, the line's height.
  QRectF caretRect(TextPosition position) const;
  // The position nearest to a point (paragraph coordinates); never inside a
  // grapheme, upstream at the end of a softly broken line.
  TextPosition positionAt(QPointF point) const;
  int offsetAt(QPointF point) const { return positionAt(point).offset; }

  // Rectangles covering start..end, one per line and run, neighbours of equal
  // height merged.
  QList<QRectF> boxes(int start, int end, BoxHeight mode = BoxHeight::run) const;
  std::optional<QRectF> placeholderRect(int id) const;

  // The word (as a boundary finder sees words) around an offset.
  std::pair<int, int> wordAt(int offset) const;
  int nextGrapheme(int offset) const;
  int previousGrapheme(int offset) const;

  // Paints at origin through any painter transform. Backgrounds of runs and
  // overlays first, then the text, decorations and inline objects. Lines
  // outside clip (painter coordinates) are skipped.
  void paint(QPainter& painter, QPointF origin, const QList<Overlay>& overlays = {},
             const PlaceholderPainter& placeholders = {}, std::optional<QRectF> clip = std::nullopt) const;
  // The same, with glyph images from `glyphs` (the thread's shared cache above).
  void paint(QPainter& painter, QPointF origin, const QList<Overlay>& overlays, const PlaceholderPainter& placeholders,
             std::optional<QRectF> clip, GlyphCache& glyphs) const;

  struct Impl;

 private:
  explicit Paragraph(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> d;
};

}  // namespace plumwick
