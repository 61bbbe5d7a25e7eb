// The editor as the launcher puts it on the screen: going away, it hands
// over its final save once, and that save finishes after the screen is gone.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/editor/ink_page_state.h"
#include "app/editor/note_entry.h"
#include "app/model/manifest.h"
#include "app/model/note_files.h"
#include "tests/support/test_support.h"

namespace plumwick::test {
namespace {

TEST(EditorHost, ItsFinalSaveLandsAfterTheEditorIsGone) {
  QTemporaryDir dir;
  Manifest::defaults().writeNow(dir.path());
  std::vector<QFuture<void>> done;
  InkPage page;
  page.folder = QDir(dir.path());
  page.title = "Fractions";
  page.done = [&](QFuture<void> save) { done.push_back(save); };
  auto* host = new NoteEditorHost(page);
  host->resize(1280, 800);
  ASSERT_TRUE(waitUntil([&] { return host->editor().pages.front()->files.has_value(); }));
  // An edit the 1 s wait has not written yet.
  Stroke s(0xFF111111);
  s.points = {{100, 100}, {200, 150}};
  s.widths = {3, 3};
  Pg& first = *host->editor().pages.front();
  first.history.push_back(std::make_shared<const Doc>(QList<Stroke>{s}, QList<TextBox>{}));
  first.at = int(first.history.size()) - 1;
  first.inkDirty = true;
  delete host;
  ASSERT_EQ(done.size(), 1u);
  EXPECT_NO_THROW(await(done[0]));
  const auto entry = Manifest::readNow(dir.path()).pages.at(0);
  EXPECT_EQ(NoteFiles(dir.path(), entry, false).loadNow().strokes().size(), 1);
}

}  // namespace
}  // namespace plumwick::test
