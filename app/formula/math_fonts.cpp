/*
 * Loads OpenType fonts and answers glyph lookups, metrics, MATH values and shaped runs through
 * HarfBuzz, with QRawFont for painting. Each HarfBuzz font is scaled to its units per em, so
 * dividing a result by upem gives em. Costly answers sit in caches that const methods fill under
 * the object's mutex. The shared pair is made once a QGuiApplication exists; a character is looked
 * for in the maths font, then the roman one, then a system font that is wrapped once per family
 * and style and kept.
 */
#include "app/formula/math_fonts.h"

#include <hb-ot.h>
#include <hb.h>

#include <QFile>
#include <QFileInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QTextLayout>
#include <cmath>

#include "app/base/app_module.h"

namespace plumwick {

namespace {

// Reaching this limit empties the whole run cache at once; the size cache drops just its least
// recently used entry.
constexpr size_t kRunCacheLimit = 4096;
constexpr size_t kSizeCacheLimit = 12;

QByteArray readAll(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads as empty, which fromBytes turns into a null font.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// The first of the candidate files that exists.
QString firstExisting(const QStringList& files) {
  for (const QString& f : files)
    if (QFileInfo::exists(f)) return f;
  // With no candidate on disk the first is still returned, so the path need not exist and loading
  // from it may give null.
  return files.isEmpty() ? QString() : files.front();
}

}  // namespace

std::unique_ptr<OtFont> OtFont::fromBytes(const QByteArray& bytes) {
  // QRawFont crashes without a QGuiApplication.
  if (bytes.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  // An early return below destroys the half-built font. Its HarfBuzz pointers start as null, which
  // the destroy calls accept.
  std::unique_ptr<OtFont> f(new OtFont);
  f->bytesValue = bytes;
  // The QByteArray member keeps the bytes alive for the blob's lifetime.
  f->blobValue = hb_blob_create(f->bytesValue.constData(), static_cast<unsigned>(f->bytesValue.size()),
                                HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  f->face = hb_face_create(f->blobValue, 0);
  f->upem = int(hb_face_get_upem(f->face));
  // HarfBuzz answers unusable data with an empty face rather than null, so a glyph count of 0 is
  // the sign of failure.
  if (hb_face_get_glyph_count(f->face) == 0 || f->upem <= 0) return nullptr;
  f->fontValue = hb_font_create(f->face);
  hb_font_set_scale(f->fontValue, f->upem, f->upem);
  f->baseValue = QRawFont(f->bytesValue, f->upem, QFont::PreferNoHinting);
  if (!f->baseValue.isValid()) return nullptr;
  if (f->hasMath()) {
    // The constants are numbered from 0 to this last one, so a constant's number is its index in
    // the vector. They are read before the font is handed out, so constant() needs no lock.
    for (int c = 0; c <= int(HB_OT_MATH_CONSTANT_RADICAL_DEGREE_BOTTOM_RAISE_PERCENT); ++c)
      f->constantsValue.push_back(f->readConstant(c));
  }
  return f;
}

std::unique_ptr<OtFont> OtFont::fromFile(const QString& path) {
  return fromBytes(readAll(path));
}

std::unique_ptr<OtFont> OtFont::fromRawFont(const QRawFont& raw) {
  if (!raw.isValid() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  std::unique_ptr<OtFont> f(new OtFont);
  f->baseValue = raw;
  f->upem = int(std::lround(raw.unitsPerEm()));
  if (f->upem <= 0) return nullptr;
  // At a pixel size equal to the units per em, one pixel is one design unit.
  f->baseValue.setPixelSize(f->upem);
  // HarfBuzz asks for tables one at a time; each blob owns its copy.
  auto table = [](hb_face_t*, hb_tag_t tag, void* data) -> hb_blob_t* {
    const auto* font = static_cast<const QRawFont*>(data);
    // The tag packs its four letters with the first in the top byte, so they are unpacked from the
    // top down.
    const char name[4] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag)};
    auto* bytes = new QByteArray(font->fontTable(name));
    return hb_blob_create(bytes->constData(), unsigned(bytes->size()), HB_MEMORY_MODE_READONLY, bytes,
                          [](void* b) { delete static_cast<QByteArray*>(b); });
  };
  // The face keeps a pointer to baseValue and may ask for tables later. That address holds because
  // the object lives on the heap and cannot be copied or moved. A font made this way has no bytes
  // and no blob of its own.
  f->face = hb_face_create_for_tables(table, &f->baseValue, nullptr);
  hb_face_set_upem(f->face, unsigned(f->upem));
  f->fontValue = hb_font_create(f->face);
  hb_font_set_scale(f->fontValue, f->upem, f->upem);
  return f;
}

OtFont::~OtFont() {
  // This body runs before the members are destroyed, so the bytes and the raw font that the face
  // reads from are still there while it is released.
  hb_font_destroy(fontValue);
  hb_face_destroy(face);
  hb_blob_destroy(blobValue);
}

bool OtFont::hasMath() const {
  return hb_ot_math_has_data(face);
}

quint32 OtFont::glyph(char32_t cp) const {
  hb_codepoint_t g = 0;
  return hb_font_get_nominal_glyph(fontValue, cp, &g) ? g : 0;
}

quint32 OtFont::mathGlyph(char32_t cp, int scriptLevel) const {
  const quint32 plain = glyph(cp);
  if (plain == 0 || scriptLevel <= 0) return plain;
  // The level fits in the low byte: "x" (0x78) at level 1 has the key 0x7801.
  const quint64 key = (quint64(cp) << 8) | quint64(scriptLevel);
  std::lock_guard lock(mutexValue);
  if (auto it = mathGlyphs.find(key); it != mathGlyphs.end()) return it->second;
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_codepoints(buf, reinterpret_cast<const hb_codepoint_t*>(&cp), 1, 0, 1);
  hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
  hb_buffer_set_script(buf, HB_SCRIPT_MATH);
  const hb_feature_t ssty{HB_TAG('s', 's', 't', 'y'), unsigned(scriptLevel), HB_FEATURE_GLOBAL_START,
                          HB_FEATURE_GLOBAL_END};
  hb_shape(fontValue, buf, &ssty, 1);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  // The substitution counts only if it yields exactly one glyph; otherwise the plain one is used
  // and cached.
  const quint32 g = n == 1 ? info[0].codepoint : plain;
  hb_buffer_destroy(buf);
  mathGlyphs.emplace(key, g);
  return g;
}

double OtFont::advance(quint32 gid) const {
  return double(hb_font_get_glyph_h_advance(fontValue, gid)) / upem;
}

QRectF OtFont::ink(quint32 gid) const {
  std::lock_guard lock(mutexValue);
  if (auto it = inks.find(gid); it != inks.end()) return it->second;
  hb_glyph_extents_t e{};
  QRectF r;
  // HarfBuzz is y up with a negative height; flip here, once.
  if (hb_font_get_glyph_extents(fontValue, gid, &e))
    r = QRectF(double(e.x_bearing) / upem, -double(e.y_bearing) / upem, double(e.width) / upem,
               -double(e.height) / upem);
  inks.emplace(gid, r);
  return r;
}

double OtFont::italic(quint32 gid) const {
  return double(hb_ot_math_get_glyph_italics_correction(fontValue, gid)) / upem;
}

double OtFont::topAccent(quint32 gid) const {
  return double(hb_ot_math_get_glyph_top_accent_attachment(fontValue, gid)) / upem;
}

std::vector<GlyphVariant> OtFont::variants(quint32 gid, bool vertical) const {
  const hb_direction_t dir = vertical ? HB_DIRECTION_BTT : HB_DIRECTION_LTR;
  hb_ot_math_glyph_variant_t v[64];
  // n carries the array's capacity in and the number of entries written out. The order is the
  // font's own, and stretchGlyph takes the first variant that is long enough.
  unsigned n = 64;
  hb_ot_math_get_glyph_variants(fontValue, gid, dir, 0, &n, v);
  std::vector<GlyphVariant> out;
  for (unsigned i = 0; i < n; ++i) out.push_back({v[i].glyph, double(v[i].advance) / upem});
  return out;
}

std::vector<AssemblyPart> OtFont::assembly(quint32 gid, bool vertical) const {
  const hb_direction_t dir = vertical ? HB_DIRECTION_BTT : HB_DIRECTION_LTR;
  hb_ot_math_glyph_part_t p[32];
  unsigned n = 32;
  // A glyph without an assembly leaves n at 0 and gives an empty list, on which stretchGlyph falls
  // back to a single glyph.
  hb_ot_math_get_glyph_assembly(fontValue, gid, dir, 0, &n, p, nullptr);
  std::vector<AssemblyPart> out;
  for (unsigned i = 0; i < n; ++i) {
    out.push_back({p[i].glyph, double(p[i].start_connector_length) / upem, double(p[i].end_connector_length) / upem,
                   double(p[i].full_advance) / upem, (p[i].flags & HB_OT_MATH_GLYPH_PART_FLAG_EXTENDER) != 0});
  }
  return out;
}

double OtFont::minOverlap(bool vertical) const {
  return double(hb_ot_math_get_min_connector_overlap(fontValue, vertical ? HB_DIRECTION_BTT : HB_DIRECTION_LTR)) / upem;
}

double OtFont::constant(int which) const {
  if (which >= 0 && which < int(constantsValue.size())) return constantsValue[size_t(which)];
  return readConstant(which);
}

double OtFont::readConstant(int which) const {
  const auto c = hb_ot_math_constant_t(which);
  const double v = hb_ot_math_get_constant(fontValue, c);
  switch (c) {
    // Percentages are not lengths, so 70 stays 70, while a length of 250 in a font of 1000 units
    // becomes 0.25 em.
    case HB_OT_MATH_CONSTANT_SCRIPT_PERCENT_SCALE_DOWN:
    case HB_OT_MATH_CONSTANT_SCRIPT_SCRIPT_PERCENT_SCALE_DOWN:
    case HB_OT_MATH_CONSTANT_RADICAL_DEGREE_BOTTOM_RAISE_PERCENT:
      return v;
    default:
      return v / upem;
  }
}

std::vector<ShapedGlyph> OtFont::shape(QStringView text, int start, int len) const {
  // Shaping looks one character beyond the run on either side.
  QString key = text.mid(start, len).toString();
  // The neighbours belong to the key because they can change the shaping: "ff" in "office" is
  // stored under "ff", a zero, "o" and "i". A zero also stands for a missing neighbour.
  key += QChar(0);
  key += start > 0 ? text[start - 1] : QChar(0);
  key += start + len < text.size() ? text[start + len] : QChar(0);
  std::lock_guard lock(mutexValue);
  if (auto it = runsValue.find(key); it != runsValue.end()) {
    std::vector<ShapedGlyph> out = it->second;
    // Cached clusters count from the run's start, so the same run found elsewhere can reuse them:
    // an entry of 1 becomes 8 for a run that starts at 7.
    for (ShapedGlyph& g : out) g.cluster += start;
    return out;
  }
  hb_buffer_t* buf = hb_buffer_create();
  // The whole text goes in with the run marked by offset and length, which gives HarfBuzz the
  // context and makes clusters offsets into the whole text.
  hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(text.utf16()), int(text.size()), unsigned(start), len);
  hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
  // The direction is already set, so this fills in just the script and language.
  hb_buffer_guess_segment_properties(buf);
  hb_shape(fontValue, buf, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  std::vector<ShapedGlyph> out;
  out.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    out.push_back({info[i].codepoint, int(info[i].cluster), double(pos[i].x_advance) / upem,
                   double(pos[i].x_offset) / upem, -double(pos[i].y_offset) / upem});
  }
  hb_buffer_destroy(buf);
  if (runsValue.size() >= kRunCacheLimit) runsValue.clear();
  std::vector<ShapedGlyph> cached = out;
  for (ShapedGlyph& g : cached) g.cluster -= start;
  runsValue.emplace(std::move(key), std::move(cached));
  return out;
}

QRawFont OtFont::rawFont(double pixelSize) const {
  // Sizes are rounded to 1/64 pixel: 12.3 becomes 787, so the font is made at 12.296875, and sizes
  // that round alike share one entry.
  const int key = int(std::lround(pixelSize * 64));
  std::lock_guard lock(mutexValue);
  for (auto it = sized.begin(); it != sized.end(); ++it) {
    if (it->first != key) continue;
    // Moving a hit to the front keeps the list in order of use, so the entry dropped at the back
    // is the one unused for longest.
    if (it != sized.begin()) sized.splice(sized.begin(), sized, it);
    return sized.front().second;
  }
  QRawFont f = baseValue;
  f.setPixelSize(key / 64.0);
  sized.emplace_front(key, f);
  if (sized.size() > kSizeCacheLimit) sized.pop_back();
  return f;
}

MathFonts::MathFonts(const QString& mathFile, const QString& textFile)
    : mathValue(OtFont::fromFile(mathFile)), textValue(OtFont::fromFile(textFile)) {
  // A maths font without a MATH table is dropped, which makes ok() false; the text font needs no
  // such table.
  if (mathValue && !mathValue->hasMath()) mathValue.reset();
}

MathFonts& MathFonts::shared() {
  // Before the application exists nothing can be loaded; the real fonts wait
  // for it rather than staying unloaded for good.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    static MathFonts* none = new MathFonts(QString(), QString());
    return *none;
  }
  // Neither shared object is ever deleted, so references and font pointers taken from it stay
  // valid until the process ends.
  static MathFonts* fonts = new MathFonts(mathFontFile(), textFontFile());
  return *fonts;
}

QString MathFonts::mathFontFile() {
  const QString data = moduleDataDir();
  return firstExisting(
      {data + "/fonts/latinmodern-math.otf", "/usr/share/texmf/fonts/opentype/public/lm-math/latinmodern-math.otf"});
}

QString MathFonts::textFontFile() {
  const QString data = moduleDataDir();
  return firstExisting(
      {data + "/mathfonts/lmroman10-regular.otf", "/usr/share/texmf/fonts/opentype/public/lm/lmroman10-regular.otf"});
}

const OtFont* MathFonts::fontFor(char32_t cp) const {
  if (mathValue && mathValue->glyph(cp)) return mathValue.get();
  if (textValue && textValue->glyph(cp)) return textValue.get();
  return fallbackFor(cp);
}

const OtFont* MathFonts::fallbackFor(char32_t cp) const {
  std::lock_guard lock(mutexValue);
  // Failures are stored as null as well, so a character that no font draws is searched for once.
  if (auto it = fallbackOf.find(cp); it != fallbackOf.end()) return it->second;
  // Qt's own font matching finds the system font that draws the character.
  const QString text = QString::fromUcs4(&cp, 1);
  QTextLayout layout(text, QFont());
  // Glyph runs exist only after a line has been laid out.
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const OtFont* found = nullptr;
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (!runs.isEmpty() && runs.front().rawFont().isValid()) {
    const QRawFont raw = runs.front().rawFont();
    const QString key = raw.familyName() + QChar(0) + raw.styleName();
    auto it = fallbacks.find(key);
    // Characters that resolve to the same family and style share one wrapped font. The map owns it
    // and entries are not removed, so the pointers returned last as long as this object.
    if (it == fallbacks.end()) it = fallbacks.emplace(key, OtFont::fromRawFont(raw)).first;
    // Matching can end on a font that lacks the character, so the glyph is checked before the font
    // is accepted.
    if (it->second && it->second->glyph(cp)) found = it->second.get();
  }
  fallbackOf.emplace(cp, found);
  return found;
}

}  // namespace plumwick
