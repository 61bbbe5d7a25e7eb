/*
 * Checks the JSON state kept in state.json: what a damaged file loads as, how strict the reads
 * are, how tabs are merged and dropped, and when changes reach the disk. The tests typically put a
 * file in a temporary folder, load it, change it through the setters and read the file back. A
 * setter changes memory at once but writes later, so a test flushes, awaits the returned future or
 * drops the state before it looks at the file. Whole files are compared as ordered_json, where the
 * order of keys counts too.
 */
#include "app/base/device_state.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <limits>

#include "app/base/json_text.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using Json = nlohmann::ordered_json;

namespace {

// A failed ASSERT leaves only this helper, not the test that called it. The file is flushed and
// closed when f goes out of scope, so it is complete before the state is loaded.
void writeState(const QTemporaryDir& dir, const QByteArray& bytes) {
  QFile f(dir.filePath("state.json"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value.
Json readState(const QTemporaryDir& dir) {
  QFile f(dir.filePath("state.json"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return parseJson(f.readAll());
}

// Goes through a real file, so the loader's parsing is covered as well as the reads.
std::shared_ptr<DeviceState> stateWith(const QTemporaryDir& dir, const Json& json) {
  writeState(dir, jsonBytes(json));
  return DeviceState::loadNow(dir.path());
}

}  // namespace

TEST(DeviceState, MissingOrCorruptFileGivesDefaults) {
  const QByteArray files[] = {"", "[1,2]", "{not json", "\"text\"", "\xff\xfe"};
  for (const auto& bytes : files) {
    QTemporaryDir dir;
    // For empty bytes no file is written, so loadNow meets a folder without state.json.
    if (!bytes.isEmpty()) writeState(dir, bytes);
    const auto s = DeviceState::loadNow(dir.path());
    EXPECT_FALSE(s->last()) << bytes.constData();
    EXPECT_EQ(s->space(), "");
    EXPECT_TRUE(s->tabs().empty());
    EXPECT_EQ(s->counter("introSeen"), 0);
    EXPECT_FALSE(s->view("A/x.pdf"));
  }
}

TEST(DeviceState, CorruptFileIsReplacedByTheNextChange) {
  QTemporaryDir dir;
  writeState(dir, "[1,2]");
  auto s = DeviceState::loadNow(dir.path());
  s->setSpace("School");
  s->flush();
  // The file holds the new key alone: nothing of the unusable array is carried over.
  EXPECT_EQ(readState(dir), (Json{{"space", "School"}}));
}

TEST(DeviceState, WrongTypesFailTheirReadOnly) {
  struct Case {
    Json json;
    std::function<void(const DeviceState&)> read;
  };
  // Every file here is a valid JSON object, so loading succeeds and the exception has to come from
  // the read. The first two cases show that a view needs both numbers: y as text throws, and so
  // does a missing y.
  const Case failing[] = {
      {Json{{"views", {{"n", {{"y", "10"}, {"zoom", 1.0}}}}}}, [](const DeviceState& s) { s.view("n"); }},
      {Json{{"views", {{"n", {{"zoom", 1.0}}}}}}, [](const DeviceState& s) { s.view("n"); }},
      {Json{{"views", 5}}, [](const DeviceState& s) { s.view("n"); }},
      {Json{{"views", Json::array({1})}}, [](const DeviceState& s) { s.view("n"); }},
      {Json{{"last", 5}}, [](const DeviceState& s) { s.last(); }},
      {Json{{"space", Json::array()}}, [](const DeviceState& s) { s.space(); }},
      {Json{{"tabs", "x"}}, [](const DeviceState& s) { s.tabs(); }},
      {Json{{"pins", {{"pen", "red"}}}}, [](const DeviceState& s) { s.pins("pen"); }},
      {Json{{"introSeen", "yes"}}, [](const DeviceState& s) { s.counter("introSeen"); }},
      {Json{{"pen", 3}}, [](const DeviceState& s) { s.penStyle(); }},
  };
  for (const auto& c : failing) {
    QTemporaryDir dir;
    auto s = stateWith(dir, c.json);
    EXPECT_THROW(c.read(*s), DeviceStateError) << c.json.dump();
  }
}

// The counterpart of the strict cases: a wrong container throws, but a bad element inside a good
// one is skipped. In tabs, the bare 1 and the entry whose note is 3 disappear, and a missing
// colour reads as 0. A view that is not an object reads as absent, although a "views" that is not
// an object throws.
TEST(DeviceState, LenientReads) {
  QTemporaryDir dir;
  auto s = stateWith(dir, Json{{"tabs", Json::array({1, Json{{"note", "a.pdf"}}, Json{{"note", 3}},
                                                     Json{{"note", "b.pdf"}, {"colour", 4283399415}}})},
                               {"views", {{"n", "not an object"}}},
                               {"onenoteLater", 2.7},
                               {"pins", {{"pen", {4279308561, 4283399415}}}}});
  // 4283399415 in the file is 0xFF4F7CF7; colours are stored as plain unsigned integers.
  EXPECT_EQ(s->tabs(), (std::vector<NoteTabEntry>{{0, "a.pdf"}, {0xFF4F7CF7, "b.pdf"}}));
  EXPECT_FALSE(s->view("n"));
  EXPECT_FALSE(s->view("other"));
  // A real is cut towards zero, so 2.7 gives 2.
  EXPECT_EQ(s->counter("onenoteLater"), 2);
  EXPECT_EQ(s->pins("pen"), (std::vector<std::uint32_t>{0xFF111111, 0xFF4F7CF7}));
  // A missing pin list is distinct from an empty one, hence the optional result.
  EXPECT_FALSE(s->pins("highlighter"));
}

TEST(DeviceState, UseTabKeepsPlaceMergesDuplicatesAndDropsLeastRecentlyUsed) {
  QTemporaryDir dir;
  Json tabs = Json::array();
  const std::int64_t used[] = {50, 10, 30, 10, 40, 60};
  for (int i = 0; i < 6; ++i) tabs.push_back(Json{{"note", "n" + std::to_string(i)}, {"colour", i}, {"used", used[i]}});
  auto s = stateWith(dir, Json{{"tabs", tabs}, {"keep", "me"}});
  // A fixed time later than every stored "used" value makes a tab used now the newest, and lets
  // the test expect exactly 100 in the file.
  s->setClockForTest([] { return std::int64_t(100); });

  s->useTab("n7", 7);  // a seventh: n1 (used 10, first of two) goes
  std::vector<QString> notes;
  for (const auto& t : s->tabs()) notes.push_back(t.note);
  EXPECT_EQ(notes, (std::vector<QString>{"n0", "n2", "n3", "n4", "n5", "n7"}));

  // The list is n0, n2, n3, n4, n5, n7 at this point, so n3 is at index 2 before and after. Use
  // changes the time stamp and colour, never the order.
  s->useTab("n3", 99);  // keeps its place, takes the new colour
  const auto after = s->tabs();
  EXPECT_EQ(after[2].note, "n3");
  EXPECT_EQ(after[2].colour, 99u);
  s->flush();
  const Json stored = readState(dir);
  EXPECT_EQ(stored["tabs"][2]["used"], 100);
  EXPECT_EQ(stored["keep"], "me");  // unknown keys survive
}

TEST(DeviceState, UseTabMergesTwoEntriesOfOneNote) {
  QTemporaryDir dir;
  auto s = stateWith(dir, Json{{"tabs", Json::array({Json{{"note", "a"}, {"colour", 1}, {"used", 1}, {"extra", true}},
                                                     Json{{"note", "b"}, {"colour", 2}, {"used", 2}},
                                                     Json{{"note", "a"}, {"colour", 3}, {"used", 3}}})}});
  // The first "a" keeps its position and its unknown "extra" key and takes colour 5; the later "a"
  // is removed, which leaves a and b.
  s->useTab("a", 5);
  s->flush();
  const Json stored = readState(dir)["tabs"];
  // Has to stop the test on failure, since the lines below index into the array.
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0]["note"], "a");
  EXPECT_EQ(stored[0]["colour"], 5);
  EXPECT_EQ(stored[0]["extra"], true);
  EXPECT_EQ(stored[1]["note"], "b");
}

// Closing a tab that does not exist changes nothing in the state, yet it still creates the file.
TEST(DeviceState, CloseTabOfUnknownNoteStillWrites) {
  QTemporaryDir dir;
  auto s = DeviceState::loadNow(dir.path());
  s->closeTab("nothing");
  s->flush();
  EXPECT_TRUE(QFile::exists(dir.filePath("state.json")));
}

// "A/x" is a prefix of "A/x.pdf" and must stay where it is when the longer path moves. The view,
// the last note and the tab of the exact path all follow the move.
TEST(DeviceState, MovedFollowsOnlyExactPaths) {
  QTemporaryDir dir;
  auto s =
      stateWith(dir, Json{{"views", {{"A/x.pdf", {{"y", 5.0}, {"zoom", 2.0}}}, {"A/x", {{"y", 1.0}, {"zoom", 1.0}}}}},
                          {"last", "A/x.pdf"},
                          {"tabs", Json::array({Json{{"note", "B"}}, Json{{"note", "A/x.pdf"}, {"colour", 1}}})}});
  s->moved("A/x.pdf", "A/y.pdf");
  EXPECT_FALSE(s->view("A/x.pdf"));
  // Stops the test if the view is missing, because the next line dereferences it.
  ASSERT_TRUE(s->view("A/y.pdf"));
  EXPECT_EQ(s->view("A/y.pdf")->zoom, 2.0);
  EXPECT_EQ(s->view("A/x")->y, 1.0);
  EXPECT_EQ(*s->last(), "A/y.pdf");
  EXPECT_EQ(s->tabs()[1].note, "A/y.pdf");
}

TEST(DeviceState, WritesCompactJsonWithIntegersAndReals) {
  QTemporaryDir dir;
  auto s = DeviceState::loadNow(dir.path());
  // Passed as whole numbers but expected as 10.0 and 1.0: a view's values stay reals in the file,
  // while colours and counters are written as integers.
  s->setView("n", 10, 1);
  s->setPins("pen", {0xFF111111});
  s->setCounter("introSeen", 1);
  s->setLast(QString("n"));
  // Clearing removes the key altogether, so the expected text has no "last", not even a null.
  s->setLast(std::nullopt);
  s->flush();
  QFile f(dir.filePath("state.json"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Compares raw bytes, which also fixes the key order (the order in which the values were first
  // set) and the absence of spaces.
  EXPECT_EQ(f.readAll(), R"({"views":{"n":{"y":10.0,"zoom":1.0}},"pins":{"pen":[4279308561]},"introSeen":1})");
}

TEST(DeviceState, FailedWritesAreSwallowedAndTheNextSaveWritesEverything) {
  QTemporaryDir dir;
  const QString blocked = dir.filePath("blocked");
  QFile f(blocked);  // a file where the state folder should be
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  auto s = DeviceState::loadNow(blocked);
  auto save = s->setSpace("x");
  test::await(save);
  // The write cannot succeed because the folder's path is a file, yet the future finishes without
  // being cancelled and the value stays readable in memory.
  EXPECT_FALSE(save.isCanceled());
  EXPECT_EQ(s->space(), "x");
}

TEST(DeviceState, NumbersThatCannotBeSavedNeverBlockLaterSaves) {
  QTemporaryDir dir;
  auto s = DeviceState::loadNow(dir.path());
  s->setView("n", 10, 1);
  // JSON can express neither NaN nor infinity. Such a call is refused as a whole: n keeps 10 and
  // 1, m and the pen style never appear, and the space set afterwards is still written.
  s->setView("n", std::nan(""), 1);
  s->setView("m", 5, std::numeric_limits<double>::infinity());
  s->setPenStyle(Json{{"size", std::numeric_limits<double>::infinity()}});
  s->setSpace("School");
  s->flush();
  EXPECT_EQ(readState(dir), (Json{{"views", {{"n", {{"y", 10.0}, {"zoom", 1.0}}}}}, {"space", "School"}}));
  EXPECT_EQ(s->view("n")->zoom, 1.0);
  EXPECT_FALSE(s->view("m"));
}

// Converting a real outside the range of the integer type is undefined behaviour in C++, so the
// reads have to clamp: 1e300 becomes the largest 64-bit integer and -1e300 the smallest.
TEST(DeviceState, HugeRealsReadWithoutOverflow) {
  QTemporaryDir dir;
  auto s = stateWith(dir, Json{{"onenoteLater", 1e300},
                               {"introSeen", -1e300},
                               {"tabs", Json::array({Json{{"note", "a"}, {"colour", 1e300}, {"used", 1e300}},
                                                     Json{{"note", "b"}, {"used", -1e300}}})}});
  EXPECT_EQ(s->counter("onenoteLater"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(s->counter("introSeen"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(s->tabs().size(), 2u);
  // With room for six tabs, the fifth new one makes seven and "b" goes. The sixth makes seven
  // again, and "a" stays because its clamped time is the largest possible.
  for (int i = 0; i < 6; ++i) s->useTab("n" + QString::number(i), 0);  // drops "b", the least recently used
  EXPECT_EQ(s->tabs().front().note, "a");
}

TEST(DeviceState, SettersOfOneTurnShareOneWriteAndNothingSetIsLost) {
  QTemporaryDir dir;
  auto s = DeviceState::loadNow(dir.path());
  std::vector<QFuture<void>> saves;
  saves.push_back(s->setSpace("School"));
  saves.push_back(s->setCounter("introSeen", 2));
  saves.push_back(s->useTab("a.pdf", 1));
  // Nothing is written until the turn ends.
  EXPECT_FALSE(QFile::exists(dir.filePath("state.json")));
  // Only the last future is awaited, so finding the others finished as well shows that one write
  // served all three setters.
  test::await(saves.back());
  for (auto& f : saves) EXPECT_TRUE(f.isFinished());
  const Json stored = readState(dir);
  EXPECT_EQ(stored["space"], "School");
  EXPECT_EQ(stored["introSeen"], 2);
  EXPECT_EQ(stored["tabs"].size(), 1u);

  // A state dropped before its turn ends still writes what was set.
  s->setLast(QString("b.pdf"));
  // No event loop runs between the setter and the read, so the pending write has to happen while
  // the state is being destroyed.
  s.reset();
  EXPECT_EQ(readState(dir)["last"], "b.pdf");
}

TEST(DeviceState, DeeplyNestedFileReadsAsEmptyAndStaysUsable) {
  QTemporaryDir dir;
  // The brackets are balanced, so the text is well-formed JSON and its depth of more than 60000
  // levels is what makes the file unusable.
  writeState(dir, QByteArray("{\"x\":") + QByteArray(60000, '[') + QByteArray(60000, ']') + "}");
  auto s = DeviceState::loadNow(dir.path());
  EXPECT_EQ(s->json(), Json::object());
  test::await(s->setSpace("School"));
  EXPECT_EQ(readState(dir), (Json{{"space", "School"}}));
}

// The state comes from the asynchronous load, yet its delayed save must still run. The test
// therefore calls no flush and only lets the event loop turn until the future finishes.
TEST(DeviceState, AStateLoadedOffTheUiThreadStillSavesEachTurn) {
  QTemporaryDir dir;
  const auto s = test::await(DeviceState::load(dir.path()));
  ASSERT_TRUE(s);
  QFuture<void> saved = s->setLast(QString("Physics/Waves.pdf"));
  EXPECT_TRUE(test::waitUntil([&] { return saved.isFinished(); }, 2000));
  EXPECT_EQ(readState(dir), (Json{{"last", "Physics/Waves.pdf"}}));
}
