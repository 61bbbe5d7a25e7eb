/*
 * Builds a LauncherState whose hooks write to the fixture's own lists, so a test can drive the
 * home without dialogs and read afterwards what was asked, shown or finished. Tests set the
 * fixture's fields first, then call make() or boot(), and let time pass through drawUntil() and
 * settle(). The free functions below write the notes and PDFs such a test starts from, and read a
 * note's text back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "app/container/pack_tools.h"
#include "app/model/styled_display.h"
#include "app/model/text_box_geometry.h"
#include "tests/home/home_fixture.h"
#include "tests/support/pdf_bytes.h"

namespace plumwick::test {

void EditorRecorder::end(const NoteRouteRef& route) {
  if (!route->page().done) return;
  // A nextSave set by the test serves one close only; later closes get a save that is already
  // finished.
  QFuture<void> save = nextSave.value_or(QtFuture::makeReadyFuture());
  nextSave.reset();
  route->page().done(save);
}

HomeFixture::HomeFixture() {
  flags.set("designC", true);
}

HomeFixture::~HomeFixture() {
  // The state goes first, while the lists and the clock its hooks point to are still alive.
  s.reset();
}

LauncherState& HomeFixture::make() {
  // Without this, make_unique would build the new state while the old one still held the same
  // notes.
  s.reset();
  LauncherState::Env env;
  env.clock = &clock;
  env.lab = &flags;
  env.screenSize = [this] { return screen; };
  env.reducedMotion = [this] { return reducedMotion; };
  env.problem = [this](const QString& title, const QString& message, const std::optional<QString>&) {
    problems.push_back({title, message});
  };
  env.step = [this](const QString& step) { steps << step; };
  env.convertNotes = convertNotes;
  env.ops = ops;
  env.hostName = hostName;
  env.pdfDefaultSuggestion = pdfDefault;
  env.chooseFolder = chooseFolder;
  env.showChooser = showChooser;
  env.ask = [this](const QString& title, const QString& hint, const QString& start, const QString&,
                   std::optional<QRectF>) {
    asked.push_back({title, hint, start});
    return QtFuture::makeReadyFuture(answer);
  };
  env.chooseNotebooks = chooseNotebooks;
  env.done = [this](const QString& text) { dones << text; };
  env.undo = [this](const QString& text, std::function<void()> undo) { undos.push_back({text, std::move(undo)}); };
  env.chooseColour = [this](std::uint32_t current) {
    colourShown.push_back(current);
    return QtFuture::makeReadyFuture(colourAnswer);
  };
  env.reveal = reveal;
  env.setPdfDefault = setPdfDefault;
  // Runs last, so a test can replace any hook set above. Fields assigned directly, such as ops,
  // must be set before make(); answer and screen are read at each call.
  if (adjust) adjust(env);
  s = std::make_unique<LauncherState>(notes, state, env);
  s->navigator().setPresenter(&editors);
  return *s;
}

LauncherState& HomeFixture::boot() {
  make();
  s->start();
  EXPECT_TRUE(drawUntil([&] { return s->listing().has_value() || s->bootError().has_value(); }, 20000));
  return *s;
}

bool HomeFixture::drawUntil(const std::function<bool()>& condition, int timeoutMs) {
  return waitUntil(
      [&] {
        if (condition()) return true;
        clock.drawFrame();
        return false;
      },
      timeoutMs);
}

bool HomeFixture::settle(int timeoutMs) {
  // Every note put on the screen has been closed, and its close handling ran.
  return waitUntil([&] { return !s->noteOpen() && steps.count("note on screen") == steps.count("note closed"); },
                   timeoutMs);
}

bool HomeFixture::problemShown(const QString& title) const {
  for (const auto& p : problems)
    if (p.title == title) return true;
  return false;
}

QString writeFolderNote(const QString& folder, const QString& name, const QString& text, const QString& title) {
  const QString note = folder + "/" + name;
  QByteArray manifest = R"({"v":2,)";
  // The title goes in unescaped, so it must hold no quotes or backslashes.
  if (!title.isEmpty()) manifest += R"("title":")" + title.toUtf8() + R"(",)";
  manifest += R"("pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"}]})";
  writeFile(note + "/plumwick.json", manifest);
  writeFile(note + "/note.md", text.toUtf8());
  return note;
}

QByteArray blankPdf(int pages) {
  // The entry at index i is PDF object i + 1. The second slot waits for the page tree, whose Kids
  // are known only after the loop: two pages become objects 3 and 4.
  std::vector<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {}};
  QByteArray kids;
  for (int p = 0; p < pages; ++p) {
    kids += QByteArray::number(int(objects.size()) + 1) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
  return makePdf(objects);
}

void writePackedNote(const QString& pdf, const QString& text) {
  static const textBox::Look look{MdTheme(0xFF4F7CF7)};
  QTemporaryDir note;
  writeFile(note.filePath("plumwick.json"),
            R"({"v":2,"pages":[{"id":"t1","kind":"flow","md":"pages/t1.md","ink":"pages/t1.ink.json"}]})");
  writeFile(note.filePath("pages/t1.md"), text.toUtf8() + "\n");
  QDir().mkpath(QFileInfo(pdf).absolutePath());
  writeNotePdf(note.path(), pdf, packToolsFor(look));
}

QString firstPageText(const QString& folder) {
  // An empty file counts as absent, and the next name is tried.
  for (const QString& name : {QString("pages/t1.md"), QString("note.md")}) {
    const QByteArray bytes = readFile(folder + "/" + name);
    if (!bytes.isEmpty()) return QString::fromUtf8(bytes).trimmed();
  }
  return {};
}

}  // namespace plumwick::test
