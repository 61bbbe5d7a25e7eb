/*
 * Decodes an ink stream by walking its tagged blocks once, front to back. decodeIsf builds an Isf
 * over the bytes, and read() acts on each tag: table blocks fill the lists of drawing attributes,
 * descriptors and transforms, index tags choose an entry, and a stroke block combines the entries
 * chosen at that moment into an IsfStroke. A table or index therefore counts only for the strokes
 * behind it. The steps share the cursor `pos`, and after a block the reader sets it to the block's
 * end, so unread content does no harm. Malformed data ends in fail(), which throws and gives up
 * the whole stream.
 */
#include "app/onenote/isf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace plumwick {

namespace {

using std::int64_t;
using std::uint64_t;

// Value sizes of the properties 50 to 87; 0 means a size number follows.
constexpr int propertySizes[] = {4, 4, 4, 4, 8, 4, 2, 2,  2,  4,  4, 4, 4, 4, 2, 2, 2, 2, 4,
                                 4, 4, 1, 4, 4, 0, 0, 20, 12, 16, 2, 1, 4, 0, 4, 4, 4, 4, 4};
// property() indexes the table with tag - 50 for tags 50 to 87, so it must have exactly 38
// entries.
static_assert(std::size(propertySizes) == 38);

// The packet properties stroke() keeps; others are decoded only to find where the next one begins.
constexpr uint64_t tagX = 50, tagY = 51, tagPressure = 56;

// The bit counts of the built-in Huffman tables (the first entry is unused).
struct HuffmanTable {
  // How many entries of `bits` count. A prefix of fewer ones than this indexes `bits`; a prefix of
  // exactly this many is the escape.
  int length;
  // bits[n] is the width of the value behind n ones and a zero, with its sign bit included.
  int bits[10];
};
constexpr HuffmanTable huffmanTables[8] = {
    {10, {0, 1, 2, 4, 6, 8, 12, 16, 24, 32}}, {10, {0, 1, 1, 2, 4, 8, 12, 16, 24, 32}},
    {10, {0, 1, 1, 1, 2, 4, 8, 14, 22, 32}},  {10, {0, 2, 2, 3, 5, 8, 12, 16, 24, 32}},
    {9, {0, 3, 4, 5, 8, 12, 16, 24, 32}},     {8, {0, 4, 6, 8, 12, 16, 24, 32}},
    {7, {0, 6, 8, 12, 16, 24, 32}},           {7, {0, 7, 8, 12, 16, 24, 32}},
};

// Being noreturn, it can end a switch case or a branch that would otherwise need a break or a
// return value.
[[noreturn]] void fail(const char* message) {
  throw IsfError(QString::fromLatin1(message));
}

// Most significant bit first; the stroke block's end is a hard wall.
class Bits {
 public:
  // `end` counts bytes but `at` counts bits, both from the start of `data`, so a caller passes its
  // byte position times 8.
  Bits(QByteArrayView data, qsizetype end, int64_t at)
      : data_(reinterpret_cast<const unsigned char*>(data.data())), endBit_(int64_t{end} * 8), at_(at) {}

  bool bit() {
    if (at_ >= endBit_) fail("packet data runs past its stroke");
    const bool b = (data_[at_ >> 3] >> (7 - (at_ & 7))) & 1;
    ++at_;
    return b;
  }

  // Takes up to the rest of the current byte in each round. Twelve bits from bit offset 6 come as
  // 2, 8 and 2 bits. The whole length is checked first, so a failing read moves nothing.
  uint64_t read(int n) {
    if (at_ + n > endBit_) fail("packet data runs past its stroke");
    uint64_t v = 0;
    while (n > 0) {
      const int offset = static_cast<int>(at_ & 7);
      const int take = std::min(n, 8 - offset);
      const unsigned byte = data_[at_ >> 3];
      v = (v << take) | ((byte >> (8 - offset - take)) & ((1u << take) - 1));
      at_ += take;
      n -= take;
    }
    return v;
  }

  // The first whole byte behind the last bit read.
  qsizetype nextByte() const { return static_cast<qsizetype>((at_ + 7) >> 3); }

 private:
  const unsigned char* data_;
  int64_t endBit_;
  int64_t at_;
};

// Sums wrap: a hostile stream gets nonsense points, never undefined behaviour.
struct DeltaDelta {
  uint64_t last = 0;
  uint64_t before = 0;
  int64_t operator()(int64_t v) {
    const uint64_t next = static_cast<uint64_t>(v) + 2 * last - before;
    before = last;
    last = next;
    return static_cast<int64_t>(next);
  }
};

// The negation is done unsigned, where it wraps, because negating the smallest signed value would
// overflow.
int64_t negatedIf(bool negative, uint64_t magnitude) {
  return static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
}

class Huffman {
 public:
  // offsets_[n] is the smallest magnitude of prefix length n. One bit of each width is the sign,
  // so a width of b covers 2^(b-1) magnitudes. In the first table the widths 1, 2, 4 give the
  // offsets 1, 2, 4: one 1 covers ±1, two cover ±2 and ±3, three cover ±4 to ±11, and the next
  // offset is 12.
  explicit Huffman(const HuffmanTable& table) : table_(table) {
    offsets_[1] = 1;
    for (int n = 1; n <= table.length - 2; ++n) offsets_[n + 1] = offsets_[n] + (uint64_t{1} << (table.bits[n] - 1));
  }

  // An escape holds two plain values; an escape inside one is no code any
  // encoder writes, and refusing it keeps the decoding from recursing on.
  int64_t one(Bits& bits, bool inEscape = false) const {
    // Counts the ones up to the first zero. With no ones the value is 0 and took a single bit.
    int n = 0;
    while (bits.bit())
      if (++n > table_.length) fail("bad Huffman code");
    if (n == 0) return 0;
    if (n < table_.length) {
      const uint64_t u = bits.read(table_.bits[n]);
      return negatedIf(u & 1, (u >> 1) + offsets_[n]);
    }
    if (inEscape) fail("bad Huffman code");
    // The first value carries the sign in its lowest bit and the upper part above it, the second
    // the lower 32 bits. The values 2 and 5 give (1 << 32) | 5 = 4294967301.
    const auto h = static_cast<uint64_t>(one(bits, true));
    const auto l = static_cast<uint64_t>(one(bits, true));
    return negatedIf(h & 1, ((h >> 1) << 32) | (l & 0xFFFFFFFFu));
  }

 private:
  const HuffmanTable& table_;
  uint64_t offsets_[10] = {};
};

// An index past the end takes the last entry, and an empty list gives null. The pointer leads into
// the vector and holds only until the list changes.
template <class T>
const T* pick(const std::vector<T>& list, uint64_t index) {
  if (list.empty()) return nullptr;
  return index < list.size() ? &list[index] : &list.back();
}

}  // namespace

namespace detail {

// Seven bits a byte, lowest group first, with the high bit set while more follow: 0x96 0x01 is 22
// + (1 << 7) = 150.
uint64_t Isf::mb() {
  uint64_t v = 0;
  for (int i = 0;; ++i) {
    if (pos >= data.size()) fail("ends in the middle of a number");
    const auto b = static_cast<unsigned char>(data[pos++]);
    const uint64_t group = b & 0x7F;
    // The tenth byte has room for one bit of a 64-bit number.
    if (i == 9 && (group > 1 || (b & 0x80))) fail("number too long");
    v |= group << (7 * i);
    if (!(b & 0x80)) return v;
  }
}

uint64_t Isf::peekMb() {
  const qsizetype at = pos;
  const uint64_t v = mb();
  pos = at;
  return v;
}

// The lowest bit is the sign and the rest the magnitude: 6 is 3, 7 is -3.
int64_t Isf::signedMb() {
  const uint64_t v = mb();
  return negatedIf(v & 1, v >> 1);
}

float Isf::f32() {
  if (data.size() - pos < 4) fail("ends in the middle of a number");
  const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + pos;
  // Put together from single bytes, lowest first, so the result depends neither on the machine's
  // byte order nor on alignment. The cast keeps the top byte from being shifted into the sign of
  // an int.
  const std::uint32_t bits = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
  pos += 4;
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

void Isf::skip(uint64_t n) {
  // Compared with what is left before `pos` moves, so a huge size cannot overflow the sum.
  if (n > static_cast<uint64_t>(data.size() - pos)) fail("a block runs past the end");
  pos += static_cast<qsizetype>(n);
}

// A size number, and the end of the block of that size behind it.
qsizetype Isf::blockEnd(qsizetype limit) {
  const uint64_t size = mb();
  // The size number itself may run beyond `limit`. That is tested first, as a negative remainder
  // would turn into a huge unsigned one.
  if (pos > limit || size > static_cast<uint64_t>(limit - pos)) fail("a block runs past the end");
  return pos + static_cast<qsizetype>(size);
}

// Skips one property whose tag is already read. Without a fixed size, one byte more than the size
// number says is skipped: a 3 is followed by 4 bytes.
void Isf::property(uint64_t tag) {
  const int size = tag >= 50 && tag <= 87 ? propertySizes[tag - 50] : 0;
  if (size > 0) return skip(size);
  skip(mb());
  skip(1);
}

std::vector<IsfStroke> Isf::read() {
  pos = 0;
  if (mb() != 0) fail("not ISF 1.0");
  const uint64_t size = mb();
  if (size > static_cast<uint64_t>(data.size() - pos)) fail("shorter than it says");
  const qsizetype streamEnd = pos + static_cast<qsizetype>(size);

  // The choices in force for the next stroke. Without an index tag that is entry 0 of each list.
  uint64_t daIndex = 0, descIndex = 0, transformIndex = 0;
  std::vector<IsfStroke> strokes;
  while (pos < streamEnd) {
    const uint64_t tag = mb();
    switch (tag) {
      case 0:
        for (int i = 0; i < 4; ++i) mb();
        break;
      case 1:
      case 28:
      case 29:
      case 30:
      case 31:
        pos = blockEnd(streamEnd);
        break;
      // A table block appends its entries, while the single forms below replace the list with one
      // entry. The inner ends are bounded by the data, so `pos = end` is what puts the reader back
      // on the outer block's end.
      case 2: {
        const qsizetype end = blockEnd(streamEnd);
        while (pos < end) {
          const qsizetype entryEnd = blockEnd(data.size());
          drawAttrsList.push_back(drawAttrs(entryEnd));
        }
        pos = end;
        break;
      }
      case 3: {
        const qsizetype end = blockEnd(streamEnd);
        drawAttrsList = {drawAttrs(end)};
        pos = end;
        break;
      }
      case 4: {
        const qsizetype end = blockEnd(streamEnd);
        while (pos < end) {
          const qsizetype entryEnd = blockEnd(data.size());
          descs.push_back(desc(entryEnd));
        }
        pos = end;
        break;
      }
      case 5: {
        const qsizetype end = blockEnd(streamEnd);
        descs = {desc(end)};
        pos = end;
        break;
      }
      case 9:
        daIndex = mb();
        break;
      case 10: {
        const qsizetype end = blockEnd(streamEnd);
        static const Desc defaultDesc;
        static const Da defaultDa;
        // Empty lists fall back to the defaults: x and y packets only, black, width 53. Without a
        // transform the coordinates stay as they are.
        const Desc* d = pick(descs, descIndex);
        const Da* a = pick(drawAttrsList, daIndex);
        const IsfTransform* t = pick(transforms, transformIndex);
        if (auto s = stroke(end, d ? *d : defaultDesc, a ? *a : defaultDa, t)) strokes.push_back(std::move(*s));
        pos = end;
        break;
      }
      case 13:
        descIndex = mb();
        break;
      case 14:
        fail("custom compression tables are not supported");
      case 15: {
        const qsizetype end = blockEnd(streamEnd);
        while (pos < end) transforms.push_back(transform(mb()));
        pos = end;
        break;
      }
      case 16:
      case 17:
      case 18:
      case 19:
      case 20:
      case 21:
      case 22:
        transforms = {transform(tag)};
        break;
      case 23:
        transformIndex = mb();
        break;
      case 24: {
        const qsizetype end = blockEnd(streamEnd);
        while (pos < end) {
          const qsizetype entryEnd = blockEnd(data.size());
          metrics(entryEnd);
        }
        pos = end;
        break;
      }
      case 25: {
        const qsizetype end = blockEnd(streamEnd);
        metrics(end);
        pos = end;
        break;
      }
      case 26:
        mb();
        break;
      default:
        if ((tag >= 50 && tag <= 87) || tag >= 100)
          property(tag);
        else
          skip(mb());
    }
  }
  return strokes;
}

// 7 and 8 count as the missing x and y only at the front and in this order. The tags behind them
// are kept in order, since stroke() finds the packets by that order alone.
Desc Isf::desc(qsizetype end) {
  Desc d;
  if (pos < end && peekMb() == 7) {
    mb();
    d.noX = true;
  }
  if (pos < end && peekMb() == 8) {
    mb();
    d.noY = true;
  }
  while (pos < end) {
    const uint64_t tag = mb();
    if (tag == 6) {
      // Each button value takes at least a byte, so a false count runs into
      // the end of the data rather than on and on.
      for (uint64_t n = mb(); n > 0; --n) mb();
    } else if (tag == 11) {
      break;
    } else {
      d.tags.push_back(tag);
    }
  }
  pos = end;
  return d;
}

Da Isf::drawAttrs(qsizetype end) {
  Da a;
  uint64_t transparency = 0;
  while (pos < end) {
    const uint64_t id = mb();
    switch (id) {
      case 67:
      case 71:
      case 72:
      case 81:
        mb();
        break;
      case 68: {
        const uint64_t c = mb();
        // The stream has red in the lowest byte, IsfStroke in the highest, so the outer two change
        // places: 0x332211 becomes 0x112233.
        a.color = static_cast<std::uint32_t>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
        break;
      }
      case 69:
      case 70: {
        const auto whole = static_cast<double>(mb());
        // A 27 behind the size brings a fraction. It is skipped, with its extra byte as in
        // property(), so just the whole part counts.
        if (pos < end && peekMb() == 27) {
          mb();
          skip(mb());
          skip(1);
        }
        (id == 69 ? a.width : a.height) = whole;
        break;
      }
      case 80:
        transparency = mb();
        break;
      case 87:
        if (data.size() - pos < 4) fail("a block runs past the end");
        if (data[pos] == 9) a.highlighter = true;
        pos += 4;
        break;
      default:
        property(id);
    }
  }
  // Any transparency above zero makes marker ink; its degree is not kept.
  if (transparency > 0) a.highlighter = true;
  pos = end;
  return a;
}

// Only the pressure entry matters: its first number is passed over, the second becomes the divisor
// for the strokes that follow. The floor of 1 rules out dividing by zero or a negative.
void Isf::metrics(qsizetype end) {
  while (pos < end) {
    const uint64_t id = mb();
    const qsizetype entryEnd = blockEnd(data.size());
    if (id == tagPressure && entryEnd > pos) {
      mb();
      if (pos < entryEnd) pressureMax = std::max(static_cast<double>(signedMb()), 1.0);
    }
    pos = entryEnd;
  }
  pos = end;
}

IsfTransform Isf::transform(uint64_t tag) {
  const IsfTransform m = transformOf(tag);
  // An infinity or NaN would carry into every point and width of the strokes
  // that use it, and no ink file can hold those.
  if (!std::all_of(m.begin(), m.end(), [](double v) { return std::isfinite(v); })) fail("a transform is not finite");
  return m;
}

IsfTransform Isf::transformOf(uint64_t tag) {
  switch (tag) {
    case 17: {
      const double s = f32();
      return {s, 0, 0, s, 0, 0};
    }
    case 18: {
      const double sx = f32();
      const double sy = f32();
      return {sx, 0, 0, sy, 0, 0};
    }
    case 19: {
      // The angle comes in hundredths of a degree: 9000 is 90 degrees, which takes the point (1,
      // 0) to (0, 1).
      const double a = static_cast<double>(mb()) / 100 * std::numbers::pi / 180;
      return {std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0};
    }
    case 20: {
      const double dx = f32();
      const double dy = f32();
      return {1, 0, 0, 1, dx, dy};
    }
    case 21: {
      IsfTransform m{0, 0, 0, 0, 0, 0};
      m[0] = f32();
      m[3] = f32();
      m[4] = f32();
      m[5] = f32();
      return m;
    }
    // Tags from a transform table arrive here unchecked, so any tag without a case above is read
    // as six floats.
    default: {
      IsfTransform m;
      for (double& v : m) v = f32();
      return m;
    }
  }
}

std::optional<IsfStroke> Isf::stroke(qsizetype end, const Desc& d, const Da& a, const IsfTransform* t) {
  const uint64_t count = mb();
  if (count == 0) return std::nullopt;
  std::vector<uint64_t> properties;
  if (!d.noX) properties.push_back(tagX);
  if (!d.noY) properties.push_back(tagY);
  properties.insert(properties.end(), d.tags.begin(), d.tags.end());

  std::optional<std::vector<int64_t>> xs, ys, ps;
  // Properties lie one behind the other with no sizes, so each must be decoded to reach the next.
  // packets() delivers exactly `count` values or throws, which keeps xs, ys and pressures equally
  // long.
  for (const uint64_t tag : properties) {
    if (pos >= end) break;
    std::optional<std::vector<int64_t>>* keep = tag == tagX          ? &xs
                                                : tag == tagY        ? &ys
                                                : tag == tagPressure ? &ps
                                                                     : nullptr;
    if (keep) {
      std::vector<int64_t> values;
      packets(count, end, &values);
      *keep = std::move(values);
    } else {
      packets(count, end, nullptr);
    }
  }
  if (!xs || !ys) return std::nullopt;

  IsfStroke s;
  const size_t n = xs->size();
  s.xs.reserve(n);
  s.ys.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<double>((*xs)[i]);
    const auto y = static_cast<double>((*ys)[i]);
    if (t) {
      const IsfTransform& m = *t;
      s.xs.push_back(m[0] * x + m[2] * y + m[4]);
      s.ys.push_back(m[1] * x + m[3] * y + m[5]);
    } else {
      s.xs.push_back(x);
      s.ys.push_back(y);
    }
  }
  if (ps) {
    std::vector<double> pressures;
    pressures.reserve(ps->size());
    for (const int64_t p : *ps) pressures.push_back(std::clamp(static_cast<double>(p) / pressureMax, 0.0, 1.0));
    s.pressures = std::move(pressures);
  }
  s.width = a.highlighter ? std::max(a.width, a.height) : a.width;
  // The root of the area factor scales the width by the mean of both directions: scales of 2 and 8
  // give 4. A plain rotation leaves it alone.
  if (t) s.width *= std::sqrt(std::abs((*t)[0] * (*t)[3] - (*t)[1] * (*t)[2]));
  s.color = a.color;
  s.highlighter = a.highlighter;
  return s;
}

// The top two bits of the first byte choose the packing: 00 is fixed-width, 10 is Huffman. With
// `out` null the values are decoded the same way but dropped, so `pos` still ends on the next
// property.
void Isf::packets(uint64_t count, qsizetype end, std::vector<int64_t>* out) {
  if (pos >= end) fail("packet data runs past its stroke");
  const auto b = static_cast<unsigned char>(data[pos++]);
  if (out) {
    // Every value takes at least one bit, so the block bounds the count.
    const uint64_t atMost = static_cast<uint64_t>(std::max<qsizetype>(end - pos, 0)) * 8 + 2;
    out->reserve(static_cast<size_t>(std::min(count, atMost)));
  }
  auto put = [out](int64_t v) {
    if (out) out->push_back(v);
  };
  DeltaDelta dd;
  if ((b & 0xC0) == 0) {
    // The low five bits are the width, where 0 stands for 32. Bit 0x20 adds delta-delta coding,
    // whose first two values are whole signed numbers ahead of the bit data.
    const int w = (b & 0x1F) == 0 ? 32 : (b & 0x1F);
    const bool delta = b & 0x20;
    uint64_t i = 0;
    if (delta)
      for (; i < std::min<uint64_t>(count, 2); ++i) put(dd(signedMb()));
    Bits bits(data, end, int64_t{pos} * 8);
    const uint64_t sign = uint64_t{1} << (w - 1);
    for (; i < count; ++i) {
      const uint64_t u = bits.read(w);
      // Extends the sign from w bits: with w = 4, the bits 1101 read as 13 and become 13 - 16 =
      // -3.
      const int64_t v = (u & sign) ? static_cast<int64_t>(u) - (int64_t{1} << w) : static_cast<int64_t>(u);
      put(delta ? dd(v) : v);
    }
    pos = std::max(pos, bits.nextByte());
  } else if ((b & 0xC0) == 0x80) {
    const int index = b & 0x1F;
    if (index > 7) fail("custom Huffman table");
    const Huffman huffman(huffmanTables[index]);
    Bits bits(data, end, int64_t{pos} * 8);
    for (uint64_t i = 0; i < count; ++i) put(dd(huffman.one(bits)));
    pos = bits.nextByte();
  } else {
    fail("unknown packet compression");
  }
}

QRectF inkBounds(const IsfStroke& stroke) {
  // Without points there would be no smallest or largest element to dereference.
  if (stroke.xs.empty()) return {};
  const auto [x0, x1] = std::minmax_element(stroke.xs.begin(), stroke.xs.end());
  const auto [y0, y1] = std::minmax_element(stroke.ys.begin(), stroke.ys.end());
  constexpr double toPoints = 72.0 / 2540.0;
  return QRectF(QPointF(*x0 * toPoints, *y0 * toPoints), QPointF(*x1 * toPoints, *y1 * toPoints));
}

}  // namespace detail

std::vector<IsfStroke> decodeIsf(QByteArrayView bytes) {
  return detail::Isf(bytes).read();
}

}  // namespace plumwick
