#pragma once
// The document and page operations as they run on the engine's worker. They
// must be called on the worker (inside PdfEngine::compute or a batch); the
// engine's futures and the batches are built on them.
#include <QImage>
#include <QRect>
#include <functional>
#include <optional>

#include "app/pdf/pdf_types.h"

namespace plumwick::pdfwork {

PdfHandle openFile(const QString& path);
PdfHandle openMemory(const QByteArray& bytes);
void close(PdfHandle doc);
// The same, calling `closed` once the handle is no longer open and before
// the document's memory is given back, which for a large one takes long.
void close(PdfHandle doc, const std::function<void()>& closed);

int pageCount(PdfHandle doc);
PdfPageInfo pageInfo(PdfHandle doc, int page);
// None for a page that is not in the document or does not load.
QVector<std::optional<PdfPageInfo>> pageInfos(PdfHandle doc, const QVector<int>& pages);

// See PdfProvider::renderPixels for the sizes; null results mean "nothing to draw".
PdfPixels renderPixels(PdfHandle doc, int page, int fullWidth, QRect area = {});
QImage renderImage(PdfHandle doc, int page, int fullWidth, QRect area = {});

PdfPageText pageText(PdfHandle doc, int page);
// Link annotations, then findWebLinks over the page text.
QVector<PdfLink> pageLinks(PdfHandle doc, int page);

QByteArray saveToBytes(PdfHandle doc);
// The same written to the file at `path`, made or emptied first; not synced.
void saveToFile(PdfHandle doc, const QString& path);

}  // namespace plumwick::pdfwork
