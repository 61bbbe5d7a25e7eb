#pragma once
// The tab strip of the tabbed home: the home tab with the logo, one tab per
// open-note tab of the list, and free space. 40 high, its tabs on its
// bottom edge; rebuilt whenever the list changes.
#include <QWidget>
#include <vector>

namespace plumwick {

class NoteTabs;
class CNoteTab;

class HomeTabs : public QWidget {
  Q_OBJECT
 public:
  static constexpr int barHeight = 40;
  // Where the home tab leads: a short film about the program.
  static inline const QString videoAddress = QStringLiteral("https://orvo.ch/plumwick/film");

  explicit HomeTabs(NoteTabs& tabs, QWidget* parent = nullptr);
  const std::vector<CNoteTab*>& noteTabs() const { return shownTabs; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void rebuild();
  void place();
  NoteTabs& list;
  QWidget* homeTab = nullptr;
  std::vector<CNoteTab*> shownTabs;
};

}  // namespace plumwick
