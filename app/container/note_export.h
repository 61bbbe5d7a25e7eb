#pragma once
// The export of a note: its pages put together in one PDF. Pages of source
// PDFs are copied with the pupil's content written on them as annotations;
// note text, canvas and side pages are drawn fresh. The packer attaches the
// note's files to the result.
#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "app/container/fresh_pages.h"
#include "app/model/doc.h"
#include "app/model/manifest.h"
#include "app/model/text_box_geometry.h"
#include "app/pdf/annot_batches.h"
#include "app/pdf/ink_update.h"
#include "app/pdf/pdf_batches.h"

namespace plumwick {

// One page of the manifest, or one side page.
struct ExportPart {
  QString text;  // drawn on a fresh part; empty for a PDF part
  Doc doc;
  std::optional<QString> src;  // the source PDF of a PDF part, note-relative
  int index = 0;               // the page in src, from 0
  // The raster ink layer of a PDF part, its eraser cuts applied.
  std::optional<ExportLayer> layer;
  bool fresh() const { return !src.has_value(); }
};

// What the export learns for the packed note.
struct ExportInfo {
  std::vector<int> outputIndex;    // per part: its output page, or -1 when drawn fresh
  std::map<int, PageBoxes> boxes;  // output page to the boxes it had before widening
  std::map<int, int> before;       // output page to the annotations it already had
};

// The snapshots of a note's ink files, each parsed once: the parts, the
// words and the packed files all need them, and a page of ink is large.
class InkDocs {
 public:
  InkDocs() = default;
  // Reads the ink file of every page and side page, several at a time. A
  // damaged file fails with NoteFormatError (the first in page order). Blocks.
  static InkDocs read(const QString& folder, const Manifest& manifest);
  // The snapshot of the entry's page (empty without an ink file); read now
  // when `read` did not. Blocks.
  Doc of(const QString& folder, const PageEntry& entry) const;

 private:
  std::map<std::pair<QString, bool>, Doc> docs;  // by ink path and wideness
};

// The parts of the note in `folder`: each page entry, each directly followed
// by its side page. Reads the page files, PDF pages' raster layers with
// their cuts applied, and writes nothing; a PDF page without source or index
// fails with NoteFormatError. Blocks.
std::vector<ExportPart> exportPartsOf(const QString& folder, const Manifest& manifest, const InkDocs& inks = InkDocs());

// The note's words as Markdown, for readers of the PDF. Blocks.
QString wordsOf(const QString& folder, const Manifest& manifest, const InkDocs& inks = InkDocs());

// Embedded files to add, and names to remove before.
using AttachmentSet = std::pair<NamedFiles, QStringList>;
// The names of the embedded files the output already holds, read when asked.
using PresentNames = std::function<QStringList()>;

struct ExportHooks {
  // Reads a file of the note folder by its note-relative path; throws when
  // it cannot.
  std::function<QByteArray(const QString&)> readFile;
  // Called once, after every page is placed and the info is complete. The
  // base document may bring embedded files of its own: names given to new
  // files must not clash with those that stay.
  std::function<AttachmentSet(const PresentNames& present)> attachments;
  // How the editor lays text boxes out.
  const textBox::Look* look = nullptr;
  // Formula pictures for fresh pages and formula stamps; none: left out.
  FormulaPng formulaPng;
  QString fontFolder;  // the text faces of fresh pages
  // Embedded files that exportNoteTo writes into its output from files on
  // disk once the engine saved it; asked for after `attachments`, which
  // gives each an empty stand-in. None in exportNote.
  std::function<std::vector<FileFill>()> fills;
};

// The finished PDF's bytes. Every document the export opens is closed before
// it returns or fails; it writes nothing. Blocks on the PDF engine: call it
// off the UI thread and off the engine's worker.
QByteArray exportNote(const std::vector<ExportPart>& parts, const ExportHooks& hooks, ExportInfo& info);
// The same written into `file` (made or emptied first, not synced): neither
// the PDF nor the ink written onto its pages is held whole in memory.
void exportNoteTo(const std::vector<ExportPart>& parts, const ExportHooks& hooks, ExportInfo& info,
                  const QString& file);

}  // namespace plumwick
