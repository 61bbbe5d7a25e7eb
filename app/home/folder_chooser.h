#pragma once
// The folder chooser: where a note from the inbox is filed, where "Move to"
// puts a note or folder, and where an import places a section. The rows
// are worked out from the library without widgets; the dialog shows them.
#include <QFuture>
#include <QString>
#include <optional>
#include <vector>

#include "app/design/ds_pressable.h"

class QWidget;

namespace plumwick {

class NoteLibrary;

// One row of the chooser. The first row ("Notes") stands for the listed
// place itself.
struct ChooserRow {
  QString key;  // the row's screen-element key
  bool top = false;
  QString label;
  int depth = 0;
  QString folder;
  bool current = false;  // holds the thing being placed: shown, not choosable
  friend bool operator==(const ChooserRow&, const ChooserRow&) = default;
};

// True for Unsorted and every folder inside it (the first component of the
// root-relative path, in lower case, is "unsorted").
bool underUnsorted(const NoteLibrary& library, const QString& folder);

// The rows for placing `thing` (none: a place for something new, which
// counts as filing) below `listed`, the semester's folder or the library
// root. Walks the disk: a worker's job.
std::vector<ChooserRow> chooserRows(const NoteLibrary& library, const QString& listed,
                                    const std::optional<QString>& thing, bool filing);

// The dialog's title when none is given.
QString chooserTitle(bool filing, const std::optional<QString>& title);

// A pressable row of the chooser: 44 high, its icon, 12 units of space and
// the label on one line; each depth past 1 indents 16 more. A current row is
// dimmed with a trailing mark and cannot be chosen.
class MoveRow : public DsPressable {
  Q_OBJECT
 public:
  MoveRow(const ChooserRow& row, std::function<void()> onChoose, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  const ChooserRow& row() const { return shown; }
  // The left edge of the icon.
  static double indentFor(int depth);

 protected:
  void paintContent(QPainter& p, const QRectF& r, const DsPressState& s) override;

 private:
  ChooserRow shown;
};

// Shows the chooser over `context`'s window: the chosen folder, or none on
// "Cancel" or a tap beside the dialog.
QFuture<std::optional<QString>> showFolderChooser(QWidget* context, std::vector<ChooserRow> rows, QString title);

}  // namespace plumwick
