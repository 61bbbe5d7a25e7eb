/*
 * Exports a note as one PDF, and also gathers its words as plain text. Ink documents are loaded
 * first and passed to the step that turns manifest pages into parts. The export prepares each
 * source PDF once, draws runs of parts without a source as new PDFs, then assembles the pages in
 * part order. Finishing adds the attachments, saves, closes the documents and only then appends
 * the ink. Engine calls are waited for here, so the exporting thread blocks until the result is
 * ready.
 */
#include "app/container/note_export.h"

#include <QFile>
#include <functional>
#include <memory>
#include <set>

#include "app/base/trace.h"
#include "app/canvas/canvas_doc.h"
#include "app/container/engine_wait.h"
#include "app/container/export_layers.h"
#include "app/container/page_annotations.h"
#include "app/container/pool_each.h"
#include "app/container/raster_layer.h"
#include "app/model/note_files.h"
#include "app/model/note_paths.h"
#include "app/pdf/assemble_batch.h"
#include "app/pdf/ink_update.h"
#include "app/pdf/pdf_document.h"
#include "app/pdf/pdf_engine.h"

namespace plumwick {

namespace {

const QString stopped = QStringLiteral("The PDF engine stopped during the export");

// A canvas file that is missing or cannot be opened counts as an empty outline and does not stop
// the export.
QString canvasOutline(const QString& folder, const PageEntry& entry) {
  QFile file(resolveNotePath(folder, "pages/" + entry.id + ".canvas"));
  if (!file.exists() || !file.open(QIODevice::ReadOnly)) return {};
  return CanvasDoc::parse(file.readAll()).outline();
}

// Pages of PDFs are wide (see NoteFiles), which changes how boxes are read.
std::pair<QString, bool> inkKey(const PageEntry& entry) {
  // The same ink file used by a PDF page and by another kind of page gets two entries, because the
  // two readings differ.
  return {entry.ink.value_or(QString()), entry.kind == PageKind::pdf};
}

QString textOf(const QString& folder, const PageEntry& entry) {
  if (!entry.ink || !entry.md) return {};
  return NoteFiles(folder, entry, false).loadTextNow();
}

std::optional<LayerPicture> layerPicture(const QString& folder, const PageEntry& entry) {
  std::optional<RasterLayer> layer = readLayer(folder, entry);
  if (!layer) return std::nullopt;
  return LayerPicture{std::move(layer->image), layer->rect};
}

void addPart(std::vector<ExportPart>& parts, const QString& folder, const PageEntry& entry, const InkDocs& inks) {
  ExportPart part;
  // Only a PDF page gets a source, an index and a raster layer. Without a source or index the
  // whole export stops, since there is no page to copy.
  switch (entry.kind) {
    case PageKind::canvas:
      part.text = canvasOutline(folder, entry);
      break;
    case PageKind::pdf:
      if (!entry.src || !entry.index)
        throw NoteFormatError(QStringLiteral("The PDF page %1 names no source page").arg(entry.id).toStdString());
      part.doc = inks.of(folder, entry);
      part.src = *entry.src;
      part.index = *entry.index;
      part.layer = layerForExport(folder, entry, part.doc, layerPicture, bakeLayer);
      break;
    case PageKind::flow:
      part.text = textOf(folder, entry);
      part.doc = inks.of(folder, entry);
      break;
  }
  parts.push_back(std::move(part));
}

// For a PDF page this gives the typed text and the text boxes, not the words printed in the source
// PDF.
QString pageWords(const QString& folder, const PageEntry& entry, const InkDocs& inks) {
  if (entry.kind == PageKind::canvas) return canvasOutline(folder, entry).trimmed();
  QStringList pieces;
  const QString text = textOf(folder, entry);
  if (!text.trimmed().isEmpty()) pieces << text;
  const Doc doc = inks.of(folder, entry);
  for (const TextBox& box : doc.texts())
    if (!box.text().trimmed().isEmpty()) pieces << box.text();
  return pieces.join("\n\n").trimmed();
}

// Every document the export opens, closed on every way out.
class OpenDocs {
 public:
  ~OpenDocs() { closeAll(); }
  // Frees what the documents hold, the attached files among it.
  void closeAll() {
    // Waiting here means the documents are closed when the function returns. The list is then
    // cleared, so the destructor does not close them again after an explicit call.
    for (PdfHandle h : handles) PdfEngine::shared().close(h).waitForFinished();
    handles.clear();
  }
  PdfHandle open(const QByteArray& bytes) {
    PdfHandle h = settle(PdfEngine::shared().openMemory(bytes), stopped);
    // Registered at once, so a later exception still closes the document.
    handles.push_back(h);
    return h;
  }

 private:
  std::vector<PdfHandle> handles;
};

// Pictures that cannot be read are left out, so this reader gives nothing
// where the export's own reader throws.
NoteFileReader tolerant(const ExportHooks& hooks) {
  // The hook is copied into the reader, which may therefore outlive the hooks. Only
  // std::runtime_error becomes a missing picture; other exceptions pass through.
  return [read = hooks.readFile](const QString& path) -> std::optional<QByteArray> {
    try {
      return read(path);
    } catch (const std::runtime_error&) {
      return std::nullopt;
    }
  };
}

// A run of consecutive fresh parts drawn as the bytes of one PDF.
QByteArray drawFresh(const std::vector<ExportPart>& run, const ExportHooks& hooks) {
  std::vector<FreshPart> parts;
  parts.reserve(run.size());
  for (const ExportPart& part : run) parts.push_back({part.text, part.doc});
  const FreshSources sources{tolerant(hooks), hooks.formulaPng, hooks.fontFolder};
  return settle(exportPdfPages(PdfEngine::shared(), parts, sources, *hooks.look), stopped);
}

// The raster layer, then the pictures, then the formulas of the text boxes of
// each part of the source, so that later stamps lie above earlier ones.
std::vector<std::pair<int, ExportLayer>> layersOf(const QString& path, const std::vector<ExportPart>& parts,
                                                  const ExportHooks& hooks) {
  std::vector<std::pair<int, ExportLayer>> layers;
  const NoteFileReader read = tolerant(hooks);
  for (const ExportPart& part : parts) {
    // src is optional, and an empty one never equals a path, so parts without a source are skipped
    // here.
    if (part.src != path) continue;
    if (part.layer) layers.emplace_back(part.index, *part.layer);
    for (const Picture& picture : part.doc.pictures())
      if (std::optional<ExportLayer> layer = pictureLayer(read, picture)) layers.emplace_back(part.index, *layer);
    for (const TextBox& box : part.doc.texts())
      for (ExportLayer& layer : formulaLayers(box, *hooks.look, hooks.formulaPng))
        layers.emplace_back(part.index, std::move(layer));
  }
  return layers;
}

int pagesOf(PdfHandle doc) {
  return settle(PdfEngine::shared().pageCount(doc), stopped);
}

// Both maps are keyed by the page's index in the source; the export translates them to output
// positions later.
struct Source {
  PdfHandle doc = 0;
  int pages = 0;
  std::map<int, int> counts;
  std::map<int, PageBoxes> boxes;
  std::shared_ptr<PendingInk> ink;  // added after the save
};

Source prepare(const QString& path, const std::vector<ExportPart>& parts, const ExportHooks& hooks, OpenDocs& docs) {
  crumb("export: open " + path);
  Source source;
  source.doc = docs.open(hooks.readFile(path));
  source.pages = pagesOf(source.doc);
  AnnotCountRequest counting{source.doc, {}};
  std::vector<PageContent> contents;
  std::vector<PageContent> inked;
  for (const ExportPart& part : parts) {
    if (part.src != path) continue;
    // Checked before the index is used for counting or drawing. Indexes start at 0 and the message
    // counts from 1, so index 4 is reported as page 5.
    if (part.index < 0 || part.index >= source.pages)
      throw PdfError(QStringLiteral("PDFium could not copy page %1 into the export").arg(part.index + 1));
    counting.pages.push_back(part.index);
    contents.push_back({part.index, part.doc});
    if (!part.doc.strokes().isEmpty() || !part.doc.highlights().isEmpty()) inked.push_back({part.index, part.doc});
  }
  // Counted before the layers and boxes go in, so the numbers describe the source as it was
  // opened.
  source.counts = settle(onPdfEngine(QStringLiteral("_annotCountsOn"), annotCountsOn, counting), stopped);
  insertLayers(source.doc, layersOf(path, parts, hooks));
  // The pending ink is created before the boxes are written and told that the pages are done only
  // after that last change to the source. Keep both calls around writeBoxesAndMargins.
  if (!inked.empty()) source.ink = std::make_shared<PendingInk>(source.doc, std::move(inked));
  source.boxes = writeBoxesAndMargins(source.doc, contents, *hooks.look);
  if (source.ink) source.ink->pagesDone();
  return source;
}

// The strokes of the output's PDF pages, for after the save.
using InkPages = std::function<std::vector<InkUpdatePage>()>;

struct SaveFile {
  PdfHandle doc = 0;
  QString path;
};

// The document and path travel in one struct because the engine call hands its function a single
// request.
void saveFileOn(const SaveFile& request) {
  pdfwork::saveToFile(request.doc, request.path);
}

// The output's bytes, or nothing when it is written into `file`.
QByteArray finish(PdfHandle base, const ExportHooks& hooks, OpenDocs& docs, const QString& file,
                  const InkPages& inkPages = {}) {
  // The names are read from the document only if the attachments hook calls this, which saves an
  // engine round trip otherwise.
  const PresentNames present = [base] {
    QStringList names;
    for (const auto& file : settle(onPdfEngine(QStringLiteral("readAllOn"), readAllOn, base), stopped))
      names << file.first;
    return names;
  };
  auto [add, remove] = hooks.attachments(present);
  settle(onPdfEngine(QStringLiteral("_attachOn"), attachOn, AttachRequest{base, std::move(add), std::move(remove)}),
         stopped);
  crumb("export: encode");
  // The inks are finished on the pool while the engine saves the rest.
  if (!file.isEmpty()) {
    // The save is started before the inks are collected, so the two can overlap; settling it first
    // would make them run one after the other.
    QFuture<void> saving = onPdfEngine(QStringLiteral("saveToFile"), saveFileOn, SaveFile{base, file});
    std::vector<InkUpdatePage> inks = inkPages ? inkPages() : std::vector<InkUpdatePage>();
    settle(saving, stopped);
    crumb("export: encoded");
    // The documents are released before the update starts, so their memory is not held while the
    // ink is appended. The inks were collected above, while the documents were still open.
    docs.closeAll();
    std::vector<FileFill> fills = hooks.fills ? hooks.fills() : std::vector<FileFill>();
    if (!inks.empty() || !fills.empty())
      settle(onPdfEngine(QStringLiteral("appendInkToFileOn"), appendInkToFileOn,
                         InkFileUpdate{file, std::move(inks), std::move(fills)}),
             stopped);
    return {};
  }
  QFuture<QByteArray> saving = PdfEngine::shared().saveToBytes(base);
  std::vector<InkUpdatePage> inks = inkPages ? inkPages() : std::vector<InkUpdatePage>();
  QByteArray bytes = settle(saving, stopped);
  crumb("export: encoded");
  docs.closeAll();
  // Without ink the saved bytes are already the final output.
  if (inks.empty()) return bytes;
  bytes = settle(
      onPdfEngine(QStringLiteral("appendInkOn"), appendInkOn, InkUpdateRequest{std::move(bytes), std::move(inks)}),
      stopped);
  return bytes;
}

}  // namespace

InkDocs InkDocs::read(const QString& folder, const Manifest& manifest) {
  // These pointers lead into the manifest, which must stay unchanged until the loop at the end has
  // built the keys.
  std::vector<const PageEntry*> entries;
  for (const PageEntry& entry : manifest.pages)
    for (const PageEntry* page : {&entry, entry.side.get()})
      if (page && page->ink) entries.push_back(page);
  // Sized in advance so that each pool task writes only its own slot and needs no lock.
  std::vector<Doc> loaded(entries.size());
  poolEach(entries.size(), [&](std::size_t i) { loaded[i] = NoteFiles(folder, *entries[i], false).loadNow(); });
  InkDocs out;
  // Pages that share a key are each loaded, but emplace keeps only the first result.
  for (std::size_t i = 0; i < entries.size(); ++i) out.docs.emplace(inkKey(*entries[i]), std::move(loaded[i]));
  return out;
}

// A page that read did not cover is loaded from disk at this moment, so its ink may be newer than
// that of the others.
Doc InkDocs::of(const QString& folder, const PageEntry& entry) const {
  if (!entry.ink) return {};
  if (const auto found = docs.find(inkKey(entry)); found != docs.end()) return found->second;
  return NoteFiles(folder, entry, false).loadNow();
}

// A side page directly follows the page it belongs to, and this order becomes the page order of
// the PDF.
std::vector<ExportPart> exportPartsOf(const QString& folder, const Manifest& manifest, const InkDocs& inks) {
  std::vector<ExportPart> parts;
  for (const PageEntry& entry : manifest.pages) {
    addPart(parts, folder, entry, inks);
    if (entry.side) addPart(parts, folder, *entry.side, inks);
  }
  return parts;
}

QString wordsOf(const QString& folder, const Manifest& manifest, const InkDocs& inks) {
  QStringList entries;
  if (manifest.title) entries << "# " + *manifest.title;
  for (const PageEntry& entry : manifest.pages) {
    for (const PageEntry* page : {&entry, entry.side.get()}) {
      if (!page) continue;
      const QString words = pageWords(folder, *page, inks);
      if (!words.isEmpty()) entries << words;
    }
  }
  // A note titled Trip with one page saying Hello gives "# Trip", a "---" line and "Hello",
  // separated by blank lines. Pages without words add no separator.
  return entries.join("\n\n---\n\n") + "\n";
}

namespace {

QByteArray exportInto(const std::vector<ExportPart>& parts, const ExportHooks& hooks, ExportInfo& info,
                      const QString& file) {
  OpenDocs docs;
  // Cleared first, because the loop below appends to it and a reused object would keep entries of
  // an earlier export.
  info = {};
  // Sources are listed once, in order of first use, so a PDF used by many pages is opened and
  // prepared a single time.
  std::vector<QString> order;
  for (const ExportPart& part : parts)
    if (part.src && std::find(order.begin(), order.end(), *part.src) == order.end()) order.push_back(*part.src);

  // With no source PDF there is nothing to assemble: the drawn PDF is the output itself, and no
  // part has a fixed output page.
  if (order.empty()) {
    info.outputIndex.assign(parts.size(), -1);
    return finish(docs.open(drawFresh(parts, hooks)), hooks, docs, file);
  }

  // Declared after docs, so if an exception unwinds, the pending inks are destroyed before their
  // documents are closed.
  std::map<QString, Source> sources;
  for (const QString& path : order) sources[path] = prepare(path, parts, hooks, docs);

  std::vector<std::pair<PdfHandle, int>> output;
  // If two fresh parts draw three pages together and a PDF page follows, the output holds the
  // drawn pages at 0 to 2 and the PDF page at 3, and outputIndex is -1, -1, 3.
  for (std::size_t i = 0; i < parts.size();) {
    if (parts[i].fresh()) {
      std::vector<ExportPart> run;
      for (; i < parts.size() && parts[i].fresh(); ++i) {
        run.push_back(parts[i]);
        info.outputIndex.push_back(-1);
      }
      // Neighbouring fresh parts share one drawn PDF, so the fonts are loaded once per run and not
      // once per part.
      const PdfHandle drawn = docs.open(drawFresh(run, hooks));
      const int count = pagesOf(drawn);
      for (int p = 0; p < count; ++p) output.emplace_back(drawn, p);
      continue;
    }
    const ExportPart& part = parts[i++];
    const Source& source = sources.at(*part.src);
    // Taken before the page is appended, so it is the position this page is about to get.
    const int at = int(output.size());
    info.outputIndex.push_back(at);
    if (auto box = source.boxes.find(part.index); box != source.boxes.end()) info.boxes[at] = box->second;
    if (auto count = source.counts.find(part.index); count != source.counts.end() && count->second > 0)
      info.before[at] = count->second;
    output.emplace_back(source.doc, part.index);
  }
  // The document of the first output page becomes the base that the others are assembled into, and
  // finish saves that same handle.
  const PdfHandle base = output.front().first;
  settle(onPdfEngine(QStringLiteral("_assembleOn"), assembleOn, AssembleRequest{base, output}), stopped);
  // Each output page of a source carries the inks written for its page there.
  const InkPages inkPages = [&] {
    // Inks are looked up by the source document and its page index, not by output position. A
    // source page used twice therefore gets its ink at both places.
    std::map<PdfHandle, PendingInk*> pending;
    for (const auto& [path, source] : sources)
      if (source.ink) pending[source.doc] = source.ink.get();
    std::vector<InkUpdatePage> pages;
    for (std::size_t at = 0; at < output.size(); ++at) {
      const auto found = pending.find(output[at].first);
      if (found == pending.end()) continue;
      std::vector<InkPlacement> placements = found->second->placementsOf(output[at].second);
      if (!placements.empty()) pages.push_back({int(at), std::move(placements)});
    }
    return pages;
  };
  return finish(base, hooks, docs, file, inkPages);
}

}  // namespace

QByteArray exportNote(const std::vector<ExportPart>& parts, const ExportHooks& hooks, ExportInfo& info) {
  // Passing no file name makes finish return the bytes and write nothing to disk.
  return exportInto(parts, hooks, info, QString());
}

void exportNoteTo(const std::vector<ExportPart>& parts, const ExportHooks& hooks, ExportInfo& info,
                  const QString& file) {
  exportInto(parts, hooks, info, file);
}

}  // namespace plumwick
