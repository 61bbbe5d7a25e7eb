/*
 * Derives the paths of a page's layer files from its ink file's path, reads picture and placement
 * together, and paints eraser cuts into a copy of the picture. Reading and cutting are separate
 * steps: readLayer gives the picture uncut, and its image and rect then go into bakeLayer with the
 * cuts. The path functions throw on a bad entry, whereas readLayer turns every failure into an
 * empty result.
 */
#include "app/container/raster_layer.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/base/pool_run.h"
#include "app/model/note_paths.h"

namespace plumwick {

namespace {

QString layerPath(const QString& folder, const PageEntry& entry, const QString& suffix) {
  if (!entry.ink) throw NoteFormatError("The page has no ink file.");
  QString path = *entry.ink;
  const qsizetype at = path.indexOf(".ink.json");
  if (at < 0) throw NoteFormatError("The page's ink file is not named like one.");
  // 9 is the length of ".ink.json", so "a.ink.json" becomes "a.layer.png". The path is resolved
  // after the replacement, so the check covers the name that is really opened.
  path.replace(at, 9, suffix);
  return resolveNotePath(folder, path);
}

std::optional<QRectF> readRect(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = f.readAll();
  // With exceptions turned off, malformed JSON gives a discarded value, which fails the object
  // test below.
  const auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (!json.is_object()) return std::nullopt;
  const auto it = json.find("rect");
  if (it == json.end() || !it->is_array() || it->size() < 4) return std::nullopt;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    if (!(*it)[i].is_number()) return std::nullopt;
    v[i] = (*it)[i].get<double>();
    if (!std::isfinite(v[i])) return std::nullopt;
  }
  // The numbers are two corners, not a corner and a size: [10, 20, 110, 70] is 100 wide and 50
  // high. Numbers after the fourth are ignored.
  return QRectF(QPointF(v[0], v[1]), QPointF(v[2], v[3]));
}

}  // namespace

QString layerPng(const QString& folder, const PageEntry& entry) {
  return layerPath(folder, entry, ".layer.png");
}

QString layerInfo(const QString& folder, const PageEntry& entry) {
  return layerPath(folder, entry, ".layer.json");
}

std::optional<RasterLayer> readLayer(const QString& folder, const PageEntry& entry) {
  try {
    if (!entry.ink) return std::nullopt;
    const QString png = layerPng(folder, entry);
    if (!QFile::exists(png)) return std::nullopt;
    QImageReader reader(png);
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    const auto rect = readRect(layerInfo(folder, entry));
    if (!rect) return std::nullopt;
    return RasterLayer{std::move(image), *rect};
  } catch (...) {
    return std::nullopt;
  }
}

QFuture<std::optional<RasterLayer>> loadLayer(const QString& folder, const PageEntry& entry) {
  // Folder and entry are captured by value because the job can outlive the caller's references.
  return poolRun([folder, entry] { return readLayer(folder, entry); });
}

QImage bakeLayer(const QImage& picture, const QRectF& rect, const QList<Stroke>& cuts) {
  // All cuts are checked before any painting, so even a cut without points must have a width.
  for (const Stroke& cut : cuts)
    if (cut.widths.isEmpty()) throw std::invalid_argument("An eraser cut has no widths.");
  // The copy needs an alpha channel whatever format the picture has, since cleared pixels become
  // transparent.
  QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  if (out.isNull()) return out;
  QPainter p(&out);
  p.drawImage(0, 0, picture);
  // One scale serves both axes. A picture 1000 pixels wide over a rectangle 500 units wide gives
  // 2, so a cut 12 units wide clears 24 pixels.
  const double scale = rect.width() > 0 ? picture.width() / rect.width() : 1.0;
  // Set after the picture is drawn, as this mode erases whatever is painted. The black below only
  // supplies coverage.
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  p.setRenderHint(QPainter::Antialiasing);
  for (const Stroke& cut : cuts) {
    if (cut.points.isEmpty()) continue;
    const double w = cut.widths.first() * scale;
    auto map = [&](QPointF q) { return QPointF((q.x() - rect.left()) * scale, (q.y() - rect.top()) * scale); };
    // A zero-length line with round ends draws nothing in Qt, yet a press
    // whose pen reported again at the same place must still clear its dot.
    const bool onePlace =
        std::all_of(cut.points.begin(), cut.points.end(), [&](QPointF q) { return q == cut.points.first(); });
    if (onePlace) {
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::black);
      p.drawEllipse(map(cut.points.first()), w / 2, w / 2);
      continue;
    }
    QPen pen(Qt::black, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath path(map(cut.points.first()));
    for (qsizetype i = 1; i < cut.points.size(); ++i) path.lineTo(map(cut.points[i]));
    p.drawPath(path);
  }
  // The painter must let go of the image before it is returned.
  p.end();
  return out;
}

}  // namespace plumwick
