#pragma once
// What the pupil added to a page of a PDF that is neither vector ink nor a
// highlight nor text: its raster ink layer, its placed pictures and the
// inline formulas of its text boxes, each made into a picture with the page
// rectangle it covers, and put on the page as a Stamp annotation.
#include <QFuture>
#include <QImage>
#include <QList>
#include <QRectF>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/container/fresh_pages.h"
#include "app/container/page_annotations.h"
#include "app/model/doc.h"
#include "app/model/page_entry.h"
#include "app/model/text_box_geometry.h"
#include "app/pdf/annot_batches.h"

namespace plumwick {

// No layer is wider than this many pixels.
inline constexpr int widestLayer = 2000;

// Encoded picture bytes decoded at most widestLayer pixels wide, the aspect
// kept; nothing when the bytes are no picture or do not decode.
std::optional<ExportLayer> imageLayer(const QByteArray& bytes, const QRectF& rect);
// A picture's pixels as a layer for the rectangle; nothing for a null image.
std::optional<ExportLayer> layerOfImage(const QImage& image, const QRectF& rect);

// A placed picture's file as a layer over its rectangle; nothing when the
// file is missing or is no picture.
std::optional<ExportLayer> pictureLayer(const NoteFileReader& read, const Picture& picture);

// One formula layer for each inline formula of the box, in text order, laid
// out as the box is drawn; formulas that fail to render or decode are left out.
QList<ExportLayer> formulaLayers(const TextBox& box, const textBox::Look& look, const FormulaPng& formulaPng);

// A page's raster layer picture and the rectangle it covers, as the layer
// files give them.
struct LayerPicture {
  QImage image;
  QRectF rect;
};
using LayerLoader = std::function<std::optional<LayerPicture>(const QString& folder, const PageEntry& entry)>;
// The picture with the eraser cuts cleared from it.
using LayerBaker = std::function<QImage(const QImage& picture, const QRectF& rect, const QList<Stroke>& cuts)>;

// The page's raster layer with the snapshot's eraser cuts applied, or nothing
// when the page has none.
std::optional<ExportLayer> layerForExport(const QString& folder, const PageEntry& entry, const Doc& snapshot,
                                          const LayerLoader& load, const LayerBaker& bake);

// Where a layer lies on a page: through the page's bounding box and rotation,
// as the editor shows the page, upright.
StampAnnot stampOn(const PageMapping& mapping, int page, ExportLayer layer);

// Writes the layers (page from 0, layer) onto the pages of an open PDF, later
// ones above earlier; pages without a usable size are skipped. Blocks, so not
// for the UI thread; PdfError when the engine stops first.
void insertLayers(PdfHandle document, std::vector<std::pair<int, ExportLayer>> layers);

}  // namespace plumwick
