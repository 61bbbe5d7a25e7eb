#include "app/container/export_layers.h"

#include <QBuffer>
#include <QImageReader>
#include <cmath>
#include <cstring>

#include "app/container/engine_wait.h"
#include "app/pdf/pdf_batches.h"
#include "app/pdf/pdf_engine.h"

namespace plumwick {

std::optional<ExportLayer> layerOfImage(const QImage& image, const QRectF& rect) {
  if (image.isNull()) return std::nullopt;
  // Straight alpha, and on this byte order blue, green, red, alpha.
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  if (argb.isNull()) return std::nullopt;
  ExportLayer layer;
  layer.width = argb.width();
  layer.height = argb.height();
  layer.rect = rect;
  const qsizetype row = qsizetype(layer.width) * 4;
  layer.pixels.resize(row * layer.height);
  for (int y = 0; y < layer.height; ++y) {
    const uchar* line = argb.constScanLine(y);
    char* to = layer.pixels.data() + row * y;
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
      std::memcpy(to, line, size_t(row));
    } else {
      const auto* px = reinterpret_cast<const QRgb*>(line);
      for (int x = 0; x < layer.width; ++x) {
        to[4 * x] = char(qBlue(px[x]));
        to[4 * x + 1] = char(qGreen(px[x]));
        to[4 * x + 2] = char(qRed(px[x]));
        to[4 * x + 3] = char(qAlpha(px[x]));
      }
    }
  }
  return layer;
}

std::optional<ExportLayer> imageLayer(const QByteArray& bytes, const QRectF& rect) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  if (!size.isValid() || size.width() <= 0 || size.height() <= 0) return std::nullopt;
  const int width = std::min(size.width(), widestLayer);
  const int height = std::max(1, int(std::lround(double(width) * size.height() / size.width())));
  if (width != size.width()) reader.setScaledSize(QSize(width, height));
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  // A reader that cannot scale while decoding gives the full size.
  if (image.size() != QSize(width, height))
    image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return layerOfImage(image, rect);
}

std::optional<ExportLayer> pictureLayer(const NoteFileReader& read, const Picture& picture) {
  if (!read) return std::nullopt;
  const std::optional<QByteArray> bytes = read(picture.path);
  if (!bytes) return std::nullopt;
  return imageLayer(*bytes, picture.rect.toRectF());
}

QList<ExportLayer> formulaLayers(const TextBox& box, const textBox::Look& look, const FormulaPng& formulaPng) {
  QList<ExportLayer> out;
  if (!box.text().contains(u'$') || !formulaPng) return out;
  const ExportLayout layout = layoutTextBox(box, look);
  for (const ExportFormula& formula : layout.formulas) {
    const std::optional<QByteArray> png = formulaPng(formula.latex, formula.size, formula.color);
    if (!png) continue;
    std::optional<ExportLayer> layer = imageLayer(*png, formula.rect);
    if (!layer) continue;
    layer->formula = true;
    out.append(std::move(*layer));
  }
  return out;
}

std::optional<ExportLayer> layerForExport(const QString& folder, const PageEntry& entry, const Doc& snapshot,
                                          const LayerLoader& load, const LayerBaker& bake) {
  if (!load) return std::nullopt;
  const std::optional<LayerPicture> loaded = load(folder, entry);
  if (!loaded || loaded->image.isNull()) return std::nullopt;
  if (snapshot.cuts().isEmpty() || !bake) return layerOfImage(loaded->image, loaded->rect);
  return layerOfImage(bake(loaded->image, loaded->rect, snapshot.cuts()), loaded->rect);
}

StampAnnot stampOn(const PageMapping& mapping, int page, ExportLayer layer) {
  const QRectF& r = layer.rect;
  // The picture's lower left corner, and its right and upper edges from there.
  const QPointF origin = mapping.toPdf(r.bottomLeft());
  const QPointF across = mapping.toPdf(r.bottomRight()) - origin;
  const QPointF up = mapping.toPdf(r.topLeft()) - origin;
  StampAnnot stamp;
  stamp.page = page;
  stamp.rect = mapping.toPdf(r);
  stamp.matrix = {across.x(), across.y(), up.x(), up.y(), origin.x(), origin.y()};
  stamp.layer = std::move(layer);
  return stamp;
}

void insertLayers(PdfHandle document, std::vector<std::pair<int, ExportLayer>> layers) {
  static const QString stopped = QStringLiteral("The PDF engine stopped before the pictures were written");
  if (layers.empty()) return;
  QVector<int> pages;
  for (const auto& [page, layer] : layers)
    if (!pages.contains(page)) pages.append(page);
  const std::map<int, PdfPageInfo> geometry =
      settle(onPdfEngine("pageGeometryOn", pageGeometryOn, GeometryRequest{document, pages}), stopped);
  LayersRequest request{document, {}};
  for (auto& [page, layer] : layers) {
    const auto info = geometry.find(page);
    if (info == geometry.end()) continue;
    const std::optional<PageMapping> mapping = PageMapping::of(info->second);
    if (!mapping) continue;
    request.stamps.push_back(stampOn(*mapping, page, std::move(layer)));
  }
  if (!request.stamps.empty()) settle(onPdfEngine("insertLayersOn", insertLayersOn, std::move(request)), stopped);
}

}  // namespace plumwick
