#pragma once
// The control of a note waiting in the Unsorted inbox: the chip "Save to
// folder" lets the pupil choose the folder the note goes to when it closes;
// once chosen, the folder's label takes the chip's place, and this editor
// offers no second choice.
#include <QFuture>
#include <QString>
#include <QWidget>

#include "app/design/ds_button.h"

namespace plumwick {

class InkPageState;

// The tonal "Save to folder" button; without an action it shows disabled.
class FilingChip : public DsButton {
  Q_OBJECT
 public:
  explicit FilingChip(std::function<void()> onTap, QWidget* parent = nullptr);
};

class FilingAction : public QWidget {
  Q_OBJECT
 public:
  // The widest the chosen folder's text gets before it is cut.
  static constexpr int filedMaxWidth = 220;

  explicit FilingAction(InkPageState& state, QWidget* parent = nullptr);

  // Asks the launcher's filing for a folder; one choice at a time. The
  // future fails when the filing does.
  QFuture<void> file();
  bool running() const { return filingNow; }
  // The chosen folder's label; empty until a choice succeeded.
  const QString& filedTo() const { return filed; }
  FilingChip* chip() const { return chipButton; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void sync();
  void placeChip();
  void chosen(const std::optional<QString>& label);
  QString filedText() const;
  InkPageState& state;
  FilingChip* chipButton;
  bool filingNow = false;
  QString filed;
};

}  // namespace plumwick
