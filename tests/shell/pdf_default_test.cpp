/*
 * Tests when the app suggests itself as the PDF program, and how that answer is put together from
 * the registered open command, the user's choice and the machine's class. The first tests feed
 * those values through a fake registry. The later ones use XdgRegistry, which gets them from
 * desktop files and an association tool, first the real one and then a shell script. Those tests
 * redirect environment variables of the whole process to temporary folders and restore them at the
 * end.
 */
#include "app/shell/pdf_default.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/platform/registry.h"
#include "tests/support/test_support.h"

using namespace plumwick;

namespace {

const QString exe = "/opt/Plumwick/plumwick";

TEST(PdfDefaultSuggestion, FollowsTheRegisteredCommandAndTheUsersChoice) {
  struct Case {
    const char* name;
    // An empty optional leaves the value out of the fake registry, which is different from storing
    // an empty text.
    std::optional<QString> command, choice, machine;
    bool suggest;
  };
  const QString ours = R"("/opt/Plumwick/plumwick" "%1")";
  // A suggestion needs two things: the registered command runs this very executable, and PDFs go
  // to some other program. Paths and class names are compared without regard to case, so
  // /OPT/plumwick/PLUMWICK matches and "plumwick.pdf" is ours. The user's choice outranks the
  // machine class: with Plumwick.PDF chosen, the machine's "Other" does not matter. If neither is
  // set there is nothing to replace, and the answer is false.
  const std::vector<Case> cases{
      {"another program chosen", ours, "org.other.Viewer.desktop", std::nullopt, true},
      {"command in other letter case", R"("/OPT/plumwick/PLUMWICK" %f)", "Other", std::nullopt, true},
      {"own class chosen", ours, "Plumwick.PDF", "Other", false},
      {"own application chosen", ours, R"(Applications\Plumwick.exe)", std::nullopt, false},
      {"class of a copy in another folder", R"("/home/pupil/plumwick" %f)", "Other", std::nullopt, false},
      {"unquoted command", "/opt/Plumwick/plumwick %f", "Other", std::nullopt, false},
      {"no registered command", std::nullopt, "Other", std::nullopt, false},
      {"no choice, machine class is another", ours, std::nullopt, "AcroExch.Document", true},
      {"no choice, machine class is ours", ours, std::nullopt, "plumwick.pdf", false},
      {"neither choice nor machine class", ours, std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new registry for each case, so values from the row before cannot leak in.
    FakeRegistry reg;
    if (c.command) reg.values[{RegistryKeys::pdfOpenCommand, ""}] = *c.command;
    if (c.choice) reg.values[{RegistryKeys::userPdfChoice, "ProgId"}] = *c.choice;
    if (c.machine) reg.values[{RegistryKeys::machinePdfClass, ""}] = *c.machine;
    EXPECT_EQ(test::await(pdfDefaultSuggestion(reg, exe, false)), c.suggest);
  }
}

TEST(PdfDefaultSuggestion, AutomationAndAMissingRegistryAnswerFalse) {
  FakeRegistry reg;
  // These values would lead to a suggestion, so the false below is due to the automation flag
  // alone.
  reg.values[{RegistryKeys::pdfOpenCommand, ""}] = R"("/opt/Plumwick/plumwick" %f)";
  reg.values[{RegistryKeys::userPdfChoice, "ProgId"}] = "Other";
  EXPECT_FALSE(test::await(pdfDefaultSuggestion(reg, exe, true)));
  // Under automation the answer is given before the registry is touched at all.
  EXPECT_EQ(reg.reads, 0);
  reg.unavailable = true;
  EXPECT_FALSE(test::await(pdfDefaultSuggestion(reg, exe, false)));
  // A tool that cannot be started counts as a missing registry and gives false, not an error.
  XdgRegistry missing("/nonexistent/xdg-mime");
  EXPECT_FALSE(test::await(pdfDefaultSuggestion(missing, exe, false)));
}

TEST(PdfDefaultSuggestion, OtherFailuresReachTheCaller) {
  // Fails for the user's choice alone; the command is still read normally. An unavailable registry
  // is swallowed as "no", but an unexpected error like this one must come through the future.
  struct Broken : FakeRegistry {
    QFuture<std::optional<QString>> read(const QString& key, const QString& value) override {
      if (key == RegistryKeys::userPdfChoice) throw std::runtime_error("broken");
      return FakeRegistry::read(key, value);
    }
  } reg;
  reg.values[{RegistryKeys::pdfOpenCommand, ""}] = R"("/opt/Plumwick/plumwick" %f)";
  auto f = pdfDefaultSuggestion(reg, exe, false);
  // Lets the future finish without taking its result, so that the exception is thrown inside the
  // expectation.
  test::waitUntil([&] { return f.isFinished(); });
  EXPECT_THROW(f.result(), std::runtime_error);
}

TEST(XdgRegistry, DesktopFileCommandIsQuotedOnlyForPdfPrograms) {
  struct Case {
    const char* text;
    std::optional<QString> command;
  };
  // A bare program path gains quotes and one already quoted keeps them, so /opt/p/plumwick %f
  // becomes "/opt/p/plumwick" %f. Arguments are carried over, not added. There is no command if
  // application/pdf is missing from the types, or if Exec stands in another group than [Desktop
  // Entry].
  const Case cases[] = {
      {"[Desktop Entry]\nExec=/opt/p/plumwick %f\nMimeType=text/plain;application/pdf;\n", R"("/opt/p/plumwick" %f)"},
      {"[Desktop Entry]\nExec=\"/opt/my p/plumwick\" %f\nMimeType=application/pdf\n", R"("/opt/my p/plumwick" %f)"},
      {"[Desktop Entry]\nExec=/opt/p/plumwick\nMimeType=application/pdf;\n", R"("/opt/p/plumwick")"},
      {"[Desktop Entry]\nExec=/opt/p/plumwick %f\nMimeType=image/png;\n", std::nullopt},
      {"[Desktop Action x]\nExec=/x %f\n[Desktop Entry]\nMimeType=application/pdf;\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(XdgRegistry::pdfCommandOf(c.text), c.command) << c.text;
}

// The desktop's real association tool, against a private set of folders.
TEST(XdgRegistry, ReadsTheDesktopsAnswers) {
  QTemporaryDir dir;
  const QStringList vars{"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"};
  // Kept as raw bytes, because qgetenv returns a null array for an unset variable and the restore
  // at the end depends on that.
  std::vector<std::pair<QByteArray, QByteArray>> saved;
  for (const QString& v : vars) saved.emplace_back(v.toLatin1(), qgetenv(v.toLatin1()));
  qputenv("XDG_CONFIG_HOME", dir.filePath("config").toLocal8Bit());
  qputenv("XDG_DATA_HOME", dir.filePath("data").toLocal8Bit());
  // This folder is never created, so programs and defaults installed on the machine cannot
  // influence the answers.
  qputenv("XDG_DATA_DIRS", dir.filePath("none").toLocal8Bit());
  qputenv("XDG_CONFIG_DIRS", dir.filePath("none").toLocal8Bit());
  QDir().mkpath(dir.filePath("config"));
  QDir().mkpath(dir.filePath("data/applications"));
  // A failed assertion in here leaves just the lambda; the test itself carries on.
  const auto write = [&](const QString& name, const QByteArray& text) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  };
  XdgRegistry reg;
  const auto choice = [&] { return test::await(reg.read(RegistryKeys::userPdfChoice, "ProgId")); };
  EXPECT_EQ(choice(), std::nullopt);  // no PDF program at all

  // The tool names only programs that exist.
  const QString program = dir.filePath("bin/plumwick");
  QDir().mkpath(dir.filePath("bin"));
  // Any runnable file will do, as the program is looked up but not started.
  ASSERT_TRUE(QFile::copy("/bin/true", program));
  write("data/applications/plumwick.desktop", "[Desktop Entry]\nType=Application\nName=Plumwick\nExec=" +
                                                  program.toLocal8Bit() + " %f\nMimeType=application/pdf;\n");
  write("data/applications/other.desktop",
        "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/cat %f\nMimeType=application/pdf;\n");
  write("config/mimeapps.list", "[Default Applications]\napplication/pdf=other.desktop\n");
  // Another program's desktop file name comes back unchanged, while our own is translated to the
  // class Plumwick.PDF, the name the suggestion compares with.
  EXPECT_EQ(choice(), QString("other.desktop"));
  write("config/mimeapps.list", "[Default Applications]\napplication/pdf=plumwick.desktop\n");
  EXPECT_EQ(choice(), QString("Plumwick.PDF"));
  EXPECT_EQ(test::await(reg.read(RegistryKeys::pdfOpenCommand, "")), '"' + program + "\" %f");
  // The desktop has no counterpart to the machine class or to unrelated keys, so these read as
  // absent and do not fail.
  EXPECT_EQ(test::await(reg.read(RegistryKeys::machinePdfClass, "")), std::nullopt);
  EXPECT_EQ(test::await(reg.read(R"(HKCR\OneNote.Section)", "")), std::nullopt);

  write("config/mimeapps.list", "[Default Applications]\napplication/pdf=other.desktop\n");
  EXPECT_TRUE(test::await(pdfDefaultSuggestion(reg, program, false)));
  // Same desktop state, but the registered command belongs to a different executable than the one
  // asking.
  EXPECT_FALSE(test::await(pdfDefaultSuggestion(reg, "/elsewhere/plumwick", false)));

  // A variable that was unset is removed again, since setting it to an empty text would not be the
  // same state.
  for (const auto& [name, value] : saved)
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value);
}

}  // namespace

namespace {

// A stand-in for the desktop's association tool: it keeps the PDF program in
// a file next to itself and logs every call.
QString fakeXdgMime(const QTemporaryDir& dir, int failWith = 0) {
  // Returns the path of the script. Its "calls" and "default" files are found through the script's
  // own folder, so each temporary folder has a tool with separate state.
  const QString tool = dir.filePath("bin/xdg-mime");
  QDir().mkpath(dir.filePath("bin"));
  QByteArray script = "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/calls\"\n";
  // Comes after the logging and before any handling: a refusing tool still records the call, but
  // answers no query and changes no default.
  if (failWith) script += "echo 'cannot write mimeapps.list' >&2\nexit " + QByteArray::number(failWith) + "\n";
  // A query with nothing stored prints nothing and still exits with 0, so "no default" does not
  // look like a failure.
  script +=
      "if [ \"$1\" = query ]; then cat \"$(dirname \"$0\")/default\" 2>/dev/null; exit 0; fi\n"
      "if [ \"$1\" = default ]; then echo \"$2\" > \"$(dirname \"$0\")/default\"; fi\n";
  test::writeFile(tool, script);
  // Without the execute permission the script could not be started as a program.
  QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return tool;
}

}  // namespace

// Not registered, registered but another program's, then made the default
// by the card's button: only the middle state suggests it.
TEST(PdfDefaultOffer, FollowsTheDesktopFileAndTheToolsAnswerAndTheButtonSetsIt) {
  QTemporaryDir dir;
  const QByteArray savedData = qgetenv("XDG_DATA_HOME"), savedPath = qgetenv("PATH");
  qputenv("XDG_DATA_HOME", dir.filePath("data").toLocal8Bit());
  // The fake's folder goes in front, and the old path stays behind it because the script itself
  // needs cat and dirname.
  qputenv("PATH", dir.filePath("bin").toLocal8Bit() + ":" + savedPath);
  const QString tool = fakeXdgMime(dir);
  const QString program = dir.filePath("bin/plumwick");
  test::writeFile(dir.filePath("bin/default"), "other.desktop\n");
  XdgRegistry reg(tool);
  EXPECT_FALSE(test::await(pdfDefaultSuggestion(reg, program, false)));  // no desktop file
  test::writeFile(dir.filePath("data/applications/plumwick.desktop"),
                  "[Desktop Entry]\nType=Application\nName=Plumwick\nExec=" + program.toLocal8Bit() +
                      " %f\nMimeType=application/pdf;\n");
  // The desktop file now registers our command while the tool still answers other.desktop, so both
  // conditions for a suggestion hold.
  EXPECT_TRUE(test::await(pdfDefaultSuggestion(reg, program, false)));
  test::await(setDesktopPdfDefault(tool));
  // Compares a whole logged line, so the arguments and their order must be exactly these.
  EXPECT_TRUE(QString::fromUtf8(test::readFile(dir.filePath("bin/calls")))
                  .split('\n')
                  .contains("default plumwick.desktop application/pdf"));
  // The script stored plumwick.desktop on that call, so the next query names us and the suggestion
  // goes away.
  EXPECT_FALSE(test::await(pdfDefaultSuggestion(reg, program, false)));

  // A tool that refuses hands its reason on; one that is missing cannot start.
  const auto failure = [](QFuture<void> f) -> QString {
    try {
      test::await(f);
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    return {};
  };
  // A folder of its own, so that the refusing script does not overwrite the working one.
  QTemporaryDir other;
  EXPECT_TRUE(failure(setDesktopPdfDefault(fakeXdgMime(other, 3))).contains("cannot write mimeapps.list"));
  EXPECT_FALSE(failure(setDesktopPdfDefault(dir.filePath("missing/xdg-mime"))).isEmpty());
  qputenv("PATH", savedPath);
  if (savedData.isNull())
    qunsetenv("XDG_DATA_HOME");
  else
    qputenv("XDG_DATA_HOME", savedData);
}
