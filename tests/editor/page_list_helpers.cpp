/*
 * Builds the note that the tests act on and reads the results back as strings. The constructor
 * connects a page state to saving through `ops`, to the undo journal and to a list of problems,
 * then makes one page record per letter. Page ids map back to letters, so labels() and onDisk()
 * spell the order in memory and in the manifest. Writes may still be queued when an operation
 * returns, so a test calls settle() before it reads the disk or the write count.
 */
#include "tests/editor/page_list_helpers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThreadPool>

#include "app/editor/note_save.h"
#include "app/editor/undo_journal.h"
#include "app/model/manifest.h"
#include "app/pages/page_texts.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

namespace plumwick::test {

void NamingOps::writeDurably(const QString& path, const QByteArray& bytes) {
  {
    // The lock covers the list alone and is released before the write, so writes on several
    // threads don't wait for one another here.
    std::lock_guard<std::mutex> held(lock);
    written.append(QFileInfo(path).fileName().chopped(4));  // without ".tmp"
  }
  FileOps::writeDurably(path, bytes);
}

int NamingOps::count(const QString& name) {
  std::lock_guard<std::mutex> held(lock);
  return int(written.count(name));
}

namespace {

// Object numbers follow the order of the list: catalog 1, page tree 2, pages from 3, then the
// annotation. Three boxes with inkOn 1 give pages 3, 4 and 5 and ink 6, whose /P is 4. With inkOn
// -1 there is no annotation.
QByteArray pagesPdf(const QList<QByteArray>& boxes, int inkOn) {
  const int n = int(boxes.size());
  std::vector<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
  QByteArray kids;
  for (int i = 0; i < n; ++i) kids += QByteArray::number(3 + i) + " 0 R ";
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(n) + " >>");
  const QByteArray ink = QByteArray::number(3 + n);
  for (int i = 0; i < n; ++i)
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [" + boxes[i] + "]" +
                      (i == inkOn ? " /Annots [" + ink + " 0 R]" : QByteArray()) + " >>");
  if (inkOn >= 0)
    objects.push_back("<< /Type /Annot /Subtype /Ink /P " + QByteArray::number(3 + inkOn) +
                      " 0 R /Rect [90 90 310 310] /InkList [[100 100 200 220 300 150]] /C [1 0 0] /BS << /W 2 >> >>");
  return makePdf(objects);
}

}  // namespace

QByteArray threePagesWithInk() {
  return pagesPdf({"0 0 595 842", "0 0 595 842", "0 0 612 792"}, 1);
}

QByteArray manyPages(int pages) {
  QList<QByteArray> boxes;
  for (int i = 0; i < pages; ++i) boxes << "0 0 595 842";
  return pagesPdf(boxes, -1);
}

ListRig::ListRig(const QString& letters, PdfProvider* engine, bool sheet) {
  InkPage note;
  note.folder = QDir(tmp.path());
  rig = std::make_unique<EditorRig>(sheet, note);
  if (engine) {
    rig->state.reset();
    rig->state = std::make_unique<InkPageState>(note, rig->clock, *engine, rig->flags);
    rig->state->start();
  }
  InkPageState& s = *rig->state;
  s.dir = QDir(tmp.path());
  save = NoteSave::attach(s, ops);
  journal::install(s);
  s.hooks.problem = [this](const QString& title, const QString& message, const QString& details) {
    problems << title + "|" + message + "|" + details;
  };
  QList<PgRef> pages;
  for (const QChar letter : letters) {
    PgRef p;
    if (letter == 'P') {
      p = std::make_shared<Pg>(PageEntry::pdf("source/a.pdf", 0));
      PdfPageInfo info;
      info.width = 595;
      info.height = 842;
      p->pdfPage = PdfPageRef{1, 0, info};
      p->fixedH = 842 * Pg::width / 595;
    } else {
      p = std::make_shared<Pg>(PageEntry::flow());
    }
    p->files.emplace(tmp.path(), *p->entry, sheet);
    if (!p->isPdf()) s.hooks.wire(*p);
    letterOf[p->entry->id] = letter;
    made.append({letter, p});
    pages << p;
  }
  rig->show(pages);
}

ListRig::~ListRig() {
  // Members are destroyed in reverse order after this body, so the folder `tmp`, declared first,
  // outlives the writes waited for here.
  settle();
  QThreadPool::globalInstance()->waitForDone();
}

PgRef ListRig::page(QChar letter) const {
  for (const auto& [l, p] : made)
    if (l == letter) return p;
  return {};
}

QString ListRig::labels() const {
  QString out;
  for (const PgRef& p : rig->state->pages) {
    const auto found = letterOf.find(p->entry->id);
    out += found != letterOf.end() ? *found : p->isPdf() ? QChar('P') : QChar('*');
  }
  return out;
}

QString ListRig::onDisk() const {
  QString out;
  for (const PageEntry& e : Manifest::readNow(tmp.path()).pages) {
    const auto found = letterOf.find(e.id);
    out += found != letterOf.end() ? *found : e.kind == PageKind::pdf ? QChar('P') : QChar('*');
  }
  return out;
}

int ListRig::manifestWrites() {
  return ops.count(Manifest::fileName);
}

void ListRig::settle() {
  // The first pass lets posted calls start their writes before these are awaited; the last
  // delivers what the writes posted.
  QCoreApplication::processEvents();
  await(save->idle());
  await(rig->state->manifestWrite);
  QCoreApplication::processEvents();
}

// The index is put back at the end, so typing on a page does not leave it the current one.
void ListRig::typeInto(QChar letter, const QString& text) {
  InkPageState& s = *rig->state;
  const int was = s.index;
  const PgRef p = page(letter);
  s.enter(*p);
  textOf(*p).setValue(TextValue{text, Selection::caret(int(text.size()))});
  s.index = was;
}

}  // namespace plumwick::test
