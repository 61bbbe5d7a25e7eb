#pragma once
// The classic home, shown while the "designC" flag is off: the header with
// the logo or the path of entered folders, the title, the space switcher
// and the count line, then the content column of the continue card, the
// folder cards, the note cards, the empty state and the version line.
#include <QString>
#include <QWidget>

#include "app/home/launcher_state.h"
#include "app/home/tiles_c.h"

namespace plumwick {

class HomeC;

// The card grid for a content width (clamped to 1120).
struct ClassicGrid {
  double width = 0;
  double gap = 0;
  int columns = 1;
  double card = 0;
};
ClassicGrid classicGrid(double width);

// The note card's facts: "" or "3 pages" on the left, the time on the right.
QString pagesLine(const NoteInfo& note);

// A section heading: the title, and its count 8 after it on the same baseline.
QWidget* sectionHeading(const QString& title, int count);
// How far a classic card stands raised: 0 flat, 1 raised.
double cardRaise(const QWidget* card);
// How far below its box's top the continue card's page stands.
double continuePageTop(const QWidget* card);

class HomeClassic {
 public:
  static constexpr int cardHeight = 192;
  static constexpr int pictureHeight = 104;
  static constexpr int continueHeight = 152;
  HomeClassic(LauncherState& state, HomeC& designC, QWidget* screen);

  // The whole scrolling home for a width.
  QWidget* home(double width);
  QWidget* header();
  QWidget* path();
  QWidget* contentBody(double width);
  QWidget* noteCard(const NoteInfo& note, double width);
  QWidget* folderCard(const FolderInfo& folder, double width);
  QWidget* continueCard(const LatestNote& latest, double width);
  QWidget* empty();
  QWidget* version();

 private:
  LauncherState& state;
  HomeC& designC;
  QWidget* screen;
  TileActions actions;
};

}  // namespace plumwick
