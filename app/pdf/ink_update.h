#pragma once
// The note's Ink annotations written as PDF objects of our own and appended
// to a saved document as an incremental update. A page of ink holds tens of
// thousands of numbers; the engine makes an object of each and writes it
// again on saving, which took most of a pack. Here each annotation is text
// made on any thread, and the update only looks up the pages and writes the
// bytes out.
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "app/pdf/annot_batches.h"

namespace plumwick {

// One Ink annotation as the text of its objects: the entries of the
// annotation's dictionary without /P, /AP and /InkList (they may name other
// objects), its ink list, and its appearance: the Flate-compressed stream
// and the entries of the stream's dictionary without /Length.
struct InkObject {
  QByteArray entries;
  QByteArray inkList;  // the array of /InkList
  QByteArray formEntries;
  QByteArray stream;
};

// The ink as our objects: the note's tag, the Print flag, its appearance.
// Any thread; the appearance is compressed here unless it already is.
InkObject inkObject(const InkAnnot& ink);

// Inks that go into a page's /Annots in front of its last `after` entries
// (the annotations written after them on that page).
struct InkPlacement {
  int after = 0;
  std::shared_ptr<const std::vector<InkObject>> inks;
};

struct InkUpdatePage {
  int page = 0;                          // from 0
  std::vector<InkPlacement> placements;  // in /Annots order
};

struct InkUpdateRequest {
  QByteArray saved;  // a whole PDF as saveToBytes wrote it
  std::vector<InkUpdatePage> pages;
};

// The saved PDF with the inks on their pages. Appended as an incremental
// update: the annotations and their appearances as new objects, each page
// again with its longer /Annots, a cross-reference section for them that
// points back to the file's own, and a trailer. In a file of PDF 1.5 or
// later the ink lists, nearly all of the bytes, are objects of their own
// held in compressed object streams, and the section is a cross-reference
// stream. An encrypted document (its new objects must be encrypted too)
// gets the same objects through the engine and is saved whole. Fails with PdfError when the PDF does not read,
// a page is missing or a placement lies outside its page's /Annots. Runs on
// the worker (through onPdfEngine).
QByteArray appendInkOn(const InkUpdateRequest& request);

// An embedded file of the saved PDF given its bytes by the update, from the
// file at `path`: the saved PDF holds a stand-in, so that a large file is
// never held in memory.
struct FileFill {
  QString name;
  QString path;
};

struct InkFileUpdate {
  QString file;  // a whole PDF as the engine saved it
  std::vector<InkUpdatePage> pages;
  std::vector<FileFill> files;
};
// appendInkOn onto the file itself: the update is written onto its end as
// it is made, so neither the file nor the update is held in memory. The
// update also writes each of `files` again, as a stream compressed in stored
// blocks. The file must not be open in the engine. Fails as appendInkOn does, or with
// PdfError when the file cannot be written (it may then be cut short).
void appendInkToFileOn(const InkFileUpdate& request);

}  // namespace plumwick
