#pragma once
// The launcher's state: everything the home side holds for the life of the
// program (the library, the device state, the note store, the card cache,
// the shown place and listing, the open tabs and note routes), and the
// operations that change it: the boot, opening and closing notes, the
// refresh of the shown folder, places and tabs. It has no widgets: the views
// rebuild from it when it says `changed`, and what it needs of the screen
// (its size, problem messages, the route stack's presenter) comes in
// through Env, so tests drive it without a window.
//
// The operations that wait are coroutines (future_await.h); they take their
// arguments by value, as a reference would not outlive the caller's turn.
//
// Failures stop at the edge of each action: an operation that throws is
// traced and shown (a problem message, or the error screen when the boot
// fails), never left to escape into the event loop.
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/base/swap_file.h"
#include "app/home/folder_chooser.h"
#include "app/home/navigator.h"
#include "app/home/space_choices.h"
#include "app/library/note_library.h"
#include "app/library/spaces.h"
#include "app/onenote/onenote_desktop.h"

namespace plumwick {

class DeviceState;
class FrameClock;
class ImportedPlace;
class Inbox;
class Lab;
class LibraryWorker;
class NoteCards;
class NoteStore;
class NotebookChoice;
class OneNoteCard;

// The palette colour of a name without a colour of its own: the sum of its
// UTF-16 code units picks one of seven.
std::uint32_t autoColour(const QString& name);

// The places of the home screen, in their order.
enum class Place { notes, imported, unsorted, trash, settings };

// A folder entered below the shown semester.
struct TrailEntry {
  std::uint32_t colour = 0;
  QString folder;
  QString name;
};

struct UnfiledNote {
  QString folder;
  QString title;
};

// One open-note tab.
struct NoteTab {
  QString note;  // the note's path relative to the library root
  QString title;
  std::uint32_t colour = 0;
  std::function<void()> onOpen;
  std::function<void()> onClose;
};

// The list of open-note tabs; the tab strips and every open editor listen.
class NoteTabs : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  const std::vector<NoteTab>& list() const { return tabs; }
  void set(std::vector<NoteTab> list);
  // The shared list that stays empty, for an editor opened without tabs.
  static NoteTabs& none();

 signals:
  void changed();

 private:
  std::vector<NoteTab> tabs;
};

class LauncherState : public QObject {
  Q_OBJECT
 public:
  static constexpr std::int64_t doneWaitUs = 5'000'000;
  static constexpr std::int64_t idleSaveEveryUs = 30'000'000;
  static constexpr std::int64_t refreshRetryUs = 400'000;
  static constexpr int refreshAttempts = 5;
  static constexpr int closeRetries = 15;
  static constexpr int closeRetryMs = 400;
  static constexpr std::int64_t openWaitUs = 60'000;
  static constexpr int openWaitChecks = 100;
  static constexpr double tabbedFrom = 600;

  // What the state needs from the program and the screen.
  struct Env {
    FrameClock* clock = nullptr;  // waits and retries; the window's clock when none
    FileOps* ops = nullptr;       // the library's file layer; the real one when none
    Lab* lab = nullptr;           // the feature flags; the program's when none
    // The window's size in logical pixels.
    std::function<QSizeF()> screenSize;
    std::function<bool()> reducedMotion;
    // Shows a problem message: title, what to do, the error's text.
    std::function<void(const QString&, const QString&, const std::optional<QString>&)> problem;
    // Closes the menus and dialogs over the home.
    std::function<void()> closeOverlays;
    // The folder chooser for filing a note: the chosen folder, or none.
    // Tests set it; the program leaves it and shows the chooser's rows.
    std::function<QFuture<std::optional<QString>>(const QString& note)> chooseFolder;
    // Shows the folder chooser's rows under a title: the chosen folder, or none.
    std::function<QFuture<std::optional<QString>>(std::vector<ChooserRow> rows, QString title)> showChooser;
    // Whether to offer making the program the default PDF program.
    std::function<QFuture<bool>()> pdfDefaultSuggestion;
    // The Documents folder for the library when no notes folder is given.
    std::optional<QString> documents;
    // Whether closed folder notes outside Unsorted become PDF notes.
    std::optional<bool> convertNotes;
    // The microsecond clock of the note store; the computer's name for its
    // second PDFs (empty: the real ones).
    std::function<std::int64_t()> storeClockUs;
    QString hostName;
    // Records each step of the boot by name (tests check their order).
    std::function<void(const QString&)> step;
    // The name question: title, hint, starting text, confirm label and the
    // anchor it stands beside (none: a dialog); the answer, or none when dismissed.
    std::function<QFuture<std::optional<QString>>(const QString&, const QString&, const QString&, const QString&,
                                                  std::optional<QRectF>)>
        ask;
    // Confirms a finished action with a short message.
    std::function<void(const QString&)> done;
    // The dialog that chooses OneNote notebooks: the ticked ones, or none.
    std::function<QFuture<std::optional<QList<OneNoteBook>>>(const NotebookChoice&)> chooseNotebooks;
    // Offers to undo a finished action with a short message.
    std::function<void(const QString&, std::function<void()>)> undo;
    // The colour dialog with the card's current colour: the picked one, or none.
    std::function<QFuture<std::optional<std::uint32_t>>(std::uint32_t current)> chooseColour;
    // Shows a file or folder in the file manager; fails with the reason.
    std::function<QFuture<void>(const QString& path)> reveal;
    // Makes the program the desktop's PDF program; fails with the reason.
    std::function<QFuture<void>()> setPdfDefault;
    // The update notice's card while there is a notice; none without one.
    std::function<bool()> updateShown;
    std::function<QWidget*()> updateCard;
    // The space switcher's panel at an anchor (window coordinates): the pick, or none.
    std::function<QFuture<std::optional<SwitcherChoice>>(std::vector<Space>, Space, Semester, QRectF)> switcher;
    // The new-space and new-semester dialogs: the answer, or none when cancelled.
    std::function<QFuture<std::optional<NewSpaceAnswer>>()> askNewSpace;
    std::function<QFuture<std::optional<NewSemesterAnswer>>(NewSemesterQuestion)> askNewSemester;
    // The local time that proposes semester names; the computer's when none.
    std::function<QDateTime()> localNow;
  };

  LauncherState(std::optional<QString> notesFolder, std::optional<QString> stateFolder, Env env,
                QObject* parent = nullptr);
  ~LauncherState() override;

  Navigator& navigator() { return routesOnScreen; }
  NoteTabs& noteTabs() { return tabs; }

  // Listens to outside opens, then starts the boot (both once).
  void start();
  // The boot, in its order; finishes when the first listing is in place. A
  // failure is kept in `bootError` and finishes the future with it.
  QFuture<void> boot();
  // The boot again after it failed (the error screen's retry).
  void retryBoot();
  // A note folder to open at start in place of the last note ("--note").
  void openAtStart(const QString& note) { startNote = note; }

  // Opening and closing notes. `open` finishes once the note has closed
  // and its close handling has started.
  QFuture<void> open(const QString& note, std::optional<std::uint32_t> accent = std::nullopt, bool animate = true,
                     bool openMap = false, bool replace = false);
  // Whether notes open as tabs: design C on and a window at least 600 wide.
  bool tabbed() const;
  // Takes the note routes off the stack, which closes the open note.
  void toHome();
  QFuture<void> openTab(QString id);
  QFuture<void> closeTab(QString id);
  void readTabs();

  // Outside PDFs.
  QFuture<void> openExternal(const QString& path);
  // The folder chooser for `thing` (a note or folder to place; none for a
  // place for something new): the chosen folder, or none. `filing` chooses
  // where a note from the inbox goes rather than where a move puts it.
  QFuture<std::optional<QString>> chooseFolder(std::optional<QString> thing, bool filing = false,
                                               std::optional<QString> title = std::nullopt);

  // Places, folders and refresh.
  QFuture<void> goPlace(Place place);
  QFuture<void> show(Space space, Semester semester);
  QFuture<void> refresh();
  // Enters a folder of the listing, or goes back up to `depth` trail entries.
  QFuture<void> enter(FolderInfo folder);
  QFuture<void> goTo(int depth);
  // The space switcher at `anchor` (window coordinates), then its pick.
  QFuture<void> openSwitcher(QRectF anchor);
  // Asks for and makes a space, or a semester of the shown space, and shows it.
  QFuture<void> newSpace();
  QFuture<void> newSemester();
  // Reads the spaces again and shows the newest semester of the space at
  // `rel` (relative to the library folder), else of the first space.
  QFuture<void> showNew(QString rel);
  // The system back action; false when the home leaves it to the system.
  bool back();
  // The shown folder.
  QString here() const;
  QString relOf(const Space& space) const;
  std::uint32_t colourOf(const QString& name) const;

  // Makes a note named after today in the shown folder and opens it.
  QFuture<void> newNote();
  // Asks for a name and makes a subject (at the top) or topic folder; the
  // question stands beside `anchor` (window coordinates) when one is given.
  QFuture<void> newFolder(std::optional<QRectF> anchor = std::nullopt);
  // Makes a folder note of a chosen PDF in the shown folder and opens it.
  QFuture<void> importPdf();
  // Makes a note of one canvas page and opens the canvas for editing.
  QFuture<void> newMapNote();
  // Whether the create tile offers its fourth cell: at the top, OneNote found.
  bool moreImports() const;
  bool oneNoteAvailable() const;

  // The home actions (home_actions.cpp): a note or folder renamed, moved,
  // trashed with an undo offer or coloured; a trashed item put back; a
  // folder shown in the file manager.
  QFuture<void> rename(QString entity, QString name);
  QFuture<void> moveTo(QString entity);
  QFuture<void> moveInto(QString item, QString folder);
  QFuture<void> deleteItem(QString entity, QString name);
  QFuture<void> pickColour(QString folder, std::uint32_t colour);
  QFuture<void> restoreTrashed(Trashed item);
  QFuture<void> showFolder(QString folder);
  bool canMove(const QString& item, const QString& folder) const;

  // The default-PDF offer: makes the program the desktop's PDF program, or
  // reports a problem; dismissing hides the card for good on this computer.
  QFuture<void> openPdfDefaults();
  void dismissPdfDefault();

  // The exit's work: every open editor ends at once and its final save is
  // awaited, then open PDF notes and running close handlings are written
  // back. The program waits for it at most 20 s. It is the exit hook while
  // a note is open or its close handling runs.
  QFuture<void> exitWork();

  // Runs an action from the screen: a failure is traced and shown as a
  // problem message instead of escaping into the event loop.
  void act(QFuture<void> action, const QString& what);

  // -- The fields (read by the views and the tests) --
  bool booted() const { return bool(device); }
  const std::optional<QString>& bootError() const { return bootFailure; }
  NoteLibrary* library() const;
  NoteStore* noteStore() const;
  NoteCards* cards() const;
  Inbox* inbox() const;
  const std::shared_ptr<DeviceState>& deviceState() const { return device; }
  const std::vector<Space>& spaceList() const { return spaces; }
  const std::optional<Space>& currentSpace() const { return shownSpace; }
  const std::optional<Semester>& currentSemester() const { return shownSemester; }
  const std::vector<TrailEntry>& trail() const { return folders; }
  Place currentPlace() const { return place; }
  const std::optional<Listing>& listing() const { return shownListing; }
  const std::optional<LatestNote>& latest() const { return latestNote; }
  const std::vector<UnfiledNote>& unfiled() const { return unfiledNotes; }
  const std::optional<std::vector<Trashed>>& trashed() const { return trashList; }
  const std::optional<QString>& openId() const { return editing; }
  int opens() const { return openings; }
  bool noteOpen() const { return opening; }
  // A closed note's close handling (write-back, renaming, filing) still runs.
  bool closingNotes() const;
  const std::optional<QString>& openFolder() const { return editedFolder; }
  bool entrance() const { return entering; }
  bool offerPdfDefault() const { return pdfDefaultOffered; }
  bool movingBack() const { return wentUp; }
  std::vector<NoteRouteRef> routes() const;
  void setLastTap(std::optional<QPointF> at) { lastTap = at; }

  // The unseen first listing lets its tiles enter; after the first frame, no more.
  void entranceDone();

  // The OneNote card and the Imported place.
  OneNoteCard& oneNote() { return *card; }
  const OneNoteCard& oneNote() const { return *card; }
  ImportedPlace& imported() { return *importedPlace; }
  const ImportedPlace& imported() const { return *importedPlace; }
  const Env& environment() const { return env; }

 signals:
  // Something the views show changed; they rebuild once per turn.
  void changed();

 private:
  friend class ImportedPlace;
  friend class OneNoteCard;
  struct Files;
  struct Opening;

  QFuture<void> runBoot();
  QFuture<void> readShown(bool topLevel);
  QFuture<void> readOnce(QString folder, bool topLevel);
  QFuture<std::vector<UnfiledNote>> readUnfiled();
  QFuture<void> checkPdfDefault();
  // The place an undo offer names for a folder moved into.
  QString placeOf(const QString& folder) const;

  QFuture<void> runOpen(std::shared_ptr<Opening> o, std::optional<std::uint32_t> accent, bool animate, bool openMap,
                        bool replace);
  QFuture<void> closePdfNote(std::shared_ptr<Opening> o);
  QFuture<void> closeFolderNote(std::shared_ptr<Opening> o);
  QFuture<void> closeOutsideNote(std::shared_ptr<Opening> o);
  // The folder is open in an editor again (its earlier close handling waits).
  bool reopened(const QString& folder) const;
  // Waits at most 5 s for the editor's done signal, then for its final save;
  // false when that save failed (the note is then left as it is).
  QFuture<bool> finalSaved(std::shared_ptr<Opening> o);
  QFuture<QString> writeBack(QString working, QString pdf);
  QFuture<std::optional<QString>> convert(QString folder);
  QFuture<std::optional<QString>> conversion(QString folder);
  QFuture<void> convertAll();
  void settle(const NoteRouteRef& route);
  InkPage pageFor(std::shared_ptr<Opening> o, const QString& title, std::uint32_t accent,
                  std::shared_ptr<const NoteFiling> filing, bool openMap, bool replace, bool animate, bool asTab);
  void armIdleTick(std::shared_ptr<Opening> o);
  // Lets the pupil choose the folder a note waiting in the inbox goes to.
  QFuture<std::optional<QString>> chooseFiling(QString note);
  QFuture<QString> libraryPdf(QString working);
  QPointF popupOrigin();

  QFuture<void> openExternalNow(QString path);

  // Runs a blocking job of the library on its worker.
  template <class F>
  auto onWorker(F job);
  bool inLibrary(const QString& path) const;
  // The exit hook holds exitWork while a note is open or being closed.
  void holdExit();
  void releaseExit();
  void note(const QString& step);
  void problem(const QString& title, const QString& message, const std::optional<QString>& details = std::nullopt);
  bool convertsNotes() const;

  std::optional<QString> notesFolder, stateFolder;
  Env env;
  FrameClock& clock;
  FileOps& ops;
  Lab& flags;
  std::unique_ptr<LibraryWorker> worker;
  std::shared_ptr<Files> files;
  Navigator routesOnScreen;
  NoteTabs tabs;

  bool started = false;
  std::optional<QString> bootFailure;
  std::optional<QFuture<void>> booting;
  std::optional<QString> startNote;

  std::shared_ptr<DeviceState> device;
  std::vector<Space> spaces;
  std::optional<Space> shownSpace;
  std::optional<Semester> shownSemester;
  std::vector<TrailEntry> folders;
  Place place = Place::notes;
  std::optional<Listing> shownListing;
  std::optional<LatestNote> latestNote;
  std::vector<UnfiledNote> unfiledNotes;
  std::optional<std::vector<Trashed>> trashList;
  std::vector<std::shared_ptr<Opening>> live;  // openings whose route is on the stack
  std::optional<QString> editing;              // _openId
  int openings = 0;                            // _opens
  bool opening = false;                        // _noteOpen
  std::optional<QString> editedFolder;         // _openFolder
  std::map<QString, QFuture<std::optional<QString>>> converting;
  std::optional<QPointF> lastTap;
  std::optional<QString> pendingPath;
  QMetaObject::Connection outsideOpens;
  bool wentUp = false;  // _back
  bool entering = true;
  bool pdfDefaultOffered = false;
  std::unique_ptr<OneNoteCard> card;
  std::unique_ptr<ImportedPlace> importedPlace;
  std::vector<QFuture<void>> closings;  // close handlings still running
  bool holdingExit = false;
};

}  // namespace plumwick
