/*
 * Paints card covers from a name and a colour, and supplies images of PDF pages. For painted
 * covers, a hash of the name selects the pattern and a keyword table the icon. PdfCovers holds
 * waiting requests and finished images by key: request queues a job, next picks the one nearest to
 * view, and the end of a rendering calls next again. These members have no lock, so calls belong
 * on the application object's thread, where the continuations run.
 */
#include "app/home/card_covers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QPainterPath>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/design/ds.h"
#include "app/pdf/pdf_document.h"
#include "app/pdf/pdf_engine.h"

namespace plumwick {

namespace {

// The fragments are compared with a lower-cased name, so they must be lower-case. `equals` has to
// match the whole name: "art" as a fragment would also match "party".
struct GlyphRule {
  std::vector<const char*> contains;
  char32_t top, under;
  const char* equals = nullptr;
};

// Order decides, as the first matching rule wins: "Biochemie" contains both "chemi" and "bio" and
// gets the icon of the earlier row.
const std::vector<GlyphRule>& glyphRules() {
  static const std::vector<GlyphRule> rules = {
      {{"physik", "physics"}, 0xE5E5, 0xE5E4},
      {{"chemi"}, 0xE79F, 0xE79E},
      {{"mathe", "math", "algebra", "geometr", "analysis", "statisti"}, 0xE539, 0xE538},
      {{"bio"}, 0xE925, 0xE924},
      {{"geschichte", "history"}, 0xEB7B, 0xEB7A},
      {{"geogra", "erdkunde"}, 0xE28D, 0xE28C},
      {{"kunst", "zeichn", "gestalt", "design"}, 0xE6F1, 0xE6F0, "art"},
      {{"musik", "music"}, 0xE341, 0xE340},
      {{"informatik", "computer", "program", "coding"}, 0xE1BD, 0xE1BC},
      {{"sport", "turnen"}, 0xE0B7, 0xE0B6},
      {{"wirtschaft", "economi", "business", "recht", "law"}, 0xE0B5, 0xE0B4},
      {{"religion", "ethik", "philosoph", "ethics"}, 0xE2DD, 0xE2DC},
      {{"deutsch", "german", "english", "englisch", "franz", "french", "italien", "spanis", "latein", "sprach",
        "language"},
       0xE4A3,
       0xE4A2},
      {{"literatur", "lesen", "reading"}, 0xE0E7, 0xE0E6},
  };
  return rules;
}

QColor withAlpha(QColor c, double alpha) {
  // Scales the alpha the colour already has: 0.5 with a factor of 0.26 gives 0.13.
  c.setAlphaF(float(c.alphaF() * alpha));
  return c;
}

}  // namespace

std::pair<DsGlyph, DsGlyph> subjectGlyph(const QString& name) {
  const QString lower = name.toLower();
  auto pair = [](char32_t top, char32_t under) {
    return std::pair{DsGlyph{top, IconStyle::Duotone}, DsGlyph{under, IconStyle::Duotone}};
  };
  for (const GlyphRule& rule : glyphRules()) {
    bool hit = rule.equals && lower == QLatin1String(rule.equals);
    for (const char* fragment : rule.contains) hit = hit || lower.contains(QLatin1String(fragment));
    if (hit) return pair(rule.top, rule.under);
  }
  return pair(0xE24B, 0xE24A);
}

std::uint32_t coverHash(const QString& seed) {
  std::uint32_t hash = 7;
  // Unsigned overflow wraps and the mask keeps 31 bits, so a seed gives the same value on each
  // run. An empty seed gives 7, and "A" gives 7 * 31 + 65 = 282.
  for (const QChar c : seed) hash = (hash * 31 + c.unicode()) & 0x7FFFFFFF;
  return hash;
}

// The hash sets both the offsets and the pattern: 282 gives ox 9, oy 8 and case 2, the rings.
void paintCoverPattern(QPainter& p, const QRectF& area, const QString& seed, const QColor& colour) {
  const std::uint32_t hash = coverHash(seed);
  const double ox = hash % 13, oy = (hash / 13) % 13;
  const double w = area.width(), h = area.height();
  p.save();
  // The clip is set before the translation because `area` is in the caller's coordinates; it cuts
  // off shapes that run over the edge.
  p.setClipRect(area, Qt::IntersectClip);
  p.translate(area.topLeft());
  p.setRenderHint(QPainter::Antialiasing);
  const QColor base = withAlpha(colour, 0.26);
  QPen pen(base, 1.4);
  pen.setCapStyle(Qt::RoundCap);
  switch (hash & 3) {
    case 0:
      p.setPen(Qt::NoPen);
      p.setBrush(base);
      for (double x = -ox; x < w + 14; x += 14)
        for (double y = -oy; y < h + 14; y += 14) p.drawEllipse(QPointF(x, y), 1.5, 1.5);
      break;
    case 1:
      p.setPen(pen);
      // Each line rises from the bottom at x to the top at x + h, so the first must start a full
      // height to the left to cover the upper left corner.
      for (double x = -h - ox; x < w + 12; x += 12) p.drawLine(QPointF(x, h), QPointF(x + h, 0));
      break;
    case 2:
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      for (double r = 22; r < w + 40; r += 15) p.drawEllipse(QPointF(w - ox, h + oy), r, r);
      break;
    default: {
      int row = 0;
      for (double y = -oy; y < h + 18; y += 18, ++row) {
        int column = 0;
        for (double x = -ox; x < w + 18; x += 18, ++column) {
          const QRectF tile(x, y, 9, 9);
          if ((row + column) % 2 == 0) {
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
          } else {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(colour, 0.12));
          }
          p.drawRoundedRect(tile, 2.5, 2.5);
        }
      }
    }
  }
  p.restore();
}

void paintRuledPaper(QPainter& p, const QRectF& area, const QColor& colour) {
  p.save();
  p.setPen(QPen(withAlpha(colour, 0.13), 1));
  // y counts from the top of the area: a height of 100 gets lines at 36, 56, 76 and 96, and one of
  // 36 or less gets none.
  for (double y = 36; y < area.height(); y += 20)
    p.drawLine(QPointF(area.left(), area.top() + y), QPointF(area.right(), area.top() + y));
  p.restore();
}

void paintSubjectCover(QPainter& p, const QRectF& area, const QString& name, const QColor& colour) {
  p.fillRect(area, Ds::tint(colour, 0.16));
  paintCoverPattern(p, area, name, colour);
  const QRectF glyphBox(area.left() + 16, area.bottom() - 12 - 44, 44, 44);
  paintDuoIcon(p, subjectGlyph(name), glyphBox, 44, Ds::deep(colour));
}

void paintEmptyIllustration(QPainter& p, const QPointF& topLeft, double size) {
  struct Sheet {
    std::uint32_t colour;
    double left, top, tilt;
  };
  static constexpr Sheet sheets[] = {
      {0xFF22B8CF, 0, 9.6, -0.12}, {0xFFF4C95D, 36, 13.92, 0.05}, {0xFF4F7CF7, 72, 18.24, 0.14}};
  // The sheets are laid out in units of 1/120 of `size`, so a size of 240 doubles each measure,
  // pen widths included.
  const double k = size / 120;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(topLeft);
  p.scale(k, k);
  for (const Sheet& s : sheets) {
    const QColor c = argbColor(s.colour);
    const QRectF sheet(s.left, s.top, 67.2, 86.4);
    p.save();
    // Moves the origin to the sheet's centre and back, so that the tilt, given in radians, turns
    // the sheet in place.
    p.translate(sheet.center());
    p.rotate(s.tilt * 180 / M_PI);
    p.translate(-sheet.center());
    p.setPen(QPen(withAlpha(c, 0.55), 1.5));
    p.setBrush(Ds::tint(c, 0.22));
    p.drawRoundedRect(sheet, 16, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(c, 0.5));
    for (int i = 0; i < 4; ++i)
      p.drawRoundedRect(QRectF(sheet.left() + 12, sheet.top() + 12 + i * 11, i == 3 ? 24 : 45.6, 4), 2, 2);
    p.restore();
  }
  p.restore();
}

PdfCovers& PdfCovers::shared() {
  static auto* covers = new PdfCovers;
  return *covers;
}

PdfCovers::PdfCovers(PdfEngine* e) : engine(e) {}

QString PdfCovers::coverKey(const QString& path, int page) {
  const QFileInfo info(path);
  // The modification time makes a changed file miss its old image; a file that does not exist gets
  // 0.
  const qint64 ms = info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0;
  return path + '#' + QString::number(page) + '#' + QString::number(ms);
}

QImage PdfCovers::done(const QString& key) const {
  const auto it = finished.find(key);
  return it == finished.end() ? QImage() : it->second;
}

// When nothing is running and the image is already finished, `ready` can be called before this
// returns. It is not called when the viewer is gone or the rendering fails.
void PdfCovers::request(const QString& key, const QString& path, int page, QWidget* viewer,
                        std::function<void(QImage)> ready) {
  waiting.push_back({key, path, page, viewer, std::move(ready)});
  if (!running) next();
}

namespace {

// How far a viewer lies from what its window shows; 0 when it is in view.
double distanceFromView(QWidget* w) {
  if (!w->isVisible()) return std::numeric_limits<double>::max() / 2;
  if (!w->visibleRegion().isEmpty()) return 0;
  const QRect inWindow(w->mapTo(w->window(), QPoint(0, 0)), w->size());
  const QRect view = w->window()->rect();
  const double dy = inWindow.bottom() < view.top() ? view.top() - inWindow.bottom() : inWindow.top() - view.bottom();
  const double dx = inWindow.right() < view.left() ? view.left() - inWindow.right() : inWindow.left() - view.right();
  // The added 1 ranks a viewer that is scrolled out of sight but inside the window behind the
  // visible ones, which have 0.
  return std::max(0.0, std::max(dx, dy)) + 1;
}

}  // namespace

void PdfCovers::next() {
  running = false;
  // Viewers gone since they asked want nothing.
  std::erase_if(waiting, [](const Pending& p) { return !p.viewer; });
  if (waiting.empty()) return;
  auto nearest = std::min_element(waiting.begin(), waiting.end(), [](const Pending& a, const Pending& b) {
    return distanceFromView(a.viewer) < distanceFromView(b.viewer);
  });
  Pending job = std::move(*nearest);
  waiting.erase(nearest);
  // Checked again because an earlier job may have made the image for the same key while this one
  // waited.
  const QImage made = done(job.key);
  if (!made.isNull()) {
    job.ready(made);
    next();
    return;
  }
  running = true;
  PdfEngine& pdf = engine ? *engine : PdfEngine::shared();
  const QString path = job.path;
  const int page = job.page;
  auto rendering = pdf.compute<QImage>([path, page]() -> QImage {
    const PdfHandle doc = pdfwork::openFile(path);
    QImage image;
    try {
      if (page < 0 || page >= pdfwork::pageCount(doc)) throw std::runtime_error("no such page");
      image = pdfwork::renderImage(doc, page, renderWidth);
    } catch (...) {
      // The document must be closed on this path too; the rethrow then makes the rendering count
      // as failed.
      pdfwork::close(doc);
      throw;
    }
    pdfwork::close(doc);
    return image;
  });
  // Each outcome must lead to next(), as `running` would otherwise stay true and later requests
  // would only queue up.
  rendering
      .then(QCoreApplication::instance(),
            [this, job](QImage image) {
              if (!image.isNull()) {
                // Stored even if the viewer is gone, so a later request for this key needs no
                // rendering.
                finished[job.key] = image;
                ++rendered;
                if (job.viewer) job.ready(image);
              }
              next();
            })
      .onFailed(QCoreApplication::instance(), [this] { next(); })
      .onCanceled(QCoreApplication::instance(), [this] { next(); });
}

}  // namespace plumwick
