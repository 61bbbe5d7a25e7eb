#include "app/pdf/pdf_engine.h"

#include <QCoreApplication>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "app/pdf/mupdf_guard.h"
#include "app/pdf/pdf_document.h"

namespace plumwick {

struct PdfEngine::Worker {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<std::function<void()>> jobs;
  bool stopping = false;
  bool running = false;  // a job is being run
  std::thread thread;

  void run() {
    // Without a context every job fails with the engine's "not running" error.
    std::unique_ptr<mupdf::WorkerScope> scope;
    try {
      scope = std::make_unique<mupdf::WorkerScope>();
    } catch (const PdfError&) {
    }
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex);
        running = false;
        idle.notify_all();
        wake.wait(lock, [&] { return stopping || !jobs.empty(); });
        if (jobs.empty()) break;  // stopping, with every job done
        job = std::move(jobs.front());
        jobs.pop_front();
        running = true;
      }
      job();  // compute() catches everything the job throws
    }
    scope.reset();
  }
};

PdfEngine::PdfEngine() : worker(std::make_unique<Worker>()) {
  worker->thread = std::thread([w = worker.get()] { w->run(); });
}

PdfEngine::~PdfEngine() {
  stop(false);
}

void PdfEngine::shutdown() {
  stop(true);
}

void PdfEngine::stop(bool dropQueued) {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(worker->mutex);
    if (worker->stopping) return;
    worker->stopping = true;
    if (dropQueued) dropped.swap(worker->jobs);
  }
  dropped.clear();  // their futures end cancelled
  worker->wake.notify_all();
  worker->thread.join();
}

PdfEngine& PdfEngine::shared() {
  static PdfEngine engine;
  static const bool hooked = [] {
    // Work still queued when the application quits would otherwise run after
    // the objects waiting for it are gone.
    if (auto* app = QCoreApplication::instance())
      QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { engine.shutdown(); });
    return true;
  }();
  (void)hooked;
  return engine;
}

void PdfEngine::post(std::function<void()> job) {
  {
    std::lock_guard lock(worker->mutex);
    if (worker->stopping) return;  // dropping the job cancels its future
    worker->jobs.push_back(std::move(job));
  }
  worker->wake.notify_one();
}

void PdfEngine::forgetDrawnPages() {
  try {
    mupdf::scope().forgetLists();
  } catch (const PdfError&) {
    // No engine on this thread: nothing was drawn.
  }
}

void PdfEngine::drain() {
  std::unique_lock lock(worker->mutex);
  worker->idle.wait(lock, [&] { return worker->jobs.empty() && !worker->running; });
}

QFuture<PdfHandle> PdfEngine::openFile(const QString& path) {
  return run<PdfHandle>([path] { return pdfwork::openFile(path); });
}

QFuture<PdfHandle> PdfEngine::openMemory(const QByteArray& bytes) {
  return run<PdfHandle>([bytes] { return pdfwork::openMemory(bytes); });
}

QFuture<void> PdfEngine::close(PdfHandle doc) {
  // The future ends as soon as the handle is closed; the memory of a
  // document of thousands of annotations goes afterwards, while the caller
  // gets on. Later jobs still wait for it.
  auto promise = std::make_shared<QPromise<void>>();
  QFuture<void> future = promise->future();
  promise->start();
  post([promise, doc] { pdfwork::close(doc, [&promise] { promise->finish(); }); });
  return future;
}

QFuture<int> PdfEngine::pageCount(PdfHandle doc) {
  return run<int>([doc] { return pdfwork::pageCount(doc); });
}

QFuture<PdfPageInfo> PdfEngine::pageInfo(PdfHandle doc, int page) {
  return run<PdfPageInfo>([doc, page] { return pdfwork::pageInfo(doc, page); });
}

QFuture<QVector<std::optional<PdfPageInfo>>> PdfEngine::pageInfos(PdfHandle doc, QVector<int> pages) {
  return run<QVector<std::optional<PdfPageInfo>>>([doc, pages] { return pdfwork::pageInfos(doc, pages); });
}

QFuture<PdfPixels> PdfEngine::renderPixels(PdfHandle doc, int page, int fullWidth, QRect area) {
  return run<PdfPixels>([=] { return pdfwork::renderPixels(doc, page, fullWidth, area); });
}

QFuture<QImage> PdfEngine::renderImage(PdfHandle doc, int page, int fullWidth, QRect area) {
  return run<QImage>([=] { return pdfwork::renderImage(doc, page, fullWidth, area); });
}

QFuture<PdfPageText> PdfEngine::pageText(PdfHandle doc, int page) {
  return run<PdfPageText>([doc, page] { return pdfwork::pageText(doc, page); });
}

QFuture<QVector<PdfLink>> PdfEngine::pageLinks(PdfHandle doc, int page) {
  return run<QVector<PdfLink>>([doc, page] { return pdfwork::pageLinks(doc, page); });
}

QFuture<QByteArray> PdfEngine::saveToBytes(PdfHandle doc) {
  // Saving may renumber the objects of the document.
  return compute<QByteArray>([doc] { return pdfwork::saveToBytes(doc); });
}

}  // namespace plumwick
