/*
 * Ties a MuPDF context to the thread that made it, together with the documents open in it and a
 * small cache of drawn pages. A WorkerScope registers itself for its thread, and the free
 * functions below reach it through scope(), so they throw on a thread that has none. Callers hold
 * number handles instead of pointers, and document() looks the handle up again on each use, so a
 * dropped one gives a PdfError.
 */
#include "app/pdf/mupdf_guard.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace plumwick::mupdf {
namespace {

thread_local WorkerScope* current = nullptr;
// One counter for every engine, so a handle never means two documents.
std::atomic<PdfHandle> nextHandle{1};

// MuPDF prints warnings and errors to stderr by default; our callers get the
// error as an exception instead, so the console stays quiet.
void quiet(void*, const char*) {}

}  // namespace

WorkerScope::WorkerScope() : ctx(fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT)) {
  if (!ctx) throw PdfError("The PDF engine could not start");
  fz_set_warning_callback(ctx, quiet, nullptr);
  fz_set_error_callback(ctx, quiet, nullptr);
  // Set last, so a context that fails to start leaves no scope registered.
  current = this;
}

// Lists and documents are freed through the context, so it has to go last.
WorkerScope::~WorkerScope() {
  forgetLists();
  for (auto& [handle, doc] : docs) pdf_drop_document(ctx, doc);
  docs.clear();
  current = nullptr;
  fz_drop_context(ctx);
}

PdfHandle WorkerScope::adopt(pdf_document* doc) {
  const PdfHandle handle = nextHandle++;
  docs.emplace(handle, doc);
  return handle;
}

void WorkerScope::drop(PdfHandle handle) {
  forgetLists(handle);
  const auto it = docs.find(handle);
  if (it == docs.end()) return;
  pdf_drop_document(ctx, it->second);
  docs.erase(it);
}

// Hands the document to the caller, who must now drop it; an unknown handle gives nullptr.
pdf_document* WorkerScope::release(PdfHandle handle) {
  forgetLists(handle);
  const auto it = docs.find(handle);
  if (it == docs.end()) return nullptr;
  pdf_document* doc = it->second;
  docs.erase(it);
  return doc;
}

pdf_document* WorkerScope::find(PdfHandle handle) const {
  const auto it = docs.find(handle);
  return it == docs.end() ? nullptr : it->second;
}

// Returns the page's display list, drawing it on a miss. The reference holds only until the next
// call that changes the lists, since entries are shifted and erased in place.
const WorkerScope::PageList& WorkerScope::pageList(PdfHandle handle, int page) {
  for (auto it = lists.begin(); it != lists.end(); ++it) {
    if (it->handle != handle || it->page != page) continue;
    // Moves the hit to the back, so the front is the least recently used: a hit on b in a, b, c
    // leaves a, c, b.
    std::rotate(it, it + 1, lists.end());
    return lists.back();
  }
  PageOwner loaded;
  loadPage(handle, page, loaded);
  PageList made{handle, page, nullptr, {}, {}};
  ListOwner list;
  DeviceOwner device;
  DeviceOwner measure;
  guarded("Could not draw the page", [&] {
    made.bounds = pdf_bound_page(ctx, loaded.p);
    list.p = fz_new_display_list(ctx, made.bounds);
    device.p = fz_new_list_device(ctx, list.p);
    pdf_run_page_with_usage(ctx, loaded.p, device.p, fz_identity, "View", nullptr);
    fz_close_device(ctx, device.p);
    // The finished list is replayed into a bounding box device, which measures what is really
    // drawn, while bounds is the page's own box.
    measure.p = fz_new_bbox_device(ctx, &made.content);
    fz_run_display_list(ctx, list.p, measure.p, fz_identity, fz_infinite_rect, nullptr);
    fz_close_device(ctx, measure.p);
  });
  made.list = list.release();
  constexpr std::size_t kept = 8;
  // Evicts only once the new list exists, so a failed drawing leaves the cache as it was. The
  // ninth page pushes out the front one.
  if (lists.size() >= kept) {
    fz_drop_display_list(ctx, lists.front().list);
    lists.erase(lists.begin());
  }
  lists.push_back(made);
  return lists.back();
}

// Handle 0 stands for every document; real handles count from 1.
void WorkerScope::forgetLists(PdfHandle handle) {
  for (auto it = lists.begin(); it != lists.end();) {
    if (handle != 0 && it->handle != handle) {
      ++it;
      continue;
    }
    fz_drop_display_list(ctx, it->list);
    it = lists.erase(it);
  }
}

WorkerScope& scope() {
  if (!current) throw PdfError("The PDF engine is not running on this thread");
  return *current;
}

fz_context* context() {
  return scope().ctx;
}

pdf_document* document(PdfHandle handle) {
  pdf_document* doc = scope().find(handle);
  if (!doc) throw PdfError("The PDF document is not open");
  return doc;
}

void dropPage(fz_context* ctx, pdf_page* page) {
  fz_drop_page(ctx, &page->super);
}

void loadPage(PdfHandle handle, int index, PageOwner& page) {
  pdf_document* doc = document(handle);
  int count = 0;
  guarded("Could not read the page list", [&] { count = pdf_count_pages(context(), doc); });
  // Indexes count from 0 but the message from 1: index 5 of a five-page file reports page 6.
  if (index < 0 || index >= count) throw PdfError(QString("The PDF has no page %1").arg(index + 1));
  guarded("Could not load the page", [&] { page.p = pdf_load_page(context(), doc, index); });
}

PdfBox toBox(fz_rect r) {
  return {std::fmin(r.x0, r.x1), std::fmin(r.y0, r.y1), std::fmax(r.x0, r.x1), std::fmax(r.y0, r.y1)};
}

QRectF toRectF(fz_rect r) {
  // An infinite rectangle has no usable corners, so it becomes a null QRectF like an empty one.
  if (fz_is_empty_rect(r) || fz_is_infinite_rect(r)) return {};
  return QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1));
}

QString textOf(const char* utf8) {
  return utf8 ? QString::fromUtf8(utf8) : QString();
}

// A missing key or a value that is not a string gives an empty QString.
QString annotString(pdf_obj* annot, const char* key) {
  QByteArray utf8;
  guarded("Could not read an annotation", [&] {
    fz_context* ctx = context();
    pdf_obj* value = pdf_dict_gets(ctx, annot, key);
    // The decoded text lives in the string object, so copying it here is enough.
    if (pdf_is_string(ctx, value)) utf8 = QByteArray(pdf_to_text_string(ctx, value));
  });
  return QString::fromUtf8(utf8);
}

}  // namespace plumwick::mupdf
