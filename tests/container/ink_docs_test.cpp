#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "app/container/note_export.h"
#include "app/model/note_files.h"
#include "app/model/note_paths.h"

namespace plumwick {
namespace {

struct InkNote {
  QTemporaryDir dir;
  QString folder = dir.filePath("note");
  Manifest manifest;
  std::vector<PageEntry> pages;  // every page and side page

  InkNote() {
    PageEntry pdf = PageEntry::pdf("source/book.pdf", 0);
    PageEntry flow = PageEntry::flow();
    flow.side = std::make_shared<const PageEntry>(PageEntry::sideOf(flow.id));
    manifest.title = "Ink";
    manifest.pages = {pdf, flow};
    QDir().mkpath(folder);
    manifest.writeNow(folder);
    pages = {pdf, flow, *flow.side};
    for (std::size_t i = 0; i < pages.size(); ++i) {
      Stroke stroke(0xFF000000);
      stroke.points = {QPointF(10.0 + double(i), 20), QPointF(30, 40.5)};
      stroke.widths = {2, 3};
      // Far right: read as a wide page's box only on the PDF page.
      const TextBox box(QPointF(900, 50), "box " + QString::number(i), 24, 16);
      NoteFiles(folder, pages[i], false).saveNow(Doc({stroke}, {box}));
    }
  }
  QString inkPath(std::size_t i) const { return folder + "/" + *pages[i].ink; }
};

// Each page's snapshot is the one its own load gives, side pages and the
// wideness of PDF pages included, and it is read once: the files may go.
TEST(InkDocs, HoldsEachPagesSnapshotReadOnce) {
  InkNote note;
  std::vector<Doc> expected;
  for (const PageEntry& page : note.pages) expected.push_back(NoteFiles(note.folder, page, false).loadNow());
  const InkDocs inks = InkDocs::read(note.folder, note.manifest);
  for (std::size_t i = 0; i < note.pages.size(); ++i) ASSERT_TRUE(QFile::remove(note.inkPath(i)));
  for (std::size_t i = 0; i < note.pages.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(inks.of(note.folder, note.pages[i]), expected[i]);
    EXPECT_EQ(inks.of(note.folder, note.pages[i]).strokes().size(), 1);
  }
  // A page outside the manifest is read when asked for.
  PageEntry other = PageEntry::flow();
  Stroke stroke(0xFF00FF00);
  stroke.points = {QPointF(1, 2)};
  const Doc doc({stroke}, {});
  NoteFiles(note.folder, other, false).saveNow(doc);
  EXPECT_EQ(inks.of(note.folder, other), doc);
  EXPECT_EQ(inks.of(note.folder, PageEntry::canvas()), Doc());
}

// However many files are read at a time, a damaged note reports the first
// damaged file in page order.
TEST(InkDocs, DamagedFileFailsWithTheFirstInPageOrder) {
  InkNote note;
  for (const std::size_t i : {1u, 2u}) {
    QFile file(note.inkPath(i));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
  }
  try {
    InkDocs::read(note.folder, note.manifest);
    FAIL() << "no error";
  } catch (const NoteFormatError& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(*note.pages[1].ink)) << e.what();
  }
}

}  // namespace
}  // namespace plumwick
