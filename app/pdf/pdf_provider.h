#pragma once
// The one way the rest of the program reaches the PDF engine: document and
// page operations answered through futures with plain value records.
#include <QFuture>
#include <QImage>
#include <QRect>
#include <optional>

#include "app/pdf/pdf_types.h"

namespace plumwick {

class PdfProvider {
 public:
  virtual ~PdfProvider() = default;

  // Opens a PDF file; fails with PdfError when it is missing, not a PDF or locked by a password.
  virtual QFuture<PdfHandle> openFile(const QString& path) = 0;
  // Opens a PDF from a copy of the bytes.
  virtual QFuture<PdfHandle> openMemory(const QByteArray& bytes) = 0;
  // Closes the document; closing an unknown or closed handle does nothing.
  virtual QFuture<void> close(PdfHandle doc) = 0;

  virtual QFuture<int> pageCount(PdfHandle doc) = 0;
  virtual QFuture<PdfPageInfo> pageInfo(PdfHandle doc, int page) = 0;
  // The info of each of the pages asked, in one go: none for a page that is
  // not in the document or does not load. A long note asks for all its
  // pages at once, and a round trip each would keep it from its first page.
  virtual QFuture<QVector<std::optional<PdfPageInfo>>> pageInfos(PdfHandle doc, QVector<int> pages);

  // Renders page `page` so that the whole page would be `fullWidth` pixels
  // wide (and round(fullWidth * height / width) high) on white, with
  // annotations and form fields, and gives the pixel `area` of that rendering
  // (the whole page when `area` is null). Gives a null result when the page
  // has no size or the area is empty.
  virtual QFuture<PdfPixels> renderPixels(PdfHandle doc, int page, int fullWidth, QRect area = {}) = 0;
  // The same rendering as an opaque image (Format_RGB32: drawn without alpha,
  // which costs the engine a third more, and painted faster); null when
  // there is nothing.
  virtual QFuture<QImage> renderImage(PdfHandle doc, int page, int fullWidth, QRect area = {}) = 0;

  // The page's characters and their boxes; see PdfPageText for the index scheme.
  virtual QFuture<PdfPageText> pageText(PdfHandle doc, int page) = 0;
  // The page's link annotations (engine order), then the web addresses found in its text.
  virtual QFuture<QVector<PdfLink>> pageLinks(PdfHandle doc, int page) = 0;

  // The whole document written anew (not incremental), compressed, unused
  // objects dropped and, unless it is encrypted, the rest numbered without gaps.
  virtual QFuture<QByteArray> saveToBytes(PdfHandle doc) = 0;
};

}  // namespace plumwick
