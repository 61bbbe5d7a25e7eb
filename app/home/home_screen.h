#pragma once
// The home screen: the shown place of the library, drawn anew from the
// launcher state whenever it changes (once per turn of the event loop).
// Until the library is known it is empty; its list follows once the shown
// folder has been read, so a large library never holds the home back. When
// the boot failed it shows the error and a way to try again. The content is
// the design-C home (home_c.h): wide with the sidebar of places while notes
// open as tabs, else the narrow single column; with design C off, the
// classic home (home_classic.h).
#include <QPointer>
#include <QWidget>
#include <memory>

class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace plumwick {

class HomeC;
class HomeClassic;
class LauncherState;

class HomeScreen : public QWidget {
  Q_OBJECT
 public:
  explicit HomeScreen(LauncherState& state, QWidget* parent = nullptr);
  ~HomeScreen() override;

  // Brings the screen up to date at once (the coalesced refresh calls it).
  void rebuild();
  int builds() const { return buildCount; }
  HomeC& designC() { return *homeC; }
  // The classic content sliding sideways to another folder: the picture of
  // the content leaving, and the run of the slide (none when still).
  QWidget* leavingContent() const { return leaving; }
  QVariantAnimation* contentSlide() const { return slide; }
  // The slide's distance; negative when going back up.
  static constexpr int slideDistance = 30;
  static constexpr int slideMs = 240;

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void markDirty();
  QWidget* buildContent();
  QWidget* buildError(const QString& text, bool boot);
  void startSlide(const QPixmap& old, bool backwards);
  void endSlide();
  void placeSlide(double t);

  LauncherState& state;
  std::unique_ptr<HomeC> homeC;
  std::unique_ptr<HomeClassic> classic;
  QWidget* content = nullptr;
  QString shownKey;
  bool shownClassic = false;
  QWidget* leaving = nullptr;
  QVariantAnimation* slide = nullptr;
  int slideWay = 1;
  bool shownWide = false;
  bool dirty = false;
  int buildCount = 0;
};

}  // namespace plumwick
