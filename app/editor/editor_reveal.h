#pragma once
// Keeps a note out of sight until the editor is revealed (its first PDF
// pictures drawn, or the fallback): a plain note's pages lie under a cover
// of the desk colour; a tab that replaces or animates over the previous one
// leaves that tab in view until then, its own body and background
// transparent, and an animated tab shows nothing at all before.
#include <QColor>
#include <QObject>
#include <functional>

class QWidget;
class QGraphicsOpacityEffect;

namespace plumwick {

class InkPageState;
class OverPrevious;
class Reveal;

class EditorReveal : public QObject {
  Q_OBJECT
 public:
  // `body` holds the pages area and the pages panel; `area` is the pages area.
  EditorReveal(InkPageState& state, QWidget& screen, OverPrevious& body, QWidget& area, std::function<QColor()> desk);

  // The note was opened as a replacing or animated tab: it stands over the previous one.
  bool overPrevious() const;
  Reveal* cover() const { return revealCover; }
  // Brings the covers up to date with the state.
  void sync();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  InkPageState& state;
  QWidget& screen;
  OverPrevious& body;
  QWidget& area;
  std::function<QColor()> desk;
  Reveal* revealCover = nullptr;
  QGraphicsOpacityEffect* unseen = nullptr;
};

}  // namespace plumwick
