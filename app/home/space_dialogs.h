#pragma once
// The dialogs that make a new space and start a new semester, with their
// small parts: the label above a field and the selectable choice card.
#include <QFuture>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "app/design/ds_pressable.h"
#include "app/home/space_choices.h"

class QLabel;
class QLineEdit;

namespace plumwick {

// The small dark label above a field, 16 above it and 8 below.
QWidget* fieldLabel(const QString& text);

// A selectable choice card: a ring, the title, the description and extra
// content under them.
class Option : public DsPressable {
  Q_OBJECT
 public:
  Option(const QString& title, const QString& description, bool selected, std::function<void()> onTap,
         QWidget* extra = nullptr, QWidget* parent = nullptr);
  bool selected() const { return chosen; }
  void setChosen(bool on);

 protected:
  void paintContent(QPainter& p, const QRectF& r, const DsPressState& s) override;

 private:
  bool chosen;
};

// The new-space dialog's content; `close` ends the dialog (none: cancelled).
class NewSpaceDialog : public QWidget {
  Q_OBJECT
 public:
  explicit NewSpaceDialog(std::function<void(std::optional<NewSpaceAnswer>)> close, QWidget* parent = nullptr);
  // The make step: closes with the answer unless the cleaned name is empty.
  void make();
  const QString& icon() const { return picture; }
  bool semesters() const { return usesSemesters; }

 private:
  void refresh();
  std::function<void(std::optional<NewSpaceAnswer>)> close;
  QLineEdit* field;
  QString picture = "house";
  bool usesSemesters = false;
};

// The new-semester dialog's content.
class NewSemesterDialog : public QWidget {
  Q_OBJECT
 public:
  NewSemesterDialog(NewSemesterQuestion question, std::function<void(std::optional<NewSemesterAnswer>)> close,
                    QWidget* parent = nullptr);
  // The start step: closes with the answer unless the cleaned name is empty.
  void start();
  bool takingOver() const { return takeOver; }
  const QSet<QString>& ticked() const { return tickedDirs; }

 private:
  void refresh();
  NewSemesterQuestion q;
  std::function<void(std::optional<NewSemesterAnswer>)> close;
  QLineEdit* name;
  Option* over;
  Option* clean;
  bool takeOver = true;
  QSet<QString> tickedDirs;
};

QFuture<std::optional<NewSpaceAnswer>> askNewSpace(QWidget* context);
QFuture<std::optional<NewSemesterAnswer>> askNewSemester(QWidget* context, NewSemesterQuestion question);

}  // namespace plumwick
