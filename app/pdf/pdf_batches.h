#pragma once
// Named batches of engine work for the note PDF container and the export,
// and the batches that read, delete and add embedded files and count
// annotations. A batch is a function of one plain-value argument that runs
// wholly on the engine's worker; the caller keeps the document open until
// the batch has answered and closes it afterwards, also on failure.
#include <QStringList>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/base/trace.h"
#include "app/pdf/pdf_engine.h"

namespace plumwick {

// Embedded files as (name, bytes) in order; names are unique in results.
using NamedFiles = std::vector<std::pair<QString, QByteArray>>;

// Runs `function(argument)` on the engine's worker and gives its result. An
// error of the batch fails the future unchanged; nothing is caught or retried.
// Crumbs "> name" before and "< name" after a success.
template <class Arg, class Fn>
auto onPdfEngine(const QString& name, Fn function, Arg argument) {
  using R = std::invoke_result_t<Fn, const Arg&>;
  crumb("> " + name);
  return PdfEngine::shared().compute<R>(std::function<R()>([name, function, argument = std::move(argument)]() -> R {
    if constexpr (std::is_void_v<R>) {
      function(argument);
      crumb("< " + name);
    } else {
      R result = function(argument);
      crumb("< " + name);
      return result;
    }
  }));
}

// Scratch memory of one batch, freed when the batch ends.
class BatchArena {
 public:
  const char16_t* keep(std::u16string text);

 private:
  std::deque<std::u16string> texts;
};

// The text as UTF-16 code units followed by one 0 unit, held by the arena.
const char16_t* wide(const QString& text, BatchArena& arena);

struct DeleteRequest {
  PdfHandle handle = 0;
  QStringList names;
};

struct AttachRequest {
  PdfHandle handle = 0;
  NamedFiles add;      // added in this order
  QStringList remove;  // removed first
};

struct AnnotCountRequest {
  PdfHandle handle = 0;
  QVector<int> pages;  // from 0
};

// Page boxes to put back on one page, in PDF points.
struct PageBoxes {
  PdfBox media;
  std::optional<PdfBox> crop;  // none: the crop box becomes the media box
  friend bool operator==(const PageBoxes&, const PageBoxes&) = default;
};

// What stripOurs needs: page numbers count from 0.
struct StripRequest {
  PdfHandle handle = 0;
  std::map<int, PageBoxes> boxes;
  std::map<int, int> before;  // annotations at the start of /Annots to leave alone
  // Annotations already told apart (page, then position in /Annots, to
  // whether it is the note's); the engine reads the others.
  std::map<int, std::map<int, bool>> known;
  // Objects that only the note's annotations named (their ink lists): those
  // held in object streams are freed with them, as saving would read every
  // object held so.
  std::vector<int> freed;
};

// An annotation whose object lies as plain text in the document's file, so
// that its author can be read from the bytes (rawIsOurs).
struct RawAnnotPlace {
  int page = 0;
  int position = 0;  // in the page's /Annots
  int number = 0;
  int generation = 0;
  qint64 start = 0;  // the object's text in the file
  qint64 end = 0;    // where the next object begins, or the file ends
};

struct AnnotPlacesRequest {
  PdfHandle handle = 0;
  std::map<int, int> before;  // as for StripRequest
};

// The author text that marks the note's own annotations.
inline const QString ourAnnotationTag = QStringLiteral("Plumwick");

// The batches. They must run on the worker (through onPdfEngine).
NamedFiles readAllOn(const PdfHandle& handle);
void deleteOn(const DeleteRequest& request);
void attachOn(const AttachRequest& request);
std::map<int, int> annotCountsOn(const AnnotCountRequest& request);
// Removes the note's own annotations (author "Plumwick") from every page,
// looking only at positions from the page's `before` count on, and puts back
// the recorded boxes. True when an annotation by anyone else was found there.
bool stripOurs(const StripRequest& request);
// The annotations that stripOurs would look at whose objects the engine has
// not read yet and which lie as plain text in the file; none for an
// encrypted document, whose strings only the engine can read.
std::vector<RawAnnotPlace> annotPlacesOn(const AnnotPlacesRequest& request);

// The work behind them, also for other batches.
// Every embedded file in name-tree order; for duplicate names the first one
// wins; a file whose data cannot be read is left out.
NamedFiles readAttachments(PdfHandle handle);
// Removes every embedded file whose name is in the set (exact comparison).
void deleteAttachments(PdfHandle handle, const std::set<QString>& names);
// Adds one embedded file and lists it in the embedded-files name tree. Fails
// with "The PDF engine could not add the attachment <name>" for an empty name
// or one the document already holds, and with "... could not write the
// attachment <name>" when the engine cannot store it.
void addAttachment(PdfHandle handle, const QString& name, const QByteArray& bytes);
// The count of entries of each page's /Annots (links and popups included);
// pages that do not load are left out.
std::map<int, int> annotCounts(PdfHandle handle, const QVector<int>& pages);

}  // namespace plumwick
