/*
 * Builds a stream from the inside out, each function returning bytes that the next one wraps:
 * bitPacked or huffman make the packets of one coordinate, strokeBlock puts the point count in
 * front of them, and stream adds the version and the total size. Numbers go through mb and smb,
 * single bits through BitWriter. The functions share no state besides the constant code tables, so
 * their results can be joined in any order, also to make broken streams on purpose.
 */
#pragma once
// Hand-built ink streams for the decoder tests and benchmark: numbers, bit
// packing with and without the delta-delta transform, and the built-in
// Huffman codes. The writer stores what the decoder reconstructs.
#include <QByteArray>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace plumwick::test {

namespace writer {

class BitWriter {
 public:
  // Writes the lowest n bits of v, highest first: the value 5 in 4 bits gives 0101.
  void put(std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) bit((v >> i) & 1);
  }
  void bit(bool b) {
    // A new zero byte starts at every eighth bit, so the unused end of the last byte stays zero
    // and needs no closing step.
    if (used_ % 8 == 0) bytes_.append('\0');
    if (b) bytes_[bytes_.size() - 1] = char(bytes_.back() | (0x80 >> (used_ % 8)));
    ++used_;
  }
  QByteArray bytes() const { return bytes_; }

 private:
  QByteArray bytes_;
  int used_ = 0;
};

// Takes the two values before the first as 0, so the first is stored as it is: 1, 3 becomes 1,
// then 3 - 2 × 1 + 0 = 1. Unsigned arithmetic makes large values wrap instead of overflowing.
inline std::vector<std::int64_t> secondDifferences(const std::vector<std::int64_t>& values) {
  std::vector<std::int64_t> out;
  std::uint64_t last = 0, before = 0;
  for (const std::int64_t v : values) {
    out.push_back(std::int64_t(std::uint64_t(v) - 2 * last + before));
    before = last;
    last = std::uint64_t(v);
  }
  return out;
}

// The row is the table number. Entry n counts the bits behind n ones and a zero, sign included;
// entry 0 is the value zero. The length of a row is the number of ones in its escape.
inline const std::vector<std::vector<int>> tables = {
    {0, 1, 2, 4, 6, 8, 12, 16, 24, 32}, {0, 1, 1, 2, 4, 8, 12, 16, 24, 32}, {0, 1, 1, 1, 2, 4, 8, 14, 22, 32},
    {0, 2, 2, 3, 5, 8, 12, 16, 24, 32}, {0, 3, 4, 5, 8, 12, 16, 24, 32},    {0, 4, 6, 8, 12, 16, 24, 32},
    {0, 6, 8, 12, 16, 24, 32},          {0, 7, 8, 12, 16, 24, 32},
};

// One value without the escape; false when it does not fit the table.
inline bool plainCode(BitWriter& w, const std::vector<int>& b, std::uint64_t magnitude, bool negative) {
  if (magnitude == 0) {
    w.bit(false);
    return true;
  }
  std::uint64_t offset = 1;
  const int length = int(b.size());
  for (int n = 1; n < length; ++n) {
    const std::uint64_t span = std::uint64_t{1} << (b[n] - 1);
    if (magnitude < offset + span) {
      for (int i = 0; i < n; ++i) w.bit(true);
      w.bit(false);
      // The sign goes in the lowest bit. In table 0, -3 lies in the code for 2 to 3: 110, then (3
      // - 2) × 2 + 1 = 3 as 11.
      w.put(((magnitude - offset) << 1) | (negative ? 1 : 0), b[n]);
      return true;
    }
    offset += span;
  }
  return false;
}

}  // namespace writer

inline std::vector<int> huffmanBits(int table) {
  return writer::tables.at(size_t(table));
}

inline QByteArray mb(std::uint64_t v) {
  QByteArray out;
  // The body runs before the test, so 0 still gives one byte.
  do {
    const char low = char(v & 0x7F);
    v >>= 7;
    out.append(v ? char(low | 0x80) : low);
  } while (v);
  return out;
}

// The sign takes the lowest bit: -3 becomes 7 and 4 becomes 8.
inline QByteArray smb(std::int64_t v) {
  const std::uint64_t magnitude = v < 0 ? 0 - std::uint64_t(v) : std::uint64_t(v);
  return mb((magnitude << 1) | (v < 0 ? 1 : 0));
}

inline QByteArray f32(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  QByteArray out;
  // Shifting gives the lowest byte first on every machine, whatever its own byte order.
  for (int i = 0; i < 4; ++i) out.append(char((bits >> (8 * i)) & 0xFF));
  return out;
}

// The size counts the body alone, without the tag or itself.
inline QByteArray block(std::uint64_t tag, const QByteArray& body) {
  return mb(tag) + mb(std::uint64_t(body.size())) + body;
}

inline QByteArray stream(const QByteArray& body) {
  return mb(0) + mb(std::uint64_t(body.size())) + body;
}

inline QByteArray bitPacked(const std::vector<std::int64_t>& values, int width, bool deltaDelta) {
  // The header has five bits for the width, so 32 is written as 0.
  QByteArray out(1, char((width == 32 ? 0 : width) | (deltaDelta ? 0x20 : 0)));
  const std::vector<std::int64_t> stored = deltaDelta ? writer::secondDifferences(values) : values;
  size_t i = 0;
  if (deltaDelta)
    for (; i < std::min<size_t>(stored.size(), 2); ++i) out += smb(stored[i]);
  writer::BitWriter w;
  for (; i < stored.size(); ++i) {
    // Cuts a negative number to its low bits, -8 at width 4 to 1000. A shift by 64 would be
    // undefined, hence the separate case.
    const std::uint64_t mask = width == 64 ? ~0ull : (std::uint64_t{1} << width) - 1;
    w.put(std::uint64_t(stored[i]) & mask, width);
  }
  return out + w.bytes();
}

inline QByteArray huffman(const std::vector<std::int64_t>& values, int table) {
  const std::vector<int>& b = writer::tables.at(size_t(table));
  writer::BitWriter w;
  for (const std::int64_t r : writer::secondDifferences(values)) {
    const bool negative = r < 0;
    const std::uint64_t magnitude = negative ? 0 - std::uint64_t(r) : std::uint64_t(r);
    if (writer::plainCode(w, b, magnitude, negative)) continue;
    // The escape: a high part carrying the sign, then the low 32 bits.
    for (size_t i = 0; i < b.size(); ++i) w.bit(true);
    w.bit(false);
    // For 2^40 + 5 the high part is 256 × 2 = 512 and the low part 5.
    const std::uint64_t high = ((magnitude >> 32) << 1) | (negative ? 1 : 0);
    const std::uint64_t low = magnitude & 0xFFFFFFFFu;
    if (!writer::plainCode(w, b, high, false)) throw std::logic_error("high part too large");
    // A low half from 2^31 up is written as itself minus 2^32, which keeps its magnitude within
    // the last code of every table.
    const bool lowNegative = low >= 0x80000000u;
    if (!writer::plainCode(w, b, lowNegative ? 0x100000000u - low : low, lowNegative))
      throw std::logic_error("low part too large");
  }
  return QByteArray(1, char(0x80 | table)) + w.bytes();
}

inline QByteArray strokeBlock(std::uint64_t count, const QByteArray& packets) {
  return block(10, mb(count) + packets);
}

// The count comes from xs, so ys must be as long, and the values must fit 32 signed bits.
inline QByteArray plainStroke(const std::vector<std::int64_t>& xs, const std::vector<std::int64_t>& ys) {
  return strokeBlock(xs.size(), bitPacked(xs, 32, false) + bitPacked(ys, 32, false));
}

}  // namespace plumwick::test
