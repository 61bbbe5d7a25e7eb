#pragma once
// A note of lettered pages in a real folder, for the page list and side page
// tests: its manifest writes are counted, its problems recorded.
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <mutex>

#include "app/base/swap_file.h"
#include "app/editor/page_list.h"
#include "tests/editor/editor_helpers.h"

namespace plumwick {
class NoteSave;
}

namespace plumwick::test {

// Real file operations that note the names of the files they write.
class NamingOps : public FileOps {
 public:
  void writeDurably(const QString& path, const QByteArray& bytes) override;
  int count(const QString& name);

 private:
  std::mutex lock;
  QStringList written;
};

// A 3-page PDF (two A4 pages and a Letter one) whose second page carries an
// Ink annotation of another program.
QByteArray threePagesWithInk();
// A PDF of `pages` A4 pages.
QByteArray manyPages(int pages);

struct ListRig {
  // Pages by letter: "P" is an open PDF page, any other letter a text page.
  // Without an engine the rig's recording one stands in.
  explicit ListRig(const QString& letters, PdfProvider* engine = nullptr, bool sheet = false);
  ~ListRig();
  InkPageState* operator->() { return rig->state.get(); }
  InkPageState& operator*() { return *rig->state; }
  PageList& list() { return *rig->state->pageList; }
  // The first page of that letter, listed or taken out.
  PgRef page(QChar letter) const;
  // The letters of the listed pages; "*" for a new note or canvas page, "P" for a PDF page.
  QString labels() const;
  // The same read from the manifest on disk.
  QString onDisk() const;
  int manifestWrites();
  // Waits for every queued write.
  void settle();
  // Text typed on the page that is not saved yet.
  void typeInto(QChar letter, const QString& text);

  QTemporaryDir tmp;
  NamingOps ops;
  std::unique_ptr<EditorRig> rig;
  std::shared_ptr<NoteSave> save;
  QStringList problems;  // "title|message|details"
  QMap<QString, QChar> letterOf;
  QList<std::pair<QChar, PgRef>> made;
};

}  // namespace plumwick::test
