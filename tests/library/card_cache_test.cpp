/*
 * Checks the cache of page counts and snippets kept for PDF notes: one JSON object keyed by path,
 * whose entries are arrays of size, modification time, pages and snippet. A fact goes in through
 * note(), which the tests await before reading the file back, and comes out through lookup(),
 * which is given the PDF's current status and answers on a match. The tests cover damaged files,
 * stale or misshapen entries, path spelling and failed writes. The last one hands the lookup to
 * NoteLibrary and follows the facts into a folder scan.
 */
#include "app/library/card_cache.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>

#include "app/base/json_text.h"
#include "app/library/library_disk.h"
#include "tests/library/store_fixture.h"

namespace plumwick {
namespace {

using test::await;
using test::readFile;
using test::writeFile;

// Members are initialised in the order written, so dir must stay first: the paths below derive
// from it. The destructor body drains the worker before any member, the temporary folder included,
// is destroyed.
struct CardsFixture {
  QTemporaryDir dir;
  QString state = dir.filePath("state");
  QString file = NoteCards::fileIn(state);
  QString pdf = dir.filePath("Plumwick/Maths/Fractions.pdf");
  test::StoreOps ops;
  LibraryWorker worker;

  CardsFixture() { writeFile(pdf, "%PDF-1.7 fractions"); }
  ~CardsFixture() { worker.drain(); }
  FileStatus status(const QString& path) const {
    const auto st = LibraryDisk::statusOf(path);
    return {st.size, st.modifiedUs};
  }
};

TEST(NoteCards, AMissingOrDamagedFileGivesAnEmptyCacheThatTheFirstNoteWrites) {
  // The empty string stands for a missing file, since nothing is written for it below. "[1,2]" and
  // "\"text\"" parse as JSON but are not objects, and \xff is not valid UTF-8.
  const QByteArray contents[] = {"", "not json", "[1,2]", "\"text\"", "{\"a\":\xff}", "{\"x\": [1, 2,"};
  for (const QByteArray& content : contents) {
    SCOPED_TRACE(content.toStdString());
    CardsFixture f;
    if (!content.isEmpty()) writeFile(f.file, content);
    NoteCards cards(f.file, f.worker, f.ops);
    EXPECT_EQ(cards.lookup(f.pdf, f.status(f.pdf)), std::nullopt);
    await(cards.note(f.pdf, {3, QString("Halves and quarters")}));
    const auto json = parseJson(readFile(f.file));
    ASSERT_TRUE(json.is_object());
    // One entry means nothing of the damaged content was carried over.
    ASSERT_EQ(json.size(), 1u);
    const auto st = f.status(f.pdf);
    EXPECT_EQ(json[f.pdf.toStdString()],
              nlohmann::ordered_json::array({st.size, st.modifiedUs, 3, "Halves and quarters"}));
    EXPECT_FALSE(QFileInfo::exists(f.file + ".tmp"));
  }
}

TEST(NoteCards, AnEntryAnswersOnlyForTheFileItWasTakenFrom) {
  CardsFixture f;
  const auto st = f.status(f.pdf);
  const std::string key = f.pdf.toStdString();
  struct Case {
    const char* name;
    nlohmann::ordered_json entry;
    std::optional<CardFacts> expected;
  };
  // Size and time must both match and the array must have exactly four elements of the right
  // types; null is allowed for the snippet. The time as a real has the same numeric value as the
  // stored integer and is refused for its type alone.
  const Case cases[] = {
      {"matching", {st.size, st.modifiedUs, 4, "Halves"}, CardFacts{4, QString("Halves")}},
      {"null snippet: the card shows the first page", {st.size, st.modifiedUs, 2, nullptr}, CardFacts{2, std::nullopt}},
      {"same size, other time", {st.size, st.modifiedUs + 1, 4, "Halves"}, std::nullopt},
      {"other size", {st.size + 1, st.modifiedUs, 4, "Halves"}, std::nullopt},
      {"three elements", {st.size, st.modifiedUs, 4}, std::nullopt},
      {"five elements", {st.size, st.modifiedUs, 4, "Halves", 1}, std::nullopt},
      {"size as text", {std::to_string(st.size), st.modifiedUs, 4, "Halves"}, std::nullopt},
      {"time as a real", {st.size, double(st.modifiedUs), 4, "Halves"}, std::nullopt},
      {"pages as text", {st.size, st.modifiedUs, "4", "Halves"}, std::nullopt},
      {"snippet of another type", {st.size, st.modifiedUs, 4, 17}, std::nullopt},
      {"an object", {{"size", st.size}}, std::nullopt},
  };
  nlohmann::ordered_json file = nlohmann::ordered_json::object();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same key is overwritten in each round, so the file holds just the current case, and a
    // new cache is built after it is written.
    file[key] = c.entry;
    writeFile(f.file, jsonBytes(file));
    const NoteCards cards(f.file, f.worker, f.ops);
    EXPECT_EQ(cards.lookup(f.pdf, st), c.expected);
  }
}

TEST(NoteCards, PathsDifferingBySeparatorShareAnEntryButCaseCounts) {
  CardsFixture f;
  NoteCards cards(f.file, f.worker, f.ops);
  await(cards.note(f.pdf, {1, QString("One")}));
  // On this file system "\\" is a character of a name, so only the lookup can
  // come with it.
  const QString backslashed = "/" + f.pdf.mid(1).replace(u'/', u'\\');
  // The status comes from the real path, as no file exists under the backslashed name; the lookup
  // must still find the entry noted with slashes.
  EXPECT_EQ(cards.lookup(backslashed, f.status(f.pdf)), (CardFacts{1, QString("One")}));
  QString other = f.pdf;
  other.replace("Fractions", "fractions");
  // The status passed is the one that matched above, so the changed letter case alone causes the
  // miss.
  EXPECT_EQ(cards.lookup(other, f.status(f.pdf)), std::nullopt);
  EXPECT_EQ(parseJson(readFile(f.file)).begin().key(), f.pdf.toStdString());
}

TEST(NoteCards, NotesAreAddedBesideWhatTheFileHeldAndReadBackAtTheNextStart) {
  CardsFixture f;
  const QString other = f.dir.filePath("Plumwick/Maths/Decimals.pdf");
  writeFile(other, "%PDF-1.7 decimals, longer");
  // The second entry is no array and can answer no lookup, yet it must survive the rewrites as
  // well.
  writeFile(f.file, R"({"/somewhere/else.pdf":[1,2,3,"kept"],"/odd.pdf":"kept as it was"})");
  {
    NoteCards cards(f.file, f.worker, f.ops);
    await(cards.note(f.pdf, {3, QString("Halves")}));
    await(cards.note(other, {5, std::nullopt}));
    await(cards.note(f.pdf, {4, QString("Quarters")}));  // replaced, not added
  }
  const auto json = parseJson(readFile(f.file));
  // Two entries held before plus two PDFs noted; the third note replaced the first.
  EXPECT_EQ(json.size(), 4u);
  EXPECT_EQ(json["/somewhere/else.pdf"], nlohmann::ordered_json::array({1, 2, 3, "kept"}));
  EXPECT_EQ(json["/odd.pdf"], "kept as it was");
  const NoteCards again(f.file, f.worker, f.ops);
  EXPECT_EQ(again.lookup(f.pdf, f.status(f.pdf)), (CardFacts{4, QString("Quarters")}));
  EXPECT_EQ(again.lookup(other, f.status(other)), (CardFacts{5, std::nullopt}));
  // The status given, {1, 2}, is compared with the stored size and time, so no such file has to
  // exist.
  EXPECT_EQ(again.lookup("/somewhere/else.pdf", {1, 2}), (CardFacts{3, QString("kept")}));
}

TEST(NoteCards, AFailedWriteKeepsTheEntryInMemory) {
  CardsFixture f;
  NoteCards cards(f.file, f.worker, f.ops);
  // Failing just the "write" step lets the note get as far as storing its bytes before ENOSPC
  // strikes.
  f.ops.before = [](const char* op, const QString& path) {
    if (std::string(op) == "write") test::failWith(ENOSPC, path);
  };
  // The awaited note does not report the failure: the cache is a convenience, and the entry still
  // answers from memory below.
  EXPECT_NO_THROW(await(cards.note(f.pdf, {2, QString("Kept")})));
  EXPECT_FALSE(QFileInfo::exists(f.file));
  EXPECT_EQ(cards.lookup(f.pdf, f.status(f.pdf)), (CardFacts{2, QString("Kept")}));
  // A PDF that is gone meanwhile gives no entry; the next write takes the
  // entry kept in memory along.
  f.ops.before = nullptr;
  await(cards.note(f.dir.filePath("gone.pdf"), {1, QString("x")}));
  // Noting a missing PDF starts no write either, although an unsaved entry is waiting.
  EXPECT_FALSE(QFileInfo::exists(f.file));
  const QString other = f.dir.filePath("Plumwick/Other.pdf");
  writeFile(other, "%PDF-1.7 other");
  await(cards.note(other, {1, QString("Other")}));
  const auto json = parseJson(readFile(f.file));
  EXPECT_EQ(json.size(), 2u);
  EXPECT_TRUE(json.contains(f.pdf.toStdString()));
}

TEST(NoteCards, TheLibraryListsPdfNotesFromTheCache) {
  CardsFixture f;
  const QString cover = f.dir.filePath("Plumwick/Maths/Worksheet.pdf");
  writeFile(cover, "%PDF-1.7 worksheet");
  NoteCards cards(f.file, f.worker, f.ops);
  await(cards.note(f.pdf, {3, QString("Halves and quarters")}));
  // Without a snippet the listing shows the PDF's first page, so coverPdf is expected to name the
  // file itself.
  await(cards.note(cover, {6, std::nullopt}));
  NoteLibrary library(f.dir.filePath("Plumwick"));
  library.setCardLookup(cards.lookupFunction());
  const Listing listing = library.scan(f.dir.filePath("Plumwick/Maths"));
  ASSERT_EQ(listing.notes.size(), 2u);
  for (const NoteInfo& n : listing.notes) {
    if (n.entity == f.pdf) {
      EXPECT_EQ(n.pages, 3);
      EXPECT_EQ(n.snippet, "Halves and quarters");
      EXPECT_EQ(n.coverPdf, std::nullopt);
    } else {
      EXPECT_EQ(n.pages, 6);
      EXPECT_EQ(n.coverPdf, cover);
    }
  }
  // Changed by another program: no facts until they are stored again.
  writeFile(f.pdf, "%PDF-1.7 fractions, rewritten elsewhere");
  // The new content is 39 bytes instead of 18, so the entry is stale by size even if the
  // modification time had not moved. The scan then falls back to 0 pages and the PDF as its own
  // cover.
  for (const NoteInfo& n : library.scan(f.dir.filePath("Plumwick/Maths")).notes)
    if (n.entity == f.pdf) {
      EXPECT_EQ(n.pages, 0);
      EXPECT_EQ(n.coverPdf, f.pdf);
    }
}

}  // namespace
}  // namespace plumwick
