#include "app/pdf/raw_annots.h"

#include <QByteArray>
#include <string_view>

#include "app/pdf/pdf_batches.h"

namespace plumwick {
namespace {

// Nesting past this is left to the engine.
constexpr int maxDepth = 32;

bool isWhite(char c) {
  return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool isDelimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
         c == '%';
}

bool isRegular(char c) {
  return !isWhite(c) && !isDelimiter(c);
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The PDF syntax of one object's text, as far as reading a dictionary's
// keys and skipping its values needs it. Every reader gives false where the
// text does not read as expected.
class Reader {
 public:
  explicit Reader(QByteArrayView bytes) : at(bytes.data()), end(bytes.data() + bytes.size()) {}

  // White space and comments.
  void space() {
    for (;;) {
      while (at < end && isWhite(*at)) ++at;
      if (at == end || *at != '%') return;
      while (at < end && *at != '\n' && *at != '\r') ++at;
    }
  }

  bool take(std::string_view token) {
    space();
    if (std::size_t(end - at) < token.size() || std::string_view(at, token.size()) != token) return false;
    at += token.size();
    return true;
  }
  bool peek(std::string_view token) {
    space();
    return std::size_t(end - at) >= token.size() && std::string_view(at, token.size()) == token;
  }

  // A run of regular characters (a number or a keyword).
  std::string_view regular() {
    space();
    const char* start = at;
    while (at < end && isRegular(*at)) ++at;
    return {start, std::size_t(at - start)};
  }

  // An unsigned integer token.
  bool integer(long long& out) {
    const std::string_view run = regular();
    if (run.empty() || run.size() > 12) return false;
    out = 0;
    for (const char c : run) {
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    return true;
  }

  // A name after its "/", its #xx escapes decoded.
  bool name(QByteArray& out) {
    if (!take("/")) return false;
    out.clear();
    while (at < end && isRegular(*at)) {
      if (*at == '#' && end - at >= 3 && hexValue(at[1]) >= 0 && hexValue(at[2]) >= 0) {
        out += char(hexValue(at[1]) * 16 + hexValue(at[2]));
        at += 3;
      } else {
        out += *at++;
      }
    }
    return true;
  }

  // A literal string after its "(", escapes decoded as the engine decodes them.
  bool literal(QByteArray& out) {
    out.clear();
    int open = 1;
    while (at < end) {
      const char c = *at++;
      if (c == '(') {
        ++open;
      } else if (c == ')') {
        if (--open == 0) return true;
      } else if (c == '\\') {
        if (at == end) return false;
        const char e = *at++;
        switch (e) {
          case 'n':
            out += '\n';
            continue;
          case 'r':
            out += '\r';
            continue;
          case 't':
            out += '\t';
            continue;
          case 'b':
            out += '\b';
            continue;
          case 'f':
            out += '\f';
            continue;
          case '\n':
            continue;
          case '\r':
            if (at < end && *at == '\n') ++at;
            continue;
          default:
            break;
        }
        if (e >= '0' && e <= '7') {
          int value = e - '0';
          for (int i = 0; i < 2 && at < end && *at >= '0' && *at <= '7'; ++i) value = value * 8 + (*at++ - '0');
          out += char(value & 0xFF);
        } else {
          out += e;  // \( \) \\ and unknown escapes give the character itself
        }
        continue;
      }
      out += c;
    }
    return false;
  }

  // A hexadecimal string after its "<"; an odd last digit counts as followed by 0.
  bool hex(QByteArray& out) {
    out.clear();
    int high = -1;
    while (at < end) {
      const char c = *at++;
      if (c == '>') {
        if (high >= 0) out += char(high * 16);
        return true;
      }
      if (isWhite(c)) continue;
      const int v = hexValue(c);
      if (v < 0) return false;
      if (high < 0) {
        high = v;
      } else {
        out += char(high * 16 + v);
        high = -1;
      }
    }
    return false;
  }

  // One value of any kind, skipped; a reference counts as one value.
  bool skipValue(int depth) {
    if (depth > maxDepth) return false;
    space();
    if (at == end) return false;
    QByteArray scratch;
    if (take("<<")) {
      while (!take(">>")) {
        if (at == end || !name(scratch) || !skipValue(depth + 1)) return false;
      }
      return true;
    }
    if (take("[")) {
      while (!take("]"))
        if (at == end || !skipValue(depth + 1)) return false;
      return true;
    }
    if (take("(")) return literal(scratch);
    if (take("<")) return hex(scratch);
    if (peek("/")) return name(scratch);
    const std::string_view run = regular();
    if (run.empty()) return false;  // a stray delimiter
    skipReferenceTail(run);
    return true;
  }

  // After a number: " <generation> R" makes it a reference; true when it did.
  bool skipReferenceTail(std::string_view first) {
    if (first.empty() || first.find_first_not_of("0123456789") != std::string_view::npos) return false;
    const char* back = at;
    long long generation = 0;
    if (integer(generation) && regular() == "R") return true;
    at = back;
    return false;
  }

  const char* at;
  const char* end;
};

// The engine's reading of a text string, compared with the note's tag: the
// text ends at its first NUL, as the engine hands it on.
bool isTag(const QByteArray& bytes) {
  QString text;
  const auto b = [&](qsizetype i) { return quint8(bytes[i]); };
  if (bytes.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF) {
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) text += QChar(char16_t(b(i) << 8 | b(i + 1)));
  } else if (bytes.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE) {
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) text += QChar(char16_t(b(i + 1) << 8 | b(i)));
  } else if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) {
    text = QString::fromUtf8(bytes.mid(3));
  } else {
    // Document encoding: only its ASCII range can spell the tag.
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArray head = nul < 0 ? bytes : bytes.left(nul);
    return head == ourAnnotationTag.toLatin1();
  }
  const qsizetype nul = text.indexOf(QChar(0));
  if (nul >= 0) text.truncate(nul);
  return text == ourAnnotationTag;
}

}  // namespace

std::optional<bool> rawIsOurs(QByteArrayView object, int number, int generation, int* inkList) {
  Reader in(object);
  if (inkList) *inkList = 0;
  long long n = 0, g = 0;
  if (!in.integer(n) || n != number || !in.integer(g) || g != generation || in.regular() != "obj" || !in.take("<<"))
    return std::nullopt;
  // The last /T wins, as when the engine reads the dictionary.
  std::optional<bool> ours = false;
  QByteArray key;
  QByteArray text;
  while (!in.take(">>")) {
    if (in.at == in.end || !in.name(key)) return std::nullopt;
    if (key == "InkList" && inkList) {
      in.space();
      const char* value = in.at;
      long long list = 0;
      const char* afterNumber = nullptr;
      if (in.integer(list) && list < (1 << 30)) afterNumber = in.at;
      in.at = value;
      const std::string_view run = in.regular();
      if (afterNumber && in.skipReferenceTail(run)) *inkList = int(list);
      in.at = value;
    }
    if (key != "T") {
      if (!in.skipValue(1)) return std::nullopt;
      continue;
    }
    if (in.take("(")) {
      if (!in.literal(text)) return std::nullopt;
      ours = isTag(text);
    } else if (!in.peek("<<") && in.take("<")) {
      if (!in.hex(text)) return std::nullopt;
      ours = isTag(text);
    } else {
      in.space();
      const char* value = in.at;
      const std::string_view run = in.regular();
      if (!run.empty() && in.skipReferenceTail(run)) return std::nullopt;  // the text lies elsewhere
      in.at = value;
      if (!in.skipValue(1)) return std::nullopt;
      ours = false;  // a value that is no text reads as no author
    }
  }
  return ours;
}

}  // namespace plumwick
