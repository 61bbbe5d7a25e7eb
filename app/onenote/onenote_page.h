#pragma once
// One OneNote page read from its page XML: title, text blocks, pictures,
// inserted files, ink, and counts of what cannot be brought over. Nothing is
// laid out here: positions stay in page points, ink in HIMETRIC.
#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "app/model/styled.h"
#include "app/onenote/isf.h"

namespace plumwick {

// Counts by kind text, in the order the kinds were first counted.
class SkipCounts {
 public:
  void add(const QString& kind, qint64 n = 1);
  void set(const QString& kind, qint64 n);
  // One less of the kind; a kind whose count was 1 (or none) goes.
  void lower(const QString& kind);
  qint64 operator[](const QString& kind) const;
  const QList<std::pair<QString, qint64>>& entries() const { return entriesValue; }
  bool isEmpty() const { return entriesValue.isEmpty(); }

 private:
  QList<std::pair<QString, qint64>> entriesValue;
};

struct OneNoteText {
  double fontPt = 11;
  QRectF rect;  // page points
  Styled text;
};

struct OneNotePicture {
  QByteArray bytes;
  QString ext;  // lower case, no dot
  bool printout = false;
  QRectF rect;
};

struct OneNoteFile {
  std::optional<QString> cache;  // OneNote's cached copy
  QString name;                  // preferred name, or empty
};

class OneNotePage {
 public:
  explicit OneNotePage(QString title, bool titled = true) : title(std::move(title)), titled(titled) {}

  QString title;
  bool titled = true;  // false: made from the page's name
  QList<OneNoteText> texts;
  QList<OneNotePicture> pictures;
  QList<OneNoteFile> files;
  std::vector<IsfStroke> strokes;  // HIMETRIC
  SkipCounts skipped;

  // The largest of 0, text and picture right edges and ink x, in points.
  double right() const;
};

// The kinds of content that is counted, not brought over.
namespace skipKind {
inline const QString notDownloaded = QStringLiteral("picture OneNote has not downloaded");
inline const QString drawing = QStringLiteral("drawing");
inline const QString media = QStringLiteral("audio or video");
inline const QString attachedFile = QStringLiteral("attached file");
inline const QString handwriting = QStringLiteral("handwriting in a text block");
}  // namespace skipKind

// Throws XmlFormatError or XmlInputError when the XML cannot be read; every
// other trouble becomes a count.
OneNotePage readOneNotePage(QStringView xml);

namespace detail {
// Tags removed, entities decoded, line feeds as spaces, trimmed.
QString plain(QStringView text);
// The first "font-size: Npt" of a style text.
std::optional<double> size(const std::optional<QString>& style);
// A title made from the first sentence of a text.
QString shortName(const QString& text);
// The extension a picture file gets: a short plain word of [a-z0-9], else
// "png". It comes from outside and becomes part of a file name.
QString pictureExtension(const QString& ext);
}  // namespace detail

}  // namespace plumwick
