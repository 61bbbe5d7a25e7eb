#pragma once
// The content of one page besides its flowing text: strokes, text boxes,
// highlights over PDF text, eraser cuts and pictures. Coordinates are page
// units (the page is 720 wide, y grows downwards); colours are ARGB.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace plumwick {

// A stored rectangle by its four edges, so that the numbers of a file come
// back exactly as read (QRectF keeps a width, and right = left + width may
// drift by a bit).
struct PageRect {
  double left = 0, top = 0, right = 0, bottom = 0;
  QRectF toRectF() const { return QRectF(QPointF(left, top), QPointF(right, bottom)); }
  friend bool operator==(const PageRect&, const PageRect&) = default;
};

// A line of ink. Its lists grow in place while it is drawn; once in a Doc
// it is not changed again. The record does not tie the number of widths to
// the number of points: read widths through widthAt or pairedCount.
struct Stroke {
  QString id;
  std::uint32_t color = 0;
  QList<QPointF> points;
  QList<double> widths;

  explicit Stroke(std::uint32_t color = 0, std::optional<QString> id = std::nullopt);

  // Points that have a width of their own.
  qsizetype pairedCount() const { return std::min(points.size(), widths.size()); }
  // The width at point i; past the last width the last one, with no widths
  // at all `fallback`.
  double widthAt(qsizetype i, double fallback = 0) const;
  // The largest width, or `fallback` with none.
  double maxWidth(double fallback = 0) const;

  nlohmann::ordered_json toJson() const;
  static Stroke fromJson(const nlohmann::ordered_json& map);
  friend bool operator==(const Stroke&, const Stroke&) = default;
};

class TextBox;

// Measures the outline of a text box; the text layout gives one
// (textBox::Look).
class BoxMeasure {
 public:
  virtual ~BoxMeasure() = default;
  virtual QRectF measure(const TextBox& box) const = 0;
};

// A box of Markdown text placed on the page; always drawn near-black.
class TextBox {
 public:
  static constexpr std::uint32_t textColor = 0xFF111111;
  static constexpr double defaultLineHeight = 1.55;

  TextBox(QPointF at, QString text, double lineHeight, double size, std::optional<QString> id = std::nullopt,
          std::optional<double> fixedWidth = std::nullopt, bool wide = false);

  const QString& id() const { return boxId; }
  QPointF at() const { return corner; }
  const QString& text() const { return markdown; }
  double size() const { return fontSize; }
  double lineHeight() const { return height; }
  std::optional<double> fixedWidth() const { return fixed; }
  bool wide() const { return onWidePage; }

  // The outline, measured by `measure` on first use and then kept by this
  // box and its copies.
  QRectF rect(const BoxMeasure& measure) const;

  nlohmann::ordered_json toJson() const;
  static TextBox fromJson(const nlohmann::ordered_json& map, bool wide);

  // Equal content; the kept outline plays no part.
  friend bool operator==(const TextBox& a, const TextBox& b);

 private:
  struct Outline;
  QString boxId;
  QPointF corner;
  QString markdown;
  double fontSize;
  double height;
  std::optional<double> fixed;
  bool onWidePage;
  std::shared_ptr<Outline> outline;
};

// A highlight over the characters from..to (to excluded) of a PDF page's text.
struct PdfHighlight {
  QString id;
  std::uint32_t color = 0;
  int from = 0;
  int to = 0;
  QList<PageRect> rects;

  PdfHighlight(std::uint32_t color, int from, int to, QList<PageRect> rects, std::optional<QString> id = std::nullopt);

  nlohmann::ordered_json toJson() const;
  static PdfHighlight fromJson(const nlohmann::ordered_json& map);
  friend bool operator==(const PdfHighlight&, const PdfHighlight&) = default;
};

// A picture file of the note (assets/<32 hex digits>.<ext>) drawn in rect.
struct Picture {
  QString id;
  QString path;
  PageRect rect;

  Picture(QString path, PageRect rect, std::optional<QString> id = std::nullopt);

  nlohmann::ordered_json toJson() const;
  // Strict; the path must stay inside the note folder.
  static Picture fromJson(const nlohmann::ordered_json& map);
  friend bool operator==(const Picture&, const Picture&) = default;
};

// An immutable snapshot of a page's content. Copies share their lists.
class Doc {
 public:
  Doc() = default;
  Doc(QList<Stroke> strokes, QList<TextBox> texts, QList<PdfHighlight> highlights = {}, QList<Stroke> cuts = {},
      QList<Picture> pictures = {});

  const QList<Stroke>& strokes() const { return strokeList; }
  const QList<TextBox>& texts() const { return textList; }
  const QList<PdfHighlight>& highlights() const { return highlightList; }
  const QList<Stroke>& cuts() const { return cutList; }
  const QList<Picture>& pictures() const { return pictureList; }
  bool isEmpty() const;

  Doc withStrokes(QList<Stroke> list) const;
  Doc withBoxes(QList<TextBox> list) const;
  Doc withPictures(QList<Picture> list) const;
  // Every list of this snapshot followed by the other's.
  Doc plus(const Doc& other) const;

  // Bounds over stroke points, text box outlines and picture rectangles,
  // never inside 0: widths, highlights and cuts do not count.
  double left(const BoxMeasure& measure) const;
  double right(const BoxMeasure& measure) const;
  double bottom(const BoxMeasure& measure) const;

  // The ink file object; highlights, cuts and pictures only when not empty.
  nlohmann::ordered_json toInkJson() const;
  // Strict reading of an ink file object; boxes get `wide`.
  static Doc fromInkJson(const nlohmann::ordered_json& json, bool wide);

  friend bool operator==(const Doc&, const Doc&) = default;

 private:
  QList<Stroke> strokeList;
  QList<TextBox> textList;
  QList<PdfHighlight> highlightList;
  QList<Stroke> cutList;
  QList<Picture> pictureList;
};

}  // namespace plumwick
