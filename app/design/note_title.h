#pragma once
// The note's title, renamed in place: a pressable label that turns into a
// one-line field with its own undo history.
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/design/ds.h"

namespace plumwick {

class DsPressable;

// Control characters become spaces, runs of white space one space, trimmed,
// cut to 120 characters and trimmed again.
QString cleanTitleText(const QString& text);

// The editing field: Escape cancels; the undo and redo keys stay inside it.
class NoteTitleField : public QLineEdit {
  Q_OBJECT
 public:
  using QLineEdit::QLineEdit;

 signals:
  void cancelled();

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

class NoteTitle : public QWidget {
  Q_OBJECT
 public:
  NoteTitle(QString title, std::function<void(const QString&)> onRename, std::optional<DsTextStyle> style = {},
            QColor colour = QColor::fromRgba(0xFF171A1F), QWidget* parent = nullptr);
  void setTitle(const QString& title);
  QString title() const { return current; }
  bool editing() const { return isEditing; }
  DsPressable* display() const { return displayBox; }
  NoteTitleField* field() const { return edit; }
  // The cleaner of new titles (the library's rule by default).
  void setCleaner(std::function<QString(const QString&)> clean) { cleaner = std::move(clean); }
  void startEditing();
  void commit();
  void cancel();
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  DsTextStyle textStyle() const;
  bool pressOutside(QObject* watched, QEvent* event) const;
  QString current;
  std::function<void(const QString&)> onRename;
  std::function<QString(const QString&)> cleaner = cleanTitleText;
  std::optional<DsTextStyle> style;
  QColor colour;
  DsPressable* displayBox;
  NoteTitleField* edit;
  bool isEditing = false;
};

}  // namespace plumwick
