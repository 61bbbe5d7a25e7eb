#pragma once
// The fonts of the maths engine: one OpenType font held as bytes, read through
// HarfBuzz for metrics, MATH tables and shaping, and through QRawFont (made from
// the same bytes, so glyph ids agree) for painting. Values are in em, y down.
#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

namespace plumwick {

// One size variant of a stretchy glyph.
struct GlyphVariant {
  quint32 gid = 0;
  double advance = 0;  // along the stretch direction
};

// One part of a glyph assembly, in the order they are put together (bottom to
// top, or left to right).
struct AssemblyPart {
  quint32 gid = 0;
  double startConnector = 0;
  double endConnector = 0;
  double fullAdvance = 0;
  bool extender = false;
};

// A glyph out of shaping: `cluster` is the UTF-16 offset of its source text.
struct ShapedGlyph {
  quint32 gid = 0;
  int cluster = 0;
  double advance = 0;
  double xOffset = 0;
  double yOffset = 0;  // y down
};

class OtFont {
 public:
  // A font over the given bytes, or null when they hold no usable font.
  static std::unique_ptr<OtFont> fromBytes(const QByteArray& bytes);
  static std::unique_ptr<OtFont> fromFile(const QString& path);
  // A font over the tables of a font Qt found (for characters our fonts lack).
  static std::unique_ptr<OtFont> fromRawFont(const QRawFont& raw);
  ~OtFont();
  OtFont(const OtFont&) = delete;
  OtFont& operator=(const OtFont&) = delete;

  bool hasMath() const;
  int unitsPerEm() const { return upem; }
  // The glyph of a code point in HarfBuzz's cmap, 0 when the font has none.
  quint32 glyph(char32_t cp) const;
  // The glyph of a code point as the math script shapes it at a script level
  // (0 text, 1 script, 2 script-script): the ssty feature picks the optical
  // sizes, and it only exists under the math script.
  quint32 mathGlyph(char32_t cp, int scriptLevel) const;
  double advance(quint32 gid) const;
  // Ink box (control box for CFF outlines), y down from the baseline.
  QRectF ink(quint32 gid) const;
  double italic(quint32 gid) const;
  // The top accent attachment x; half the advance when the font has none.
  double topAccent(quint32 gid) const;
  std::vector<GlyphVariant> variants(quint32 gid, bool vertical) const;
  std::vector<AssemblyPart> assembly(quint32 gid, bool vertical) const;
  double minOverlap(bool vertical) const;
  // A MATH constant (an hb_ot_math_constant_t) in em; the percent constants
  // come back as they are.
  double constant(int which) const;
  // Shapes text[start, start+len) with the whole text as context; clusters are
  // offsets into `text`. Results are cached per run.
  std::vector<ShapedGlyph> shape(QStringView text, int start, int len) const;

  const QByteArray& bytes() const { return bytesValue; }
  // The painting font at a pixel size (kept in a small LRU per size).
  QRawFont rawFont(double pixelSize) const;

 private:
  OtFont() = default;
  double readConstant(int which) const;
  QByteArray bytesValue;
  hb_blob_t* blobValue = nullptr;
  hb_face_t* face = nullptr;
  hb_font_t* fontValue = nullptr;
  int upem = 1000;
  std::vector<double> constantsValue;
  mutable std::mutex mutexValue;
  mutable std::unordered_map<quint64, quint32> mathGlyphs;
  mutable std::unordered_map<quint32, QRectF> inks;  // CFF extents cost a charstring run each
  mutable std::unordered_map<QString, std::vector<ShapedGlyph>> runsValue;
  mutable QRawFont baseValue;
  mutable std::list<std::pair<int, QRawFont>> sized;  // most recent first
};

// The engine's shared fonts: Latin Modern Math for maths and Latin Modern
// Roman for \text, read from the program's data folder. Both are kept out of
// the folder whose fonts are registered at start, so no widget picks them up.
// Needs a QGuiApplication (QRawFont needs one).
class MathFonts : public QObject {
  Q_OBJECT
 public:
  // The shared fonts, loaded on first use.
  static MathFonts& shared();
  // Fonts from explicit files (tests); either may fail to load.
  MathFonts(const QString& mathFile, const QString& textFile);

  bool ok() const { return mathValue != nullptr; }
  const OtFont& math() const { return *mathValue; }
  // The roman text font, or null when it is missing.
  const OtFont* text() const { return textValue.get(); }
  // The font that draws a code point: maths, then roman, then a font of the
  // system that has it; null when none has.
  const OtFont* fontFor(char32_t cp) const;
  // A system font for a code point neither of ours has, or null.
  const OtFont* fallbackFor(char32_t cp) const;

  // Loads the fonts that laid-out items need. The bundled fonts load
  // synchronously on first use and system fonts when a layout asks for them,
  // so the preload is already complete; fontsLoaded is for fonts that would
  // arrive later.
  template <class Items>
  QFuture<void> load(const Items&) const {
    return QtFuture::makeReadyFuture();
  }

  // The files the shared fonts are read from.
  static QString mathFontFile();
  static QString textFontFile();

 signals:
  void fontsLoaded();

 private:
  std::unique_ptr<OtFont> mathValue;
  std::unique_ptr<OtFont> textValue;
  mutable std::mutex mutexValue;
  mutable std::unordered_map<QString, std::unique_ptr<OtFont>> fallbacks;  // by family and style
  mutable std::unordered_map<char32_t, const OtFont*> fallbackOf;
};

}  // namespace plumwick
