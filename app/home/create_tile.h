#pragma once
// The create tile: "New note" over a row of cells for a subject or topic,
// a PDF, a canvas and, at the top with OneNote found, more imports.
#include <QWidget>
#include <functional>

namespace plumwick {

class CreateTile : public QWidget {
  Q_OBJECT
 public:
  static constexpr int tileHeight = 192;
  static constexpr int cellHeight = 56;
  struct Actions {
    bool topLevel = true;
    bool moreImports = false;
    std::function<void()> newNote, importPdf, newMapNote;
    std::function<void(QWidget* cell)> newFolder;  // asks beside the tapped cell
    std::function<void(QWidget* cell)> importMenu;
  };
  CreateTile(double width, Actions actions, QWidget* parent = nullptr);
  // Cells shown icon over label at 12 pt when each would be under 100 wide.
  bool compact() const { return isCompact; }
  static bool compactAt(double width, bool moreImports);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool isCompact;
};

}  // namespace plumwick
