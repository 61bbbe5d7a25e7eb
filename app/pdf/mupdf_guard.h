#pragma once
// Worker-side access to MuPDF for the units of app/pdf; nothing outside this
// folder includes it.
//
// MuPDF reports errors with setjmp/longjmp (fz_try). Two rules follow, and
// every MuPDF call here keeps them:
// - a body inside fz_try never returns, breaks or jumps out of it, and no C++
//   exception unwinds through it (guarded() catches inside and rethrows after);
// - a body holds no local with a destructor across a MuPDF call that can
//   throw: owners of MuPDF objects (Owned) live outside the body and the body
//   only fills their pointers.
#include "app/pdf/pdf_types.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <cstring>
#include <exception>
#include <map>
#include <vector>

namespace plumwick::mupdf {

// The state of the worker thread: its context and the open documents.
class WorkerScope {
 public:
  WorkerScope();   // makes the context and marks the calling thread as the worker
  ~WorkerScope();  // drops every document, then the context
  WorkerScope(const WorkerScope&) = delete;
  WorkerScope& operator=(const WorkerScope&) = delete;

  PdfHandle adopt(pdf_document* doc);  // takes ownership
  void drop(PdfHandle handle);
  // Takes the document out of the open ones without dropping it; null when not open.
  pdf_document* release(PdfHandle handle);
  pdf_document* find(PdfHandle handle) const;

  // A page's display list, made once and kept for the next drawings of the
  // page (larger, in tiles, at another zoom), which then neither load nor
  // read the page again. The few pages drawn last are kept.
  struct PageList {
    PdfHandle handle = 0;
    int page = 0;
    fz_display_list* list = nullptr;
    fz_rect bounds{};
    fz_rect content{};  // what the page draws on, in the same space as `bounds`
  };
  // The list of the page, made when missing; valid until the next call.
  const PageList& pageList(PdfHandle handle, int page);
  // Forgets the lists of a document, or of every document (handle 0), for
  // when it may have changed or goes.
  void forgetLists(PdfHandle handle = 0);

  fz_context* const ctx;

 private:
  std::map<PdfHandle, pdf_document*> docs;
  std::vector<PageList> lists;  // the most recently drawn last
};

// The worker's state and context; PdfError when called off the worker thread.
WorkerScope& scope();
fz_context* context();
// The document behind a handle; PdfError when it is not open on this worker.
pdf_document* document(PdfHandle handle);

// Runs `body` (MuPDF calls and plain data only) inside fz_try. A MuPDF error
// becomes PdfError("<what>: <engine message>") and a C++ exception thrown by
// the body is passed on, both only after the try has ended.
template <class Body>
void guarded(const char* what, Body&& body) {
  fz_context* ctx = context();
  std::exception_ptr thrown;
  char message[512];
  message[0] = 0;
  fz_try(ctx) {
    try {
      body();
    } catch (...) {
      thrown = std::current_exception();
    }
  }
  fz_catch(ctx) {
    std::strncpy(message, fz_caught_message(ctx), sizeof message - 1);
    message[sizeof message - 1] = 0;
    if (message[0] == 0) std::strcpy(message, "unknown error");
  }
  if (thrown) std::rethrow_exception(thrown);
  if (message[0]) throw PdfError(QString::fromUtf8(what) + ": " + QString::fromUtf8(message));
}

// Owner of one MuPDF object; drops it with the worker's context.
template <class T, void (*Drop)(fz_context*, T*)>
class Owned {
 public:
  Owned() : ctx(context()) {}
  ~Owned() {
    if (p) Drop(ctx, p);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  T* release() {
    T* out = p;
    p = nullptr;
    return out;
  }
  T* p = nullptr;

 private:
  fz_context* ctx;
};

void dropPage(fz_context* ctx, pdf_page* page);

using PageOwner = Owned<pdf_page, dropPage>;
using DocumentOwner = Owned<pdf_document, pdf_drop_document>;
using PixmapOwner = Owned<fz_pixmap, fz_drop_pixmap>;
using DeviceOwner = Owned<fz_device, fz_drop_device>;
using BufferOwner = Owned<fz_buffer, fz_drop_buffer>;
using StreamOwner = Owned<fz_stream, fz_drop_stream>;
using OutputOwner = Owned<fz_output, fz_drop_output>;
using TextPageOwner = Owned<fz_stext_page, fz_drop_stext_page>;
using LinkOwner = Owned<fz_link, fz_drop_link>;
using ObjOwner = Owned<pdf_obj, pdf_drop_obj>;
using ListOwner = Owned<fz_display_list, fz_drop_display_list>;

// Loads page `index` (from 0) of the document; PdfError when there is no such page.
void loadPage(PdfHandle handle, int index, PageOwner& page);

// Plain conversions of engine values.
PdfBox toBox(fz_rect r);
QRectF toRectF(fz_rect r);         // QRectF() for an empty or infinite rectangle
QString textOf(const char* utf8);  // empty for null

// An annotation's text value for `key` (such as "T"), "" when it has none or
// it is not text. Runs outside guarded(); PdfError on an engine failure.
QString annotString(pdf_obj* annot, const char* key);

}  // namespace plumwick::mupdf
