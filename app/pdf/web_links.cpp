/*
 * Splits a page's text at white space and, within each token, repeatedly takes whichever web or
 * mail address starts first, then resumes behind it. Candidates are half-open ranges of offsets
 * into the whole text, not into the token, so the same numbers pick out the character boxes that
 * are merged into the link's rectangles.
 */
#include "app/pdf/web_links.h"

#include <algorithm>

namespace plumwick {
namespace {

bool isWordChar(QChar c) {
  return c.isLetterOrNumber();
}

bool isHostChar(QChar c) {
  return c.isLetterOrNumber() || c == '-' || c == '.';
}

bool isMailLocalChar(QChar c) {
  return (c.unicode() < 128 && c.isLetterOrNumber()) || QStringView(u"._%+-").contains(c);
}

bool isMailDomainChar(QChar c) {
  return (c.unicode() < 128 && c.isLetterOrNumber()) || c == '-' || c == '.';
}

// A host name such as "example.com": labels of letters, digits and hyphens,
// at least two of them.
bool validHost(QStringView host, bool needDot) {
  if (host.isEmpty() || host.startsWith('.') || host.endsWith('.') || host.contains(u"..")) return false;
  for (const QChar c : host)
    if (!isHostChar(c)) return false;
  return !needDot || host.contains('.');
}

// Trims closing punctuation and unmatched closing brackets from the end of [start, end).
qsizetype trimEnd(const QString& text, qsizetype start, qsizetype end) {
  while (end > start) {
    const QChar c = text[end - 1];
    if (QStringView(u".,;:!?'\"<>\u2019\u201D").contains(c)) {
      --end;
      continue;
    }
    const QChar open = c == ')' ? QChar('(') : c == ']' ? QChar('[') : c == '}' ? QChar('{') : QChar();
    if (open.isNull()) break;
    const QStringView part = QStringView(text).mid(start, end - start);
    if (part.count(c) > part.count(open)) {
      --end;
      continue;
    }
    break;
  }
  return end;
}

struct Found {
  qsizetype start = 0, end = 0;
  QString url;
};

// The first web address starting in [from, end) of one token, if any.
std::optional<Found> findUrl(const QString& text, qsizetype from, qsizetype end) {
  static const QString prefixes[] = {"https://", "http://", "www."};
  for (qsizetype p = from; p < end; ++p) {
    // An address may not begin in the middle of a word, but `from` itself is exempt, being a
    // token's start or the end of the previous find.
    if (p > from && isWordChar(text[p - 1])) continue;
    for (const QString& prefix : prefixes) {
      if (p + prefix.size() > end) continue;
      if (QStringView(text).mid(p, prefix.size()).compare(prefix, Qt::CaseInsensitive) != 0) continue;
      const qsizetype stop = trimEnd(text, p, end);
      const qsizetype hostStart = p + prefix.size();
      qsizetype hostEnd = hostStart;
      while (hostEnd < stop && !QStringView(u"/?#:").contains(text[hostEnd])) ++hostEnd;
      const bool www = prefix == "www.";
      if (!validHost(QStringView(text).mid(hostStart, hostEnd - hostStart), www)) continue;
      const QString written = text.mid(p, stop - p);
      return Found{p, stop, www ? "http://" + written : written};
    }
  }
  return std::nullopt;
}

// The first e-mail address in [from, end) of one token, if any.
std::optional<Found> findMail(const QString& text, qsizetype from, qsizetype end) {
  for (qsizetype at = from; at < end; ++at) {
    if (text[at] != '@') continue;
    qsizetype start = at;
    while (start > from && isMailLocalChar(text[start - 1])) --start;
    while (start < at && text[start] == '.') ++start;
    qsizetype stop = at + 1;
    while (stop < end && isMailDomainChar(text[stop])) ++stop;
    while (stop > at + 1 && (text[stop - 1] == '.' || text[stop - 1] == '-')) --stop;
    if (start == at) continue;
    const QStringView domain = QStringView(text).mid(at + 1, stop - at - 1);
    if (!validHost(domain, true)) continue;
    return Found{start, stop, "mailto:" + text.mid(start, stop - start)};
  }
  return std::nullopt;
}

}  // namespace

QVector<QRectF> lineRects(const QVector<QRectF>& boxes, qsizetype start, qsizetype end) {
  QVector<QRectF> out;
  end = std::min(end, boxes.size());
  for (qsizetype i = std::max<qsizetype>(start, 0); i < end; ++i) {
    const QRectF& box = boxes[i];
    if (box.isEmpty()) continue;
    if (!out.isEmpty()) {
      QRectF& last = out.last();
      const double overlap = std::min(box.bottom(), last.bottom()) - std::max(box.top(), last.top());
      // Same line means sharing over half of the lower box's height: boxes spanning 0 to 10 and 4
      // to 14 overlap by 6 and merge. The left edge is compared with the start of the merged
      // rectangle, so wide gaps between words do not split it.
      if (overlap > 0.5 * std::min(box.height(), last.height()) && box.left() >= last.left() - 2) {
        last = last.united(box);
        continue;
      }
    }
    out.append(box);
  }
  return out;
}

QVector<PdfLink> findWebLinks(const QString& text, const QVector<QRectF>& boxes) {
  QVector<PdfLink> out;
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n) {
    while (i < n && text[i].isSpace()) ++i;
    const qsizetype tokenStart = i;
    while (i < n && !text[i].isSpace()) ++i;
    const qsizetype tokenEnd = i;
    qsizetype from = tokenStart;
    while (from < tokenEnd) {
      std::optional<Found> found = findUrl(text, from, tokenEnd);
      const std::optional<Found> mail = findMail(text, from, tokenEnd);
      if (mail && (!found || mail->start < found->start)) found = mail;
      if (!found) break;
      PdfLink link;
      link.rects = lineRects(boxes, found->start, found->end);
      link.url = found->url;
      if (!link.rects.isEmpty()) out.append(link);
      from = std::max(found->end, found->start + 1);
    }
  }
  return out;
}

}  // namespace plumwick
