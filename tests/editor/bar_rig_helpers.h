#pragma once
// The editor's screen on the editor tests' rig, in the tabbed layout unless
// told otherwise, with what the editor stores in the device state recorded.
#include <QCoreApplication>
#include <QWidget>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "app/editor/editor_screen.h"
#include "tests/editor/editor_helpers.h"

namespace plumwick::test {

struct Stored {
  std::map<QString, std::vector<std::uint32_t>> pins;
  std::vector<nlohmann::ordered_json> pens;
  int homes = 0;
};

struct BarRig {
  Stored stored;
  EditorRig rig;
  EditorScreen screen;
  explicit BarRig(int w = 1280, int h = 800, QList<PgRef> pages = {textPage()}, bool designC = true, InkPage page = {});
  static InkPage wired(Stored& stored, InkPage page);
  InkPageState& state() { return *rig; }
  // The shown one first: a remade control's old widget may wait for its deletion.
  template <class W = QWidget>
  W* find(const QString& name) {
    return shownChild<W>(&screen, name);
  }
  template <class W = QWidget>
  static W* shownChild(QWidget* in, const QString& name) {
    if (!in) return nullptr;
    const auto all = in->findChildren<W*>(name);
    for (W* w : all)
      if (w->isVisible()) return w;
    return all.isEmpty() ? nullptr : all.first();
  }
  // Runs the posted refresh.
  void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  // Presses a kit control by its key as a tap would.
  bool press(const QString& name);
  QWidget* popup() const;
};

}  // namespace plumwick::test
