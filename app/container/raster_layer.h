#pragma once
// The raster ink layer of a PDF page: a picture over part of the page that
// holds ink existing only as pixels, and its placement. The eraser never
// changes the picture; its cuts are applied whenever the layer is shown,
// packed or exported.
#include <QFuture>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>
#include <utility>

#include "app/model/doc.h"
#include "app/model/page_entry.h"

namespace plumwick {

// A layer's picture and the page rectangle (page units) it covers.
struct RasterLayer {
  QImage image;
  QRectF rect;
};

// The layer files of a page entry below `folder`: its ink file's path with the
// first ".ink.json" replaced by ".layer.png" or ".layer.json". Throw
// NoteFormatError when the entry has no ink file or its path is not safe.
QString layerPng(const QString& folder, const PageEntry& entry);
QString layerInfo(const QString& folder, const PageEntry& entry);

// Reads a page's layer now: nothing when the entry has no ink file, the
// picture file is missing or does not decode, or the placement file is
// missing, malformed or its "rect" is not four numbers. Never throws.
std::optional<RasterLayer> readLayer(const QString& folder, const PageEntry& entry);
// The same on the thread pool.
QFuture<std::optional<RasterLayer>> loadLayer(const QString& folder, const PageEntry& entry);

// A new picture of the same size with every cut cleared along its points,
// with round ends and joins, at the first width of the cut (a cut whose
// points all lie on one place clears a disc of that width); the scale is
// the picture's width over the rectangle's. Throws std::invalid_argument on
// a cut without widths.
QImage bakeLayer(const QImage& picture, const QRectF& rect, const QList<Stroke>& cuts);

}  // namespace plumwick
