/*
 * Checks which colours the editor's dots offer and what a tap on one does: set the tool's colour,
 * recolour or highlight selected words, or change the pinned list. Tests of the rules use DotsRig,
 * which has the editor's state but no EditorScreen, set tool, pages and selection directly and
 * then ask Dots. Tests of the rows build a BarRig and look up and activate the widgets themselves.
 * What the editor stores is recorded in Stored, unless a test wires the page to a source of its
 * own, as the restart test does with a real DeviceState.
 */
#include "app/editor/colour_dots.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/base/device_state.h"
#include "app/design/palette.h"
#include "app/editor/ink_page_state.h"
#include "app/model/formatting.h"
#include "app/pages/page_text.h"
#include "app/pages/text_focus.h"
#include "app/tools/pen_style_x.h"
#include "tests/editor/bar_rig_helpers.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

// The pen's pins when nothing is stored, as ARGB in the order shown. There are seven, so one more
// fits before the limit of eight.
const std::vector<std::uint32_t> penDefaults{0xFF111111, 0xFF4F7CF7, 0xFF38C793, 0xFFFF9F43,
                                             0xFF8B6FF7, 0xFFF46AC2, 0xFF22B8CF};

// A text page whose field has the focus and the selection [a, b).
PgRef selectedText(const QString& text, int a, int b) {
  PgRef page = textPage();
  page->text = std::make_shared<PageText>(16);
  page->focus = std::make_shared<TextFocus>();
  page->text->load(text);
  page->focus->take(true);
  // The selection is set last, once the text is loaded and the field has the focus. The end is
  // exclusive: 0 and 6 on "Halves and quarters" select "Halves".
  page->text->setValue(TextValue{text, Selection{a, b}});
  return page;
}

struct DotsRig {
  // Declared before `rig`, whose callbacks hold a reference to it.
  Stored stored;
  EditorRig rig;
  explicit DotsRig(InkPage page = {}) : rig(false, BarRig::wired(stored, std::move(page))) {}
  Dots& dots() { return *rig->dots; }
};

std::vector<std::uint32_t> colourMarks(const PageText& t) {
  std::vector<std::uint32_t> out;
  // Marks of other kinds are passed over before std::get, which throws if the value is of another
  // type. The cast brings the 64-bit value back to a 32-bit ARGB one.
  for (const Mark& m : t.marks())
    if (m.kind == Kind::color) out.push_back(std::uint32_t(std::get<std::int64_t>(m.value)));
  return out;
}

}  // namespace

TEST(ColourDots, DotModeFollowsToolAndSelection) {
  // A PDF selection asks for highlighting even with the pen or eraser. Selected words follow the
  // tool: the highlighter highlights them, pen and lasso recolour them. With nothing selected the
  // highlighter still brings its palette, but `highlight` stays false.
  struct Case {
    const char* name;
    Tool tool;
    bool words, pdf;
    bool highlight, hlPalette, colourWords;
  } cases[] = {
      {"pdf text, pen", Tool::pen, false, true, true, true, false},
      {"pdf text, eraser", Tool::eraser, false, true, true, true, false},
      {"words, highlighter", Tool::highlighter, true, false, true, true, false},
      {"words, pen", Tool::pen, true, false, false, false, true},
      {"words, lasso", Tool::lasso, true, false, false, false, true},
      {"nothing, highlighter", Tool::highlighter, false, false, false, true, false},
      {"nothing, pen", Tool::pen, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    DotsRig r;
    // In the PDF cases a plain text page comes first, so the selection has to be found on a page
    // other than the first.
    QList<PgRef> pages{c.words ? selectedText("Halves and quarters", 0, 6) : textPage()};
    if (c.pdf) {
      pages.append(pdfPage());
      pages.back()->selection = std::pair{0, 4};
    }
    r.rig.show(pages);
    r.rig->tool = c.tool;
    const DotMode m = r.dots().dotMode();
    EXPECT_EQ(m.highlight, c.highlight) << c.name;
    EXPECT_EQ(m.hlPalette, c.hlPalette) << c.name;
    EXPECT_EQ(m.colourWords, c.colourWords) << c.name;
    // The field is reported whenever words are selected, also when the highlighter makes
    // `colourWords` false.
    EXPECT_EQ(m.selectedField != nullptr, c.words) << c.name;
  }
  // A highlighter preview on the PDF selection is not a selection for the dots.
  DotsRig r;
  r.rig.show({pdfPage()});
  r.rig->pages[0]->selection = std::pair{0, 4};
  // This preview colour is what sets the page apart from the PDF cases above, where the same range
  // did count as a selection.
  r.rig->pages[0]->selectionHl = 0xFFFEEAB7;
  EXPECT_FALSE(r.dots().dotMode().highlight);
}

TEST(ColourDots, ShownColoursAndTheUnpinnedCurrentColour) {
  DotsRig r;
  r.rig.show({textPage()});
  EXPECT_EQ(r.dots().shownColours(), penDefaults);
  // A current colour that is not pinned shows last, until a pinned one is chosen.
  r.rig->inkColour = 0xFF123456;
  auto withCurrent = penDefaults;
  withCurrent.push_back(0xFF123456);
  EXPECT_EQ(r.dots().shownColours(), withCurrent);
  r.dots().applyColour(0xFF4F7CF7);
  EXPECT_EQ(r.rig->inkColour, 0xFF4F7CF7u);
  EXPECT_EQ(r.dots().shownColours(), penDefaults);
  EXPECT_TRUE(r.stored.pins.empty());  // a tool colour is never stored
  // The highlighter shows its own pins; the pastel defaults have no name.
  r.rig->tool = Tool::highlighter;
  const auto hl = r.dots().shownColours();
  ASSERT_EQ(hl, highlightColours());
  EXPECT_EQ(colourName(hl[0], highlighterFamilies()), "Yellow");
  // Only the first default belongs to a named family; the others fall back to the general word.
  for (std::size_t i = 1; i < hl.size(); ++i) EXPECT_EQ(colourName(hl[i], highlighterFamilies()), "Colour");
  r.dots().applyColour(0xFFB9F0DC);
  EXPECT_EQ(r.rig->hlColour, 0xFFB9F0DCu);
  // Each tool keeps its own colour: the highlighter's tap left the pen's as it was.
  EXPECT_EQ(r.rig->inkColour, 0xFF4F7CF7u);
  // The eraser without a selection shows nothing.
  r.rig->tool = Tool::eraser;
  EXPECT_TRUE(r.dots().shownColours().empty());
}

TEST(ColourDots, PinsStayBetweenOneAndEight) {
  // A new colour goes to the end, and removing one keeps the order of the rest. The last pin
  // cannot be removed, and a ninth is refused.
  EXPECT_EQ(toggledPins({1, 2, 3}, 4), (std::vector<std::uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(toggledPins({1, 2, 3}, 2), (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(toggledPins({7}, 7), (std::vector<std::uint32_t>{7}));
  EXPECT_EQ(toggledPins({1, 2, 3, 4, 5, 6, 7, 8}, 9), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  const std::vector<std::uint32_t> nine{1, 2, 3, 4, 5, 6, 7, 8, 9};
  // A list that is already too long is not cut down: adding to it changes nothing, while removing
  // one of the nine leaves eight.
  EXPECT_EQ(toggledPins(nine, 10), nine);
  EXPECT_EQ(toggledPins(nine, 9).size(), 8u);

  // Every tap rewrites the stored list, even a refused one.
  DotsRig r;
  r.rig.show({textPage()});
  r.dots().togglePin(0xFFDC2626, false);
  auto pins = penDefaults;
  pins.push_back(0xFFDC2626);
  EXPECT_EQ(r.rig->penPins(), pins);
  EXPECT_EQ(r.stored.pins["pen"], pins);
  // Cleared so that the check after the refused tap can only pass if the list was stored again.
  r.stored.pins.clear();
  r.dots().togglePin(0xFF92400E, false);  // a ninth
  EXPECT_EQ(r.rig->penPins(), pins);
  EXPECT_EQ(r.stored.pins["pen"], pins);
  // The second argument picks the list: true is the highlighter's, false the pen's.
  r.dots().togglePin(0xFFB9F0DC, true);
  EXPECT_EQ(r.stored.pins["highlighter"].back(), 0xFFB9F0DCu);
  EXPECT_EQ(r.stored.pins["pen"], pins);
}

TEST(ColourDots, ALongStoredListShowsWhole) {
  InkPage page;
  const std::vector<std::uint32_t> ten{0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005,
                                       0xFF000006, 0xFF000007, 0xFF000008, 0xFF000009, 0xFF00000A};
  page.pins = [&](const QString& tool) -> std::optional<std::vector<std::uint32_t>> {
    if (tool == "pen") return ten;
    return std::vector<std::uint32_t>{};
  };
  DotsRig r(page);
  r.rig.show({textPage()});
  // The current colour is made one of the pins, otherwise it would show as an eleventh dot.
  r.rig->inkColour = ten[0];
  EXPECT_EQ(r.dots().shownColours(), ten);
  r.rig->tool = Tool::highlighter;
  EXPECT_EQ(r.dots().shownColours(), highlightColours());  // an empty stored list gives the defaults
}

TEST(ColourDots, SelectedWordsTakeLoseAndSwapTheirColour) {
  DotsRig r;
  r.rig.show({selectedText("Halves and quarters", 0, 6)});
  PageText& text = *r.rig->pages[0]->text;
  ASSERT_TRUE(r.dots().dotMode().colourWords);
  r.dots().applyColour(0xFFDC2626);
  EXPECT_EQ(colourMarks(text), std::vector<std::uint32_t>{0xFFDC2626});
  EXPECT_EQ(r.rig->inkColour, 0xFF111111u);  // colouring words leaves the pen alone
  // The selection is set again before each tap, so every step acts on the same six characters
  // whatever the tap before did to it.
  text.setValue(TextValue{text.value().text, Selection{0, 6}});
  r.dots().applyColour(0xFF4F7CF7);  // another colour replaces it
  EXPECT_EQ(colourMarks(text), std::vector<std::uint32_t>{0xFF4F7CF7});
  text.setValue(TextValue{text.value().text, Selection{0, 6}});
  r.dots().applyColour(0xFF4F7CF7);  // the same colour again removes it
  EXPECT_TRUE(colourMarks(text).empty());
  text.setValue(TextValue{text.value().text, Selection{0, 6}});
  r.dots().applyColour(0xFFDC2626);
  text.setValue(TextValue{text.value().text, Selection{0, 6}});
  // Choosing black removes the red mark instead of adding a black one, so the list of marks ends
  // up empty.
  r.dots().applyColour(0xFF111111);  // black is the text's own colour
  EXPECT_TRUE(colourMarks(text).empty());
  EXPECT_EQ(text.value().selection, (Selection{0, 6}));

  // With the highlighter the tap highlights the words and becomes the highlighter colour.
  r.rig->tool = Tool::highlighter;
  // Characters 7 to 9 are "and", clear of the word used above.
  text.setValue(TextValue{text.value().text, Selection{7, 10}});
  r.dots().applyColour(0xFFB9F0DC);
  EXPECT_EQ(r.rig->hlColour, 0xFFB9F0DCu);
  bool highlighted = false;
  for (const Mark& m : text.marks()) highlighted |= m.kind == Kind::highlight && m.start == 7 && m.end == 10;
  EXPECT_TRUE(highlighted);
}

TEST(ColourDots, RowKeysLabelsAndMarks) {
  BarRig r;
  InkPageState& s = r.state();
  QWidget* shelf = r.find("shelf");
  // The search stays inside the shelf, so a control of the same name elsewhere on the screen
  // cannot answer. It runs anew for each check because a refresh may replace the widgets.
  auto dot = [&](const QString& key) { return BarRig::shownChild<ColourDot>(shelf, key); };
  // The key is the tool's prefix and the ARGB value in lower-case hex.
  ASSERT_TRUE(dot("ink:ff111111"));
  EXPECT_EQ(dot("ink:ff111111")->accessibleName(), "Black");
  EXPECT_TRUE(dot("ink:ff111111")->selectedNow());
  EXPECT_FALSE(dot("ink:ff4f7cf7")->selectedNow());
  EXPECT_EQ(dot("ink:ff111111")->diameter(), 18);
  // The widget is larger than the 18 pixel face, which leaves room around it for a tap.
  EXPECT_EQ(dot("ink:ff111111")->size(), QSize(36, 44));
  ASSERT_TRUE(dot("More colours"));
  // A tap sets the ink colour and moves the mark; the shelf's pen shows it.
  QMetaObject::invokeMethod(dot("ink:ff4f7cf7"), "activate");
  r.settle();
  EXPECT_EQ(s.inkColour, 0xFF4F7CF7u);
  EXPECT_TRUE(dot("ink:ff4f7cf7")->selectedNow());
  // The highlighter's dots are rung in their colour deepened toward black.
  r.press("Text highlighter");
  ColourDot* yellow = dot("hl:fffeeab7");
  ASSERT_TRUE(yellow);
  EXPECT_EQ(yellow->ringColour().rgba(),
            blendArgb(QColor::fromRgba(0xFFFEEAB7), QColor::fromRgba(0xFF111111), 0.45).rgba());
  // The face is filled with the colour; a pale one gets a light outline.
  const QImage img = yellow->grab().toImage();
  // (18, 22) is the middle of a 36 by 44 dot, well away from ring and outline.
  EXPECT_EQ(img.pixelColor(18, 22).rgb(), QColor::fromRgba(0xFFFEEAB7).rgb());
  EXPECT_GT(luminance(0xFFFEEAB7), 0.8);
  EXPECT_LT(luminance(0xFF4F7CF7), 0.8);
}

TEST(ColourDots, PinsAndPenStyleSurviveARestart) {
  QTemporaryDir dir;
  // The callbacks share ownership of the state, so it lives as long as a page that uses it.
  auto wiredTo = [](std::shared_ptr<DeviceState> state) {
    InkPage page;
    page.pins = [state](const QString& tool) { return state->pins(tool); };
    page.setPins = [state](const QString& tool, const std::vector<std::uint32_t>& c) { state->setPins(tool, c); };
    page.penStyle = state->penStyle();
    page.setPenStyle = [state](const nlohmann::ordered_json& pen) { state->setPenStyle(pen); };
    return page;
  };
  {
    auto device = DeviceState::loadNow(dir.path());
    EditorRig rig(false, wiredTo(device));
    rig->dots->togglePin(0xFFDC2626, false);
    // This colour is among the highlighter's defaults, so toggling it removes it, hence the list
    // that is one shorter below.
    rig->dots->togglePin(0xFFFEEAB7, true);  // the highlighter's yellow comes off
    // Only size and pressure are changed; snap and marker are checked after the restart to show
    // that the rest of the style comes through as well.
    PenStyle::Change change;
    change.size = 7.0;
    change.pressure = false;
    rig->penStyleX->setPen(rig->pen().copyWith(change));
    // The changes must be on disk before the second load, which reads the same folder into a new
    // object.
    device->flush();
  }
  auto device = DeviceState::loadNow(dir.path());
  EditorRig rig(false, wiredTo(device));
  auto pins = penDefaults;
  pins.push_back(0xFFDC2626);
  EXPECT_EQ(rig->penPins(), pins);
  EXPECT_EQ(rig->hlPins().size(), highlightColours().size() - 1);
  EXPECT_EQ(rig->pen().size, 7.0);
  EXPECT_FALSE(rig->pen().pressure);
  EXPECT_TRUE(rig->pen().snap);
  EXPECT_EQ(rig->pen().marker, 16.0);
  // The colours themselves start fresh with every editor.
  EXPECT_EQ(rig->inkColour, 0xFF111111u);
  EXPECT_EQ(rig->hlColour, 0xFFFEEAB7u);
}

TEST(ColourDots, ClassicRowSizesItsDotsByTheBarsWidth) {
  struct Case {
    int width;
    double slot;
  } cases[] = {{1280, 34}, {800, 34.0}, {700, 24}, {770, 30}};
  // The face is the slot less 8, at most 18: a slot of 34 gives 26 and is capped to 18, 30 gives
  // 22 and is capped too, 24 gives 16.
  for (const Case& c : cases) {
    // The false turns designC off, which gives the classic bar instead of the tabbed layout.
    BarRig r(c.width, 800, {textPage()}, false);
    auto* dots = r.find("colour-dots");
    ASSERT_TRUE(dots && dots->isVisible()) << c.width;
    auto* black = BarRig::shownChild<ColourDot>(dots, "ink:ff111111");
    ASSERT_TRUE(black) << c.width;
    EXPECT_EQ(black->width(), int(std::round(c.slot))) << c.width;
    EXPECT_EQ(black->diameter(), std::min(c.slot - 8, 18.0)) << c.width;
    EXPECT_TRUE(BarRig::shownChild(dots, "More colours")) << c.width;
  }
  // A compact bar shows the More colours button by itself, 44 wide.
  BarRig compact(500, 800, {textPage()}, false);
  // The row still exists in a compact bar and is merely hidden, so the lookup returns it and
  // visibility is what tells the two apart.
  EXPECT_FALSE(compact.find("colour-dots")->isVisible());
  QWidget* more = BarRig::shownChild(compact.find("more-colours-slot"), "More colours");
  ASSERT_TRUE(more);
  EXPECT_TRUE(more->isVisible());
  EXPECT_EQ(more->width(), 44);
  QMetaObject::invokeMethod(more, "activate");
  compact.settle();
  EXPECT_EQ(compact.state().popup, QString("colours"));
}

TEST(ColourDots, SelectionSignalFollowsThePagesAsTheyAre) {
  DotsRig r;
  r.rig.show({selectedText("Halves", 0, 2)});
  int fired = 0;
  // Connected before the first watch(), so a signal sent by watch() itself would show up as a
  // wrong count.
  QObject::connect(&r.dots(), &Dots::selectionChanged, [&] { ++fired; });
  r.dots().watch();
  // The three changes that follow, to the text's value, the focus and the selection tick, each
  // have to give exactly one signal.
  r.rig->pages[0]->text->setValue(TextValue{"Halves", Selection{0, 4}});
  EXPECT_EQ(fired, 1);
  r.rig->pages[0]->focus->take(false);
  EXPECT_EQ(fired, 2);
  r.rig->pages[0]->selectionTick.bump();
  EXPECT_EQ(fired, 3);
  // The page goes and another comes: the new one is listened to after the next look.
  r.rig->pages = {selectedText("Quarters", 0, 3)};
  r.dots().watch();
  r.rig->pages[0]->text->setValue(TextValue{"Quarters", Selection{0, 5}});
  EXPECT_EQ(fired, 4);
}
