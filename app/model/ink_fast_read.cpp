/*
 * Reads a whole ink page in one forward pass over its bytes and gives up on the first thing it
 * does not expect. fastInkDoc walks the outer object and hands list elements to readStroke and
 * readPicture. They share one Scanner, whose position never moves back, so a failed read is not
 * retried but passed up until the caller gets an empty result. Strokes and pictures gather in
 * local lists and become a Doc once the closing brace and the end of the input are confirmed, so
 * no half-read page gets out.
 */
#include "app/model/ink_fast_read.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "app/model/note_paths.h"

namespace plumwick {
namespace {

// Gives up (returns false) at the first thing outside the known shape; the
// strict reader then decides.
class Scanner {
 public:
  // Holds bare pointers into the byte array, and plainString gives out views into it, so the array
  // must outlive the scanner and those views.
  explicit Scanner(const QByteArray& bytes) : at(bytes.constData()), end(bytes.constData() + bytes.size()) {}

  void space() {
    while (at < end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t')) ++at;
  }
  // On a mismatch only blanks are consumed, which lets callers probe for a comma or a closing
  // bracket and then try something else at the same place.
  bool take(char c) {
    space();
    if (at == end || *at != c) return false;
    ++at;
    return true;
  }
  bool peek(char c) {
    space();
    return at < end && *at == c;
  }
  bool atEnd() {
    space();
    return at == end;
  }

  // A string of printable ASCII without escapes.
  bool plainString(std::string_view& out) {
    if (!take('"')) return false;
    const char* start = at;
    while (at < end && *at != '"') {
      // Plain char may be signed; without the cast a byte from 0x80 up could compare as negative
      // and be taken for a control character.
      const auto c = static_cast<unsigned char>(*at);
      // The result is the raw bytes, with no decoding, so a backslash must end the attempt: an
      // escape would otherwise land in the text undecoded.
      if (c < 0x20 || c >= 0x80 || c == '\\') return false;
      ++at;
    }
    if (at == end) return false;
    out = std::string_view(start, std::size_t(at - start));
    ++at;
    return true;
  }

  // One JSON number token, checked against the JSON grammar; `integer` when
  // it has neither fraction nor exponent.
  bool numberToken(std::string_view& out, bool& integer) {
    space();
    const char* start = at;
    if (at < end && *at == '-') ++at;
    if (at == end) return false;
    // A leading zero stands alone. For "01" the token is "0", and the caller then fails on the "1"
    // where it wants a comma or a bracket.
    if (*at == '0') {
      ++at;
    } else if (*at >= '1' && *at <= '9') {
      while (at < end && *at >= '0' && *at <= '9') ++at;
    } else {
      return false;
    }
    integer = true;
    if (at < end && *at == '.') {
      integer = false;
      ++at;
      if (!digits()) return false;
    }
    if (at < end && (*at == 'e' || *at == 'E')) {
      integer = false;
      ++at;
      if (at < end && (*at == '+' || *at == '-')) ++at;
      if (!digits()) return false;
    }
    out = std::string_view(start, std::size_t(at - start));
    return true;
  }

  // A number as the general reader turns it into a double: integers
  // through 64-bit integers (so "-0" is 0), the rest and integers too large
  // for them through the correctly rounded decimal conversion.
  bool number(double& out) {
    std::string_view token;
    bool integer = false;
    if (!numberToken(token, integer)) return false;
    const char* first = token.data();
    const char* last = first + token.size();
    if (integer) {
      if (*first == '-') {
        std::int64_t i = 0;
        // Overflow is not a failure here: control falls through to the decimal conversion below.
        // In the unsigned branch 18446744073709551615 still fits, while 18446744073709551616 is
        // read as a double.
        if (const auto r = std::from_chars(first, last, i); r.ec == std::errc() && r.ptr == last) {
          out = double(i);
          return true;
        }
      } else {
        std::uint64_t u = 0;
        if (const auto r = std::from_chars(first, last, u); r.ec == std::errc() && r.ptr == last) {
          out = double(u);
          return true;
        }
      }
    }
    // This also takes tokens with a fraction or an exponent. A value beyond the range of double,
    // such as 1e999, makes the read fail.
    const auto r = std::from_chars(first, last, out);
    return r.ec == std::errc() && r.ptr == last;
  }

  // The low 32 bits of an integer, as colours are read.
  bool colour(std::uint32_t& out) {
    std::string_view token;
    bool integer = false;
    // A colour must be written as an integer: 1.0 and 1e3 are refused although their values are
    // whole.
    if (!numberToken(token, integer) || !integer) return false;
    const char* first = token.data();
    const char* last = first + token.size();
    if (*first == '-') {
      std::int64_t i = 0;
      const auto r = std::from_chars(first, last, i);
      if (r.ec != std::errc() || r.ptr != last) return false;
      // The widening to 64 bits keeps the two's complement pattern, so -1 becomes 0xFFFFFFFF.
      out = std::uint32_t(std::uint64_t(i));
    } else {
      std::uint64_t u = 0;
      const auto r = std::from_chars(first, last, u);
      if (r.ec != std::errc() || r.ptr != last) return false;
      out = std::uint32_t(u);
    }
    return true;
  }

  // "[ number, ... ]" appended to `out`.
  template <class Add>
  bool numbers(Add&& add) {
    // Numbers reach `add` as they are read, so after a failure the earlier ones are already with
    // the caller, which has to drop them.
    if (!take('[')) return false;
    if (take(']')) return true;
    // Each comma must be followed by a number, so "[1,]" fails in number().
    do {
      double v = 0;
      if (!number(v)) return false;
      add(v);
    } while (take(','));
    return take(']');
  }

 private:
  bool digits() {
    const char* start = at;
    while (at < end && *at >= '0' && *at <= '9') ++at;
    // At least one digit is required, which turns down "1." and "1e".
    return at > start;
  }

  const char* at;
  const char* end;
};

bool readStroke(Scanner& in, QList<Stroke>& out) {
  if (!in.take('{')) return false;
  bool seenId = false, seenColour = false, seenPoints = false, seenWidths = false;
  std::string_view id;
  std::uint32_t colour = 0;
  QList<QPointF> points;
  QList<double> widths;
  if (!in.peek('}')) {
    do {
      std::string_view key;
      if (!in.plainString(key) || !in.take(':')) return false;
      // The seen flags also catch duplicates: a second "id" matches no branch and ends in the
      // final else, which refuses the stroke.
      if (key == "id" && !seenId) {
        seenId = true;
        if (!in.plainString(id)) return false;
      } else if (key == "c" && !seenColour) {
        seenColour = true;
        if (!in.colour(colour)) return false;
      } else if (key == "p" && !seenPoints) {
        seenPoints = true;
        bool half = false;
        double x = 0;
        // Coordinates come flat as x, y, x, y. For [1,2,3,4] the 1 is kept in x, the 2 completes
        // (1,2), the 3 is kept and the 4 completes (3,4).
        if (!in.numbers([&](double v) {
              if (half) points.append(QPointF(x, v));
              x = v;
              half = !half;
            }))
          return false;
        if (half) return false;  // an odd count: the strict reader words it
      } else if (key == "w" && !seenWidths) {
        seenWidths = true;
        if (!in.numbers([&](double v) { widths.append(v); })) return false;
      } else {
        return false;
      }
    } while (in.take(','));
  }
  // Keys may come in any order, so the required ones can be checked only after the object has
  // closed.
  if (!in.take('}') || !seenColour || !seenPoints || !seenWidths) return false;
  // The id is still a view into the input; here it is copied into a QString that the stroke can
  // keep.
  Stroke stroke(colour,
                seenId ? std::optional<QString>(QString::fromLatin1(id.data(), qsizetype(id.size()))) : std::nullopt);
  stroke.points = std::move(points);
  stroke.widths = std::move(widths);
  out.append(std::move(stroke));
  return true;
}

// A picture as the program writes it: its id, a path that stays inside the
// note folder and a rectangle of at least four numbers (the rest unread).
bool readPicture(Scanner& in, QList<Picture>& out) {
  if (!in.take('{')) return false;
  bool seenId = false, seenPath = false, seenRect = false;
  std::string_view id, path;
  std::vector<double> rect;
  if (!in.peek('}')) {
    do {
      std::string_view key;
      if (!in.plainString(key) || !in.take(':')) return false;
      if (key == "id" && !seenId) {
        seenId = true;
        if (!in.plainString(id)) return false;
      } else if (key == "s" && !seenPath) {
        seenPath = true;
        if (!in.plainString(path)) return false;
      } else if (key == "r" && !seenRect) {
        seenRect = true;
        if (!in.numbers([&](double v) { rect.push_back(v); })) return false;
      } else {
        return false;
      }
    } while (in.take(','));
  }
  // Without an id the strict reader makes a new one; a bad path it words.
  if (!in.take('}') || !seenId || !seenPath || rect.size() < 4) return false;
  // plainString let through ASCII only, so Latin-1 decoding gives one right character per byte.
  const QString file = QString::fromLatin1(path.data(), qsizetype(path.size()));
  if (!isSafeNotePath(file)) return false;
  out.append(Picture(file, {rect[0], rect[1], rect[2], rect[3]}, QString::fromLatin1(id.data(), qsizetype(id.size()))));
  return true;
}

}  // namespace

std::optional<Doc> fastInkDoc(const QByteArray& bytes) {
  Scanner in(bytes);
  if (!in.take('{')) return std::nullopt;
  bool seenVersion = false, seenStrokes = false, seenPictures = false;
  bool seenEmpty[3] = {};
  constexpr std::string_view emptyLists[3] = {"texts", "highlights", "cuts"};
  QList<Stroke> strokes;
  QList<Picture> pictures;
  if (!in.peek('}')) {
    do {
      std::string_view key;
      if (!in.plainString(key) || !in.take(':')) return std::nullopt;
      if (key == "v" && !seenVersion) {
        // The version must be a well-formed number, but its value plays no part in the result.
        seenVersion = true;
        double v = 0;
        if (!in.number(v)) return std::nullopt;
      } else if (key == "strokes" && !seenStrokes) {
        seenStrokes = true;
        if (!in.take('[')) return std::nullopt;
        if (!in.take(']')) {
          do {
            if (!readStroke(in, strokes)) return std::nullopt;
          } while (in.take(','));
          if (!in.take(']')) return std::nullopt;
        }
      } else if (key == "pictures" && !seenPictures) {
        seenPictures = true;
        if (!in.take('[')) return std::nullopt;
        if (!in.take(']')) {
          do {
            if (!readPicture(in, pictures)) return std::nullopt;
          } while (in.take(','));
          if (!in.take(']')) return std::nullopt;
        }
      } else {
        int list = 0;
        while (list < 3 && key != emptyLists[list]) ++list;
        // The test for 3 must come first, since seenEmpty has no element 3. A list with anything
        // in it fails at the closing bracket, because its content cannot be carried into the
        // result.
        if (list == 3 || seenEmpty[list] || !in.take('[') || !in.take(']')) return std::nullopt;
        seenEmpty[list] = true;
      }
    } while (in.take(','));
  }
  // Only "strokes" is required; the other keys may be missing. Bytes after the closing brace,
  // other than blanks, refuse the whole file.
  if (!in.take('}') || !in.atEnd() || !seenStrokes) return std::nullopt;
  return Doc(std::move(strokes), {}, {}, {}, std::move(pictures));
}

}  // namespace plumwick
