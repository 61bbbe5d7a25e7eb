// The bridge to the OneNote desktop application, run against a stand-in
// program (test-programs/onenote_standin) that plays both `reg` and
// PowerShell from a scenario file: it decodes the encoded command, tells the
// scripts apart and pulls their quoted literals out by PowerShell's rules.
#include "app/onenote/onenote_desktop.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cerrno>
#include <memory>
#include <vector>

#include "app/base/swap_file.h"
#include "app/onenote/xml_lite.h"
#include "app/platform/child_process.h"
#include "tests/support/test_support.h"

using namespace plumwick;

namespace {

QString standin() {
  return QString(PLUMWICK_BUILD_DIR) + "/test-programs/onenote_standin";
}

QString onenoteFixture(const QString& name) {
  return test::fixture("onenote/" + name);
}

QString fixtureText(const QString& name) {
  return QString::fromUtf8(test::readFile(onenoteFixture(name)));
}

// Signal 0 delivers nothing and just tests whether the pid exists. Any failure other than ESRCH,
// such as EPERM, means there is a process that we may not signal, so it counts as alive.
bool alive(qint64 pid) {
  // A child that is not yet reaped still answers; only a reaped one is gone.
  return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

// One scenario for the stand-in, its work folders under a folder of its own
// temporary folder, and what the stand-in recorded of its runs.
class Scenario {
 public:
  // The folder handed to the bridge lies one level below `dir`, beside scenario.json and
  // calls.jsonl. That way tmpEmpty() sees what the bridge leaves behind and not the scenario's own
  // files. `tempName` lets a test put awkward characters into the path.
  explicit Scenario(const QJsonObject& json = {}, const QString& tempName = "tmp") {
    tmp = dir.filePath(tempName);
    QDir().mkpath(tmp);
    set(json);
  }
  // The variable belongs to the whole process, so a scenario left set would leak into the next
  // test. For the same reason two scenarios cannot be used side by side: the later one wins, and
  // the end of either clears it for both.
  ~Scenario() { qunsetenv("PLUMWICK_ONENOTE_SCENARIO"); }

  // May be called again in mid-test, and runs started afterwards see the new content. The record
  // of earlier runs in calls.jsonl is not cleared, so calls() goes on counting from the start of
  // the scenario.
  void set(const QJsonObject& json) {
    test::writeFile(dir.filePath("scenario.json"), QJsonDocument(json).toJson());
    qputenv("PLUMWICK_ONENOTE_SCENARIO", QFile::encodeName(dir.filePath("scenario.json")));
  }

  OneNoteSettings settings() const { return {standin(), standin(), tmp}; }
  OneNoteDesktop desktop() const { return OneNoteDesktop(settings()); }

  // The finished runs, oldest first.
  std::vector<QJsonObject> calls() const { return records("pid"); }
  // The pids of page runs that have come to their pages.
  std::vector<qint64> started() const {
    std::vector<qint64> out;
    for (const auto& r : records("started")) out.push_back(r["started"].toInteger());
    return out;
  }
  // Hidden entries are asked for too, so a leftover whose name starts with a dot is also noticed.
  // A folder that does not exist lists as empty as well.
  bool tmpEmpty() const {
    return QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
  }

  QTemporaryDir dir;
  QString tmp;

 private:
  // The log holds one JSON object per line. A line that does not parse, such as the empty piece
  // after the last line break, becomes an empty object without the key and drops out, so the
  // results keep the order of the file.
  std::vector<QJsonObject> records(const char* key) const {
    std::vector<QJsonObject> out;
    for (const QByteArray& line : test::readFile(dir.filePath("calls.jsonl")).split('\n')) {
      const QJsonObject o = QJsonDocument::fromJson(line).object();
      if (o.contains(key)) out.push_back(o);
    }
    return out;
  }
};

QJsonObject served(std::initializer_list<std::pair<QString, QString>> pages) {
  QJsonObject o;
  for (const auto& [id, file] : pages) o[id] = onenoteFixture(file);
  return o;
}

struct Drained {
  std::vector<OneNotePageItem> items;
  std::exception_ptr error;
};

// Reads until next() answers with nothing or throws. Items that came before the error are kept
// beside it, so a test can check both how far a stream got and how it ended. When the stream is a
// temporary in the call, it is destroyed at the end of that statement, before the checks that
// follow.
Drained drain(OneNotePageStream& stream) {
  Drained out;
  try {
    while (auto item = test::await(stream.next())) out.items.push_back(std::move(*item));
  } catch (...) {
    out.error = std::current_exception();
  }
  return out;
}

// The message of an error of kind E; "wrong kind" for any other.
template <class E>
QString messageOf(std::exception_ptr error) {
  // The pointer must not be null, as std::rethrow_exception requires. Types derived from E match
  // as well.
  try {
    std::rethrow_exception(error);
  } catch (const E& e) {
    return QString::fromStdString(e.what());
  } catch (...) {
  }
  return "wrong kind";
}

// The ids also occur in hierarchy.xml: the first two in the same section, the last in the second
// notebook.
const QString p1 = "{S1}{1}{P1}", p3 = "{S1}{1}{P3}", cells = "{S7}{1}{P1}";

}  // namespace

TEST(OneNoteHierarchy, ReadsNotebooksSectionsOfGroupsAndPages) {
  const auto books = parseOneNoteHierarchy(fixtureText("hierarchy.xml"));
  ASSERT_EQ(books.size(), 2);
  const OneNoteBook& year8 = books[0];
  EXPECT_EQ(year8.id, "{B8A1}{1}{B0}");
  EXPECT_EQ(year8.name, "Year 8");
  // Each section is its name, the groups around it from the outermost inwards, and its pages as
  // id, time and title. An empty group list means the section lies directly in the notebook. Times
  // are compared as text, and a missing time or title is an empty string, not a reason to drop the
  // page.
  const QList<OneNoteSection> expected{
      {"Maths",
       {},
       {{p1, "2024-02-01T09:00:00.000Z", "Fractions"}, {p3, "2024-02-02T09:00:00.000Z", "Decimals & percent"}}},
      {"Reading", {"Term 1", "Week 1"}, {{"{S2}{1}{P1}", "2024-01-15T12:00:00.000Z", ""}}},
      {"Spelling",
       {"Term 1"},
       {{"{S3}{1}{P1}", "2024-01-16T12:00:00.000Z", u"W\u00F6rter"_qs},
        {"{S3}{1}{P2}", "2024-01-17T12:00:00.000Z", "Lists"}}},
      {"Loose", {"Term 1", "Group"}, {{"{S4}{1}{P1}", "", "Notes"}}},
  };
  // Recycled pages and sections and the recycle bin group are left out.
  EXPECT_EQ(year8.sections, expected);
  // Maths 2, Reading 1, Spelling 2 and Loose 1.
  EXPECT_EQ(year8.pageCount(), 6);

  const OneNoteBook& science = books[1];
  EXPECT_EQ(science.id, "{B9C2}{1}{B0}");
  EXPECT_EQ(science.name, "Notebook");
  ASSERT_EQ(science.sections.size(), 2);
  EXPECT_EQ(science.sections[0].name, "Section");
  EXPECT_EQ(science.sections[0].pages, (QList<OneNotePageRef>{{cells, "2024-03-03T08:00:00.000Z", "Cells"}}));
  // A section without pages stays in the list and adds nothing to the count.
  EXPECT_TRUE(science.sections[1].pages.isEmpty());
  EXPECT_EQ(science.pageCount(), 1);
}

TEST(OneNoteHierarchy, CountsPagesAndFailsOnNoDocument) {
  const OneNoteSection three{"a", {}, {{"1", "", ""}, {"2", "", ""}, {"3", "", ""}}};
  const OneNoteSection four{"b", {"g"}, {{"4", "", ""}, {"5", "", ""}, {"6", "", ""}, {"7", "", ""}}};
  // 3 + 4 pages; the group that the second section lies in makes no difference.
  EXPECT_EQ((OneNoteBook{"x", "x", {three, four}}.pageCount()), 7);
  EXPECT_EQ((OneNoteBook{"x", "x", {}}.pageCount()), 0);
  // A root element without notebooks is a valid, empty answer, whereas text without any element is
  // an error.
  EXPECT_TRUE(parseOneNoteHierarchy(u"<one:Notebooks xmlns:one=\"x\"/>").isEmpty());
  try {
    parseOneNoteHierarchy(u"");
    ADD_FAILURE() << "an empty hierarchy was read";
  } catch (const XmlFormatError& e) {
    EXPECT_STREQ(e.what(), "no element");
  }
}

TEST(OneNoteScripts, EncodesTheCommandAsBase64OfUtf16LowByteFirst) {
  // Worked through: A is 41 00, the euro sign AC 20, the emoji its surrogate pair D83D DE00 as 3D
  // D8 00 DE, and the line break 0A 00. These ten bytes give the Base64 text below. There is no
  // byte order mark in front, and PowerShell expects exactly this form after -EncodedCommand.
  EXPECT_EQ(detail::args(u"A\u20AC\U0001F600\n"_qs), (QStringList{"-NoProfile", "-NonInteractive", "-ExecutionPolicy",
                                                                  "Bypass", "-EncodedCommand", "QQCsID3YAN4KAA=="}));
}

TEST(OneNoteScripts, QuotesEveryCharacterThatEndsASingleQuotedString) {
  // PowerShell takes the four curly single quotes for the plain one, so each of the five is
  // doubled as itself. The text of two plain quotes therefore becomes six characters: two doubled
  // quotes inside the two that enclose the literal.
  struct Case {
    QString text, literal;
  } cases[] = {
      {"", "''"},
      {"/home/ann/tmp", "'/home/ann/tmp'"},
      {"O'Neil", "'O''Neil'"},
      {u"a\u2018b\u2019c\u201Ad\u201Be"_qs, u"'a\u2018\u2018b\u2019\u2019c\u201A\u201Ad\u201B\u201Be'"_qs},
      {"''", "''''''"},
      {"$(rm -r x) \"q\" `t", "'$(rm -r x) \"q\" `t'"},  // nothing else is special inside single quotes
  };
  for (const Case& c : cases) EXPECT_EQ(detail::ps(c.text), c.literal) << c.text.toStdString();
}

TEST(ChildProcessRun, RunsOnlyAbsoluteProgramsAndCollectsBothOutputs) {
  // A non-zero exit is an outcome to be read, not an exception; ProcessError below is for programs
  // that could not be started.
  const auto outcome = test::await(runProcess("/bin/sh", {"-c", "printf out; printf err >&2; exit 3"}));
  EXPECT_EQ(outcome.exitCode, 3);
  EXPECT_FALSE(outcome.crashed);
  EXPECT_EQ(outcome.output, "out");
  EXPECT_EQ(outcome.errors, "err");
  // "true" is on PATH and would answer 0; a bare name is never looked up.
  for (const QString& program : {QString("true"), QString("/nonexistent/reg"), QString(R"(C:\Windows\reg.exe)")}) {
    // The last two names fail for different reasons: the /nonexistent path is absolute but has no
    // file, while a drive letter does not make a path absolute on this platform. All three must
    // give the same error type, with program and arguments unchanged.
    try {
      test::await(runProcess(program, {"x"}));
      ADD_FAILURE() << program.toStdString() << " was run";
    } catch (const ProcessError& e) {
      EXPECT_EQ(e.executable(), program);
      EXPECT_EQ(e.arguments(), QStringList{"x"});
    }
  }
}

TEST(OneNoteAvailable, AsksTheRegistryForTheClassEveryTime) {
  Scenario s(QJsonObject{{"registered", true}});
  const OneNoteDesktop desktop = s.desktop();
  EXPECT_TRUE(test::await(desktop.available()));
  EXPECT_TRUE(test::await(desktop.available()));
  ASSERT_EQ(s.calls().size(), 2u);  // nothing cached
  EXPECT_EQ(s.calls()[0]["args"].toArray(), QJsonArray::fromStringList({"query", R"(HKCR\OneNote.Application\CLSID)"}));

  s.set(QJsonObject{{"registered", false}});
  EXPECT_FALSE(test::await(desktop.available()));

  // A registry program that cannot be started means "not available"; the caller gets false and no
  // exception.
  for (const QString& reg : {QString("true"), QString("/nonexistent/reg")})
    EXPECT_FALSE(test::await(OneNoteDesktop({reg, standin(), s.tmp}).available())) << reg.toStdString();
}

TEST(OneNoteAvailable, IsNotFoundWithTheSystemsOwnPrograms) {
  // The default programs do not exist on this platform, so the home never
  // offers the import.
  EXPECT_FALSE(test::await(oneNoteAvailable()));
}

TEST(OneNoteNotebooks, ReadsTheHierarchyThroughAPrivateWorkFolder) {
  Scenario s(QJsonObject{{"hierarchy", onenoteFixture("hierarchy.xml")}});
  const auto books = test::await(s.desktop().notebooks());
  EXPECT_EQ(books, parseOneNoteHierarchy(fixtureText("hierarchy.xml")));
  ASSERT_EQ(s.calls().size(), 1u);
  const QJsonObject call = s.calls()[0];
  EXPECT_EQ(call["kind"], "hierarchy");
  // The first quoted literal of the hierarchy script is the file it is to write. The name of the
  // folder around it varies from run to run, so just its beginning and the file name are checked.
  const QString file = call["literals"].toArray()[0].toString();
  EXPECT_TRUE(file.startsWith(s.tmp + "/plumwick_onenote")) << file.toStdString();
  EXPECT_TRUE(file.endsWith("/hierarchy.xml"));
  EXPECT_TRUE(call["folderIsDir"].toBool());
  // Octal, so 448 as the number in the record: the owner alone may enter the folder, which matters
  // because the notebook's content passes through it.
  EXPECT_EQ(call["folderMode"].toInt(), 0700);
  EXPECT_EQ(call["folderOwner"].toInteger(), qint64(::getuid()));
  EXPECT_TRUE(s.tmpEmpty());
}

TEST(OneNoteNotebooks, FailsWithTheFailedStepAfterRemovingTheFolder) {
  // The three steps that can fail, in order: running the script, reading the file it should have
  // written, and parsing that file. A script that ends well but writes nothing is thus told apart
  // from one that writes an empty file.
  enum class Want { processError, fileError, noElement };
  struct Case {
    const char* name;
    QJsonObject scenario;
    Want want;
    bool powershellThere = true;
  };
  const std::vector<Case> cases = {
      {"error exit", QJsonObject{{"hierarchyError", "Retrieving the COM class factory failed"}}, Want::processError},
      {"no file", QJsonObject{}, Want::fileError},
      {"empty file", QJsonObject{{"hierarchy", "/dev/null"}}, Want::noElement},
      {"no PowerShell", QJsonObject{}, Want::processError, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(c.scenario);
    OneNoteSettings settings = s.settings();
    // Nothing creates this file. It is named under `dir` and not under the temporary folder, so it
    // has no part in the tmpEmpty() check.
    if (!c.powershellThere) settings.powershell = s.dir.filePath("powershell.exe");
    std::exception_ptr error;
    try {
      test::await(OneNoteDesktop(settings).notebooks());
    } catch (...) {
      error = std::current_exception();
    }
    // Stops here if the call succeeded, since the switch below rethrows the pointer.
    ASSERT_TRUE(error);
    EXPECT_TRUE(s.tmpEmpty());
    switch (c.want) {
      case Want::processError:
        try {
          std::rethrow_exception(error);
        } catch (const ProcessError& e) {
          EXPECT_EQ(e.executable(), "powershell.exe");
          EXPECT_TRUE(e.arguments().isEmpty());
          // With no program to start, the scenario does not determine the message, so it is not
          // compared.
          if (c.powershellThere) {
            EXPECT_STREQ(e.what(), "Retrieving the COM class factory failed");
          }
        } catch (...) {
          ADD_FAILURE() << "not a process error";
        }
        break;
      case Want::fileError:
        EXPECT_NE(messageOf<FileSystemError>(error), "wrong kind");
        break;
      case Want::noElement:
        EXPECT_EQ(messageOf<XmlFormatError>(error), "no element");
        break;
    }
  }
}

TEST(OneNoteQuoting, WorkFolderPathsWithEveryQuoteCharacterRoundTrip) {
  // A user folder may hold any of the characters that end a single-quoted
  // string; a path cut short there would name some other file.
  const QString quotes = u"'\u2018\u2019\u201A\u201B"_qs;
  QStringList names;
  // One folder name for each of the five quote characters, so that a failure points to the
  // character at fault.
  for (const QChar q : quotes) names << QString("tmp %1 x").arg(q);
  // The quotes are also put in a row, twice over, because neighbouring quotes are where doubling
  // and undoing it could get out of step. The $(x) must come through as plain text.
  names << "O'Neil" + quotes + quotes + " $(x)";
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    Scenario s(
        QJsonObject{{"hierarchy", onenoteFixture("hierarchy.xml")}, {"pages", served({{p1, "page-fractions.xml"}})}},
        name);
    const OneNoteDesktop desktop = s.desktop();
    EXPECT_EQ(test::await(desktop.notebooks()).size(), 2);
    const Drained got = drain(*desktop.pages({p1}));
    EXPECT_FALSE(got.error);
    ASSERT_EQ(got.items.size(), 1u);
    EXPECT_EQ(got.items[0].xml, fixtureText("page-fractions.xml"));
    const auto calls = s.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0]["literals"].toArray()[0].toString().startsWith(s.tmp + "/plumwick_onenote"));
    const QJsonArray pageLiterals = calls[1]["literals"].toArray();
    EXPECT_TRUE(pageLiterals[0].toString().startsWith(s.tmp + "/plumwick_onenote"));
    EXPECT_EQ(pageLiterals[1].toString(), pageLiterals[0].toString() + "/ids.txt");
    EXPECT_TRUE(s.tmpEmpty());
  }
}

TEST(OneNotePages, FetchesPagesInOrderWithTheLineProtocol) {
  Scenario s(QJsonObject{
      {"pages", served({{p1, "page-fractions.xml"}, {p3, "page-decimals.xml"}, {cells, "page-cells.xml"}})}});
  // The desktop object is a temporary and gone after this line, so the stream has to work without
  // it.
  const auto stream = s.desktop().pages({p1, p3, cells});
  const QStringList fixtures{"page-fractions.xml", "page-decimals.xml", "page-cells.xml"};
  for (qsizetype i = 0; i < fixtures.size(); ++i) {
    const auto item = test::await(stream->next());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->index, i);
    EXPECT_EQ(item->xml, fixtureText(fixtures[i]));
  }
  // One child serves all three pages; they do not cost a PowerShell start each.
  ASSERT_EQ(s.started().size(), 1u);
  EXPECT_FALSE(test::await(stream->next()));
  // The stream ends only after the child has ended and the folder is gone.
  EXPECT_FALSE(alive(s.started()[0]));
  EXPECT_TRUE(s.tmpEmpty());

  const QJsonObject call = s.calls().at(0);
  EXPECT_EQ(call["kind"], "pages");
  const QStringList args = call["args"].toVariant().toStringList();
  EXPECT_EQ(args.mid(0, 5),
            (QStringList{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-EncodedCommand"}));
  // Joined by CR LF with no final line break.
  EXPECT_EQ(QByteArray::fromBase64(call["idsFile"].toString().toLatin1()),
            (p1 + "\r\n" + p3 + "\r\n" + cells).toUtf8());
  EXPECT_EQ(call["folderMode"].toInt(), 0700);
  EXPECT_EQ(call["folderOwner"].toInteger(), qint64(::getuid()));
}

TEST(OneNotePages, KeepsAPageFileUntilTheNextItemIsAskedFor) {
  Scenario s(QJsonObject{{"pages", served({{p1, "page-fractions.xml"}, {p3, "page-decimals.xml"}})}});
  const auto stream = s.desktop().pages({p1, p3});
  ASSERT_TRUE(test::await(stream->next()));
  const QStringList work = QDir(s.tmp).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  ASSERT_EQ(work.size(), 1);
  // Page files are named by their position in the requested list, not by page id.
  const QString page0 = s.tmp + "/" + work[0] + "/0.xml";
  EXPECT_TRUE(QFile::exists(page0));
  ASSERT_TRUE(test::await(stream->next()));
  // Asking for the second item removes the first page's file, so the folder does not grow with the
  // number of pages.
  EXPECT_FALSE(QFile::exists(page0));
}

TEST(OneNotePages, EachWayARunCanGoGivesItsOutcome) {
  // A page that OneNote cannot give is an item without XML, and the run goes on. A crash or a
  // non-zero exit just ends the stream early, with the items so far and no error. It fails when a
  // page reported as OK has no file, or when the output is not UTF-8. The megabyte of error output
  // is more than a pipe usually holds, so a child whose errors were not read would block and the
  // case would hang.
  struct Case {
    const char* name;
    QJsonObject scenario;
    QStringList ids;
    std::vector<std::pair<qsizetype, bool>> items;  // index, with XML
    bool fails = false;
  };
  const QJsonObject both = served({{p1, "page-fractions.xml"}, {p3, "page-decimals.xml"}});
  // Base64 carries any bytes through the JSON scenario, including ones that are not valid text.
  const auto raw = [](const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); };
  // In the case of well-formed reports there are five ids, so indexes 0 to 4 are valid. Of its
  // lines, OK 3, ERR 4 and the final ERR 0, which has no line break after it, give items. Lines
  // with other words, extra spaces or no number are passed over, as are 9 and -1 for being out of
  // range and the second OK 3 for being a repeat. Items come in the order of the reports, not of
  // their indexes.
  const std::vector<Case> cases = {
      {"a page OneNote cannot give",
       QJsonObject{{"pages", both}},
       {p1, "{gone}", p3},
       {{0, true}, {1, false}, {2, true}}},
      {"a reported page without its file",
       QJsonObject{{"pages", both}, {"okWithoutFile", QJsonArray{"{lost}"}}},
       {p1, "{lost}", p3},
       {{0, true}},
       true},
      {"a crash after two pages",
       QJsonObject{{"pages", both}, {"crashAfter", 2}},
       {p1, p3, p1, p3},
       {{0, true}, {1, true}}},
      {"much error output and exit 1",
       QJsonObject{{"pages", both}, {"errorBytes", 1 << 20}, {"exitCode", 1}},
       {p1, p3},
       {{0, true}, {1, true}}},
      {"only well-formed reports count",
       QJsonObject{{"rawFiles", QJsonObject{{"3", onenoteFixture("page-cells.xml")}}},
                   {"rawOutput", raw("OK 3\r\nERR 4\nword\rOK x\n\n OK  2\nOK 9\nOK -1\nOK 3\nERR 0")}},
       {p1, p1, p1, p1, p1},
       {{3, true}, {4, false}, {0, false}}},
      {"output that is not UTF-8",
       QJsonObject{{"rawFiles", QJsonObject{{"0", onenoteFixture("page-cells.xml")}}},
                   {"rawOutput", raw("OK 0\n\xFF\xFE\nERR 1\n")}},
       {p1, p3},
       {{0, true}},
       true},
      {"no ids", QJsonObject{}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s(c.scenario);
    const Drained got = drain(*s.desktop().pages(c.ids));
    std::vector<std::pair<qsizetype, bool>> items;
    for (const auto& item : got.items) items.emplace_back(item.index, item.xml.has_value());
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(bool(got.error), c.fails);
    for (const auto& item : got.items)
      if (item.xml) {
        // A reported page must bring real content, not just a value that is present but empty.
        EXPECT_TRUE(item.xml->startsWith("<?xml"));
      }
    EXPECT_TRUE(s.tmpEmpty());
    // Polled and not checked once, because a stream that ended with an error is not required here
    // to have its child reaped already.
    for (qint64 pid : s.started()) EXPECT_TRUE(test::waitUntil([&] { return !alive(pid); })) << pid;
  }
}

TEST(OneNotePages, ASlowPageKeepsItsTurnWithoutHoldingUpTheLoop) {
  Scenario s(QJsonObject{{"pages", served({{p1, "page-fractions.xml"}, {p3, "page-decimals.xml"}})},
                         {"slowMs", QJsonObject{{p3, 300}}}});
  const auto stream = s.desktop().pages({p1, p3});
  ASSERT_TRUE(test::await(stream->next()));
  // The wait is on the child: the answer comes later, the loop runs on.
  const auto slow = stream->next();
  // The second page is held back for 300 ms. A next() that waited for it by blocking would return
  // a finished future here.
  EXPECT_FALSE(slow.isFinished());
  const auto item = test::await(slow);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->index, 1);
  EXPECT_EQ(item->xml, fixtureText("page-decimals.xml"));
  EXPECT_FALSE(test::await(stream->next()));
  EXPECT_TRUE(s.tmpEmpty());
  EXPECT_FALSE(alive(s.started().at(0)));
}

TEST(OneNotePages, FailsBeforeAnyItemWhenTheFetchCannotStart) {
  Scenario s;
  OneNoteSettings settings = s.settings();
  settings.powershell = s.dir.filePath("powershell.exe");
  // pages() is called outside the try block of drain(), so the failed start has to be reported by
  // next() and not thrown while the stream is being made.
  const Drained got = drain(*OneNoteDesktop(settings).pages({p1}));
  EXPECT_TRUE(got.items.empty());
  ASSERT_TRUE(got.error);
  try {
    std::rethrow_exception(got.error);
  } catch (const ProcessError& e) {
    EXPECT_EQ(e.executable(), "powershell.exe");
  } catch (...) {
    ADD_FAILURE() << "not a process error";
  }
  EXPECT_TRUE(s.tmpEmpty());

  // Starts again from working settings, so that the missing temporary folder is the one thing
  // wrong. The bridge does not create that folder; it fails with a file error.
  settings = s.settings();
  settings.tempFolder = s.dir.filePath("no such folder");
  const Drained noFolder = drain(*OneNoteDesktop(settings).pages({p1}));
  EXPECT_TRUE(noFolder.items.empty());
  EXPECT_NE(messageOf<FileSystemError>(noFolder.error), "wrong kind");
  EXPECT_TRUE(s.started().empty());
}

TEST(OneNotePages, StoppingEarlyEndsTheChildAndRemovesTheFolderAtOnce) {
  for (const bool asking : {false, true}) {
    SCOPED_TRACE(asking ? "while asking" : "between items");
    Scenario s(QJsonObject{{"pages", served({{p1, "page-fractions.xml"}, {p3, "page-decimals.xml"}})},
                           {"slowMs", QJsonObject{{p3, 120000}}}});
    auto stream = s.desktop().pages({p1, p3});
    ASSERT_TRUE(test::await(stream->next()));
    // The first page has arrived, so the child has logged its pid and is now held up on the second
    // page for two minutes.
    ASSERT_EQ(s.started().size(), 1u);
    const qint64 pid = s.started()[0];
    // Declared outside the `if` so that it outlives the stream: in the second round the stream is
    // destroyed while this future is still unanswered. It is not awaited, as no answer is
    // promised.
    QFuture<std::optional<OneNotePageItem>> pending;
    if (asking) pending = stream->next();
    EXPECT_TRUE(alive(pid));
    // Destroying the stream is the way to cancel. The folder must be gone when the destructor
    // returns, hence no waiting in the next check, while the child may take a moment longer to be
    // reaped.
    stream.reset();
    EXPECT_TRUE(s.tmpEmpty());
    // Killed, not waited for: the child goes long before its two minutes.
    EXPECT_TRUE(test::waitUntil([&] { return !alive(pid); }, 10000));
  }
}
