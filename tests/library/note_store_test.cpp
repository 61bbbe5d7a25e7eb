/*
 * Runs a NoteStore against real files and checks what it leaves on disk: the PDF in the library,
 * the working folder unpacked from it, and the record `.store.json` that ties the two together.
 * The record holds the PDF's path, size and modification time plus a "saved" time; a PDF that no
 * longer matches counts as changed elsewhere, and a file in the folder dated after "saved" counts
 * as an edit. The tests move a clock of their own, `f.now`, and date edits relative to it, so the
 * outcome does not hang on real waiting. Store calls return futures whose work runs on one worker,
 * and a few tests block that worker to fix the order of queued calls. File operations pass through
 * a hook that can refuse or count them.
 */
#include "app/library/note_store.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <QDir>
#include <QFileInfo>
#include <future>

#include "app/container/note_unpack.h"
#include "app/library/card_cache.h"
#include "app/library/digest.h"
#include "app/library/library_disk.h"
#include "app/library/note_library.h"
#include "app/model/manifest.h"
#include "tests/library/store_fixture.h"
#include "tests/support/pdf_bytes.h"

namespace plumwick {
namespace {

using test::await;
using test::editInk;
using test::failWith;
using test::folderInkColours;
using test::inkColoursOf;
using test::readFile;
using test::recordIn;
using test::StoreFixture;
using test::writeFile;
using test::writePackedNote;

// Each ink colour marks where a state came from: the note as first packed, an edit in the working
// folder, or a PDF replaced from outside. Reading the colour back from a PDF or folder tells which
// version won.
constexpr std::uint32_t original = 0xFF112233, edited = 0xFF445566, elsewhere = 0xFF778899;
// Times are in microseconds, so a second is a million.
constexpr std::int64_t second = 1000000;

LibraryDisk::Status factsOf(const QString& path) {
  return LibraryDisk::statusOf(path);
}

// Temporary files are listed too, so comparing with the expected names also fails when a
// write-back leaves a .tmp behind. Sorting by name fixes the order: "Worksheet (PC-LAB2).pdf"
// comes before "Worksheet.pdf", because a space sorts before a dot.
QStringList pdfsIn(const QString& folder) {
  return QDir(folder).entryList({"*.pdf", "*.PDF", "*.tmp"}, QDir::Files, QDir::Name);
}

// The PDF replaced elsewhere by another packed note, with a later time.
void changeElsewhere(const QString& pdf, std::int64_t whenUs) {
  writePackedNote(pdf, "Changed on the laptop", elsewhere);
  // The time is set after the write, since writing would stamp the file with the real clock
  // instead of the test's.
  LibraryDisk::setModified(pdf, whenUs);
}

TEST(NoteStore, WorkingFoldersAreNamedByTheHashOfThePathKey) {
  StoreFixture f;
  const QString pdf = f.at("Maths/Fractions.pdf");
  // The folder name is the first 16 hex digits of the SHA-256 of the path in UTF-8. It depends on
  // the path alone, so a PDF whose content changes keeps its working folder.
  const QString expected = f.store.root() + "/" + sha256Hex(pdf.toUtf8()).left(16);
  EXPECT_EQ(f.store.folderFor(pdf), expected);
  EXPECT_EQ(f.store.root(), f.state + "/open");
  // Only "\" folds into "/"; names that differ by case are different files here.
  EXPECT_EQ(f.store.folderFor(f.library + "\\Maths\\Fractions.pdf"), expected);
  EXPECT_NE(f.store.folderFor(f.at("maths/fractions.pdf")), expected);
  EXPECT_FALSE(QFileInfo::exists(f.store.root()));  // nothing is made on disk
}

TEST(NoteStore, OpenUnpacksOnceAndReusesTheFolderWhileThePdfIsAsRecorded) {
  StoreFixture f;
  const QString pdf = f.at("Maths/Fractions.pdf");
  writePackedNote(pdf, "Fractions", original);
  // Taken before the opening, so the record is compared with the PDF as it stood when it was
  // unpacked.
  const auto facts = factsOf(pdf);

  const QString folder = f.opened(pdf);
  EXPECT_EQ(folder, f.store.folderFor(pdf));
  EXPECT_EQ(folderInkColours(folder), std::vector<std::uint32_t>{original});
  EXPECT_EQ(readFile(folder + "/pages/t1.md"), "Fractions\n");
  EXPECT_TRUE(QFileInfo::exists(folder + "/source/note.pdf"));
  // A folder ending in .new is an unpack in progress; a finished opening must have none beside it.
  EXPECT_FALSE(QFileInfo::exists(folder + ".new"));
  EXPECT_EQ(recordIn(folder), (StoreRecord{pdf, facts.size, facts.modifiedUs, f.now}));

  // An edit that never reached the PDF survives the next opening.
  editInk(folder, edited, f.now + second);
  writeFile(folder + "/pages/mine.txt", "kept");
  // An hour passes so that a second unpack would show: it would record a "saved" time equal to the
  // new clock, while reuse keeps the one from the first opening.
  f.now += 3600 * second;
  EXPECT_EQ(f.opened(pdf), folder);
  EXPECT_EQ(folderInkColours(folder), std::vector<std::uint32_t>{edited});
  EXPECT_EQ(readFile(folder + "/pages/mine.txt"), "kept");
  EXPECT_EQ(recordIn(folder)->saved, f.now - 3600 * second);
  EXPECT_EQ(pdfsIn(f.at("Maths")), QStringList{"Fractions.pdf"});
}

// The store must tell two situations apart when the PDF no longer matches the record. Without
// edits in the folder it can simply unpack again; with edits it first packs them into a second PDF
// named after the computer, because the fresh unpack replaces the folder's ink.
TEST(NoteStore, APdfChangedElsewhereIsUnpackedAfreshAndUnwrittenEditsAreKeptBeside) {
  struct Case {
    const char* name;
    bool edits;
    QStringList pdfs;
  };
  const Case cases[] = {
      {"no edits", false, {"Worksheet.pdf"}},
      {"edits", true, {"Worksheet (PC-LAB2).pdf", "Worksheet.pdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture f;
    const QString pdf = f.at("Worksheet.pdf");
    writePackedNote(pdf, "Worksheet", original);
    const QString folder = f.opened(pdf);
    // The record's "saved" time is the clock at opening, so a file dated one second later counts
    // as an unwritten edit.
    if (c.edits) editInk(folder, edited, f.now + second);
    f.now += 10 * second;
    changeElsewhere(pdf, f.now);

    EXPECT_EQ(f.opened(pdf), folder);
    // The folder ends up with the outside version in both cases, and stays tied to the original
    // path rather than to the second PDF.
    EXPECT_EQ(folderInkColours(folder), std::vector<std::uint32_t>{elsewhere});
    EXPECT_EQ(recordIn(folder)->pdf, pdf);
    EXPECT_EQ(pdfsIn(f.library), c.pdfs);
    if (c.edits) {
      EXPECT_EQ(inkColoursOf(f.at("Worksheet (PC-LAB2).pdf")), std::vector<std::uint32_t>{edited});
    }
    EXPECT_EQ(inkColoursOf(pdf), std::vector<std::uint32_t>{elsewhere});
  }
}

// The opening can fail in two ways: the future throws when the file cannot be read as a PDF, and
// gives nullopt when it is a readable PDF without a packed note inside. Both must leave the
// earlier folder as it was.
TEST(NoteStore, AFailedUnpackLeavesTheOldWorkingFolder) {
  struct Case {
    const char* name;
    QByteArray replacement;
    bool throws;
  };
  const Case cases[] = {
      {"not a PDF", "this is no PDF", true},
      {"a PDF that is no packed note", test::plainPdf(2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture f;
    const QString pdf = f.at("Worksheet.pdf");
    writePackedNote(pdf, "Worksheet", original);
    const QString folder = f.opened(pdf);
    // The new content no longer matches the recorded facts, which makes the store try an unpack
    // instead of reusing the folder.
    writeFile(pdf, c.replacement);
    auto opening = f.store.open(pdf);
    if (c.throws) {
      EXPECT_ANY_THROW(await(opening, 30000));
    } else {
      EXPECT_EQ(await(opening, 30000), std::nullopt);
    }
    EXPECT_EQ(folderInkColours(folder), std::vector<std::uint32_t>{original});
    EXPECT_FALSE(QFileInfo::exists(folder + ".new"));
  }
}

// On a save, unlike on an opening, the edits go to the second PDF and the working folder goes with
// them. The name is built from the base name and the host, then from a counter starting at 2 until
// a free one is found: with "(PC-LAB2)" and "(PC-LAB2 2)" taken, the result is "(PC-LAB2 3)". The
// extension comes out as .pdf even for "Map.PDF", and ":" and "/" in the host become spaces, as
// they cannot stand in a file name everywhere.
TEST(NoteStore, KeptBothNamesCountUpAfterTheComputersName) {
  struct Case {
    const char* pdf;
    QString host;
    QStringList taken;
    const char* expected;
  };
  const Case cases[] = {
      {"Worksheet.pdf", "PC-LAB2", {}, "Worksheet (PC-LAB2).pdf"},
      {"Worksheet.pdf", "PC-LAB2", {"Worksheet (PC-LAB2).pdf"}, "Worksheet (PC-LAB2 2).pdf"},
      {"Worksheet.pdf",
       "PC-LAB2",
       {"Worksheet (PC-LAB2).pdf", "Worksheet (PC-LAB2 2).pdf"},
       "Worksheet (PC-LAB2 3).pdf"},
      {"Map.PDF", "PC-LAB2", {}, "Map (PC-LAB2).pdf"},
      {"Map.pdf", "lab:desk/3", {}, "Map (lab desk 3).pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    StoreFixture f;
    // A store of its own over the fixture's root, worker and file operations, so that the host
    // name can differ per case.
    NoteStore store(
        f.store.root(), f.worker, test::storeTools(), f.ops, [&] { return f.now; }, c.host);
    const QString pdf = f.at(c.pdf);
    writePackedNote(pdf, "Note", original);
    for (const QString& name : c.taken) writeFile(f.at(name), "taken");
    const QString folder = *await(store.open(pdf), 30000);
    editInk(folder, edited, f.now + second);
    // Both sides have now changed since the opening: the folder at one second, the PDF at two.
    // Neither may overwrite the other.
    changeElsewhere(pdf, f.now + 2 * second);
    f.now += 3 * second;

    EXPECT_EQ(await(store.save(folder), 30000), StoreSave::keptBoth);
    const QString kept = f.at(c.expected);
    EXPECT_EQ(await(store.pdfOf(folder)), kept);
    EXPECT_EQ(inkColoursOf(kept), std::vector<std::uint32_t>{edited});
    EXPECT_EQ(inkColoursOf(pdf), std::vector<std::uint32_t>{elsewhere});  // as the other computer wrote it
    for (const QString& name : c.taken) EXPECT_EQ(readFile(f.at(name)), "taken");
    // The folder now belongs to the second PDF, in step with it.
    const auto facts = factsOf(kept);
    EXPECT_EQ(recordIn(folder), (StoreRecord{kept, facts.size, facts.modifiedUs, f.now - NoteStore::savedLeadUs}));
    // The record now describes the second PDF, and the edit is older than its "saved" time, so
    // this save finds nothing to do. The unchanged modification time below shows that the file was
    // not written again.
    EXPECT_EQ(await(store.save(folder), 30000), StoreSave::saved);
    EXPECT_EQ(factsOf(kept).modifiedUs, facts.modifiedUs);
  }
}

// Whether a save writes depends on edits, not on the state of the PDF. A deleted PDF comes back
// when the folder holds edits, but an unchanged folder does not bring it back. The result is
// "saved" in all four cases, so it means that no edit is left unwritten, not that a file was
// written.
TEST(NoteStore, SaveWritesOnlyWhatChangedAndRecreatesADeletedPdf) {
  struct Case {
    const char* name;
    bool edit;
    bool deletePdf;
    bool written;
  };
  const Case cases[] = {
      {"unchanged", false, false, false},
      {"edited", true, false, true},
      {"edited, PDF deleted", true, true, true},
      {"unchanged, PDF deleted", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture f;
    const QString pdf = f.at("Physics/Waves.pdf");
    writePackedNote(pdf, "Waves", original);
    const QString folder = f.opened(pdf);
    const auto before = factsOf(pdf);
    // Kept to show that a save with nothing to write leaves even the record alone; the clock has
    // moved five seconds by then, so a rewritten record would differ.
    const auto record = recordIn(folder);
    if (c.edit) editInk(folder, edited, f.now + second);
    if (c.deletePdf) QFile::remove(pdf);
    f.now += 5 * second;

    EXPECT_EQ(await(f.store.save(folder), 30000), StoreSave::saved);
    EXPECT_EQ(await(f.store.pdfOf(folder)), pdf);
    if (!c.written) {
      EXPECT_EQ(recordIn(folder), record);
      EXPECT_EQ(QFileInfo::exists(pdf), !c.deletePdf);
      if (!c.deletePdf) {
        EXPECT_EQ(factsOf(pdf).modifiedUs, before.modifiedUs);
      }
      continue;
    }
    EXPECT_EQ(inkColoursOf(pdf), std::vector<std::uint32_t>{edited});
    const auto after = factsOf(pdf);
    // "saved" is taken a little before the write began.
    EXPECT_EQ(recordIn(folder), (StoreRecord{pdf, after.size, after.modifiedUs, f.now - NoteStore::savedLeadUs}));
    EXPECT_EQ(pdfsIn(f.at("Physics")), QStringList{"Waves.pdf"});
    // The progress note kept during a write-back must be gone once the new record is in place.
    EXPECT_FALSE(QFileInfo::exists(folder + "/.writing.store.json"));
  }
}

// The record's "saved" time lies savedLeadUs before the write began. An edit dated half that lead
// before the write is therefore still later than "saved" and counts as unwritten; with "saved"
// equal to the clock it would be taken as already written and lost from the PDF.
TEST(NoteStore, AnEditWrittenJustAfterTheWriteBackBeganStillCounts) {
  StoreFixture f;
  const QString pdf = f.at("Waves.pdf");
  writePackedNote(pdf, "Waves", original);
  const QString folder = f.opened(pdf);
  editInk(folder, edited, f.now + second);
  f.now += 2 * second;
  ASSERT_EQ(await(f.store.save(folder), 30000), StoreSave::saved);
  // The kernel dates files by a coarse clock: an edit made a moment after
  // the write-back took its time may carry a time a little before it.
  editInk(folder, original, f.now - NoteStore::savedLeadUs / 2);
  // Past the two minutes of quiet that saveIfIdle waits for, so the age of the edit cannot be what
  // holds the write back.
  f.now += 200 * second;
  EXPECT_EQ(await(f.store.saveIfIdle(folder), 30000), StoreSave::saved);
  EXPECT_EQ(inkColoursOf(pdf), std::vector<std::uint32_t>{original});
}

// The limit is inclusive: an age of exactly idleUs writes, one microsecond less gives nullopt and
// leaves the PDF alone.
TEST(NoteStore, SaveIfIdleWritesOnceTheNewestEditIsTwoMinutesOld) {
  struct Case {
    const char* name;
    std::int64_t age;  // of the newest edit, µs
    bool writes;
  };
  const Case cases[] = {
      {"119.999999 s", NoteStore::idleUs - 1, false},
      {"119.9 s", 119'900'000, false},
      {"120 s", NoteStore::idleUs, true},
      {"300 s", 300 * second, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture f;
    const QString pdf = f.at("Waves.pdf");
    writePackedNote(pdf, "Waves", original);
    const QString folder = f.opened(pdf);
    // Two edits six seconds apart show that the newest one sets the age. In the 119.9 s case the
    // older edit is already 125.9 s old, so judging by it would write too early.
    const std::int64_t older = f.now + second, newest = f.now + 7 * second;
    editInk(folder, edited, older);
    writeFile(folder + "/pages/t1.md", "Waves and more\n");
    LibraryDisk::setModified(folder + "/pages/t1.md", newest);
    f.now = newest + c.age;
    const auto result = await(f.store.saveIfIdle(folder), 30000);
    EXPECT_EQ(result.has_value(), c.writes);
    if (c.writes) {
      EXPECT_EQ(*result, StoreSave::saved);
    }
    EXPECT_EQ(inkColoursOf(pdf), std::vector<std::uint32_t>{c.writes ? edited : original});
  }
}

// An empty result means that the tick had nothing to write, either because no file is later than
// "saved" or because there is no record to compare with.
TEST(NoteStore, SaveIfIdleWithoutEditsOrRecordDoesNothing) {
  StoreFixture f;
  const QString pdf = f.at("Waves.pdf");
  writePackedNote(pdf, "Waves", original);
  const QString folder = f.opened(pdf);
  f.now += 1000 * second;
  EXPECT_EQ(await(f.store.saveIfIdle(folder), 30000), std::nullopt);
  QFile::remove(folder + "/.store.json");
  // The edit is 500 seconds old, well past the idle limit, so the absent record is the one thing
  // that stops the write.
  editInk(folder, edited, f.now - 500 * second);
  EXPECT_EQ(await(f.store.saveIfIdle(folder), 30000), std::nullopt);
  EXPECT_EQ(await(f.store.save(folder), 30000), StoreSave::saved);  // nothing to write without a record
  EXPECT_EQ(inkColoursOf(pdf), std::vector<std::uint32_t>{original});
}

// A refused swap is reported as "locked" instead of thrown, since it is expected to pass. The
// record must stay as it was, because it is what still marks the edit as unwritten for the next
// try.
TEST(NoteStore, APdfHeldByAnotherProgramKeepsTheEditsForTheNextTick) {
  StoreFixture f;
  const QString pdf = f.at("Waves.pdf");
  writePackedNote(pdf, "Waves", original);
  const QString folder = f.opened(pdf);
  const auto record = recordIn(folder);
  const auto before = factsOf(pdf);
  editInk(folder, edited, f.now + second);
  f.now += 200 * second;

  // The replace of the PDF is refused, as Windows refuses a file held open.
  int refusals = 0;
  // The hook runs before each file operation and refuses just the rename onto the PDF. Writing the
  // .tmp beside it still works, so the store gets as far as the swap and has to clean up after
  // itself.
  f.ops.before = [&](const char* op, const QString& path) {
    if (std::string(op) == "rename" && path == pdf) {
      ++refusals;
      failWith(EACCES, path);
    }
  };
  EXPECT_EQ(await(f.store.saveIfIdle(folder), 30000), StoreSave::locked);
  // The first attempt plus the retries, all refused.
  EXPECT_EQ(refusals, SwapFile::retries + 1);
  EXPECT_EQ(recordIn(folder), record);
  EXPECT_EQ(factsOf(pdf).modifiedUs, before.modifiedUs);
  EXPECT_EQ(inkColoursOf(pdf), std::vector<std::uint32_t>{original});
  EXPECT_EQ(folderInkColours(folder), std::vector<std::uint32_t>{edited});
  EXPECT_EQ(pdfsIn(f.library), QStringList{"Waves.pdf"});  // no .tmp stays behind
  EXPECT_EQ(await(f.store.save(folder), 30000), StoreSave::locked);

  // The other program lets go: the next tick writes.
  f.ops.before = nullptr;
  f.now += 30 * second;
  EXPECT_EQ(await(f.store.saveIfIdle(folder), 30000), StoreSave::saved);
  EXPECT_EQ(inkColoursOf(pdf), std::vector<std::uint32_t>{edited});
}

// Failures that waiting does not cure reach the caller as FileSystemError, with a readable message
// and the system's error code. EACCES shows the difference: on the swap alone it means "locked",
// but when writing in the library folder is refused too, it means that the folder cannot be
// written to.
TEST(NoteStore, AFullDiskOrAReadOnlyFolderSaysSoAndKeepsTheEdits) {
  struct Case {
    const char* name;
    int code;
    bool libraryOnly;  // the failure hits the library folder only, not the state folder
    const char* message;
  };
  const Case cases[] = {
      {"disk full", ENOSPC, false, "The disk is full"},
      {"quota", EDQUOT, true, "The disk is full"},
      {"read-only library folder", EROFS, true, "The folder cannot be written to"},
      {"library folder without write permission", EACCES, true, "The folder cannot be written to"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture f;
    const QString pdf = f.at("Waves.pdf");
    writePackedNote(pdf, "Waves", original);
    const QString folder = f.opened(pdf);
    const auto record = recordIn(folder);
    editInk(folder, edited, f.now + second);
    f.now += 200 * second;
    f.ops.before = [&](const char* op, const QString& path) {
      // A full disk also hits the state folder, where the record and the progress note live; the
      // other cases fail only for paths inside the library.
      const bool here = !c.libraryOnly || path.startsWith(f.library);
      if (here && (std::string(op) == "write" || std::string(op) == "rename")) {
        if (c.code == ENOSPC) {
          // Half the bytes go out before the disk runs full.
          QFile half(path);
          half.open(QIODevice::WriteOnly);
          half.write("%PDF-1.7 half");
        }
        failWith(c.code, path);
      }
    };
    try {
      await(f.store.save(folder), 30000);
      // Reached only when the save did not throw.
      ADD_FAILURE() << "no failure";
    } catch (const FileSystemError& e) {
      EXPECT_TRUE(QString(e.what()).startsWith(c.message)) << e.what();
      EXPECT_EQ(e.code(), c.code);
    }
    EXPECT_EQ(recordIn(folder), record);
    EXPECT_EQ(folderInkColours(folder), std::vector<std::uint32_t>{edited});
    EXPECT_EQ(inkColoursOf(pdf), std::vector<std::uint32_t>{original});
    EXPECT_EQ(pdfsIn(f.library), QStringList{"Waves.pdf"});
    EXPECT_FALSE(QFileInfo::exists(folder + "/.writing.store.json"));

    // With the hook gone the same save succeeds, which shows that the failed one left the edits
    // and the record fit for another try.
    f.ops.before = nullptr;
    EXPECT_EQ(await(f.store.save(folder), 30000), StoreSave::saved);
    EXPECT_EQ(inkColoursOf(pdf), std::vector<std::uint32_t>{edited});
  }
}

// A working folder is named after its PDF's path, so a rename has to move the folder as well, or
// the next opening would look under a new name and unpack again.
TEST(NoteStore, AWorkingFolderFollowsItsRenamedPdf) {
  StoreFixture f;
  const QString from = f.at("Waves.pdf"), to = f.at("Physics/Sound waves.pdf");
  writePackedNote(from, "Waves", original);
  const QString folder = f.opened(from);
  editInk(folder, edited, f.now + second);
  f.now += 2 * second;
  // Saved first, so that the PDF matches the record and the opening at the end has no reason to
  // unpack.
  ASSERT_EQ(await(f.store.save(folder), 30000), StoreSave::saved);
  const auto record = recordIn(folder);
  writeFile(folder + "/pages/mine.txt", "kept");
  QDir().mkpath(f.at("Physics"));
  ASSERT_TRUE(QFile::rename(from, to));
  // A stale folder under the new name gives way.
  writeFile(f.store.folderFor(to) + "/stale.txt", "old");

  await(f.store.moved(from, to), 30000);
  const QString moved = f.store.folderFor(to);
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_FALSE(QFileInfo::exists(moved + "/stale.txt"));
  // Only the path changes. Renaming a file keeps its size and modification time, so the recorded
  // facts still fit the PDF in its new place.
  EXPECT_EQ(recordIn(moved), (StoreRecord{to, record->size, record->modified, record->saved}));
  EXPECT_EQ(await(f.store.pdfOf(moved)), to);
  // Opening under the new path finds it in step: no unpack.
  EXPECT_EQ(f.opened(to), moved);
  EXPECT_EQ(readFile(moved + "/pages/mine.txt"), "kept");
  // Without a record nothing moves.
  await(f.store.moved(f.at("Gone.pdf"), f.at("Elsewhere.pdf")), 30000);
  EXPECT_FALSE(QFileInfo::exists(f.store.folderFor(f.at("Elsewhere.pdf"))));
}

// Opening a plain PDF gives nullopt; adopt is the separate step that makes a working folder from
// it. The PDF itself stays untouched until the first save, which turns it into a packed note.
TEST(NoteStore, ATakenInPdfBecomesPdfPagesWithItsAnnotations) {
  StoreFixture f;
  const QString pdf = f.at("Handout.pdf");
  writeFile(pdf, test::plainPdf(3, {{1,
                                     "<< /Type /Annot /Subtype /Ink /Rect [0 0 595 842] "
                                     "/InkList [[72 770 144 698]] /T (Teacher) >>"}}));
  EXPECT_EQ(await(f.store.open(pdf), 30000), std::nullopt);
  const auto facts = factsOf(pdf);
  const auto folder = await(f.store.adopt(pdf), 30000);
  ASSERT_TRUE(folder);
  EXPECT_EQ(*folder, f.store.folderFor(pdf));
  EXPECT_EQ(readFile(*folder + "/source/note.pdf").isEmpty(), false);
  const Manifest m = Manifest::readNow(*folder);
  EXPECT_EQ(m.title, std::nullopt);
  EXPECT_FALSE(m.autoTitle);
  ASSERT_EQ(m.pages.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m.pages[i].kind, PageKind::pdf);
    EXPECT_EQ(m.pages[i].src, "source/note.pdf");
    EXPECT_EQ(m.pages[i].index, i);
    EXPECT_EQ(m.pages[i].ink, "pages/" + m.pages[i].id + ".ink.json");
    EXPECT_EQ(m.pages[i].id.size(), 8);
  }
  // The teacher's ink is the note's own now.
  EXPECT_TRUE(readFile(*folder + "/" + *m.pages[1].ink).contains("\"strokes\":[{"));
  EXPECT_EQ(recordIn(*folder), (StoreRecord{pdf, facts.size, facts.modifiedUs, f.now}));
  EXPECT_EQ(readFile(pdf), test::plainPdf(3, {{1,
                                               "<< /Type /Annot /Subtype /Ink /Rect [0 0 595 842] "
                                               "/InkList [[72 770 144 698]] /T (Teacher) >>"}}));
  // Opened again, unchanged: the same folder.
  EXPECT_EQ(f.opened(pdf), *folder);

  // Written back, it is a packed note.
  writeFile(*folder + "/" + *m.pages[0].ink,
            R"({"v":1,"strokes":[{"c":4282664004,"p":[1,1,2,2],"w":[2,2]}],"texts":[]})");
  // The edit has to be dated by the test's clock, later than "saved" and before the save; the
  // write itself used the real time.
  LibraryDisk::setModified(*folder + "/" + *m.pages[0].ink, f.now + second);
  f.now += 2 * second;
  EXPECT_EQ(await(f.store.save(*folder), 30000), StoreSave::saved);
  QTemporaryDir aside;
  // Unpacking into a separate folder succeeds only for a packed note, so this checks the saved PDF
  // without help from the working folder.
  EXPECT_TRUE(await(unpackNote(pdf, aside.filePath("n")), 30000));
}

// One PDF is well formed but has an empty page tree, the other is not a PDF. Adopting gives
// nullopt for both instead of throwing, and leaves neither a working folder nor a half-made one.
TEST(NoteStore, APdfWithoutPagesOrUnreadableCannotBeTakenIn) {
  StoreFixture f;
  const QString empty = f.at("Empty.pdf"), broken = f.at("Broken.pdf");
  writeFile(empty, test::makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"}));
  writeFile(broken, "no PDF at all");
  for (const QString& pdf : {empty, broken}) {
    EXPECT_EQ(await(f.store.adopt(pdf), 30000), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(f.store.folderFor(pdf)));
    EXPECT_FALSE(QFileInfo::exists(f.store.folderFor(pdf) + ".new"));
  }
}

TEST(NoteStore, ADamagedRecordCountsAsNone) {
  // Broken JSON, JSON that is no object, a size given as text, a path given as a number, a
  // fractional time, a missing "saved" and a path that is not valid UTF-8. The record is taken
  // whole or not at all.
  const QByteArray records[] = {
      "not json",
      "[1,2,3]",
      R"({"pdf":"x","size":"12","modified":1,"saved":1})",
      R"({"pdf":7,"size":12,"modified":1,"saved":1})",
      R"({"pdf":"x","size":12,"modified":1.5,"saved":1})",
      R"({"pdf":"x","size":12,"modified":1})",
      "{\"pdf\":\"\xff\xfe\",\"size\":1,\"modified\":1,\"saved\":1}",
  };
  for (const QByteArray& bad : records) {
    SCOPED_TRACE(bad.toStdString());
    StoreFixture f;
    const QString pdf = f.at("Waves.pdf");
    writePackedNote(pdf, "Waves", original);
    const QString folder = f.opened(pdf);
    // Released so that the sweep below cannot spare the folder merely for being open.
    f.store.release(folder);
    editInk(folder, edited, f.now + second);
    writeFile(folder + "/.store.json", bad);
    f.now += 1000 * second;
    // save writes nothing, the sweep keeps the folder, open unpacks afresh.
    EXPECT_EQ(await(f.store.save(folder), 30000), StoreSave::saved);
    EXPECT_EQ(await(f.store.pdfOf(folder)), std::nullopt);
    // Twice the keeping time has passed, so age alone would not save the folder. Without a
    // readable record the sweep cannot know whether it holds unwritten edits, and the edit here is
    // indeed unwritten.
    f.now += NoteStore::keepUs * 2;
    await(f.store.sweep(), 30000);
    EXPECT_TRUE(QFileInfo::exists(folder + "/pages/p1.ink.json"));
    EXPECT_EQ(f.opened(pdf), folder);
    EXPECT_EQ(folderInkColours(folder), std::vector<std::uint32_t>{original});
    EXPECT_EQ(recordIn(folder)->pdf, pdf);
  }
}

// Three things decide: the age of the record, whether the folder has edits, and the name. Exactly
// keepUs still stays and one microsecond more goes, while a folder with edits stays although it is
// older. Half-made .new folders go in every case here; folders with other names and loose files
// are left alone.
TEST(NoteStore, TheSweepRemovesOnlyOldUnchangedAndHalfMadeFolders) {
  struct Case {
    const char* name;
    std::int64_t age;  // since the record's "saved"
    bool edited;
    bool stays;
  };
  const Case cases[] = {
      {"saved exactly 14 days ago", NoteStore::keepUs, false, true},
      {"one microsecond older", NoteStore::keepUs + 1, false, false},
      {"older and changed", NoteStore::keepUs + 1, true, true},
      {"a day old", 24 * 3600 * second, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreFixture f;
    const QString pdf = f.at("Waves.pdf");
    writePackedNote(pdf, "Waves", original);
    const QString folder = f.opened(pdf);
    f.store.release(folder);
    if (c.edited) editInk(folder, edited, f.now + second);
    const QString halfMade = f.store.root() + "/0123456789abcdef.new";
    const QString foreign = f.store.root() + "/notes of another kind";
    writeFile(halfMade + "/plumwick.json", "{}");
    writeFile(foreign + "/a.txt", "a");
    writeFile(f.store.root() + "/loose.txt", "a file is left alone");
    // "saved" equals the clock at opening, so adding the age makes the record exactly that old.
    f.now += c.age;
    await(f.store.sweep(), 30000);
    EXPECT_EQ(QFileInfo::exists(folder), c.stays);
    EXPECT_FALSE(QFileInfo::exists(halfMade));
    EXPECT_TRUE(QFileInfo::exists(foreign + "/a.txt"));
    EXPECT_TRUE(QFileInfo::exists(f.store.root() + "/loose.txt"));
    EXPECT_TRUE(QFileInfo::exists(pdf));
  }
  // Without a root there is nothing to do.
  StoreFixture f;
  EXPECT_NO_THROW(await(f.store.sweep()));
  EXPECT_FALSE(QFileInfo::exists(f.store.root()));
}

// An opening marks its folder as in use until release is called, and the mark is set when open is
// called, not when its work runs. A sweep queued earlier therefore still sees it. Without that,
// the sweep would delete the folder just before the opening that wants it.
TEST(NoteStore, TheSweepSparesFoldersThatAreOpenOrBeingOpened) {
  StoreFixture f;
  const QString pdf = f.at("Waves.pdf"), other = f.at("Tides.pdf");
  writePackedNote(pdf, "Waves", original);
  writePackedNote(other, "Tides", original);
  const QString folder = f.opened(pdf);
  const QString otherFolder = f.opened(other);
  f.store.release(otherFolder);
  // One second past the keeping time, so both folders are old enough to go and only the release of
  // one tells them apart.
  f.now += NoteStore::keepUs + second;

  // Open in the editor: spared until the launcher lets it go.
  await(f.store.sweep(), 30000);
  EXPECT_TRUE(QFileInfo::exists(folder));
  EXPECT_FALSE(QFileInfo::exists(otherFolder));

  // Being opened: a sweep that runs while an opening of the folder waits
  // behind it on the worker leaves the folder for that opening.
  f.store.release(folder);
  writeFile(folder + "/pages/mine.txt", "kept");
  // With the opening at time 0 the clock now stands at keepUs plus 1 s, so this date is 1 s before
  // "saved". The file does not count as an edit, and the folder remains one that the sweep would
  // remove.
  LibraryDisk::setModified(folder + "/pages/mine.txt",
                           f.now - NoteStore::keepUs - 2 * second);  // older than the record
  std::promise<void> go;
  // The gate occupies the worker until the promise is set, which lets the sweep and the opening
  // queue up behind it in a known order.
  auto gate = f.worker.run([&] { go.get_future().wait(); });
  auto sweeping = f.store.sweep();
  auto reopening = f.store.open(pdf);
  EXPECT_TRUE(f.store.busy(folder));
  go.set_value();
  await(gate);
  await(sweeping, 30000);
  EXPECT_EQ(await(reopening, 30000), folder);
  // The extra file is not part of the PDF, so its presence proves that the folder was reused, not
  // removed and unpacked again.
  EXPECT_EQ(readFile(folder + "/pages/mine.txt"), "kept");
  f.store.release(folder);
  // Reuse left the old "saved" time in the record, so once released the folder is again old enough
  // to be swept.
  await(f.store.sweep(), 30000);
  EXPECT_FALSE(QFileInfo::exists(folder));
}

// While a save is queued or running, saveIfIdle answers at once with nullopt instead of queueing
// another write. An explicit save does queue, and finds the folder in step when its turn comes.
TEST(NoteStore, TheTickSkipsAFolderWithAWriteBackQueuedOrRunning) {
  StoreFixture f;
  const QString pdf = f.at("Waves.pdf");
  writePackedNote(pdf, "Waves", original);
  const QString folder = f.opened(pdf);
  editInk(folder, edited, f.now + second);
  f.now += 200 * second;
  int swaps = 0;
  // Counts the swaps onto the PDF without refusing them, one for each completed write-back.
  f.ops.before = [&](const char* op, const QString& path) {
    if (std::string(op) == "rename" && path == pdf) ++swaps;
  };

  std::promise<void> go;
  auto gate = f.worker.run([&] { go.get_future().wait(); });
  auto closing = f.store.save(folder);  // the close's write-back
  auto tick = f.store.saveIfIdle(folder);
  EXPECT_TRUE(tick.isFinished());  // at once, without waiting for the worker
  EXPECT_EQ(tick.result(), std::nullopt);
  auto exiting = f.store.save(folder);  // the exit hook, while the close still runs
  // The gate must be opened before it is awaited, or the worker would wait for the promise and the
  // test for the worker.
  go.set_value();
  await(gate);
  EXPECT_EQ(await(closing, 30000), StoreSave::saved);
  EXPECT_EQ(await(exiting, 30000), StoreSave::saved);
  EXPECT_EQ(swaps, 1);  // one write-back, the second found nothing to write
  EXPECT_FALSE(f.store.busy(folder));
  EXPECT_EQ(inkColoursOf(pdf), std::vector<std::uint32_t>{edited});
}

TEST(NoteStore, AnInterruptedWriteBackIsFinishedOrMadeAgain) {
  // What a write-back leaves when the program dies between its steps: the
  // new PDF in place but not yet recorded, or the .tmp whole but not swapped.
  for (const bool swapped : {true, false}) {
    SCOPED_TRACE(swapped ? "swapped, not recorded" : "written, not swapped");
    StoreFixture f;
    const QString pdf = f.at("Waves.pdf");
    writePackedNote(pdf, "Waves", original);
    const QString folder = f.opened(pdf);
    f.store.release(folder);
    const auto record = recordIn(folder);
    editInk(folder, edited, f.now + second);
    f.now += 2 * second;
    // The write-back's own steps, up to the interruption.
    const QString tmp = pdf + ".tmp";
    writeFile(tmp, packNote(folder, test::storeTools()));
    // Taken from the .tmp because the rename carries size and modification time over to the PDF,
    // which is how the note can recognise it afterwards.
    const auto written = factsOf(tmp);
    nlohmann::ordered_json writing = {{"pdf", pdf.toStdString()},
                                      {"saved", f.now - NoteStore::savedLeadUs},
                                      {"size", written.size},
                                      {"modified", written.modifiedUs}};
    writeFile(folder + "/.writing.store.json", QByteArray::fromStdString(writing.dump()));
    if (swapped) {
      // The plain rename replaces the existing PDF; QFile::rename refuses when the target exists.
      ASSERT_EQ(::rename(tmp.toUtf8(), pdf.toUtf8()), 0);
    }

    f.now += 60 * second;
    await(f.store.sweep(), 30000);  // the next start
    EXPECT_FALSE(QFileInfo::exists(folder + "/.writing.store.json"));
    EXPECT_FALSE(QFileInfo::exists(tmp));
    EXPECT_EQ(inkColoursOf(pdf), std::vector<std::uint32_t>{edited});
    const auto now = factsOf(pdf);
    // A finished write-back takes "saved" from the note, made 60 s before the sweep; one made
    // again uses the current clock. With the opening at 0 that is 2 s or 62 s, each less the lead.
    const std::int64_t saved = swapped ? f.now - 60 * second - NoteStore::savedLeadUs : f.now - NoteStore::savedLeadUs;
    EXPECT_EQ(recordIn(folder), (StoreRecord{pdf, now.size, now.modifiedUs, saved}));
    EXPECT_NE(recordIn(folder), record);
    // In step now: nothing more to write, and no second PDF.
    EXPECT_EQ(await(f.store.save(folder), 30000), StoreSave::saved);
    EXPECT_EQ(factsOf(pdf).modifiedUs, now.modifiedUs);
    EXPECT_EQ(pdfsIn(f.library), QStringList{"Waves.pdf"});
  }
}

// Here no sweep comes first, so the opening itself has to settle the progress note before it
// compares the PDF with the record. Otherwise the edits would look unwritten and the PDF foreign,
// and a second PDF would appear.
TEST(NoteStore, AnOpeningAfterAnInterruptedWriteBackKeepsNoSecondPdf) {
  StoreFixture f;
  const QString pdf = f.at("Waves.pdf");
  writePackedNote(pdf, "Waves", original);
  const QString folder = f.opened(pdf);
  editInk(folder, edited, f.now + second);
  f.now += 2 * second;
  const QString tmp = pdf + ".tmp";
  writeFile(tmp, packNote(folder, test::storeTools()));
  const auto written = factsOf(tmp);
  nlohmann::ordered_json writing = {
      {"pdf", pdf.toStdString()}, {"saved", f.now}, {"size", written.size}, {"modified", written.modifiedUs}};
  writeFile(folder + "/.writing.store.json", QByteArray::fromStdString(writing.dump()));
  ASSERT_EQ(::rename(tmp.toUtf8(), pdf.toUtf8()), 0);
  // Without the progress note the new PDF would look changed elsewhere.
  EXPECT_EQ(f.opened(pdf), folder);
  EXPECT_EQ(folderInkColours(folder), std::vector<std::uint32_t>{edited});
  EXPECT_EQ(pdfsIn(f.library), QStringList{"Waves.pdf"});
}

// The facts for a card are read from the working folder but filed under the PDF that the folder
// belongs to, and a save that keeps both changes that owner.
TEST(NoteStore, CardFactsFollowTheKeptBothPdf) {
  StoreFixture f;
  LibraryWorker& worker = f.worker;
  NoteCards cards(NoteCards::fileIn(f.state), worker, f.ops);
  NoteLibrary library(f.library);
  const QString pdf = f.at("Worksheet.pdf");
  writePackedNote(pdf, "Worksheet", original);
  const QString folder = f.opened(pdf);
  writeFile(folder + "/pages/t1.md", "Worksheet answers\n");
  LibraryDisk::setModified(folder + "/pages/t1.md", f.now + second);
  changeElsewhere(pdf, f.now + 2 * second);
  f.now += 3 * second;
  ASSERT_EQ(await(f.store.save(folder), 30000), StoreSave::keptBoth);
  // Asked after the save, not before: the folder now belongs to the second PDF, and filing under
  // the old path would show this note's text on the other computer's version.
  const QString holder = *await(f.store.pdfOf(folder));
  await(cards.note(holder, library.cardFactsOf(folder)));
  const auto st = [](const QString& p) {
    const auto s = LibraryDisk::statusOf(p);
    return FileStatus{s.size, s.modifiedUs};
  };
  EXPECT_EQ(cards.lookup(holder, st(holder)), (CardFacts{2, QString("Worksheet answers")}));
  // The original path gets no entry, as its content came from elsewhere and was not read for a
  // card here.
  EXPECT_EQ(cards.lookup(pdf, st(pdf)), std::nullopt);
}

}  // namespace
}  // namespace plumwick
