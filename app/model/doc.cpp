/*
 * Holds what is drawn and placed on a page as value types, and turns them into the ink file's JSON
 * and back. Writing goes from the document down to each item's own conversion; reading takes the
 * same path through strict helpers and rejects badly formed strokes and pictures with a format
 * error. Changes are made by building altered copies, so an existing document stays as it was. The
 * extent of the content comes from points, picture rectangles and text boxes, whose size is
 * measured on first use and then remembered.
 */
#include "app/model/doc.h"

#include <algorithm>
#include <mutex>

#include "app/model/ids.h"
#include "app/model/note_paths.h"
#include "app/model/strict_json.h"

namespace plumwick {
namespace {

using Json = nlohmann::ordered_json;

// Every real goes in as a double, so the writer gives it a fraction ("1.0").
Json reals(std::initializer_list<double> values) {
  Json a = Json::array();
  for (const double v : values) a.push_back(v);
  return a;
}

}  // namespace

// ---- Stroke

Stroke::Stroke(std::uint32_t color, std::optional<QString> id) : id(id ? std::move(*id) : newId()), color(color) {}

// There may be fewer widths than points, and the nearest end then serves: with widths 1.5 and 2.0,
// index 5 gives 2.0 and index -1 gives 1.5. The fallback is used only when there are no widths at
// all.
double Stroke::widthAt(qsizetype i, double fallback) const {
  if (widths.isEmpty()) return fallback;
  if (i < 0) return widths.first();
  return i < widths.size() ? widths[i] : widths.last();
}

double Stroke::maxWidth(double fallback) const {
  // Needed before max_element, whose result for an empty list must not be dereferenced.
  if (widths.isEmpty()) return fallback;
  return *std::max_element(widths.begin(), widths.end());
}

// Points are written flat, x before y: (1, 2) and (3, 4) become [1.0, 2.0, 3.0, 4.0]. fromJson
// relies on this pairing.
Json Stroke::toJson() const {
  Json j = Json::object();
  j["id"] = strict::utf8(id);
  j["c"] = color;
  Json p = Json::array();
  for (const QPointF& q : points) {
    p.push_back(q.x());
    p.push_back(q.y());
  }
  j["p"] = std::move(p);
  Json w = Json::array();
  for (const double v : widths) w.push_back(v);
  j["w"] = std::move(w);
  return j;
}

// A stroke saved without an id gets a new one at each reading. The number of widths is not
// compared with the number of points, because widthAt copes with a difference.
Stroke Stroke::fromJson(const Json& map) {
  strict::object(map, "stroke");
  Stroke s(strict::colour(map, "c"), strict::optionalString(map, "id"));
  const std::vector<double> p = strict::numbers(map, "p");
  // An odd count would leave an x without its y, so the stroke is refused instead of losing a
  // coordinate silently.
  if (p.size() % 2 != 0) throw NoteFormatError("The note file is damaged: a stroke has an odd number of coordinates");
  s.points.reserve(qsizetype(p.size() / 2));
  for (size_t i = 0; i + 1 < p.size(); i += 2) s.points.append(QPointF(p[i], p[i + 1]));
  const std::vector<double> w = strict::numbers(map, "w");
  s.widths = QList<double>(w.begin(), w.end());
  return s;
}

// ---- TextBox

struct TextBox::Outline {
  // A once_flag can be neither copied nor moved; keeping it behind a shared pointer leaves the
  // text box itself copyable.
  std::once_flag once;
  QRectF rect;
};

TextBox::TextBox(QPointF at, QString text, double lineHeight, double size, std::optional<QString> id,
                 std::optional<double> fixedWidth, bool wide)
    : boxId(id ? std::move(*id) : newId()),
      corner(at),
      markdown(std::move(text)),
      fontSize(size),
      height(lineHeight),
      fixed(fixedWidth),
      onWidePage(wide),
      outline(std::make_shared<Outline>()) {}

// Measures on the first call only, even when several threads ask at once, and the later ones wait
// for that result. The first measure decides: another one passed later is not used. If measuring
// throws, nothing is remembered and the next call tries again. The measure must not call rect on
// the same box, as it would wait for itself.
QRectF TextBox::rect(const BoxMeasure& measure) const {
  std::call_once(outline->once, [&] { outline->rect = measure.measure(*this); });
  return outline->rect;
}

Json TextBox::toJson() const {
  Json j = Json::object();
  j["id"] = strict::utf8(boxId);
  j["x"] = corner.x();
  j["y"] = corner.y();
  j["t"] = strict::utf8(markdown);
  j["s"] = fontSize;
  j["l"] = height;
  j["c"] = textColor;
  // Written only for a box with a fixed width; a missing "w" reads back as no fixed width.
  if (fixed) j["w"] = *fixed;
  return j;
}

// Whether the page is wide is not part of the JSON, so the caller has to supply it. A box without
// "l" gets the default line height.
TextBox TextBox::fromJson(const Json& map, bool wide) {
  strict::object(map, "text box");
  const double x = strict::number(map, "x");
  const double y = strict::number(map, "y");
  const double s = strict::number(map, "s");
  QString t = strict::string(map, "t");
  return TextBox(QPointF(x, y), std::move(t), strict::optionalNumber(map, "l").value_or(defaultLineHeight), s,
                 strict::optionalString(map, "id"), strict::optionalNumber(map, "w"), wide);
}

// The remembered outline is left out, so a box that has been measured equals the same box before
// measuring.
bool operator==(const TextBox& a, const TextBox& b) {
  return a.boxId == b.boxId && a.corner == b.corner && a.markdown == b.markdown && a.fontSize == b.fontSize &&
         a.height == b.height && a.fixed == b.fixed && a.onWidePage == b.onWidePage;
}

// ---- PdfHighlight

PdfHighlight::PdfHighlight(std::uint32_t color, int from, int to, QList<PageRect> rects, std::optional<QString> id)
    : id(id ? std::move(*id) : newId()), color(color), from(from), to(to), rects(std::move(rects)) {}

Json PdfHighlight::toJson() const {
  Json j = Json::object();
  j["id"] = strict::utf8(id);
  j["c"] = color;
  j["f"] = from;
  j["t"] = to;
  // Four numbers per rectangle in the order left, top, right, bottom, without nesting: two
  // rectangles give eight numbers.
  Json r = Json::array();
  for (const PageRect& q : rects)
    for (const double v : {q.left, q.top, q.right, q.bottom}) r.push_back(v);
  j["r"] = std::move(r);
  return j;
}

PdfHighlight PdfHighlight::fromJson(const Json& map) {
  strict::object(map, "highlight");
  const std::vector<double> r = strict::numbers(map, "r");
  QList<PageRect> rects;
  // Ten numbers give two rectangles, from 0 and 4, and the last two are dropped. Adding to i, not
  // subtracting from the unsigned size, keeps the test right for fewer than three numbers.
  for (size_t i = 0; i + 3 < r.size(); i += 4)
    rects.append({r[i], r[i + 1], r[i + 2], r[i + 3]});  // a short tail is ignored
  const std::uint32_t c = strict::colour(map, "c");
  const int f = strict::integer(map, "f");
  const int t = strict::integer(map, "t");
  return PdfHighlight(c, f, t, std::move(rects), strict::optionalString(map, "id"));
}

// ---- Picture

Picture::Picture(QString path, PageRect rect, std::optional<QString> id)
    : id(id ? std::move(*id) : newId()), path(std::move(path)), rect(rect) {}

Json Picture::toJson() const {
  Json j = Json::object();
  j["id"] = strict::utf8(id);
  j["s"] = strict::utf8(path);
  j["r"] = reals({rect.left, rect.top, rect.right, rect.bottom});
  return j;
}

Picture Picture::fromJson(const Json& map) {
  strict::object(map, "picture");
  const std::vector<double> r = strict::numbers(map, "r");
  // The indexes 0 to 3 below need this check. Numbers after the fourth are ignored.
  if (r.size() < 4) throw NoteFormatError("The note file is damaged: a picture rectangle needs four numbers");
  QString path = strict::string(map, "s");
  // The path comes from the file, so it is checked before a Picture is built from it.
  checkNotePath(path);
  return Picture(std::move(path), {r[0], r[1], r[2], r[3]}, strict::optionalString(map, "id"));
}

// ---- Doc

Doc::Doc(QList<Stroke> strokes, QList<TextBox> texts, QList<PdfHighlight> highlights, QList<Stroke> cuts,
         QList<Picture> pictures)
    : strokeList(std::move(strokes)),
      textList(std::move(texts)),
      highlightList(std::move(highlights)),
      cutList(std::move(cuts)),
      pictureList(std::move(pictures)) {}

bool Doc::isEmpty() const {
  return strokeList.isEmpty() && textList.isEmpty() && highlightList.isEmpty() && cutList.isEmpty() &&
         pictureList.isEmpty();
}

// Copies the document and replaces one list. Qt lists share their data until one is changed, so
// the copy does not duplicate the items of the other lists.
Doc Doc::withStrokes(QList<Stroke> list) const {
  Doc d = *this;
  d.strokeList = std::move(list);
  return d;
}

Doc Doc::withBoxes(QList<TextBox> list) const {
  Doc d = *this;
  d.textList = std::move(list);
  return d;
}

Doc Doc::withPictures(QList<Picture> list) const {
  Doc d = *this;
  d.pictureList = std::move(list);
  return d;
}

// In each list the other document's items follow this one's. Nothing is merged or renumbered: an
// item present in both appears twice with the same id.
Doc Doc::plus(const Doc& other) const {
  return Doc(strokeList + other.strokeList, textList + other.textList, highlightList + other.highlightList,
             cutList + other.cutList, pictureList + other.pictureList);
}

// Starts at 0, so the result is never positive: content from x = 20 to 50 gives 0, and a point at
// -15 gives -15. Highlights and cuts do not count, and a stroke counts by its points without its
// width.
double Doc::left(const BoxMeasure& measure) const {
  double v = 0;
  for (const Stroke& s : strokeList)
    for (const QPointF& p : s.points) v = std::min(v, p.x());
  for (const TextBox& b : textList) v = std::min(v, b.rect(measure).left());
  for (const Picture& p : pictureList) v = std::min(v, p.rect.left);
  return v;
}

// Never below 0, which is also the answer for an empty document. With a stroke point at 120 and a
// picture ending at 300 it gives 300.
double Doc::right(const BoxMeasure& measure) const {
  double v = 0;
  for (const Stroke& s : strokeList)
    for (const QPointF& p : s.points) v = std::max(v, p.x());
  for (const TextBox& b : textList) v = std::max(v, b.rect(measure).right());
  for (const Picture& p : pictureList) v = std::max(v, p.rect.right);
  return v;
}

// Follows the same rules as right, with y growing downwards: a box whose bottom is at 80 and a
// point at y = 95 give 95.
double Doc::bottom(const BoxMeasure& measure) const {
  double v = 0;
  for (const Stroke& s : strokeList)
    for (const QPointF& p : s.points) v = std::max(v, p.y());
  for (const TextBox& b : textList) v = std::max(v, b.rect(measure).bottom());
  for (const Picture& p : pictureList) v = std::max(v, p.rect.bottom);
  return v;
}

Json Doc::toInkJson() const {
  const auto list = [](const auto& items) {
    Json a = Json::array();
    for (const auto& item : items) a.push_back(item.toJson());
    return a;
  };
  Json j = Json::object();
  j["v"] = 1;
  j["strokes"] = list(strokeList);
  j["texts"] = list(textList);
  // These three lists are left out when empty, and reading takes a missing one as empty. "strokes"
  // is written even when empty because fromInkJson requires it.
  if (!highlightList.isEmpty()) j["highlights"] = list(highlightList);
  if (!cutList.isEmpty()) j["cuts"] = list(cutList);
  if (!pictureList.isEmpty()) j["pictures"] = list(pictureList);
  return j;
}

Doc Doc::fromInkJson(const Json& json, bool wide) {
  const Json& top = strict::object(json, "ink file");
  // Shared reader for all five lists: a null pointer stands for a list missing from the file and
  // gives an empty one. Each element is checked to be an object under its own label before its
  // converter sees it, so "cut" and "stroke" stay distinct although both become a Stroke.
  const auto read = [](const Json* array, const char* what, auto one) {
    using T = decltype(one(std::declval<const Json&>()));
    QList<T> out;
    if (!array) return out;
    out.reserve(qsizetype(array->size()));
    for (const Json& e : *array) out.append(one(strict::object(e, what)));
    return out;
  };
  return Doc(
      read(&strict::array(top, "strokes"), "stroke", [](const Json& e) { return Stroke::fromJson(e); }),
      read(strict::optionalArray(top, "texts"), "text box",
           [wide](const Json& e) { return TextBox::fromJson(e, wide); }),
      read(strict::optionalArray(top, "highlights"), "highlight",
           [](const Json& e) { return PdfHighlight::fromJson(e); }),
      read(strict::optionalArray(top, "cuts"), "cut", [](const Json& e) { return Stroke::fromJson(e); }),
      read(strict::optionalArray(top, "pictures"), "picture", [](const Json& e) { return Picture::fromJson(e); }));
}

}  // namespace plumwick
