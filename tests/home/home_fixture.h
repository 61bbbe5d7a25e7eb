#pragma once
// A launcher state on a temporary PLUMWICK_HOME without widgets: the clock
// moves only when a test moves it, problem messages and boot steps are
// recorded, and the route stack's presenter is a recorder whose editors a
// test draws and ends by hand (with a final save the test may hold back or
// fail).
#include <QPromise>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "app/base/app_module.h"
#include "app/base/frame_clock.h"
#include "app/home/launcher_state.h"
#include "app/home/navigator.h"
#include "tests/support/test_support.h"

namespace plumwick::test {

// Plays the editors: shows nothing, ends a route's editor when it is taken
// off (its final save is `save`, a ready one unless a test holds it).
class EditorRecorder : public RoutePresenter {
 public:
  void show(const NoteRouteRef& route) override { shown.push_back(route); }
  void hide(const NoteRouteRef& route) override {
    hidden.push_back(route);
    end(route);
  }
  void flush(const NoteRouteRef& route) override {
    flushed.push_back(route);
    end(route);
  }
  void settled(const NoteRouteRef& route) override { madeOpaque.push_back(route); }

  // The editor's first drawn frame.
  static void draw(const NoteRouteRef& route) {
    if (route->page().onShown) route->page().onShown();
  }
  void end(const NoteRouteRef& route);

  std::vector<NoteRouteRef> shown, hidden, flushed, madeOpaque;
  // When set, the next editor to end hands this over as its final save.
  std::optional<QFuture<void>> nextSave;
};

struct HomeFixture {
  QTemporaryDir dir;
  QString notes = dir.filePath("notes");
  QString state = dir.filePath("state");
  ManualFrameClock clock;
  Lab flags;
  QSizeF screen{1280, 800};
  QStringList steps;
  struct Problem {
    QString title, message;
  };
  std::vector<Problem> problems;
  bool convertNotes = false;
  bool reducedMotion = false;
  FileOps* ops = nullptr;  // the real file layer when none
  QString hostName;        // names the note store's second PDFs; the computer's when empty
  std::function<QFuture<bool>()> pdfDefault;
  std::function<QFuture<std::optional<QString>>(const QString&)> chooseFolder;
  std::function<QFuture<std::optional<QString>>(std::vector<ChooserRow>, QString)> showChooser;
  // The one-line questions asked (title, hint, start) and the answer given.
  struct Question {
    QString title, hint, start;
  };
  std::vector<Question> asked;
  std::optional<QString> answer;
  // The OneNote dialogs, and the confirmations shown.
  std::function<QFuture<std::optional<QList<OneNoteBook>>>(const NotebookChoice&)> chooseNotebooks;
  QStringList dones;
  // The undo offers shown, each with its undo; the colour dialog's answer and
  // the current colours it was shown with; the paths revealed and the
  // desktop's PDF default.
  struct UndoOffer {
    QString text;
    std::function<void()> undo;
  };
  std::vector<UndoOffer> undos;
  std::optional<std::uint32_t> colourAnswer;
  std::vector<std::uint32_t> colourShown;
  std::function<QFuture<void>(const QString&)> reveal;
  std::function<QFuture<void>()> setPdfDefault;
  EditorRecorder editors;
  // Last word on the environment before the state is made.
  std::function<void(LauncherState::Env&)> adjust;
  std::unique_ptr<LauncherState> s;

  HomeFixture();
  ~HomeFixture();
  // A fresh launcher state on the same folders (a new start of the program).
  LauncherState& make();
  // make(), start() and wait until the first listing is in place.
  LauncherState& boot();
  // Runs the event loop, drawing a frame of the manual clock between looks,
  // until the condition holds.
  bool drawUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
  // Runs the event loop until no note is open and every closed note's close
  // handling has finished.
  bool settle(int timeoutMs = 10000);
  QString at(const QString& relative) const { return notes + "/" + relative; }
  // The top route of the stack, or none.
  NoteRouteRef top() const { return s->navigator().top(); }
  bool problemShown(const QString& title) const;
};

// A folder note with one text page holding `text`, named `name` in `folder`.
QString writeFolderNote(const QString& folder, const QString& name, const QString& text = {},
                        const QString& title = {});
// A packed note PDF at `pdf` whose text page holds `text`.
void writePackedNote(const QString& pdf, const QString& text);
// A PDF of blank pages (no packed note).
QByteArray blankPdf(int pages);
// The text of the first page of a note folder's manifest, or empty.
QString firstPageText(const QString& folder);

}  // namespace plumwick::test
