#pragma once
// The home screen: the shown place of the library, drawn anew from the
// launcher state whenever it changes (once per turn of the event loop).
// Until the library is known it is empty; its list follows once the shown
// folder has been read, so a large library never holds the home back. When
// the boot failed it shows the error and a way to try again. The content is a plain list of the shown
// folder's subjects and notes with the way to a new note; places are the
// notes, the Unsorted inbox and the trash.
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace plumwick {

class LauncherState;

class HomeScreen : public QWidget {
  Q_OBJECT
 public:
  explicit HomeScreen(LauncherState& state, QWidget* parent = nullptr);
  ~HomeScreen() override;

  // Brings the screen up to date at once (the coalesced refresh calls it).
  void rebuild();
  int builds() const { return buildCount; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void markDirty();
  QWidget* buildContent();
  QWidget* buildError(const QString& text, bool boot);
  QWidget* notesPlace();
  QWidget* trashPlace();
  QWidget* placeBar();

  LauncherState& state;
  QScrollArea* scroll = nullptr;
  bool dirty = false;
  int buildCount = 0;
};

}  // namespace plumwick
