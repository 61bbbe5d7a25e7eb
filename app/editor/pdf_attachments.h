#pragma once
// The PDF attachments of a note: sub-notes that came with its PDF. The top
// bar offers them in a dialog, and the chosen one opens in an editor of its
// own over this one, which stays open below it.
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <vector>

#include "app/container/note_pack.h"

class QWidget;

namespace plumwick {

class InkPageState;
class NoteEditorHost;

class PdfAttachments : public QObject {
  Q_OBJECT
 public:
  // Reads the note's attachments in the background; `screen` is the
  // editor's screen, over whose window the dialog and the sub-note show.
  PdfAttachments(InkPageState& state, QWidget* screen);

  // Sorted by folder path; empty until read.
  const std::vector<SubNote>& list() const { return subNotes; }
  bool read() const { return readDone; }
  // Lets the pupil pick an attachment and opens it; finishes when its
  // editor has closed, or at once when none was picked.
  QFuture<void> show();
  // The sub-note's editor while it is open.
  NoteEditorHost* opened() const;

 signals:
  void changed();

 private:
  QFuture<void> saveThenOpen(const SubNote& sub);
  QFuture<void> openSubNote(const SubNote& sub);
  InkPageState& state;
  QPointer<QWidget> screen;
  std::vector<SubNote> subNotes;
  bool readDone = false;
  bool asking = false;
  QPointer<NoteEditorHost> nested;
};

}  // namespace plumwick
