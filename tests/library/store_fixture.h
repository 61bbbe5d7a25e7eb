#pragma once
// A library and a state folder in a temporary folder for the note store and
// the card cache: packed note PDFs made by the program's own packer, a file
// layer that fails where a test says, and a clock that moves only when a
// test moves it. The clock starts an hour after the real time, so files the
// program writes during a test are older than any time it takes, and a test
// dates its edits itself.
#include <QString>
#include <cstdint>
#include <functional>
#include <map>

#include "app/base/swap_file.h"
#include "app/container/note_pack.h"
#include "app/library/library_worker.h"
#include "app/library/note_store.h"
#include "tests/support/test_support.h"

namespace plumwick::test {

// Every operation first asks `before`, which may throw to fail it.
class StoreOps : public FileOps {
 public:
  std::function<void(const char* op, const QString& path)> before;
  std::vector<int> sleeps;

  void rename(const QString& from, const QString& to) override;
  void writeDurably(const QString& path, const QByteArray& bytes) override;
  void renameNoReplace(const QString& from, const QString& to) override;
  void makeFolder(const QString& path) override;
  void makePath(const QString& path) override;
  void removeTree(const QString& path) override;
  QByteArray readWhole(const QString& path) override;
  void sleepMs(int ms) override { sleeps.push_back(ms); }

 private:
  void ask(const char* op, const QString& path);
};

// A failure of the kind a full disk, a read-only folder or a PDF held open gives.
[[noreturn]] void failWith(int code, const QString& path);

std::int64_t realNowUs();

// The packing tools of the program (no formula pictures).
const PackTools& storeTools();

// A packed note PDF at `pdf`: a text page "t1" with `text` and a PDF page
// "p1" whose ink holds one stroke of colour `colour`.
void writePackedNote(const QString& pdf, const QString& text, std::uint32_t colour);
// A PDF of blank pages, each with the annotation dictionaries given for it.
QByteArray plainPdf(int pages, const std::map<int, QByteArray>& annotations = {});

// Writes page p1's ink with one stroke of `colour` and dates the file.
void editInk(const QString& folder, std::uint32_t colour, std::int64_t whenUs);
// The colours of page p1's strokes in a packed note PDF (unpacked aside);
// empty when the PDF is no packed note.
std::vector<std::uint32_t> inkColoursOf(const QString& pdf);
std::vector<std::uint32_t> folderInkColours(const QString& folder);

// The record of a working folder as it stands in .store.json.
std::optional<StoreRecord> recordIn(const QString& folder);
void writeRecordIn(const QString& folder, const StoreRecord& record);

struct StoreFixture {
  QTemporaryDir dir;
  QString library = dir.filePath("Plumwick");
  QString state = dir.filePath("state");
  StoreOps ops;
  std::int64_t now = realNowUs() + 3600LL * 1000000;
  LibraryWorker worker;
  NoteStore store{NoteStore::rootIn(state), worker, storeTools(), ops, [this] { return now; }, "PC-LAB2"};

  StoreFixture();
  ~StoreFixture() { worker.drain(); }
  QString at(const QString& relative) const { return library + "/" + relative; }
  // Opens the PDF through the store; the working folder.
  QString opened(const QString& pdf);
};

}  // namespace plumwick::test
