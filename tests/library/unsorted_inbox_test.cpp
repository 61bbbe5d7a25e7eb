/*
 * Checks the life of a note made from an outside PDF while it lies in Unsorted: it is marked with
 * a record, found again by the hash of the PDF, and at last filed, deleted or kept. The record is
 * opened.json in the note's folder, and the stamp in it is compared with the note's present
 * content to tell whether anyone has written in it. Settling rests on both: a chosen folder moves
 * the note, an unchanged stamp deletes it, and otherwise it stays. Tests change notes and records
 * directly on disk between calls, and a file layer that can refuse operations stands in for locked
 * or unreadable files.
 */
#include "app/library/unsorted_inbox.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "app/base/json_text.h"
#include "app/library/digest.h"
#include "app/library/library_disk.h"
#include "tests/library/library_fixture.h"

namespace plumwick {
namespace {

using test::exists;
using test::LibraryFixture;
using test::put;
using test::readFile;

// Two pages of the same source PDF. Their ink files are named here but not created by madeNote.
const QByteArray manifest =
    R"({"v":2,"pages":[{"id":"a1b2c3d4","kind":"pdf","ink":"pages/a1b2c3d4.ink.json","src":"source/0f0f0f0f.pdf","index":0},)"
    R"({"id":"e5f6a7b8","kind":"pdf","ink":"pages/e5f6a7b8.ink.json","src":"source/0f0f0f0f.pdf","index":1}]})";

// The PDF lies in a temporary folder of its own, apart from the library, so tests can show that
// settling a note leaves the original alone.
struct InboxFixture : LibraryFixture {
  Inbox inbox{library, ops};
  QTemporaryDir outside;
  QString pdf = outside.filePath("Physics_worksheet_3.pdf");

  InboxFixture() { put(pdf, "%PDF-1.7 the worksheet"); }
  // A note as an outside PDF makes it: PDF pages, the copy, the record.
  QString madeNote(const QString& name = "Physics worksheet 3") {
    const QString note = at("Unsorted/" + name);
    put(note + "/plumwick.json", manifest);
    put(note + "/source/0f0f0f0f.pdf", readFile(pdf));
    // The record comes last, because its stamp is taken from the content on disk. A manifest added
    // afterwards would make the new note count as written.
    inbox.mark(note, Inbox::hashOf(pdf), "Physics_worksheet_3.pdf", "Forces and motion");
    return note;
  }
  // Reads the file itself and not through the inbox, so checks of the record do not depend on the
  // code under test.
  nlohmann::ordered_json record(const QString& note) const { return parseJson(readFile(note + "/opened.json")); }
};

TEST(Inbox, HashOfIsTheSha256OfTheBytes) {
  InboxFixture f;
  put(f.pdf, "abc");
  // The published SHA-256 of "abc" pins the algorithm and the lower-case hexadecimal form; the
  // next check ties the file's hash to that of bytes in memory.
  EXPECT_EQ(Inbox::hashOf(f.pdf), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256Hex("abc"), Inbox::hashOf(f.pdf));
  // An unreadable file must throw: a hash returned for it could match a note it has nothing to do
  // with.
  EXPECT_THROW(Inbox::hashOf(f.outside.filePath("missing.pdf")), FileSystemError);
}

TEST(Inbox, MarkWritesTheRecordWithTheFingerprint) {
  InboxFixture f;
  const QString note = f.madeNote();
  const auto r = f.record(note);
  EXPECT_EQ(r["hash"], Inbox::hashOf(f.pdf).toStdString());
  EXPECT_EQ(r["name"], "Physics_worksheet_3.pdf");
  EXPECT_EQ(r["text"], "Forces and motion");
  EXPECT_EQ(r["stamp"], f.inbox.stamp(note).toStdString());
  // A new record has exactly these four keys; `fileTo` appears only when a folder is chosen.
  EXPECT_EQ(r.size(), 4u);
  EXPECT_FALSE(f.inbox.written(note));
  EXPECT_TRUE(f.inbox.waiting(note));
  EXPECT_EQ(*f.inbox.read(note), r);

  // The first page's text keeps at most 4000 UTF-16 code units, never half a character.
  f.inbox.mark(note, "h", "n", QString(5000, u'x'));
  // Each x is one byte in UTF-8, so the byte length equals the number of code units.
  EXPECT_EQ(f.record(note)["text"].get<std::string>().size(), 4000u);
  // The emoji takes two code units, numbers 4000 and 4001. A cut at 4000 would split the pair, so
  // the text ends after 3999 units.
  f.inbox.mark(note, "h", "n", QString(3999, u'x') + QString::fromUcs4(U"\U0001F600") + "tail");
  EXPECT_EQ(QString::fromStdString(f.record(note)["text"].get<std::string>()), QString(3999, u'x'));
  f.inbox.mark(note, "h", "n", "");
  EXPECT_EQ(f.record(note)["text"], "");
}

TEST(Inbox, FindsTheNoteOfTheSameBytesWhereverItLiesOutsideTheTrash) {
  InboxFixture f;
  const QString note = f.madeNote();
  const QString hash = Inbox::hashOf(f.pdf);
  EXPECT_EQ(f.inbox.find(hash), note);

  // The same bytes under another name and place find it; other bytes, even
  // of the same pages, do not.
  const QString copy = f.outside.filePath("copy/renamed.pdf");
  put(copy, readFile(f.pdf));
  EXPECT_EQ(f.inbox.find(Inbox::hashOf(copy)), note);
  const QString rewritten = f.outside.filePath("rewritten.pdf");
  put(rewritten, readFile(f.pdf) + "\n% saved again by a reader\n");
  EXPECT_EQ(f.inbox.find(Inbox::hashOf(rewritten)), std::nullopt);

  // Records that cannot be read are passed over, and the walk goes on.
  put(f.at("A/Bad1/opened.json"), "[\"not an object\"]");
  put(f.at("A/Bad2/opened.json"), "{\"hash\": 12}");
  put(f.at("A/Bad3/opened.json"), "{\"hash\": \"\xff\xfe\"}");
  put(f.at("A/Bad4/opened.json"), "{broken");
  // The name merely ends in that of a record, so it must not be taken for one.
  put(f.at("A/Bad4/xopened.json"), "{}");

  // Filed into a subject, it is still found there.
  const QString filed = f.library.move(note, f.library.createFolder("Physics"));
  EXPECT_EQ(f.inbox.find(hash), filed);
  // In the trash or set aside, it no longer counts.
  f.library.trashItem(filed);
  // Puts the same hash into the set-aside folder as well, so the search has two matching records
  // under .trash and must pass over both.
  put(f.at(".trash/.kept/1-Old/opened.json"), f.record(f.library.trashed().at(0).entity).dump().c_str());
  EXPECT_EQ(f.inbox.find(hash), std::nullopt);
  EXPECT_EQ(f.inbox.find("0000"), std::nullopt);
}

// Each case changes one thing in a note just marked and says whether it then counts as written.
// What matters is the title, the pages, page text beyond blanks and ink markers, and actual ink. A
// file that cannot be understood counts as a change, which keeps the note from being deleted.
TEST(Inbox, TheFingerprintFollowsContentNotBytes) {
  struct Case {
    const char* name;
    std::function<void(const QString& note)> change;
    bool written;
  };
  const Case cases[] = {
      {"nothing", [](const QString&) {}, false},
      {"a new title",
       [](const QString& n) {
         // `replace` works in place, so it is done on a copy and the shared manifest stays as it
         // is for the other cases.
         QByteArray m = manifest;
         put(n + "/plumwick.json", m.replace("{\"v\":2,", "{\"v\":2,\"title\":\"Forces\","));
       },
       true},
      {"a page less",
       [](const QString& n) {
         put(n + "/plumwick.json",
             R"({"v":2,"pages":[{"id":"a1b2c3d4","kind":"pdf","ink":"pages/a1b2c3d4.ink.json","src":"source/0f0f0f0f.pdf","index":0}]})");
       },
       true},
      {"the manifest written again with other spacing and keys",
       [](const QString& n) {
         // The same two pages with keys reordered, "auto" added and the second page's ink path
         // dropped. None of that is content, so the fingerprint has to come from parsed values and
         // not from the file's bytes.
         put(n + "/plumwick.json",
             "{ \"pages\": [ {\"index\":0, \"src\":\"source/0f0f0f0f.pdf\", \"kind\":\"pdf\", \"id\":\"a1b2c3d4\", "
             "\"ink\":\"pages/a1b2c3d4.ink.json\"},\n {\"id\":\"e5f6a7b8\",\"kind\":\"pdf\",\"src\":\"source/"
             "0f0f0f0f.pdf\",\"index\":1}], \"v\": 2, \"auto\": false }");
       },
       false},
      {"page text of blanks and ink markers only",
       [](const QString& n) { put(n + "/pages/a1b2c3d4.md", "  \n<!-- ink: a1b2c3d4.ink.json -->\n\t\n"); }, false},
      {"page text", [](const QString& n) { put(n + "/pages/a1b2c3d4.md", "Newton\n<!-- ink: x -->"); }, true},
      {"ink with five empty lists",
       [](const QString& n) {
         // A list that is present but empty weighs the same as an absent one, so an ink file
         // without any marks is not writing.
         put(n + "/pages/a1b2c3d4.ink.json",
             R"({"v":1,"strokes":[],"texts":[],"highlights":[],"cuts":[],"pictures":[]})");
       },
       false},
      {"a stroke",
       [](const QString& n) { put(n + "/pages/a1b2c3d4.ink.json", R"({"strokes":[{"c":1,"p":[1,2],"w":[1]}]})"); },
       true},
      {"an eraser cut", [](const QString& n) { put(n + "/note.ink.json", R"({"cuts":[{"p":[1,2]}]})"); }, true},
      {"a raster layer description",
       [](const QString& n) { put(n + "/pages/a1b2c3d4.layer.json", R"({"rect":[0,0,1,1]})"); }, true},
      {"a layer picture or a canvas file",
       [](const QString& n) {
         // Neither of these files alters the fingerprint by itself, although the layer's JSON
         // description in the case before does.
         put(n + "/pages/a1b2c3d4.layer.png", "png");
         put(n + "/pages/c1.canvas", "{}");
       },
       false},
      {"a file deeper down", [](const QString& n) { put(n + "/pages/sub/deep.md", "deep words"); }, false},
      {"note.md beside the manifest", [](const QString& n) { put(n + "/note.md", "Top words"); }, true},
      {"a damaged manifest", [](const QString& n) { put(n + "/plumwick.json", "{"); }, true},
      {"a damaged ink file", [](const QString& n) { put(n + "/pages/a1b2c3d4.ink.json", "{"); }, true},
      {"page text that is not UTF-8",
       [](const QString& n) {
         // The literal is split because "f" is a hexadecimal digit and would otherwise be read as
         // part of the \xe4 escape.
         put(n + "/pages/a1b2c3d4.md",
             "Kr\xe4"
             "fte");
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InboxFixture f;
    const QString note = f.madeNote();
    // An empty ink file is added and the note marked again, so the stamp describes the note just
    // as it stands before the change.
    put(note + "/pages/e5f6a7b8.ink.json", R"({"strokes":[],"texts":[]})");
    f.inbox.mark(note, "h", "n", "t");
    c.change(note);
    EXPECT_EQ(f.inbox.written(note), c.written);
    EXPECT_EQ(f.inbox.stamp(note), f.inbox.stamp(note));  // the same every time
  }
  // Two texts that are not UTF-8 and differ only there give two fingerprints.
  InboxFixture f;
  const QString note = f.madeNote();
  put(note + "/note.md",
      "Kr\xe4"
      "fte");
  // If undecodable bytes were all turned into the same replacement character, E4 and E5 would look
  // alike and an edit between them would go unnoticed. The fingerprint must keep them apart.
  const QString one = f.inbox.stamp(note);
  put(note + "/note.md",
      "Kr\xe5"
      "fte");
  EXPECT_NE(f.inbox.stamp(note), one);
}

// Any JSON object is a record, even with a stamp of the wrong type; anything else is none. In
// every case here the note counts as written, since without a matching stamp there is no proof
// that it is untouched, and an untouched note is one that gets deleted.
TEST(Inbox, RecordsAreReadTolerantly) {
  struct Case {
    const char* name;
    QByteArray content;
    bool record;
  };
  const Case cases[] = {
      {"an object", R"({"hash":"h","stamp":"s"})", true},
      {"not JSON", "hash=h", false},
      {"an array", "[1,2]", false},
      {"a string", "\"h\"", false},
      {"not UTF-8", "{\"hash\":\"\xe4\"}", false},
      {"a stamp of the wrong type", R"({"hash":"h","stamp":5})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InboxFixture f;
    const QString note = f.madeNote();
    put(note + "/opened.json", c.content);
    EXPECT_EQ(f.inbox.read(note).has_value(), c.record);
    EXPECT_EQ(f.inbox.waiting(note), c.record);
    EXPECT_TRUE(f.inbox.written(note));  // no usable stamp
  }
  InboxFixture f;
  EXPECT_EQ(f.inbox.read(f.at("Unsorted/none")), std::nullopt);
  const QString note = f.madeNote();
  // A trailing slash names the same note.
  EXPECT_TRUE(f.inbox.waiting(note + "/"));
  const QString filed = f.library.move(note, f.library.createFolder("Physics"));
  // Waiting takes two things, a place directly in Unsorted and a record. This note has lost the
  // first, and the plain one below never had the second.
  EXPECT_FALSE(f.inbox.waiting(filed));  // no longer directly in Unsorted
  test::folderNote(f.at("Unsorted/Plain"), "words");
  EXPECT_FALSE(f.inbox.waiting(f.at("Unsorted/Plain")));
}

// A note is listed when it has been written in or has a folder to be filed to. Untouched notes,
// dismissed reminders and notes without a usable record are left out.
TEST(Inbox, UnfiledListsWrittenAndToBeFiledNotesNewestFirst) {
  InboxFixture f;
  EXPECT_TRUE(f.inbox.unfiled().empty());  // no inbox folder yet
  const QString untouched = f.madeNote("Untouched");
  const QString written = f.madeNote("Written");
  put(written + "/pages/a1b2c3d4.md", "My answers");
  const QString toFile = f.madeNote("To file");
  f.library.createFolder("Physics");
  f.inbox.fileTo(toFile, f.at("Physics"));
  const QString dismissed = f.madeNote("Dismissed");
  put(dismissed + "/pages/a1b2c3d4.md", "My answers");
  auto r = f.record(dismissed);
  // The inbox is given no call for this here, so the flag goes into the file by hand; the note is
  // written and would be listed without it.
  r["reminderDismissed"] = true;
  put(dismissed + "/opened.json", jsonBytes(r));
  const QString oddFileTo = f.madeNote("Odd fileTo");
  r = f.record(oddFileTo);
  // A number is no folder, so it does not count as a choice, and as the note is otherwise
  // untouched it is not listed.
  r["fileTo"] = 5;
  r["reminderDismissed"] = "yes";
  put(oddFileTo + "/opened.json", jsonBytes(r));
  const QString bad = f.madeNote("Bad record");
  put(bad + "/opened.json", "[]");
  test::folderNote(f.at("Unsorted/No record"), "words");
  // Times are set after all files are written, since adding files would change them. The written
  // note is one second older and therefore comes second.
  test::touch(written, test::startMs - 1000);
  test::touch(toFile, test::startMs);
  EXPECT_EQ(f.inbox.unfiled(), (std::vector<QString>{toFile, written}));
  (void)untouched;
}

// The choice is stored relative to the library root, so the root itself becomes an empty string,
// with or without a trailing slash. The folder beside the root shares its whole path as a prefix
// ("…" and "…2"), so comparing the start of the strings alone would let it through.
TEST(Inbox, FileToRecordsAFolderInsideTheLibraryOnly) {
  struct Case {
    const char* name;
    std::function<QString(InboxFixture&, const QString& note)> chosen;
    std::optional<std::string> fileTo;  // none: refused
  };
  const Case cases[] = {
      {"a subject",
       [](InboxFixture& f, const QString&) {
         // The inner call runs first and makes Maths, and Algebra is then made inside it.
         return f.library.createFolder("Algebra", f.library.createFolder("Maths"));
       },
       "Maths/Algebra"},
      {"the root", [](InboxFixture& f, const QString&) { return f.root; }, ""},
      {"the root with a trailing slash", [](InboxFixture& f, const QString&) { return f.root + "/"; }, ""},
      {"a folder that is gone", [](InboxFixture& f, const QString&) { return f.at("Gone"); }, std::nullopt},
      {"outside the library", [](InboxFixture& f, const QString&) { return f.outside.path(); }, std::nullopt},
      {"beside the root", [](InboxFixture& f, const QString&) { return f.root + "2"; }, std::nullopt},
      {"the inbox itself", [](InboxFixture& f, const QString&) { return f.inbox.dir(); }, std::nullopt},
      {"the note itself", [](InboxFixture&, const QString& note) { return note; }, std::nullopt},
      {"inside the note", [](InboxFixture&, const QString& note) { return note + "/source"; }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InboxFixture f;
    const QString note = f.madeNote();
    // Worked out before fileTo is called, because some cases create the folder they choose.
    const QString chosen = c.chosen(f, note);
    if (c.fileTo) {
      f.inbox.fileTo(note, chosen);
      EXPECT_EQ(f.record(note)["fileTo"], *c.fileTo);
      EXPECT_EQ(f.record(note)["name"], "Physics_worksheet_3.pdf");  // carried along
      EXPECT_TRUE(exists(note));                                     // nothing moves yet
      continue;
    }
    try {
      f.inbox.fileTo(note, chosen);
      // Reached only when nothing was thrown. The try block is used in place of EXPECT_THROW so
      // that the message and the path can be checked too.
      ADD_FAILURE() << "not refused";
    } catch (const FileSystemError& e) {
      EXPECT_TRUE(QString(e.what()).startsWith("The destination is no longer available")) << e.what();
      EXPECT_EQ(e.path(), chosen);
    }
    // A refusal leaves no trace in the record, so a later settle will not act on it.
    EXPECT_FALSE(f.record(note).contains("fileTo"));
  }
  // Only a note of the inbox with a record can be filed.
  InboxFixture f;
  const QString plain = test::folderNote(f.at("Unsorted/Plain"), "words");
  EXPECT_THROW(f.inbox.fileTo(plain, f.root), FileSystemError);
  const QString filed = f.library.move(f.madeNote(), f.library.createFolder("Physics"));
  EXPECT_THROW(f.inbox.fileTo(filed, f.root), FileSystemError);
}

// The return value tells the outcome: a new path for a note that was filed, nothing for one that
// was deleted, and the same path for one that stays.
TEST(Inbox, SettleFilesDeletesOrKeepsANote) {
  InboxFixture f;
  const QString physics = f.library.createFolder("Physics");
  const QString toFile = f.madeNote("To file");
  f.inbox.fileTo(toFile, physics);
  const QString toRoot = f.madeNote("To root");
  f.inbox.fileTo(toRoot, f.root);
  const QString untouched = f.madeNote("Untouched");
  const QString written = f.madeNote("Written");
  put(written + "/pages/a1b2c3d4.md", "Answers");
  // Kept to show further down that deleting the untouched note does not reach the PDF it was made
  // from.
  const QByteArray outsideBytes = readFile(f.pdf);

  const auto filed = f.inbox.settle(toFile);
  EXPECT_EQ(filed, physics + "/To file");
  const auto r = f.record(*filed);
  // Once carried out, the choice is taken out of the record, while the rest of it moves along with
  // the note.
  EXPECT_FALSE(r.contains("fileTo"));
  EXPECT_EQ(r["name"], "Physics_worksheet_3.pdf");
  EXPECT_EQ(f.inbox.settle(toRoot), f.at("To root"));
  EXPECT_EQ(f.inbox.settle(untouched), std::nullopt);
  EXPECT_FALSE(exists(untouched));
  EXPECT_TRUE(f.library.trashed().empty());  // deleted for good, not kept in the trash
  EXPECT_EQ(readFile(f.pdf), outsideBytes);
  EXPECT_EQ(f.inbox.settle(written), written);
  // Notes that are not the inbox's are left as they are.
  EXPECT_EQ(f.inbox.settle(*filed), *filed);
  // A path that does not exist comes back unchanged; an empty result would claim that this call
  // had deleted it.
  EXPECT_EQ(f.inbox.settle(f.at("Unsorted/Gone")), f.at("Unsorted/Gone"));
  const QString plain = test::folderNote(f.at("Unsorted/Plain"), "x");
  EXPECT_EQ(f.inbox.settle(plain), plain);
}

TEST(Inbox, ANoteWaitsForAFolderThatIsGoneAndNeverLeavesTheLibrary) {
  InboxFixture f;
  const QString note = f.madeNote();
  f.inbox.fileTo(note, f.library.createFolder("Physics"));
  // The folder vanishes after it was chosen. The note then stays where it is with its choice kept,
  // although it is untouched, and the next settle after the folder returns files it.
  ASSERT_TRUE(QDir(f.at("Physics")).removeRecursively());
  EXPECT_EQ(f.inbox.settle(note), note);
  EXPECT_EQ(f.record(note)["fileTo"], "Physics");
  f.library.createFolder("Physics");
  EXPECT_EQ(f.inbox.settle(note), f.at("Physics/Physics worksheet 3"));

  // A record that names a place outside the library, or through a link, is not followed.
  QDir().mkpath(f.outside.filePath("Inside"));
  // The link lies inside the library but leads out of it. "Link/Inside" is a folder that exists,
  // so only the link itself can be the reason to refuse it.
  ASSERT_TRUE(QFile::link(f.outside.path(), f.at("Link")));
  int n = 0;
  for (const char* place : {"../outside", "/tmp", "Link/Inside", "Physics/../.."}) {
    SCOPED_TRACE(place);
    const QString other = f.madeNote(QString("Other %1").arg(++n));
    auto r = f.record(other);
    // Written by hand, because fileTo turns down folders outside the library. "Physics/../.."
    // starts at a real folder and still climbs above the root.
    r["fileTo"] = place;
    put(other + "/opened.json", jsonBytes(r));
    EXPECT_EQ(f.inbox.settle(other), other);
  }
  EXPECT_EQ(test::namesIn(f.outside.filePath("Inside")), QStringList());
}

// `retries` counts the tries after the first, with a pause before each. Two refusals cost two
// pauses of 400 and the third try moves the note. With three refusals and two retries all three
// tries fail, no pause follows the last, and the note's old path is returned.
TEST(Inbox, SettleRetriesFileSystemErrorsOnly) {
  struct Case {
    int refusals;
    int retries;
    bool moved;
    std::vector<int> sleeps;
  };
  const Case cases[] = {
      {0, 15, true, {}},
      {2, 15, true, {400, 400}},
      {3, 2, false, {400, 400}},
      {1, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusals);
    InboxFixture f;
    const QString note = f.madeNote();
    const QString physics = f.library.createFolder("Physics");
    f.inbox.fileTo(note, physics);
    // Set only after the folder is recorded, so that all the refusals are left for settle.
    f.ops.refuseRenames = c.refusals;
    const auto settled = f.inbox.settle(note, 400, c.retries);
    EXPECT_EQ(settled, c.moved ? physics + "/Physics worksheet 3" : note);
    // The file layer only notes the pauses, so their number and length can be compared without
    // waiting.
    EXPECT_EQ(f.ops.sleeps, c.sleeps);
  }
}

// One sweep over the whole inbox, in which a note that cannot be read or has a bad record is left
// alone and does not keep the others from being settled.
TEST(Inbox, SettleAllSparesTheNoteToBeReopenedAndGoesOnPastBadNotes) {
  InboxFixture f;
  f.inbox.settleAll(std::nullopt);  // no inbox folder: nothing to do
  const QString reopened = f.madeNote("Reopened");
  const QString untouched = f.madeNote("Untouched");
  const QString written = f.madeNote("Written");
  put(written + "/pages/a1b2c3d4.md", "Answers");
  const QString unreadable = f.madeNote("Unreadable");
  const QString broken = f.madeNote("Broken");
  put(broken + "/opened.json", "[]");
  // Fails reads below this one note only, which makes it impossible to tell whether it is
  // untouched.
  f.ops.beforeRead = [&](const QString& path) {
    if (path.startsWith(unreadable)) throw FileSystemError("Permission denied", path, EACCES);
  };
  // The note to spare is given with backslashes and a separator at the end, and must still be
  // recognised as the same folder. Otherwise it would be deleted, being untouched.
  f.inbox.settleAll(QString(reopened).replace(u'/', u'\\') + "\\");
  EXPECT_TRUE(exists(reopened));
  EXPECT_FALSE(exists(untouched));
  EXPECT_TRUE(exists(written));
  EXPECT_TRUE(exists(unreadable));
  EXPECT_TRUE(exists(broken));
  f.ops.beforeRead = nullptr;
  // With reading restored and no note to spare, the two untouched notes that survived the first
  // sweep are now deleted.
  f.inbox.settleAll(std::nullopt);
  EXPECT_FALSE(exists(reopened));
  EXPECT_FALSE(exists(unreadable));
}

}  // namespace
}  // namespace plumwick
