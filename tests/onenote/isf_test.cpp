// The ink stream decoder on hand-built streams: numbers, each packet
// compression, drawing attributes, transforms, pressure and the errors.
#include "app/onenote/isf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "tests/onenote/alloc_peak.h"
#include "tests/onenote/isf_writer.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

using Values = std::vector<std::int64_t>;

// The decoder returns coordinates as doubles. The braces pick the vector's range constructor,
// since an iterator is no double, and each integer is converted on the way.
std::vector<double> asDoubles(const Values& v) {
  return {v.begin(), v.end()};
}

// A stream that decodes against expectation gives "no error", which then shows up in the failed
// comparison beside the message that was wanted. Exceptions other than IsfError pass through to
// the test.
std::string messageOf(const QByteArray& bytes) {
  try {
    decodeIsf(bytes);
  } catch (const IsfError& e) {
    return e.message().toStdString();
  }
  return "no error";
}

// The only stroke of a stream.
IsfStroke only(const QByteArray& bytes) {
  const std::vector<IsfStroke> strokes = decodeIsf(bytes);
  // Throws because the ASSERT macros can only be used in functions that return void; the test
  // framework reports the exception as a failure of the running test.
  if (strokes.size() != 1) throw std::runtime_error("expected one stroke, got " + std::to_string(strokes.size()));
  return strokes.front();
}

// Values that fit w bits, or whose second differences do.
Values valuesFor(int width, bool deltaDelta, std::mt19937_64& rng, size_t n) {
  // The signed range of the width: 4 bits give -8 to 7, and 1 bit gives -1 to 0.
  const std::int64_t lo = -(std::int64_t{1} << (width - 1)), hi = (std::int64_t{1} << (width - 1)) - 1;
  std::uniform_int_distribution<std::int64_t> pick(lo, hi);
  Values stored;
  // Both ends of the range come first, so each width meets its extremes whatever the random
  // numbers are. With delta-delta the writer stores these two as multi-byte numbers and packs the
  // others.
  stored.push_back(lo);
  stored.push_back(hi);
  while (stored.size() < n) stored.push_back(pick(rng));
  if (!deltaDelta) return stored;
  Values values;
  std::uint64_t last = 0, before = 0;
  for (const std::int64_t r : stored) {
    // Undoes the second difference, so that the writer gets back exactly the stored numbers: -8
    // and 7 become -8 and 7 + 2 × -8 - 0 = -9. Unsigned arithmetic keeps the sums defined when
    // they wrap.
    const std::uint64_t v = std::uint64_t(r) + 2 * last - before;
    values.push_back(std::int64_t(v));
    before = last;
    last = v;
  }
  return values;
}

}  // namespace

TEST(IsfNumbers, MultiByteForms) {
  // Seven bits per byte, the lowest group first, with the top bit set while more bytes follow:
  // 0x96 gives 22 and 0x01 adds 1 × 128, so 150. Nine bytes carry 63 bits, which leaves the tenth
  // byte a single usable bit.
  struct Case {
    QByteArray bytes;
    std::uint64_t value;
  } cases[] = {
      {QByteArray("\x96\x01", 2), 150},
      {QByteArray("\x00", 1), 0},
      {QByteArray("\x7f", 1), 127},
      {QByteArray(9, char(0xFF)) + QByteArray("\x01", 1), ~0ull},
      {QByteArray(9, char(0x80)) + QByteArray("\x01", 1), 1ull << 63},
  };
  for (const Case& c : cases) {
    detail::Isf isf(c.bytes);
    EXPECT_EQ(isf.mb(), c.value) << c.bytes.toHex().toStdString();
    // The reader must stop right behind the last byte of the number, or whatever follows would be
    // read from the wrong place.
    EXPECT_EQ(isf.position(), c.bytes.size());
  }
  // A top bit that promises another byte at the end of the data is a cut number, and so is empty
  // input, as even 0 takes one byte.
  struct Bad {
    QByteArray bytes;
    const char* message;
  } bad[] = {
      {QByteArray(10, char(0xFF)), "number too long"},
      {QByteArray(11, char(0xFF)), "number too long"},
      // Bits past the 64th.
      {QByteArray(9, char(0x80)) + QByteArray("\x02", 1), "number too long"},
      {QByteArray("\x80", 1), "ends in the middle of a number"},
      {QByteArray(), "ends in the middle of a number"},
  };
  for (const Bad& c : bad) {
    detail::Isf isf(c.bytes);
    try {
      isf.mb();
      ADD_FAILURE() << "no error for " << c.bytes.toHex().toStdString();
    } catch (const IsfError& e) {
      EXPECT_EQ(e.message().toStdString(), c.message) << c.bytes.toHex().toStdString();
      EXPECT_EQ(std::string(e.what()), std::string("ISF: ") + c.message);
    }
  }
  // In a signed number the lowest bit is the sign and the rest the magnitude: 7 is binary 111, so
  // -3, and 9 is 1001, so -4. Peeking at 9 must not move the position, or the next read would not
  // give -4. After the float nothing is left, so another read throws.
  const QByteArray numbers = mb(7) + mb(9) + f32(1.5f);
  detail::Isf isf(numbers);
  EXPECT_EQ(isf.signedMb(), -3);
  EXPECT_EQ(isf.peekMb(), 9u);
  EXPECT_EQ(isf.signedMb(), -4);
  EXPECT_EQ(isf.f32(), 1.5f);
  EXPECT_THROW(isf.f32(), IsfError);
}

TEST(IsfPackets, BitPackingAtEveryWidth) {
  // The fixed seed gives the same numbers on every run, so a failure can be repeated.
  std::mt19937_64 rng(30);
  for (int width = 1; width <= 32; ++width) {
    for (const bool dd : {false, true}) {
      SCOPED_TRACE("width " + std::to_string(width) + (dd ? " delta-delta" : ""));
      const Values xs = valuesFor(width, dd, rng, 9);
      const Values ys = valuesFor(width, dd, rng, 9);
      // Nine values often end inside a byte: at width 3 they take 27 bits, and the last 5 bits of
      // the fourth byte are padding. The Y values begin with their own header on the next byte, so
      // comparing them also checks that the padding is skipped.
      const IsfStroke s = only(stream(strokeBlock(9, bitPacked(xs, width, dd) + bitPacked(ys, width, dd))));
      EXPECT_EQ(s.xs, asDoubles(xs));
      EXPECT_EQ(s.ys, asDoubles(ys));
      EXPECT_FALSE(s.pressures);
    }
  }
}

TEST(IsfPackets, BitPackingWorkedExamples) {
  // Width 4: the nibbles 0111 and 1000.
  const QByteArray nibbles("\x04\x78", 2);
  EXPECT_EQ(only(stream(strokeBlock(2, nibbles + nibbles))).xs, (std::vector<double>{7, -8}));
  // Delta-delta: the signed numbers 4 and 3 are 2 and -1, which give 2 and 3.
  const QByteArray firstTwo = QByteArray("\x24", 1) + mb(4) + mb(3);
  // The header 0x24 is the delta-delta flag 0x20 plus width 4. The first two values always stand
  // as multi-byte numbers, so no packed bits follow: 2 stays 2, then -1 + 2 × 2 - 0 = 3.
  EXPECT_EQ(only(stream(strokeBlock(2, firstTwo + firstTwo))).xs, (std::vector<double>{2, 3}));
  // Width byte 0 is 32 bits.
  EXPECT_EQ(
      only(stream(strokeBlock(1, QByteArray("\x00\xff\xff\xff\xfe", 5) + QByteArray("\x00\x00\x00\x00\x05", 5)))).xs,
      (std::vector<double>{-2}));
}

TEST(IsfPackets, EveryHuffmanTable) {
  for (int table = 0; table < 8; ++table) {
    SCOPED_TRACE("table " + std::to_string(table));
    // Entry n is the number of bits that follow n ones and a zero, with the sign among them.
    const std::vector<int> b = huffmanBits(table);
    // Second differences at each code's edges, then a run that needs the escape.
    Values diffs = {0, 1, -1};
    std::int64_t offset = 1;
    for (size_t n = 1; n < b.size(); ++n) {
      // One of the b[n] bits is the sign, so the code covers 2^(b[n] - 1) magnitudes, starting
      // where the code before it stopped. In table 0 the codes cover 1, then 2 to 3, then 4 to 11.
      // Both ends are taken with both signs, because a wrong start or span shows there first.
      const std::int64_t span = std::int64_t{1} << (b[n] - 1);
      diffs.insert(diffs.end(), {offset, -offset, offset + span - 1, -(offset + span - 1)});
      offset += span;
    }
    // Behind the loop, offset is the first magnitude without a code of its own. The two larger
    // numbers need a high part as well; the low half of the first is 5, that of the second is
    // 0x89ABCDEF, above 2^31, which the writer stores as a negative number.
    diffs.insert(diffs.end(), {offset, -offset, (std::int64_t{1} << 40) + 5, -((std::int64_t{1} << 40) + 0x89ABCDEF)});
    Values values;
    std::uint64_t last = 0, before = 0;
    for (const std::int64_t r : diffs) {
      // The writer takes second differences itself, so it has to be given their running sums for
      // the chosen numbers to land in the codes.
      const std::uint64_t v = std::uint64_t(r) + 2 * last - before;
      values.push_back(std::int64_t(v));
      before = last;
      last = v;
    }
    const IsfStroke s = only(stream(strokeBlock(values.size(), huffman(values, table) + huffman(values, table))));
    EXPECT_EQ(s.xs, asDoubles(values));
    EXPECT_EQ(s.ys, asDoubles(values));
  }
}

TEST(IsfPackets, HuffmanWorkedExamples) {
  // Table 0: "0" is 0, "100" is +1, "101" is -1, then reconstructed.
  struct Case {
    // The first byte, 0x80, selects Huffman coding with table 0 and the second holds the codes,
    // filled up with zero bits. A zero bit is also the code for the value 0, so only the point
    // count tells where the codes end.
    QByteArray bits;
    int count;
    std::vector<double> xs;
  } cases[] = {
      {QByteArray("\x80\x00", 2), 1, {0}},
      {QByteArray("\x80\x80", 2), 1, {1}},
      {QByteArray("\x80\xa0", 2), 1, {-1}},
      // 100 100: +1 then +1 + 2 × 1 − 0 = 3.
      {QByteArray("\x80\x90", 2), 2, {1, 3}},
  };
  for (const Case& c : cases) {
    const IsfStroke s = only(stream(strokeBlock(c.count, c.bits + c.bits)));
    EXPECT_EQ(s.xs, c.xs) << c.bits.toHex().toStdString();
  }
}

TEST(IsfPackets, WrapsInsteadOfOverflowing) {
  // Second differences near 2^62 through the escape: the sums leave the 64-bit
  // range and wrap, as the writer's own wrapping sums do.
  const std::int64_t big = std::int64_t{1} << 62;
  // The second sum already wraps: 2^62 + 2 × 2^62 is 3 × 2^62, which reads as -2^62 in signed
  // form. The high part of 2^62 is 2^30, or 2^31 with the sign bit added, and the last code of
  // table 0 still holds that.
  const Values diffs = {big, big, big + 12345, -big, big};
  Values values;
  std::uint64_t last = 0, before = 0;
  for (const std::int64_t r : diffs) {
    const std::uint64_t v = std::uint64_t(r) + 2 * last - before;
    values.push_back(std::int64_t(v));
    before = last;
    last = v;
  }
  const QByteArray packed = huffman(values, 0);
  const IsfStroke s = only(stream(strokeBlock(values.size(), packed + packed)));
  EXPECT_EQ(s.xs, asDoubles(values));
  // Bit packing with delta-delta wraps the same way.
  const QByteArray wide =
      bitPacked({std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(), 5}, 32, true);
  // The third difference is 2^63 + 4, of which the 32-bit field keeps only 4. The values cannot
  // come back, so the check is just that decoding goes through.
  EXPECT_NO_THROW(decodeIsf(stream(strokeBlock(3, wide + wide))));
}

TEST(IsfErrors, MessagesForBadStreams) {
  // A whole stroke for the cases that need one behind the bad part. In "bits past the stroke"
  // three 8-bit points have two bytes, and the bytes of this next stroke must not be taken for the
  // third. The transform cases use it to have points that the bad numbers would act on.
  const QByteArray stroke = plainStroke({1, 2}, {3, 4});
  // Messages are compared whole, without the "ISF: " that what() puts in front. In the Huffman
  // cases table 0 has ten entries, so ten ones and a zero are the escape: 0xFF 0xF0 starts with
  // twelve ones and fits no code, while 0xFF 0xDF 0xF8 holds the escape twice in a row.
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* message;
  } cases[] = {
      {"version 1", QByteArray("\x01\x00", 2), "not ISF 1.0"},
      {"short", mb(0) + mb(10) + QByteArray(3, '\0'), "shorter than it says"},
      {"block past the stream", stream(mb(10) + mb(50) + QByteArray(4, '\0')), "a block runs past the end"},
      {"property past the data", stream(mb(50) + QByteArray(2, '\0')), "a block runs past the end"},
      {"variable property past the data", stream(mb(100) + mb(9) + QByteArray(3, '\0')), "a block runs past the end"},
      {"huge variable property", stream(mb(100) + mb(~0ull)), "a block runs past the end"},
      {"huge sized block", stream(mb(1) + mb(~0ull)), "a block runs past the end"},
      {"number cut", stream(QByteArray("\x81", 1)), "ends in the middle of a number"},
      {"float cut", stream(mb(17) + QByteArray(2, '\0')), "ends in the middle of a number"},
      {"number too long", stream(QByteArray(11, char(0xFF))), "number too long"},
      {"compression header", stream(mb(14) + mb(0)), "custom compression tables are not supported"},
      {"custom huffman", stream(strokeBlock(1, QByteArray("\x88\x00", 2))), "custom Huffman table"},
      {"top bits 01", stream(strokeBlock(1, QByteArray("\x40\x00", 2))), "unknown packet compression"},
      {"top bits 11", stream(strokeBlock(1, QByteArray("\xc0\x00", 2))), "unknown packet compression"},
      {"bits past the stroke", stream(strokeBlock(3, QByteArray("\x08\x01\x02", 3)) + stroke),
       "packet data runs past its stroke"},
      {"bad huffman", stream(strokeBlock(1, QByteArray("\x80\xff\xf0", 3))), "bad Huffman code"},
      // An escape inside an escape: no encoder writes one.
      {"nested escape", stream(strokeBlock(1, QByteArray("\x80\xff\xdf\xf8", 4) + QByteArray(4, '\0'))),
       "bad Huffman code"},
      {"width past the data", stream(block(3, mb(69) + mb(10) + mb(27) + mb(40))), "a block runs past the end"},
      {"raster op cut", stream(mb(3) + mb(3) + mb(87) + QByteArray(2, '\0')), "a block runs past the end"},
      {"table entry past the data", stream(block(2, mb(200))), "a block runs past the end"},
      {"infinite scale", stream(mb(17) + f32(std::numeric_limits<float>::infinity()) + stroke),
       "a transform is not finite"},
      {"NaN offset", stream(mb(20) + f32(1) + f32(std::numeric_limits<float>::quiet_NaN()) + stroke),
       "a transform is not finite"},
      {"NaN in a table", stream(block(15, mb(17) + f32(2) + mb(16) + QByteArray(24, char(0xFF))) + stroke),
       "a transform is not finite"},
      {"2^30 points in 40 bytes", stream(strokeBlock(1ull << 30, QByteArray("\x10", 1) + QByteArray(30, '\x55'))),
       "packet data runs past its stroke"},
  };
  // The sizes of 2^64 - 1 are there because adding one to a position wraps round to a small
  // number, which would pass a plain comparison with the end. The case name is printed, as many
  // cases share one message.
  for (const Case& c : cases) EXPECT_EQ(messageOf(c.bytes), c.message) << c.name;
}

TEST(IsfErrors, CountsDoNotReserveMemory) {
  // A count of 2^30 points (and as many buttons) in a stream of about 40 bytes.
  const QByteArray packets = QByteArray("\x01", 1) + QByteArray(30, '\x55');
  // The second count is 2^63 - 1, the largest that a signed 64-bit number holds. The third stream
  // has a single point and puts its large count in the descriptor's button list instead.
  const QByteArray cases[] = {
      stream(strokeBlock(1ull << 30, packets)),
      stream(strokeBlock(~0ull >> 1, packets)),
      stream(block(5, mb(6) + mb(1ull << 30) + mb(1)) + strokeBlock(1, packets)),
  };
  for (const QByteArray& bytes : cases) {
    ASSERT_LE(bytes.size(), 48);
    AllocationPeak peak;
    EXPECT_THROW(decodeIsf(bytes), IsfError);
    // Room for 2^30 doubles would take 8 GiB. The limit leaves space for small buffers and for the
    // error itself, but not for storage sized by a count before the data has borne it out.
    EXPECT_LT(peak.peak(), 16384u) << bytes.toHex().toStdString();
  }
}

TEST(IsfStream, EmptyAndSkippedBlocks) {
  // A version of 0 and a size of 0 make a complete stream without strokes, which is not an error.
  EXPECT_TRUE(decodeIsf(QByteArray("\x00\x00", 2)).empty());
  // With the size missing as well, the message shows that the version is refused before the size
  // is read.
  EXPECT_EQ(messageOf(QByteArray("\x01", 1)), "not ISF 1.0");
  // Bytes behind the stream's end are ignored.
  EXPECT_TRUE(decodeIsf(QByteArray("\x00\x00\xff\xff", 4)).empty());
  const QByteArray stroke = plainStroke({10, 20}, {30, 40});
  // How much to skip depends on the tag. Tag 55 has four bytes and no size, tag 40 has as many
  // bytes as its number says, and tags 74 and 130 have one more than that: 2 is followed by "abc"
  // and 0 by "q". A skip that is off by one byte would lose the strokes behind it.
  const QByteArray noise = mb(0) + mb(1) + mb(2) + mb(3) + mb(4)               // four numbers
                           + block(1, "abc") + block(28, "x") + block(31, "")  //
                           + mb(26) + mb(3)                                    // metric index
                           + mb(40) + mb(2) + "zz"                             // unknown tag
                           + mb(55) + "abcd" + mb(74) + mb(2) + "abc" + mb(130) + mb(0) + "q";
  // The block with 0 points between the two strokes yields no stroke, so two come back and not
  // three.
  const std::vector<IsfStroke> strokes = decodeIsf(stream(noise + stroke + strokeBlock(0, "") + stroke));
  ASSERT_EQ(strokes.size(), 2u);
  EXPECT_EQ(strokes[1].xs, (std::vector<double>{10, 20}));
  EXPECT_EQ(strokes[1].ys, (std::vector<double>{30, 40}));
}

TEST(IsfStroke, DrawingAttributes) {
  const QByteArray stroke = plainStroke({0}, {0});
  struct Case {
    const char* name;
    // A block's bytes without its first one are a size and a body, which is how the entries of
    // table 2 stand, hence the mid(1). Tag 9 picks an entry by index: without it the first counts,
    // and index 7 in a table of two gives the last.
    QByteArray before;
    // The stream keeps red in the lowest byte and the stroke keeps it in the highest, so 0x123456
    // comes out as 0x563412.
    std::uint32_t color;
    // With a width of 100 and a height of 300, an ordinary pen comes out 100 wide and a
    // highlighter 300. The four bytes behind tag 27 must be skipped without changing the 120
    // before them.
    double width;
    // Set by a transparency above 0 or by raster op 9, stored as four bytes with the lowest first;
    // raster op 13 does not set it. A later attribute replaces an earlier one, so transparency 128
    // and then 0 is an ordinary pen again.
    bool highlighter;
  } cases[] = {
      {"defaults", {}, 0, 53, false},
      {"red", block(3, mb(68) + mb(0x0000FF)), 0xFF0000, 53, false},
      {"colour order", block(3, mb(68) + mb(0x123456)), 0x563412, 53, false},
      {"width and height", block(3, mb(69) + mb(100) + mb(70) + mb(300)), 0, 100, false},
      {"transparency", block(3, mb(69) + mb(100) + mb(70) + mb(300) + mb(80) + mb(128)), 0, 300, true},
      {"transparency back to 0", block(3, mb(80) + mb(128) + mb(80) + mb(0)), 0, 53, false},
      {"mask pen", block(3, mb(87) + QByteArray("\x09\x00\x00\x00", 4) + mb(70) + mb(80)), 0, 80, true},
      {"other raster op", block(3, mb(87) + QByteArray("\x0d\x00\x00\x00", 4)), 0, 53, false},
      {"mantissa", block(3, mb(69) + mb(120) + mb(27) + mb(3) + "abcd" + mb(68) + mb(0xFF)), 0xFF0000, 120, false},
      {"ignored ids",
       block(3, mb(67) + mb(5) + mb(71) + mb(1) + mb(72) + mb(2) + mb(81) + mb(3) + mb(100) + mb(0) + "x"), 0, 53,
       false},
      {"table, index 1",
       block(2, block(0, mb(68) + mb(0xFF)).mid(1) + block(0, mb(68) + mb(0xFF00)).mid(1)) + mb(9) + mb(1), 0x00FF00,
       53, false},
      {"table, index past the end",
       block(2, block(0, mb(68) + mb(0xFF)).mid(1) + block(0, mb(68) + mb(0xFF0000)).mid(1)) + mb(9) + mb(7), 0x0000FF,
       53, false},
      {"table, index 0", block(2, block(0, mb(68) + mb(0xFF)).mid(1) + block(0, mb(68) + mb(0xFF00)).mid(1)), 0xFF0000,
       53, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IsfStroke s = only(stream(c.before + stroke));
    EXPECT_EQ(s.color, c.color);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.highlighter, c.highlighter);
  }
}

TEST(IsfStroke, Transforms) {
  // The points (1, 0) and (0, 2) each have one coordinate at 0, so each result shows the effect of
  // one matrix column and the offset.
  const QByteArray stroke = plainStroke({1, 0}, {0, 2});
  struct Case {
    const char* name;
    QByteArray before;
    // The general case gives x = 1x + 3y + 5 and y = 2x + 4y + 6, so (0, 2) becomes (11, 14).
    // Rotation is in hundredths of a degree: 9000 turns (1, 0) into (0, 1). An index past the end
    // of the table takes its last transform, here the scale by 3.
    std::vector<double> xs, ys;
    // The width grows by the square root of the determinant's size. Scales of 2 and 8 give √16 = 4
    // and 4 × 53 = 212; the general matrix gives |1 × 4 - 2 × 3| = 2 and so √2. Offsets leave it
    // alone.
    double width;
  } cases[] = {
      {"none", {}, {1, 0}, {0, 2}, 53},
      {"isotropic", mb(17) + f32(2), {2, 0}, {0, 4}, 106},
      {"anisotropic", mb(18) + f32(2) + f32(8), {2, 0}, {0, 16}, 212},
      {"rotate 90", mb(19) + mb(9000), {0, -2}, {1, 0}, 53},
      {"translate", mb(20) + f32(5) + f32(-5), {6, 5}, {-5, -3}, 53},
      {"scale and translate", mb(21) + f32(2) + f32(3) + f32(1) + f32(1), {3, 1}, {1, 7}, 53 * std::sqrt(6.0)},
      {"general", mb(16) + f32(1) + f32(2) + f32(3) + f32(4) + f32(5) + f32(6), {6, 11}, {8, 14}, 53 * std::sqrt(2.0)},
      {"table, index 1", block(15, mb(17) + f32(2) + mb(20) + f32(1) + f32(1)) + mb(23) + mb(1), {2, 1}, {1, 3}, 53},
      {"table, index past the end", block(15, mb(17) + f32(2) + mb(17) + f32(3)) + mb(23) + mb(9), {3, 0}, {0, 6}, 159},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IsfStroke s = only(stream(c.before + stroke));
    ASSERT_EQ(s.xs.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      // A tolerance is needed because the cosine of 90 degrees comes out as a tiny number and not
      // as exactly 0.
      EXPECT_NEAR(s.xs[i], c.xs[i], 1e-9);
      EXPECT_NEAR(s.ys[i], c.ys[i], 1e-9);
    }
    EXPECT_NEAR(s.width, c.width, 1e-6);
  }
}

TEST(IsfStroke, DescriptorsAndPressure) {
  const QByteArray xy = bitPacked({1, 2, 3}, 8, false) + bitPacked({4, 5, 6}, 8, false);
  // Chosen to meet the lower end, the middle and the cap: 2000 is above both maximums used below,
  // 1023 and 1000, and must come out as 1.
  const QByteArray pressure = bitPacked({0, 500, 2000}, 16, false);
  // Tag 56 in a descriptor adds a third run of packets behind X and Y. The descriptor has to come
  // before the stroke that it describes.
  const QByteArray withPressure = block(5, mb(56));
  struct Case {
    const char* name;
    // A metric gives a property, its size, then the minimum and the maximum: with 1000 as maximum,
    // 500 becomes 0.5. In the metric table the entry for 56 has one byte, which ends it after the
    // minimum, so the maximum stays 1023. A maximum of 0 must not lead to a division by 0; 500
    // then comes out as 1.
    QByteArray bytes;
    // Empty means that the stroke has no pressure at all, which is different from a pressure of 0.
    // Property 60 is not kept, but its packets must still be read to find where those of the
    // pressure begin.
    std::optional<std::vector<double>> pressures;
  } cases[] = {
      {"no descriptor", stream(strokeBlock(3, xy)), std::nullopt},
      {"default maximum", stream(withPressure + strokeBlock(3, xy + pressure)),
       std::vector<double>{0, 500 / 1023.0, 1}},
      {"metric maximum",
       stream(block(25, mb(56) + mb(2) + mb(0) + smb(1000)) + withPressure + strokeBlock(3, xy + pressure)),
       std::vector<double>{0, 0.5, 1}},
      {"metric maximum 0",
       stream(block(25, mb(56) + mb(2) + mb(0) + smb(0)) + withPressure + strokeBlock(3, xy + pressure)),
       std::vector<double>{0, 1, 1}},
      {"metric table",
       stream(block(24, mb(4) + mb(50) + mb(2) + "ab" + mb(3) + mb(56) + mb(1) + mb(0)) + withPressure +
              strokeBlock(3, xy + pressure)),
       std::vector<double>{0, 500 / 1023.0, 1}},
      {"negative pressure", stream(withPressure + strokeBlock(3, xy + bitPacked({-5, 0, 1}, 8, false))),
       std::vector<double>{0, 0, 1 / 1023.0}},
      // Buttons and the property list end are read past; the block ends before the pressure.
      {"buttons, cut short",
       stream(block(5, mb(6) + mb(2) + mb(1) + mb(2) + mb(56) + mb(11) + mb(60)) + strokeBlock(3, xy)), std::nullopt},
      {"an unknown property between",
       stream(block(5, mb(60) + mb(56)) + strokeBlock(3, xy + bitPacked({9, 9, 9}, 4, false) + pressure)),
       std::vector<double>{0, 500 / 1023.0, 1}},
      {"descriptor table, index 1",
       stream(block(4, mb(0) + mb(1) + mb(56)) + mb(13) + mb(1) + strokeBlock(3, xy + pressure)),
       std::vector<double>{0, 500 / 1023.0, 1}},
      {"descriptor table, index past the end",
       stream(block(4, mb(1) + mb(56) + mb(0)) + mb(13) + mb(5) + strokeBlock(3, xy + pressure)), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IsfStroke s = only(c.bytes);
    EXPECT_EQ(s.xs, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(s.ys, (std::vector<double>{4, 5, 6}));
    // Ends the test on a mismatch, because the lines below read through the optional.
    ASSERT_EQ(s.pressures.has_value(), c.pressures.has_value());
    if (c.pressures) {
      ASSERT_EQ(s.pressures->size(), 3u);
      for (size_t i = 0; i < 3; ++i) EXPECT_NEAR((*s.pressures)[i], (*c.pressures)[i], 1e-9);
    }
  }
  // Without X or Y there is no stroke; the reading goes on.
  const QByteArray later = plainStroke({7}, {8});
  // Tag 7 leaves out X and tag 8 leaves out Y. The empty descriptor block behind the stroke goes
  // back to plain X and Y, so that the later stroke can be read; it is the one that must come
  // back.
  for (const QByteArray& d : {block(5, mb(7)), block(5, mb(8)), block(5, mb(7) + mb(8) + mb(56))}) {
    const std::vector<IsfStroke> strokes = decodeIsf(stream(d + strokeBlock(3, xy + pressure) + block(5, {}) + later));
    ASSERT_EQ(strokes.size(), 1u) << d.toHex().toStdString();
    EXPECT_EQ(strokes[0].xs, (std::vector<double>{7}));
  }
  // Y first when X is left out: the descriptor's own tags give it.
  const IsfStroke s = only(stream(block(5, mb(7) + mb(50)) + strokeBlock(3, xy)));
  EXPECT_EQ(s.ys, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(s.xs, (std::vector<double>{4, 5, 6}));
  // A block that ends after X keeps no stroke.
  EXPECT_TRUE(decodeIsf(stream(strokeBlock(3, bitPacked({1, 2, 3}, 8, false)))).empty());
}

TEST(IsfStroke, InkBoundsInPoints) {
  // Coordinates are in hundredths of a millimetre, 2540 to the inch, and an inch is 72 points:
  // 5080 gives 144 and -2540 gives -72. The smallest Y is on the last point, so taking the first
  // point as the top left would fail.
  IsfStroke s;
  s.xs = {0, 2540, 1270};
  s.ys = {0, 5080, -2540};
  const QRectF r = detail::inkBounds(s);
  EXPECT_DOUBLE_EQ(r.left(), 0);
  EXPECT_DOUBLE_EQ(r.right(), 72);
  EXPECT_DOUBLE_EQ(r.top(), -72);
  EXPECT_DOUBLE_EQ(r.bottom(), 144);
}
