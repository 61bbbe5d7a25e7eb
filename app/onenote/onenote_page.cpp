/*
 * Parses the page XML into a tree and sorts what it finds there into texts, pictures, ink and
 * files, or into counts of what was skipped. PageReader gathers font sizes and task tags first,
 * because the outlines look them up by index. Each outline then gets its own OutlineText, which
 * flattens nested paragraphs into one text buffer with marks over it. Run HTML that does not parse
 * falls back to plain text, and a bad picture or drawing costs only itself, while an error in the
 * page XML itself reaches the caller.
 */
#include "app/onenote/onenote_page.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/onenote/xml_lite.h"

namespace plumwick {

void SkipCounts::add(const QString& kind, qint64 n) {
  for (auto& [k, count] : entriesValue)
    if (k == kind) {
      count += n;
      return;
    }
  entriesValue.append({kind, n});
}

void SkipCounts::set(const QString& kind, qint64 n) {
  for (auto& [k, count] : entriesValue)
    if (k == kind) {
      count = n;
      return;
    }
  entriesValue.append({kind, n});
}

void SkipCounts::lower(const QString& kind) {
  for (qsizetype i = 0; i < entriesValue.size(); ++i)
    if (entriesValue[i].first == kind) {
      // The last one takes the entry away instead of leaving a zero, so isEmpty can become true
      // again.
      if (entriesValue[i].second > 1)
        --entriesValue[i].second;
      else
        entriesValue.removeAt(i);
      return;
    }
}

qint64 SkipCounts::operator[](const QString& kind) const {
  for (const auto& [k, count] : entriesValue)
    if (k == kind) return count;
  return 0;
}

double OneNotePage::right() const {
  double r = 0;
  for (const OneNoteText& t : texts) r = std::max(r, t.rect.right());
  for (const OneNotePicture& p : pictures) r = std::max(r, p.rect.right());
  // Ink is brought to points before it is compared: x = 2540 counts as 72. The stroke's own width
  // is not added.
  for (const IsfStroke& s : strokes)
    for (const double x : s.xs) r = std::max(r, x * 72 / 2540);
  return r;
}

namespace detail {

QString plain(QStringView text) {
  QString stripped;
  stripped.reserve(text.size());
  qsizetype at = 0;
  while (at < text.size()) {
    const qsizetype lt = text.indexOf(u'<', at);
    const qsizetype gt = lt < 0 ? -1 : text.indexOf(u'>', lt + 1);
    // A "<" with no ">" after it is text, so "1 < 2" is kept whole.
    if (gt < 0) {
      stripped += text.sliced(at);
      break;
    }
    stripped += text.sliced(at, lt - at);
    at = gt + 1;
  }
  // Entities are decoded after the tags are cut out; the other way round, "&lt;b&gt;" would turn
  // into a tag and be lost.
  return decodeEntities(stripped).replace(u'\n', u' ').trimmed();
}

std::optional<double> size(const std::optional<QString>& style) {
  if (!style) return std::nullopt;
  static const QRegularExpression pattern(QStringLiteral("font-size:\\s*([\\d.]+)pt"));
  const QRegularExpressionMatch m = pattern.match(*style);
  if (!m.hasMatch()) return std::nullopt;
  // The pattern also matches digits such as "1.2.3", so the conversion can still fail here.
  bool ok = false;
  const double v = m.capturedView(1).toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

QString pictureExtension(const QString& ext) {
  const bool plainWord = !ext.isEmpty() && ext.size() <= 8 && std::all_of(ext.begin(), ext.end(), [](QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
  });
  return plainWord ? ext : QStringLiteral("png");
}

QString shortName(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return QStringLiteral("OneNote page");
  // The lazy match wants at least 12 characters before the closing mark, which passes over very
  // short openings: "Ok. Call the plumber. Thanks" gives "Ok. Call the plumber". A full stop or
  // colon is dropped below, "!" and "?" stay.
  static const QRegularExpression sentence(QStringLiteral("^.{12,60}?[.!?:](?=\\s|$)"));
  const QRegularExpressionMatch m = sentence.match(t);
  if (m.hasMatch()) {
    QString name = m.captured(0);
    if (name.endsWith(u'.') || name.endsWith(u':')) name.chop(1);
    return name;
  }
  if (t.size() <= 60) return t;
  qsizetype cut = 60;
  const qsizetype space = t.left(60).lastIndexOf(u' ');
  // A space at 20 or earlier is ignored, since cutting there would leave a very short title; the
  // text is then cut at 60, even inside a word.
  if (space > 20) cut = space;
  // Never leave half of a surrogate pair at the cut.
  if (t[cut - 1].isHighSurrogate()) --cut;
  return t.left(cut) + QChar(u'\u2026');
}

}  // namespace detail

namespace {

using detail::plain;

// A numeric attribute; missing, no number or not finite counts as 0.
double number(const XmlNode* node, QStringView attribute) {
  if (!node) return 0;
  const std::optional<QString> text = (*node)[attribute];
  if (!text) return 0;
  bool ok = false;
  const double v = text->toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0;
}

QByteArray base64(const XmlNode* data) {
  if (!data) return {};
  QString compact;
  compact.reserve(data->text.size());
  // The strict decoding below stops at any foreign character, line breaks included, so white space
  // has to go first. Missing or malformed data both come back as an empty array.
  for (const QChar c : data->text)
    if (!c.isSpace()) compact += c;
  auto decoded = QByteArray::fromBase64Encoding(compact.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok) return {};
  return std::move(decoded.decoded);
}

QString extension(const XmlNode& image) {
  QString ext = image.attr(u"format", QStringLiteral("png")).toLower();
  if (ext == u"jpeg") ext = QStringLiteral("jpg");
  return detail::pictureExtension(ext);
}

std::optional<OneNotePicture> picture(const XmlNode& image, const QRectF& rect, SkipCounts& skipped) {
  // Written as a negated "less than" so that a NaN edge is turned away as well as an empty box.
  // Neither adds to the counts.
  if (!(rect.left() < rect.right() && rect.top() < rect.bottom())) return std::nullopt;
  QByteArray bytes = base64(image.first(u"Data"));
  if (bytes.isEmpty()) {
    skipped.add(skipKind::notDownloaded);
    return std::nullopt;
  }
  return OneNotePicture{std::move(bytes), extension(image), image.attr(u"isPrintOut") == u"true", rect};
}

// The text of one outline, collected paragraph by paragraph.
class OutlineText {
 public:
  // Only references are kept to the maps and counts, and images holds pointers into the XML tree,
  // so all of these must outlive the collector.
  OutlineText(const QHash<QString, double>& sizes, const QSet<QString>& taskTags, SkipCounts& skipped)
      : sizes(sizes), taskTags(taskTags), skipped(skipped) {}

  void paragraph(const XmlNode& oe, int depth) {
    // The first size found stands for the whole outline. The paragraph's quick style goes before
    // its own style text; when neither gives one, walk may still take it from a styled run.
    if (!fontPt) {
      const auto found = sizes.constFind(oe.attr(u"quickStyleIndex"));
      fontPt = found != sizes.cend() ? std::optional<double>(*found) : detail::size(oe[u"style"]);
    }
    const XmlNode* list = oe.first(u"List");
    const XmlNode* tag = oe.first(u"Tag");
    const XmlNode* t = oe.first(u"T");
    const XmlNode* table = oe.first(u"Table");

    QString prefix(2 * depth, u' ');
    const XmlNode* numbered = list ? list->first(u"Number") : nullptr;
    // One marker at most is written per line: a task tag wins over a number, a number over a
    // bullet. An open task at depth 1 starts with two spaces, the task character and a space.
    if (tag && taskTags.contains(tag->attr(u"index"))) {
      prefix += QChar(tag->attr(u"completed") == u"true" ? doneTaskChar : openTaskChar);
      prefix += u' ';
    } else if (numbered) {
      prefix += numbered->attr(u"text", QStringLiteral("1.")) + u' ';
    } else if (list && list->first(u"Bullet")) {
      prefix += QChar(bulletChar);
      prefix += u' ';
    }

    if (t) {
      line(prefix);
      html(t->text);
    } else if (table) {
      // Each row becomes one line of the buffer, its cells parted by " | ", and every row repeats
      // the paragraph's indent and marker.
      for (const XmlNode& row : table->all(u"Row")) {
        line(prefix);
        bool firstCell = true;
        for (const XmlNode& cell : row.all(u"Cell")) {
          if (!firstCell) buffer += QStringLiteral(" | ");
          firstCell = false;
          for (const XmlNode& cellText : cell.descendants(u"T")) {
            html(cellText.text);
            buffer += u' ';
          }
        }
      }
    }

    // Pictures are only noted here; outline places them once the number of text lines is known.
    for (const XmlNode& image : oe.all(u"Image")) images.push_back(&image);
    if (oe.first(u"InkParagraph") || oe.first(u"InkWord")) skipped.add(skipKind::handwriting);
    children(oe.first(u"OEChildren"), depth + 1);
  }

  void children(const XmlNode* oeChildren, int depth) {
    if (!oeChildren) return;
    for (const XmlNode& oe : oeChildren->all(u"OE")) paragraph(oe, depth);
  }

  void line(const QString& prefix) {
    // The line feed goes before a line, not after it, so the text does not end in a stray one.
    if (!buffer.isEmpty()) buffer += u'\n';
    ++lines;
    buffer += prefix;
  }

  // A run's HTML: bold, italic, strike and links are kept, nothing else.
  void html(const QString& text) {
    std::optional<XmlNode> wrapper;
    try {
      // Page text may hold several tags side by side, so it is wrapped in one root element.
      // Parsing is finished before anything is appended, so a failure leaves the buffer and marks
      // untouched for the plain fallback.
      wrapper.emplace(parseXml(QStringLiteral("<r>") + text + QStringLiteral("</r>")));
    } catch (const XmlFormatError&) {
      buffer += plain(text);
      return;
    }
    walk(*wrapper, {}, std::nullopt);
  }

  Styled done() const {
    QList<Mark> kept;
    // Empty pieces of text leave marks of no length, which are dropped here.
    for (const Mark& m : marks)
      if (m.start < m.end) kept.append(m);
    return Styled(buffer, normalize(buffer, kept));
  }

  const QHash<QString, double>& sizes;
  const QSet<QString>& taskTags;
  SkipCounts& skipped;
  QString buffer;
  QList<Mark> marks;
  std::vector<const XmlNode*> images;
  std::optional<double> fontPt;
  int lines = 0;

 private:
  // Marks are offsets into the buffer, taken just before and after each piece of text is appended.
  // Formats are handed down as copies, so they end with their element: "<b>a<i>b</i></b>" in an
  // empty buffer gives bold 0 to 1, then bold and italic 1 to 2.
  void walk(const XmlNode& node, const QList<Kind>& kinds, const std::optional<QString>& link) {
    for (const XmlItem& item : node.content) {
      if (!item.isNode()) {
        const auto start = static_cast<int>(buffer.size());
        buffer += QString(item.text).replace(u'\n', u' ');
        const auto end = static_cast<int>(buffer.size());
        for (const Kind k : kinds) marks.append(Mark(k, start, end));
        if (link) marks.append(Mark(Kind::link, start, end, *link));
        continue;
      }
      const XmlNode& e = node.childOf(item);
      QList<Kind> inner = kinds;
      auto addKind = [&inner](Kind k) {
        if (!inner.contains(k)) inner.append(k);
      };
      const QString style = e.attr(u"style").toLower();
      const QStringView name = e.local();
      if (name == u"b" || name == u"strong" || style.contains(u"font-weight:bold")) addKind(Kind::bold);
      if (name == u"i" || name == u"em" || style.contains(u"font-style:italic")) addKind(Kind::italic);
      if (style.contains(u"line-through")) addKind(Kind::strike);
      if (name == u"br") buffer += u' ';
      if (!fontPt) fontPt = detail::size(style);
      // An "a" without an href keeps the link around it, if there is one.
      std::optional<QString> target = link;
      if (name == u"a") {
        if (auto href = e[u"href"]) target = std::move(href);
      }
      walk(e, inner, target);
    }
  }
};

QString title(const XmlNode& root) {
  if (const XmlNode* title = root.first(u"Title")) {
    QStringList parts;
    for (const XmlNode& t : title->descendants(u"T")) parts.append(plain(t.text));
    return parts.join(u' ').trimmed();
  }
  return {};
}

// The count in the marker the page fetch leaves for data it could not get.
qint64 missingCount(QStringView xml) {
  static constexpr QStringView opener = u"<!--plumwick-missing:";
  for (qsizetype at = xml.indexOf(opener); at >= 0; at = xml.indexOf(opener, at + 1)) {
    qsizetype i = at + opener.size();
    qint64 n = 0;
    const qsizetype digits = i;
    while (i < xml.size() && xml[i] >= u'0' && xml[i] <= u'9') {
      // Held at the int maximum after every digit, so a long row of digits cannot overflow.
      n = std::min<qint64>(n * 10 + (xml[i].unicode() - u'0'), std::numeric_limits<int>::max());
      ++i;
    }
    // A marker without digits or without its closing "-->" is passed over and the search goes on
    // to the next.
    if (i > digits && xml.sliced(i).startsWith(u"-->")) return n;
  }
  return 0;
}

QRectF ltrb(double left, double top, double right, double bottom) {
  return QRectF(QPointF(left, top), QPointF(right, bottom));
}

class PageReader {
 public:
  // The order matters: sizes and task tags must be complete before the first outline is read, and
  // the title before the elements only fills in the page.
  explicit PageReader(QStringView xml) : root(parseXml(xml)), page(QString()) {
    for (const XmlNode& style : root.all(u"QuickStyleDef")) {
      bool ok = false;
      const double v = style.attr(u"fontSize").toDouble(&ok);
      // A style whose size cannot be read still gets an entry, with 11 points, so its paragraphs
      // do not look further for a size.
      sizes.insert(style.attr(u"index"), ok && std::isfinite(v) ? v : 11);
    }
    for (const XmlNode& tag : root.all(u"TagDef")) {
      const QString name = tag.attr(u"name").toLower();
      if (tag.attr(u"type") == u"0" || name.contains(u"to do") || name.contains(u"aufgabe"))
        taskTags.insert(tag.attr(u"index"));
    }
    page.title = title(root);
    if (page.title.isEmpty()) {
      page.title = detail::shortName(root.attr(u"name"));
      page.titled = false;
    }
    // set replaces the count, so it has to run before the elements, whose unreadable pictures add
    // to it. The check for zero keeps an empty entry out of the counts.
    if (const qint64 missing = missingCount(xml); missing > 0) page.skipped.set(skipKind::notDownloaded, missing);

    for (const XmlNode& child : root.children) element(child);
    // Files are looked for at any depth, while element sees only the root's direct children. Each
    // file is counted as skipped for now; a PDF kept later as a sub-note takes its count back.
    for (const XmlNode& file : root.descendants(u"InsertedFile")) {
      page.files.append({file[u"pathCache"], file.attr(u"preferredName")});
      page.skipped.add(skipKind::attachedFile);
    }
  }

  XmlNode root;
  OneNotePage page;

 private:
  void element(const XmlNode& e) {
    const XmlNode* position = e.first(u"Position");
    const XmlNode* size = e.first(u"Size");
    const double x = number(position, u"x"), y = number(position, u"y");
    const double w = number(size, u"width"), h = number(size, u"height");
    const QStringView name = e.local();
    if (name == u"Outline") {
      outline(e, x, y, w, h);
    } else if (name == u"Image") {
      if (auto p = picture(e, ltrb(x, y, x + w, y + h), page.skipped)) page.pictures.append(std::move(*p));
    } else if (name == u"InkDrawing") {
      ink(e);
    } else if (name == u"MediaFile") {
      page.skipped.add(skipKind::media);
    }
  }

  void ink(const XmlNode& drawing) {
    const XmlNode* data = drawing.first(u"Data");
    if (!data) return;
    try {
      const QByteArray bytes = base64(data);
      // Strokes join the page only after the whole drawing has been decoded, so a drawing that
      // fails adds one count and no strokes.
      std::vector<IsfStroke> strokes = decodeIsf(bytes);
      std::move(strokes.begin(), strokes.end(), std::back_inserter(page.strokes));
    } catch (const IsfError&) {
      page.skipped.add(skipKind::drawing);
    }
  }

  void outline(const XmlNode& e, double x, double y, double w, double h) {
    OutlineText collector(sizes, taskTags, page.skipped);
    collector.children(e.first(u"OEChildren"), 0);
    const double fontPt = collector.fontPt.value_or(11);
    Styled text = collector.done();
    if (!text.text().trimmed().isEmpty())
      page.texts.append({fontPt, ltrb(x, y, x + std::max(w, 40.0), y + h), std::move(text)});

    // Pictures inside paragraphs are stacked below the text at an estimated height: 4 lines at 12
    // points put the first one 60 points under the outline's top. Lines that wrap count once.
    double y0 = y + collector.lines * fontPt * 1.25;
    for (const XmlNode* image : collector.images) {
      const XmlNode* own = image->first(u"Size");
      const double iw = own ? number(own, u"width") : w;
      const double ih = own ? number(own, u"height") : 0;
      if (auto p = picture(*image, ltrb(x, y0, x + iw, y0 + ih), page.skipped)) page.pictures.append(std::move(*p));
      // The next picture moves down by this height and a gap of 6 points, even when this one was
      // not taken.
      y0 += ih + 6;
    }
  }

  QHash<QString, double> sizes;
  QSet<QString> taskTags;
};

}  // namespace

OneNotePage readOneNotePage(QStringView xml) {
  // The tree goes with the temporary reader, which is why the page holds its own texts and picture
  // bytes and no pointers to nodes.
  return std::move(PageReader(xml).page);
}

}  // namespace plumwick
