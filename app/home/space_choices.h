#pragma once
// What the space switcher and the two space dialogs hand back to the
// launcher; plain values, so the launcher stays free of widgets.
#include <QString>
#include <optional>
#include <vector>

#include "app/library/note_library.h"
#include "app/library/spaces.h"

namespace plumwick {

// The switcher's pick: a space, a semester of the shown space, or one of
// the actions "space" (make one) and "semester" (start one).
struct SwitcherChoice {
  std::optional<Space> space;
  std::optional<Semester> semester;
  QString action;
};

struct NewSpaceAnswer {
  QString name;  // as typed
  QString icon;  // a picture key
  bool usesSemesters = false;
};

struct NewSemesterQuestion {
  QString leaving;   // the semester being left
  QString proposed;  // the suggested name
  std::vector<FolderInfo> subjects;
};

struct NewSemesterAnswer {
  QString name;                   // as typed
  std::vector<QString> takeOver;  // subject folders, in the subjects' order
};

}  // namespace plumwick
