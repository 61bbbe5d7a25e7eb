#pragma once
// The PDF engine's worker: one thread that owns the engine's context and every
// open document. Every operation is a job queued to that thread, run one at a
// time in order, and answered through a future; a failed job fails only its
// own future.
#include <QPromise>
#include <exception>
#include <functional>
#include <memory>

#include "app/base/pool_run.h"
#include "app/pdf/pdf_provider.h"

namespace plumwick {

class PdfEngine final : public PdfProvider {
 public:
  PdfEngine();
  ~PdfEngine() override;  // runs the queued jobs, then closes every document
  PdfEngine(const PdfEngine&) = delete;
  PdfEngine& operator=(const PdfEngine&) = delete;

  // The program's engine, started on first use.
  static PdfEngine& shared();

  // Runs `job` on the worker and gives its result. The job may use the
  // worker-side calls of app/pdf (pdf_document.h) and change documents. It
  // must not wait for another job of this engine: that would never end.
  template <class R>
  QFuture<R> compute(std::function<R()> job) {
    return run<R>([job = std::move(job)]() -> R {
      forgetDrawnPages();  // the job may change what they show
      return job();
    });
  }

  QFuture<PdfHandle> openFile(const QString& path) override;
  QFuture<PdfHandle> openMemory(const QByteArray& bytes) override;
  QFuture<void> close(PdfHandle doc) override;
  QFuture<int> pageCount(PdfHandle doc) override;
  QFuture<PdfPageInfo> pageInfo(PdfHandle doc, int page) override;
  QFuture<QVector<std::optional<PdfPageInfo>>> pageInfos(PdfHandle doc, QVector<int> pages) override;
  QFuture<PdfPixels> renderPixels(PdfHandle doc, int page, int fullWidth, QRect area = {}) override;
  QFuture<QImage> renderImage(PdfHandle doc, int page, int fullWidth, QRect area = {}) override;
  QFuture<PdfPageText> pageText(PdfHandle doc, int page) override;
  QFuture<QVector<PdfLink>> pageLinks(PdfHandle doc, int page) override;
  QFuture<QByteArray> saveToBytes(PdfHandle doc) override;

  // Blocks until every job queued so far has run (for shutdown and tests).
  void drain();
  // Drops the queued jobs (their futures end cancelled), lets the running one
  // finish and closes every document; later jobs are cancelled at once. The
  // shared engine shuts down when the application quits.
  void shutdown();

 private:
  // A job of the engine's own, which reads documents and changes none.
  template <class R>
  QFuture<R> run(std::function<R()> job) {
    auto promise = std::make_shared<QPromise<R>>();
    QFuture<R> future = promise->future();
    promise->start();
    post([promise, job = std::move(job)]() mutable { fulfil(*promise, job); });
    return future;
  }
  // Forgets the display lists of drawn pages (on the worker).
  static void forgetDrawnPages();
  void stop(bool dropQueued);
  void post(std::function<void()> job);
  struct Worker;
  std::unique_ptr<Worker> worker;
};

}  // namespace plumwick
