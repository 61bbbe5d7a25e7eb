/*
 * Turns channel values, calls and replies into bytes and back. A value is a tag byte followed by
 * its payload, if it has one, and lists and maps recurse through the same routine. put appends to
 * one growing array, while Reader moves a single cursor forward and throws on the first thing that
 * does not fit. Calls and replies are values in a row with no total length in front, so each
 * decoder must read in the order its encoder wrote and finish with end(), which rejects leftover
 * bytes.
 */
#include "common/channel_value.h"

#include <cstring>
#include <stdexcept>

namespace plumwick {
namespace {

// These numbers are the wire format, so both ends must agree on them; a number not listed here is
// rejected on reading.
enum Tag : std::uint8_t { Null = 0, True = 1, False = 2, Int = 3, Real = 6, Text = 7, Bytes = 8, List = 12, Map = 13 };
constexpr int maxDepth = 128;

void putSize(QByteArray& out, std::uint64_t n) {
  // Variable-length: 7 bits per byte, high bit set while more follow.
  do {
    // 300 becomes AC 02: the low seven bits, 2C, with the high bit set, then 2. Zero still takes
    // one byte, since the loop body runs before the test.
    std::uint8_t b = n & 0x7f;
    n >>= 7;
    if (n) b |= 0x80;
    out.append(char(b));
  } while (n);
}

void put(QByteArray& out, const ChannelValue& value) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          out.append(char(Null));
        } else if constexpr (std::is_same_v<T, bool>) {
          out.append(char(x ? True : False));
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          out.append(char(Int));
          char b[8];
          // Copied in the machine's own byte order, so writer and reader must share it.
          std::memcpy(b, &x, 8);
          out.append(b, 8);
        } else if constexpr (std::is_same_v<T, double>) {
          out.append(char(Real));
          char b[8];
          std::memcpy(b, &x, 8);
          out.append(b, 8);
        } else if constexpr (std::is_same_v<T, std::string>) {
          out.append(char(Text));
          putSize(out, x.size());
          out.append(x.data(), qsizetype(x.size()));
        } else if constexpr (std::is_same_v<T, ChannelBytes>) {
          out.append(char(Bytes));
          putSize(out, x.size());
          out.append(reinterpret_cast<const char*>(x.data()), qsizetype(x.size()));
        } else if constexpr (std::is_same_v<T, ChannelList>) {
          out.append(char(List));
          putSize(out, x.size());
          for (const auto& e : x) put(out, e);
        } else {
          // The last branch takes whatever is left, which is ChannelMap; a new alternative in
          // Storage needs its own branch above.
          out.append(char(Map));
          putSize(out, x.size());
          // std::map walks in key order, so the order of insertion does not affect the bytes.
          for (const auto& [k, e] : x) {
            put(out, ChannelValue(k));
            put(out, e);
          }
        }
      },
      value.v);
}

// Holds a reference, so the bytes must outlive it. pos never passes in.size().
struct Reader {
  const QByteArray& in;
  qsizetype pos = 0;

  [[noreturn]] static void bad() { throw std::runtime_error("Malformed channel message"); }
  std::uint8_t byte() {
    if (pos >= in.size()) bad();
    return std::uint8_t(in[pos++]);
  }
  std::uint64_t size() {
    std::uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
      // A size may take ten bytes at most, with shifts 0 to 63; a larger shift would be undefined.
      if (shift > 63) bad();
      const std::uint8_t b = byte();
      n |= std::uint64_t(b & 0x7f) << shift;
      if (!(b & 0x80)) break;
    }
    if (n > std::uint64_t(in.size() - pos)) bad();  // no count may exceed the bytes left
    return n;
  }
  template <class T>
  T fixed() {
    if (in.size() - pos < qsizetype(sizeof(T))) bad();
    T t;
    // memcpy because pos may be unaligned for T.
    std::memcpy(&t, in.constData() + pos, sizeof(T));
    pos += sizeof(T);
    return t;
  }
  ChannelValue value(int depth) {
    // The outermost value has depth 0. The limit bounds the recursion, so deeply nested input
    // throws instead of exhausting the stack.
    if (depth > maxDepth) bad();
    switch (byte()) {
      case Null:
        return {};
      case True:
        return true;
      case False:
        return false;
      case Int:
        return fixed<std::int64_t>();
      case Real:
        return fixed<double>();
      case Text: {
        const auto n = size();
        // size() has already checked that n bytes remain.
        std::string s(in.constData() + pos, n);
        pos += qsizetype(n);
        return s;
      }
      case Bytes: {
        const auto n = size();
        ChannelBytes b(reinterpret_cast<const std::uint8_t*>(in.constData() + pos),
                       reinterpret_cast<const std::uint8_t*>(in.constData() + pos + n));
        pos += qsizetype(n);
        return b;
      }
      case List: {
        const auto n = size();
        ChannelList l;
        // n is at most the number of bytes left, so a wrong count cannot reserve room out of
        // proportion to the message.
        l.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) l.push_back(value(depth + 1));
        return l;
      }
      case Map: {
        const auto n = size();
        ChannelMap m;
        for (std::uint64_t i = 0; i < n; ++i) {
          auto k = value(depth + 1);
          const auto* key = k.get<std::string>();
          if (!key) bad();
          // A repeated key keeps its last value.
          m[*key] = value(depth + 1);
        }
        return m;
      }
      default:
        bad();
    }
  }
  std::string text() {
    auto v = value(0);
    if (const auto* s = v.get<std::string>()) return *s;
    bad();
  }
  void end() const {
    if (pos != in.size()) bad();
  }
};

}  // namespace

const ChannelValue* ChannelValue::find(const std::string& key) const {
  const auto* m = get<ChannelMap>();
  if (!m) return nullptr;
  const auto it = m->find(key);
  return it == m->end() ? nullptr : &it->second;
}

QByteArray encodeValue(const ChannelValue& value) {
  QByteArray out;
  put(out, value);
  return out;
}

ChannelValue decodeValue(const QByteArray& bytes) {
  Reader r{bytes};
  auto v = r.value(0);
  r.end();
  return v;
}

QByteArray encodeCall(const MethodCall& call) {
  QByteArray out;
  put(out, ChannelValue(call.method));
  put(out, call.argument);
  return out;
}

MethodCall decodeCall(const QByteArray& bytes) {
  Reader r{bytes};
  MethodCall c;
  c.method = r.text();
  c.argument = r.value(0);
  r.end();
  return c;
}

QByteArray encodeReply(const MethodReply& reply) {
  QByteArray out;
  switch (reply.kind) {
    case MethodReply::Kind::Success:
      out.append(char(0));
      put(out, reply.value);
      break;
    case MethodReply::Kind::Error:
      out.append(char(1));
      put(out, ChannelValue(reply.code));
      put(out, ChannelValue(reply.message));
      put(out, reply.details);
      break;
    case MethodReply::Kind::NotImplemented:
      break;  // an empty reply means not implemented
  }
  return out;
}

MethodReply decodeReply(const QByteArray& bytes) {
  // Tested first because byte() throws on empty input.
  if (bytes.isEmpty()) return MethodReply::notImplemented();
  Reader r{bytes};
  const auto kind = r.byte();
  MethodReply reply;
  if (kind == 0) {
    reply = MethodReply::success(r.value(0));
  } else if (kind == 1) {
    // Read in separate statements because the order in which function arguments are evaluated is
    // unspecified.
    auto code = r.text();
    auto message = r.text();
    reply = MethodReply::error(std::move(code), std::move(message), r.value(0));
  } else {
    Reader::bad();
  }
  r.end();
  return reply;
}

}  // namespace plumwick
