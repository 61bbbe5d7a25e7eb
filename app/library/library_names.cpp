/*
 * Turns free text, Markdown, PDF file names and dates into names, and finds a name still free in a
 * folder. The text functions share the same steps: replace unwanted characters by blanks, fold the
 * blanks, then cut to a limit in UTF-16 units without splitting a character. uniqueName and
 * uniquePdfName ask the disk but reserve nothing, so whoever creates or renames afterwards must
 * still refuse to replace an entry. They take the name as it is, so it has to be cleaned before.
 */
#include "app/library/library_names.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <filesystem>
#include <system_error>

#include "app/base/swap_file.h"

namespace plumwick::Library {
namespace {

constexpr int nameLimit = 60;
constexpr int titleLimit = 120;
constexpr int lineNameLimit = 40;

bool forbidden(QChar c) {
  return c.unicode() < 0x20 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' ||
         c == u'<' || c == u'>' || c == u'|';
}

// Every run of Unicode white space as one blank, trimmed.
QString foldSpace(const QString& s) {
  QString out;
  out.reserve(s.size());
  bool pendingBlank = false;
  for (const QChar c : s) {
    if (c.isSpace()) {
      // A blank is only noted here and written before the next visible character, so blanks at the
      // start and the end never reach the result.
      pendingBlank = !out.isEmpty();
      continue;
    }
    if (pendingBlank) out += u' ';
    pendingBlank = false;
    out += c;
  }
  return out;
}

// The first n code units, one fewer when the cut would split a surrogate
// pair (half a character cannot be written into a file name).
QString firstUnits(const QString& s, qsizetype n) {
  if (s.size() <= n) return s;
  // s[n] exists here because the text is longer than n.
  if (n > 0 && s[n - 1].isHighSurrogate() && s[n].isLowSurrogate()) --n;
  return s.left(n);
}

QString trimmed(const QString& s) {
  qsizetype a = 0, b = s.size();
  while (a < b && s[a].isSpace()) ++a;
  while (b > a && s[b - 1].isSpace()) --b;
  return s.mid(a, b - a);
}

// Looks at a link itself, so even a link that points nowhere makes its name taken.
bool exists(const QString& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(QFile::encodeName(path).toStdString(), ec);
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
    throw FileSystemError("Could not look at the file", path, ec.value());
  return std::filesystem::exists(status);
}

// Follows links, unlike exists above: a link to a folder counts as a folder here.
bool isFolder(const QString& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(QFile::encodeName(path).toStdString(), ec);
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
    throw FileSystemError("Could not look at the file", path, ec.value());
  return std::filesystem::is_directory(status);
}

}  // namespace

QString cleanName(const QString& text, const QString& fallback) {
  QString s = text;
  for (QChar& c : s)
    if (forbidden(c)) c = u' ';
  s = foldSpace(s);
  // Dots and blanks go together at both ends: ". . ." must not leave "."
  // (the folder itself), nor ". .x" a hidden ".x".
  qsizetype a = 0, b = s.size();
  while (a < b && (s[a] == u'.' || s[a] == u' ')) ++a;
  while (b > a && (s[b - 1] == u'.' || s[b - 1] == u' ')) --b;
  s = s.mid(a, b - a);
  // The cut can fall right behind a word, so the blank left at the end is trimmed again.
  if (s.size() > nameLimit) s = trimmed(firstUnits(s, nameLimit));
  return s.isEmpty() ? fallback : s;
}

QString cleanTitle(const QString& text) {
  QString s = text;
  for (QChar& c : s)
    if (c.unicode() < 0x20) c = u' ';
  s = foldSpace(s);
  if (s.size() > titleLimit) s = trimmed(firstUnits(s, titleLimit));
  return s;
}

// Each line is stripped in turn and the first with something left wins. "## **Cell**
// [notes](a.md)" loses the heading marker, then the link shrinks to its text, then the stars go,
// which leaves "Cell notes". A line of marks alone, such as "**", counts as empty.
std::optional<QString> nameFromText(const QString& markdown) {
  using RE = QRegularExpression;
  static const RE escape(R"(\\(.))", RE::UseUnicodePropertiesOption);
  static const RE tag(R"(<[^>]*>)");
  static const RE block(R"(^\s*(#{1,6}\s+|>\s*|[-*+]\s+(\[[ xX]\]\s+)?|[0-9]+[.)]\s+))",
                        RE::UseUnicodePropertiesOption);
  static const RE link(R"(\[([^\]]*)\]\([^)]*\))");
  // A lone ~ or = stays, since only the doubled form is a mark; a lone star, underscore or
  // backtick goes.
  static const RE marks(R"((\*\*|__|~~|==|[*_`]))");
  for (const QString& raw : markdown.split(u'\n')) {
    QString line = raw;
    line.replace(escape, QStringLiteral("\\1"));
    line.remove(tag);
    line.replace(block, QString());  // anchored: at most one marker goes
    line.replace(link, QStringLiteral("\\1"));
    line.remove(marks);
    line = foldSpace(line);
    if (line.isEmpty()) continue;
    if (line.size() <= lineNameLimit) return line;
    QString cut = firstUnits(line, lineNameLimit);
    const qsizetype space = cut.lastIndexOf(u' ');
    // With no blank behind index 20 the cut stays inside the word, as going back further would
    // leave too little of the name.
    if (space > 20) cut.truncate(space);
    return trimmed(cut);
  }
  return std::nullopt;
}

QString prettyName(const QString& fileName) {
  QString s = fileName;
  // The extension goes first, in any letter case: "Cell_division.PDF" becomes "Cell division".
  if (s.endsWith(u".pdf", Qt::CaseInsensitive)) s.chop(4);
  s.replace(u'_', u' ');
  for (QChar& c : s)
    if (forbidden(c)) c = u' ';
  s = foldSpace(s);
  if (s.size() > nameLimit) {
    // One unit more than the limit is searched: a blank at index 60 means the first 60 units end
    // with a whole word and can all stay. A blank at index 30 or before is ignored and the word is
    // cut.
    const qsizetype space = s.left(nameLimit + 1).lastIndexOf(u' ');
    s = space > 30 ? s.left(space) : firstUnits(s, nameLimit);
  }
  return cleanName(s);
}

QString dateName(const QDateTime& when) {
  static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  // An invalid time stands for now. month() counts from 1, hence the minus one for the table.
  const QDate day = (when.isValid() ? when : QDateTime::currentDateTime()).toLocalTime().date();
  return QString::number(day.day()) + u' ' + QString::fromLatin1(months[day.month() - 1]);
}

QString uniqueName(const QString& folder, const QString& name) {
  const QDir dir(folder);
  QString candidate = name;
  for (qint64 n = 2; exists(dir.filePath(candidate)); ++n) candidate = name + u' ' + QString::number(n);
  return candidate;
}

QString uniquePdfName(const QString& folder, const QString& name) {
  const QDir dir(folder);
  QString candidate = name;
  // Both conditions are checked again for each number: with "Maths.pdf" and a folder "Maths 2"
  // present, "Maths" and "Maths 2" both fail and the result is "Maths 3.pdf".
  for (qint64 n = 2; exists(dir.filePath(candidate + ".pdf")) || isFolder(dir.filePath(candidate)); ++n)
    candidate = name + u' ' + QString::number(n);
  return candidate + ".pdf";
}

}  // namespace plumwick::Library
