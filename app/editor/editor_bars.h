#pragma once
// The classic bars of the page editor: the note row, the tool row and the
// bottom strip, with the context actions that apply now.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/design/dock_button.h"
#include "app/design/ds_icon.h"

namespace plumwick {

class InkPageState;
class DockButton;
class NoteTitle;
class EditorPopups;
class DotsRow;
class FilingAction;
class PdfAttachments;
class SavedMark;

// One context action.
struct ContextItem {
  QString label;
  DsGlyph icon;
  std::function<void()> action;
  bool danger = false;
  DockButtonOptions options{};  // the on state, a filled glyph, a size
  // An item that is no plain button (a chip, a divider, a value); `look`
  // names what it shows, so a change of it builds the row again.
  std::function<QWidget*()> widget{};
  QString look{};
};

// What a row of context items shows, to tell when it must be built again.
QString contextLook(const std::vector<ContextItem>& items);
// The widget of one context item, in any bar.
QWidget* contextWidget(const ContextItem& c);

// The height of the bars under the top inset.
double barRowsFor(bool designC, bool keyboardUp, bool compact, bool filing);

class EditorBars : public QObject {
  Q_OBJECT
 public:
  EditorBars(InkPageState& state, EditorPopups& popups, QWidget* frame);

  QWidget* top() const { return topBar; }
  QWidget* bottom() const { return bottomStrip; }
  double rows() const;
  // The context actions that apply now (the first case that matches).
  std::vector<ContextItem> contextItems() const;
  // Slots for later work: PDF text copying, the lasso and picture selection,
  // the format actions; each gives nothing until its unit installs it.
  std::function<std::optional<ContextItem>()> pdfCopy, lassoDelete, pictureDelete;
  std::function<std::vector<ContextItem>()> formatActions;
  // The open text box's size steps and its delete, after the format actions.
  std::function<std::vector<ContextItem>()> boxActions;
  std::function<void()> onRename;

  // Re-syncs the buttons with the state.
  void refresh();
  DockButton* button(const QString& label) const;
  // The filing control of a note waiting in the inbox, or none.
  FilingAction* filing() const { return filingAction; }
  // The note's PDF attachments, offered when it has some.
  PdfAttachments* attachments() const { return attached; }
  // The save status beside the title.
  SavedMark* saveStatus() const { return savedMark; }

 private:
  QWidget* makeTop();
  void fillContext(QWidget* row, QWidget* holder);
  InkPageState& state;
  EditorPopups& popups;
  QWidget* frame;
  QWidget* topBar = nullptr;
  QWidget* noteRow = nullptr;
  QWidget* toolRow = nullptr;
  QWidget* contextRow = nullptr;
  QWidget* bottomStrip = nullptr;
  // In the note row, or in a row of its own on a compact window.
  FilingAction* filingAction = nullptr;
  QWidget* filingRow = nullptr;
  PdfAttachments* attached = nullptr;
  QWidget* pageCount = nullptr;
  NoteTitle* title = nullptr;
  SavedMark* savedMark = nullptr;
  std::vector<DockButton*> buttons;
  DotsRow* dots = nullptr;
  DotsRow* moreColours = nullptr;
  QString contextSig;
};

}  // namespace plumwick
