#pragma once
// Hand-built ink streams for the decoder tests: numbers, bit packing with and
// without the delta-delta transform, and the built-in Huffman codes.
#include <QByteArray>
#include <cstdint>
#include <vector>

namespace plumwick::test {

QByteArray mb(std::uint64_t v);
QByteArray smb(std::int64_t v);
QByteArray f32(float f);
// A sized block: tag, size, body.
QByteArray block(std::uint64_t tag, const QByteArray& body);
// The header (version 0 and size) in front of a body.
QByteArray stream(const QByteArray& body);

// The values the decoder should give back; deltaDelta makes the writer store
// the second differences, as the decoder reconstructs them.
QByteArray bitPacked(const std::vector<std::int64_t>& values, int width, bool deltaDelta);
QByteArray huffman(const std::vector<std::int64_t>& values, int table);

// A stroke block of X and Y packet data (and what else follows).
QByteArray strokeBlock(std::uint64_t count, const QByteArray& packets);
// A stroke of those points, bit packed 32 bits wide.
QByteArray plainStroke(const std::vector<std::int64_t>& xs, const std::vector<std::int64_t>& ys);

// The bit counts of a built-in table, its first entry included.
std::vector<int> huffmanBits(int table);

}  // namespace plumwick::test
