#pragma once
// The pictures on the home's cards, drawn without stored pictures: the
// subject pattern and glyph chosen from the name, ruled paper, the empty
// folder's sheets, and the first page of a PDF note, rendered once per file
// version for the life of the program.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "app/design/ds_icon.h"

class QWidget;

namespace plumwick {

class PdfEngine;

// The two-tone glyph pair of a subject: the top glyph, then the underlay.
std::pair<DsGlyph, DsGlyph> subjectGlyph(const QString& name);
// The pattern's hash of a seed: 7, then hash × 31 + each UTF-16 unit, in 31 bits.
std::uint32_t coverHash(const QString& seed);

void paintCoverPattern(QPainter& p, const QRectF& area, const QString& seed, const QColor& colour);
void paintRuledPaper(QPainter& p, const QRectF& area, const QColor& colour);
// The subject cover of the classic cards: tint, pattern and the glyph at 44.
void paintSubjectCover(QPainter& p, const QRectF& area, const QString& name, const QColor& colour);
// The three tilted sheets, in a box of size × 1.3 by size.
void paintEmptyIllustration(QPainter& p, const QPointF& topLeft, double size = 120);

// The cover pictures of PDF notes. Renders run one after another, the
// waiting cover nearest the view first, on the PDF engine's worker; a
// finished picture is kept under its key for good.
class PdfCovers {
 public:
  static constexpr int renderWidth = 480;
  static PdfCovers& shared();
  explicit PdfCovers(PdfEngine* engine = nullptr);  // the program's engine when none

  // The key of a page of a file: path, page and the file's change time in ms.
  static QString coverKey(const QString& path, int page);
  // The finished picture, or a null image.
  QImage done(const QString& key) const;
  // Asks for a render for `viewer`; `ready` runs on the UI thread with the
  // picture when the viewer is still there. A failed render calls nothing
  // and keeps nothing, so a later viewer tries again.
  void request(const QString& key, const QString& path, int page, QWidget* viewer, std::function<void(QImage)> ready);
  int renders() const { return rendered; }
  bool busy() const { return running; }

 private:
  struct Pending {
    QString key, path;
    int page = 0;
    QPointer<QWidget> viewer;
    std::function<void(QImage)> ready;
  };
  void next();
  PdfEngine* engine;
  std::map<QString, QImage> finished;
  std::vector<Pending> waiting;
  bool running = false;
  int rendered = 0;
};

}  // namespace plumwick
