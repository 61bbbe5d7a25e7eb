/*
 * Drives NoteFiles through its method channel as the app would, and watches what reaches the file
 * manager, mail program and print dialog behind it. The fixture links two messengers in memory:
 * call() sends from the app end and waits, while a handler on that end records the "failed"
 * messages coming back. Replies and failures share one events list, so tests can check their
 * order. The remaining tests call the argument readers, error text and page fitting directly.
 * Printing is checked on a real PDF, which needs pdfinfo and pdftoppm.
 */
#include "host/note_files/note_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <cmath>
#include <limits>

#include "common/engine_api.h"
#include "host/note_files/file_manager.h"
#include "host/note_files/share.h"
#include "host/note_files/system_error.h"
#include "host/ui_task_queue.h"
#include "tests/support/test_support.h"

namespace plumwick::host {
namespace {

// Records the path and answers before showItem returns, with whatever outcome the test has put in
// works.
class FakeFileManager : public FileManager {
 public:
  bool works = true;
  QStringList shown;
  void showItem(const QString& path, std::function<void(bool)> done) override {
    shown << path;
    done(works);
  }
};

// Records each run as one list with the program first, then its arguments. An empty outcome means
// the run succeeded.
class FakeRunner : public ProcessRunner {
 public:
  QString program = "/usr/bin/xdg-email";
  std::optional<SystemError> outcome;
  QList<QStringList> runs;
  // Ignores the name asked for, so the recorded program is the path set above.
  QString find(const QString&) override { return program; }
  void run(const QString& p, const QStringList& arguments,
           std::function<void(std::optional<SystemError>)> done) override {
    runs << (QStringList{p} + arguments);
    done(outcome);
  }
};

// Accepts at once and hands the printer back so the test can point it at a file.
class FakeDialog : public PrintDialogLayer {
 public:
  bool accept = true;
  // Lets a test prove that a print job failed before any dialog was shown.
  int opened = 0;
  bool open(QWidget*, std::shared_ptr<QPrinter>, std::function<void(bool)> done) override {
    ++opened;
    done(accept);
    return true;
  }
};

class NoteFilesTest : public ::testing::Test {
 protected:
  // The link must join both ends before a call can cross. The app-end handler stores only "failed"
  // calls but answers each call with success.
  void SetUp() override {
    BinaryMessenger::link(hostEnd, appEnd);
    appFiles.setMethodCallHandler([this](const MethodCall& call, const MethodResult& result) {
      if (call.method == "failed") events << "failed " + QString::fromStdString(*call.argument.get<std::string>());
      result.success();
    });
    files = std::make_unique<NoteFiles>(&window, &hostFiles, queue, NoteFiles::Layers{fileManager, runner, dialog});
    // Sends the print job to a PDF file in the temporary folder, so no real printer is needed and
    // the pages can be read back.
    files->printer().setPrinterFactory([this] {
      auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setOutputFileName(pdf);
      return printer;
    });
  }
  MethodReply call(const std::string& method, ChannelValue argument) {
    std::optional<MethodReply> reply;
    appFiles.invokeMethod(method, std::move(argument), [&](const MethodReply& r) {
      events << "reply";
      reply = r;
    });
    EXPECT_TRUE(test::waitUntil([&] { return reply.has_value(); }));
    return reply.value_or(MethodReply::error("none", "no reply"));
  }
  // The file format follows from the suffix of the name, so the name needs one that Qt can write.
  QString picture(const QString& name, QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    image.save(path);
    return path;
  }

  QTemporaryDir dir;
  // Built from dir, which therefore has to be declared first.
  QString pdf = dir.filePath("out.pdf");
  BinaryMessenger hostEnd, appEnd;
  MethodChannel hostFiles{&hostEnd, filesChannelName}, appFiles{&appEnd, filesChannelName};
  QWidget window;
  std::shared_ptr<UiTaskQueue> queue = std::make_shared<UiTaskQueue>();
  std::shared_ptr<FakeFileManager> fileManager = std::make_shared<FakeFileManager>();
  std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
  std::shared_ptr<FakeDialog> dialog = std::make_shared<FakeDialog>();
  // Declared after the window, channels and fakes it was given, so it is destroyed before them and
  // its raw pointers to window and hostFiles stay valid for its whole life.
  std::unique_ptr<NoteFiles> files;
  QStringList events;
};

TEST(NoteFilesArguments, StringsAndPagesAreReadTolerantly) {
  EXPECT_EQ(stringArgument(ChannelMap{{"path", "/a/b.pdf"}}, "path"), "/a/b.pdf");
  // A missing key's usual result, an empty string, also stands for a value of the wrong type and
  // for an argument that is no map at all.
  EXPECT_EQ(stringArgument(ChannelMap{{"path", 3}}, "path"), "");
  EXPECT_EQ(stringArgument(ChannelValue("x"), "path"), "");

  const double inf = std::numeric_limits<double>::infinity();
  // Only the first and last entries survive. A size must be a double, so the integer 794 is
  // refused, and it must be finite and above zero once narrowed to float.
  const ChannelList pages{
      ChannelMap{{"image", "/p/1.png"}, {"width", 794.0}, {"height", 1123.0}},
      ChannelMap{{"image", "/p/int.png"}, {"width", 794}, {"height", 1123.0}},
      ChannelValue("not a map"),
      ChannelMap{{"image", "/p/zero.png"}, {"width", 0.0}, {"height", 10.0}},
      ChannelMap{{"image", "/p/neg.png"}, {"width", 10.0}, {"height", -1.0}},
      ChannelMap{{"image", "/p/inf.png"}, {"width", inf}, {"height", 10.0}},
      ChannelMap{{"image", "/p/nan.png"}, {"width", std::nan("")}, {"height", 10.0}},
      ChannelMap{{"image", "/p/huge.png"}, {"width", 1e300}, {"height", 10.0}},  // infinite as a float
      ChannelMap{{"width", 10.5}, {"height", 20.25}},
  };
  const auto read = printPagesArgument(ChannelMap{{"pages", pages}});
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].image, "/p/1.png");
  EXPECT_EQ(read[0].width, 794.0f);
  // A page without a picture path is kept with an empty one; only bad sizes remove a page here.
  EXPECT_EQ(read[1].image, "");
  EXPECT_EQ(read[1].height, 20.25f);
  EXPECT_TRUE(printPagesArgument(ChannelMap{{"pages", "x"}}).empty());
  EXPECT_TRUE(printPagesArgument(ChannelMap{}).empty());
}

TEST(NoteFilesArguments, ErrorTextCarriesTheSignedCode) {
  // The trailing line break is cut before the code is added. With empty text the separating space
  // remains, and errno values are negated: ENOENT is 2 and shows as -2.
  EXPECT_EQ(systemErrorText({"Access is denied.\r\n", -2147024891}), "Access is denied. (-2147024891)");
  EXPECT_EQ(systemErrorText({"", -5}), " (-5)");
  EXPECT_EQ(systemErrorText(errnoError(ENOENT)), "No such file or directory (-2)");
}

TEST_F(NoteFilesTest, RevealAnswersWithTheFileManagersOutcome) {
  const QString file = picture("shown.png", {4, 4}, Qt::red);
  MethodReply r = call("reveal", ChannelMap{{"path", file.toStdString()}});
  EXPECT_EQ(r.kind, MethodReply::Kind::Success);
  EXPECT_EQ(fileManager->shown, QStringList{file});

  // The first three cases keep works true, so their error can only come from the path: missing on
  // disk, not a string, or not given. The last has a real file and fails in the file manager,
  // which gives the other message.
  struct Case {
    ChannelValue argument;
    bool works;
    const char* message;
  } cases[] = {
      {ChannelMap{{"path", dir.filePath("missing.png").toStdString()}}, true, "The file was not found."},
      {ChannelMap{{"path", 42}}, true, "The file was not found."},
      {ChannelMap{}, true, "The file was not found."},
      {ChannelMap{{"path", file.toStdString()}}, false, "Explorer could not show the file."},
  };
  for (const auto& c : cases) {
    // The fake is shared by all cases, so its outcome is set again before each call.
    fileManager->works = c.works;
    r = call("reveal", c.argument);
    EXPECT_EQ(r.kind, MethodReply::Kind::Error);
    EXPECT_EQ(r.code, "reveal");
    EXPECT_EQ(r.message, c.message);
    EXPECT_TRUE(r.details.isNull());
  }
}

TEST_F(NoteFilesTest, ShareStartsTheMailProgramWithTheFile) {
  const QString file = picture("page.png", {4, 4}, Qt::red);
  EXPECT_EQ(call("share", ChannelMap{{"path", file.toStdString()}, {"title", "Maths -- week 3"}}).kind,
            MethodReply::Kind::Success);
  // The reply does not wait for the mail program, so the run may still be to come when call()
  // returns.
  ASSERT_TRUE(test::waitUntil([&] { return !runner->runs.empty(); }));
  // The title travels as one argument of its own, so its spaces and dashes are not split or read
  // as options.
  EXPECT_EQ(runner->runs.first(),
            (QStringList{"/usr/bin/xdg-email", "--subject", "Maths -- week 3", "--attach", file}));
  EXPECT_TRUE(fileManager->shown.isEmpty());
  EXPECT_EQ(events, QStringList{"reply"});
}

TEST_F(NoteFilesTest, ShareFailuresArriveAsFailedAfterTheReply) {
  // Even a missing file gets a successful reply; the problem follows as a separate "failed"
  // message, and the mail program is not started.
  EXPECT_EQ(call("share", ChannelMap{{"path", dir.filePath("gone.pdf").toStdString()}}).kind,
            MethodReply::Kind::Success);
  ASSERT_TRUE(test::waitUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(events, (QStringList{"reply", "failed No such file or directory (-2)"}));
  EXPECT_TRUE(runner->runs.isEmpty());

  // No mail program: the file manager shows the file instead.
  events.clear();
  const QString file = picture("page.png", {4, 4}, Qt::red);
  runner->outcome = SystemError{"The mail program could not take the file.", -3};
  call("share", ChannelMap{{"path", file.toStdString()}});
  ASSERT_TRUE(test::waitUntil([&] { return fileManager->shown.size() == 1; }));
  // The condition is never true, so this just lets 50 ms of events pass. A late "failed" message
  // would then show up in the check below.
  test::waitUntil([] { return false; }, 50);
  EXPECT_EQ(events, QStringList{"reply"});

  // Neither works: the mail program's error comes back.
  events.clear();
  // The runner still holds the -3 outcome from the step before, so now both ways fail.
  fileManager->works = false;
  call("share", ChannelMap{{"path", file.toStdString()}});
  ASSERT_TRUE(test::waitUntil([&] { return events.size() == 2; }));
  EXPECT_EQ(events.last(), "failed The mail program could not take the file. (-3)");
}

TEST_F(NoteFilesTest, OtherMethodsAreNotImplemented) {
  EXPECT_EQ(call("open", ChannelMap{{"path", "/x"}}).kind, MethodReply::Kind::NotImplemented);
  // Method names are matched with their case, so "Reveal" is not "reveal".
  EXPECT_EQ(call("Reveal", ChannelMap{}).kind, MethodReply::Kind::NotImplemented);
}

// Page sizes in points as pdfinfo reads them back.
std::vector<QSizeF> pdfPageSizes(const QString& pdf) {
  QProcess info;
  // With a page range, pdfinfo prints one numbered size line per page, which is the form the
  // pattern below needs; without it there is a single line with no page number.
  info.start("pdfinfo", {"-f", "1", "-l", "100", pdf});
  EXPECT_TRUE(info.waitForFinished(10000));
  std::vector<QSizeF> sizes;
  const QRegularExpression line(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
  for (const auto& m : line.globalMatch(QString::fromUtf8(info.readAllStandardOutput())))
    sizes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
  return sizes;
}

TEST_F(NoteFilesTest, PrintDrawsEachPictureAsAPageOfItsOwnSize) {
  const QString red = picture("1.png", {80, 40}, Qt::red);
  const QString blue = picture("2.png", {30, 60}, Qt::blue);
  // The blue page of width 0 is dropped, so three entries make a PDF of two pages.
  const ChannelList pages{
      ChannelMap{{"image", red.toStdString()}, {"width", 800.0}, {"height", 400.0}},
      ChannelMap{{"image", blue.toStdString()}, {"width", 0.0}, {"height", 400.0}},
      ChannelMap{{"image", blue.toStdString()}, {"width", 300.0}, {"height", 600.0}},
  };
  EXPECT_EQ(call("print", ChannelMap{{"title", "Week 3"}, {"pages", pages}}).kind, MethodReply::Kind::Success);
  // Both conditions are needed: a file that already has bytes may still be in the middle of being
  // written.
  ASSERT_TRUE(test::waitUntil([&] { return !files->printer().busy() && QFileInfo(pdf).size() > 0; }));
  EXPECT_EQ(dialog->opened, 1);
  const auto sizes = pdfPageSizes(pdf);
  ASSERT_EQ(sizes.size(), 2u);
  // Page sizes come in at 96 units per inch and a point is 1/72 inch, so each is scaled by 0.75:
  // 800 x 400 becomes 600 x 300, and 300 x 600 becomes 225 x 450.
  EXPECT_NEAR(sizes[0].width(), 600, 0.5);
  EXPECT_NEAR(sizes[0].height(), 300, 0.5);
  EXPECT_NEAR(sizes[1].width(), 225, 0.5);
  EXPECT_NEAR(sizes[1].height(), 450, 0.5);

  // The first page is red all over, the second blue.
  QProcess render;
  // Ten dots per inch is enough to judge colour: 600 points make about 83 pixels. With fewer than
  // ten pages the output names carry one digit, hence r-1.png and r-2.png.
  render.start("pdftoppm", {"-r", "10", "-png", pdf, dir.filePath("r")});
  ASSERT_TRUE(render.waitForFinished(10000));
  const QImage first(dir.filePath("r-1.png")), second(dir.filePath("r-2.png"));
  ASSERT_FALSE(first.isNull());
  ASSERT_FALSE(second.isNull());
  // Allows a small difference per channel, since colours may shift a little through the PDF and
  // back.
  const auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
  };
  // Two opposite corners show that the picture fills the page without a margin. They are taken one
  // pixel inside, as edge pixels may be blended with the paper.
  EXPECT_TRUE(near(first.pixelColor(1, 1), Qt::red));
  EXPECT_TRUE(near(first.pixelColor(first.width() - 2, first.height() - 2), Qt::red));
  EXPECT_TRUE(near(second.pixelColor(second.width() / 2, second.height() / 2), Qt::blue));
  EXPECT_FALSE(events.contains(QRegularExpression("^failed")));
}

TEST_F(NoteFilesTest, PrintSetupFailureArrivesBeforeTheReply) {
  files->printer().setPrinterFactory([] { return std::shared_ptr<QPrinter>(); });
  EXPECT_EQ(call("print", ChannelMap{{"title", "T"}}).kind, MethodReply::Kind::Success);
  // Checked without waiting: the failure is sent before the reply that call() has already waited
  // for.
  ASSERT_EQ(events.size(), 2);
  EXPECT_TRUE(events[0].startsWith("failed "));
  EXPECT_EQ(events[1], "reply");
  EXPECT_EQ(dialog->opened, 0);
}

TEST_F(NoteFilesTest, PictureGoneBeforePrintingIsReported) {
  const ChannelList pages{
      ChannelMap{{"image", dir.filePath("deleted.png").toStdString()}, {"width", 100.0}, {"height", 100.0}}};
  EXPECT_EQ(call("print", ChannelMap{{"title", "T"}, {"pages", pages}}).kind, MethodReply::Kind::Success);
  // Here the printer is set up properly and the job fails only when the picture is loaded, so the
  // message comes after the reply, not before it.
  ASSERT_TRUE(test::waitUntil([&] { return events.size() == 2; }));
  EXPECT_TRUE(events[1].startsWith("failed The page picture")) << events[1].toStdString();
}

TEST_F(NoteFilesTest, CancelledDialogPrintsNothing) {
  dialog->accept = false;
  const ChannelList pages{
      ChannelMap{{"image", picture("1.png", {8, 8}, Qt::red).toStdString()}, {"width", 100.0}, {"height", 100.0}}};
  call("print", ChannelMap{{"title", "T"}, {"pages", pages}});
  // Gives a job that wrongly went ahead time to write its file before the absence is checked.
  test::waitUntil([] { return false; }, 50);
  EXPECT_FALSE(QFile::exists(pdf));
  EXPECT_EQ(events, QStringList{"reply"});
}

TEST(PrintFit, PageIsScaledByTheSmallerRatioAndCentred) {
  // The ratios are 800/1000 = 0.8 and 800/500 = 1.6. The smaller gives 800 x 400, and the 400 left
  // over in height is split into 200 above and 200 below.
  EXPECT_EQ(fitPage({1000, 500}, {800, 800}), QRectF(0, 200, 800, 400));
  EXPECT_EQ(fitPage({500, 1000}, {800, 800}), QRectF(200, 0, 400, 800));
  // A zero page side or a NaN in the target area gives an empty rectangle instead of a division by
  // zero or NaN coordinates.
  EXPECT_EQ(fitPage({0, 500}, {800, 800}), QRectF());
  EXPECT_EQ(fitPage({100, 100}, {800, std::nan("")}), QRectF());
}

}  // namespace
}  // namespace plumwick::host
