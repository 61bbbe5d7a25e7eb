/*
 * Builds the editor's screen over a test rig whose page callbacks record into Stored, and presses
 * controls by name, running posted events after each step.
 */
#include "tests/editor/bar_rig_helpers.h"

#include <QMetaObject>

#include "app/editor/editor_popups.h"

namespace plumwick::test {

InkPage BarRig::wired(Stored& stored, InkPage page) {
  if (page.title.isEmpty()) page.title = "Fractions";
  // A callback the caller has set is kept. The recording ones hold a reference, so `stored` must
  // outlive the page.
  if (!page.setPins)
    page.setPins = [&stored](const QString& tool, const std::vector<std::uint32_t>& colours) {
      stored.pins[tool] = colours;
    };
  if (!page.setPenStyle)
    page.setPenStyle = [&stored](const nlohmann::ordered_json& pen) { stored.pens.push_back(pen); };
  if (!page.onClose) page.onClose = [&stored] { ++stored.homes; };
  return page;
}

// The comma expression sets the flag before the screen is built. `stored` is declared ahead of
// `rig` because wired() captures it.
BarRig::BarRig(int w, int h, QList<PgRef> pages, bool designC, InkPage page)
    : rig(false, wired(stored, std::move(page))), screen((rig.flags.set("designC", designC), *rig)) {
  rig->pages = std::move(pages);
  screen.resize(w, h);
  screen.show();
  screen.refresh();
  settle();
}

bool BarRig::press(const QString& name) {
  QWidget* w = find(name);
  if (!w) return false;
  // False means either that no such control exists or that it has no invokable "activate".
  const bool done = QMetaObject::invokeMethod(w, "activate");
  settle();
  return done;
}

QWidget* BarRig::popup() const {
  return const_cast<EditorScreen&>(screen).popups().shown();
}

}  // namespace plumwick::test
