/*
 * Gathers the details of several pages through the single-page calls, chaining the page count, the
 * separate requests and one merged answer without blocking a thread.
 */
#include "app/pdf/pdf_provider.h"

namespace plumwick {

QFuture<QVector<std::optional<PdfPageInfo>>> PdfProvider::pageInfos(PdfHandle doc, QVector<int> pages) {
  using Infos = QVector<std::optional<PdfPageInfo>>;
  return pageCount(doc)
      .then([this, doc, pages](int count) {
        QList<QFuture<PdfPageInfo>> asked;
        for (const int page : pages)
          if (page >= 0 && page < count) asked << pageInfo(doc, page);
        return QtFuture::whenAll(asked.begin(), asked.end()).then([pages, count](QList<QFuture<PdfPageInfo>> done) {
          Infos out;
          qsizetype next = 0;
          for (const int page : pages) {
            std::optional<PdfPageInfo> info;
            if (page >= 0 && page < count) {
              // Requests went out only for pages inside the document, so `next` moves only for
              // those: with 6 pages, asking {5, 9, 0} reads done[0], nothing, done[1].
              const QFuture<PdfPageInfo>& f = done[next++];
              try {
                if (!f.isCanceled() && f.resultCount() > 0) info = f.result();
              } catch (...) {
              }
            }
            out << info;
          }
          return out;
        });
      })
      .unwrap();
}

}  // namespace plumwick
