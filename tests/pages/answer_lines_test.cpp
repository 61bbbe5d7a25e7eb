// Answer lines: which runs of underscores, dots and dashes are blank lines,
// on even boxes and on the worksheet as the engine reads it, and the text
// box a double click puts on one.
#include "app/pages/answer_lines.h"

#include <gtest/gtest.h>

#include "app/editor/undo_journal.h"
#include "app/model/note_files.h"
#include "app/pages/pdf_text.h"
#include "tests/editor/editor_helpers.h"
#include "tests/pages/pdf_text_helpers.h"
#include "tests/support/worksheet_pdf.h"

namespace plumwick {
namespace {

constexpr std::int64_t ms = 1000;
// Where the top of a line of even boxes (20 high from y = 100) is taken to be.
constexpr double lineTop = 120 - 0.21 * 20;

TEST(AnswerLines, RunsOfMarksAroundACharacter) {
  struct Case {
    const char* what;
    QString text;
    int i;
    std::optional<std::pair<int, int>> run;  // first and last character whose boxes make the line
  };
  const Case cases[] = {
      {"a label and three underscores", "Name: ___", 7, std::pair(6, 8)},
      {"from the last of them", "Name: ___", 8, std::pair(6, 8)},
      {"two underscores are no line", "Name: __", 6, std::nullopt},
      {"eight dots after a numbered item", "1. ........", 5, std::pair(3, 10)},
      {"the item's full stop is a lone mark", "1. ........", 1, std::nullopt},
      {"underscores between single spaces", "_ _ _ _", 2, std::pair(0, 6)},
      {"the space between them is no mark", "_ _ _ _", 1, std::nullopt},
      {"no-break spaces join too", "_\u00A0_\u00A0_", 0, std::pair(0, 4)},
      {"a hyphenated word", "well-known", 4, std::nullopt},
      {"two em dashes apart between words", "a \u2014 \u2014 b", 2, std::nullopt},
      {"two ellipses", "\u2026\u2026", 0, std::nullopt},
      {"three ellipses", "\u2026\u2026\u2026", 1, std::pair(0, 2)},
      {"two dot leaders", "x \u2025\u2025\u2025 y", 3, std::pair(2, 4)},
      {"dashes of any kind in a row", "-\u2013\u2014", 0, std::pair(0, 2)},
      {"runs apart by a space are one line", "___ ___", 1, std::pair(0, 6)},
      {"a letter", "Name: ___", 0, std::nullopt},
      {"outside the text", "___", 3, std::nullopt},
  };
  for (const Case& c : cases) {
    const QVector<QRectF> boxes = test::evenBoxes(c.text);
    const std::optional<QRectF> line = answerLineAround(c.text, boxes, c.i);
    ASSERT_EQ(line.has_value(), c.run.has_value()) << c.what;
    if (!line) continue;
    EXPECT_DOUBLE_EQ(line->left(), boxes[c.run->first].left()) << c.what;
    EXPECT_DOUBLE_EQ(line->right(), boxes[c.run->second].right()) << c.what;
    EXPECT_DOUBLE_EQ(line->top(), lineTop) << c.what;
    EXPECT_DOUBLE_EQ(line->bottom(), 120) << c.what;
  }
}

TEST(AnswerLines, MarksWithoutBoxesCountButDrawNoLine) {
  const QVector<QRectF> boxes = test::evenBoxes("______");
  EXPECT_FALSE(answerLineAround("______", QVector<QRectF>(6), 2)) << "no box at all";
  EXPECT_FALSE(answerLineAround("______", {}, 2)) << "no boxes given";
  // Boxless marks still count towards the three; the line is the boxes there are.
  const std::optional<QRectF> line = answerLineAround("___", QVector<QRectF>{QRectF(), QRectF(), boxes[2]}, 0);
  ASSERT_TRUE(line);
  EXPECT_EQ(line->left(), boxes[2].left());
  EXPECT_EQ(line->right(), boxes[2].right());
}

// The worksheet as the engine reads it: its boxes run from the font's
// ascender to its descender, and the line comes where the marks are printed.
TEST(AnswerLines, WorksheetLinesAsTheEngineReadsThem) {
  namespace ws = test::worksheet;
  const QByteArray pdf = test::worksheetPdf();
  test::EngineRig r;
  const PgRef page = r.page(r.open(pdf), 0);
  r->pages = {page};
  r.load(*page);
  const double k = Pg::width / ws::width;
  const QVector<test::PopplerWord> words = test::popplerWords(pdf, 1);
  const auto word = [&](const QString& text, int nth = 0) {
    for (const test::PopplerWord& w : words)
      if (w.text == text && nth-- == 0) return QRectF(w.box.topLeft() * k, w.box.bottomRight() * k);
    ADD_FAILURE() << "pdftotext has no " << text.toStdString();
    return QRectF();
  };
  struct Case {
    const char* what;
    QString mark;      // searched for in the page text
    QPointF baseline;  // of its printed line
    QRectF from, to;   // pdftotext's words where the line begins and ends
  };
  const Case cases[] = {
      {"underscores", "____________", ws::nameLine, word("____________"), word("____________")},
      {"dots after an item number", "........................", ws::dotsLine, word("........................"),
       word("........................")},
      {"underscores between spaces", "_ _ _ _ _ _", ws::dateLine, word("_", 0), word("_", 5)},
  };
  const QString& text = page->pdfText;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const qsizetype at = text.indexOf(c.mark);
    ASSERT_GE(at, 0);
    for (qsizetype i = at; i < at + c.mark.size(); ++i) {
      if (text[i] == u' ') continue;
      const std::optional<QRectF> line = answerLineAround(text, page->pdfBoxes, int(i));
      ASSERT_TRUE(line) << i;
      EXPECT_NEAR(line->left(), c.from.left(), 1);
      EXPECT_NEAR(line->right(), c.to.right(), 1);
      const double baseline = (ws::height - c.baseline.y()) * k;
      EXPECT_NEAR(line->top(), baseline, 1.5) << "the top is where the marks are printed";
      EXPECT_GT(line->bottom(), baseline);
    }
    // Through the point of a press on it, too.
    r->enter(*page);
    EXPECT_EQ(r->pdfText->pdfAnswerLineAt(page->pdfBoxes[at + 2].center()),
              answerLineAround(text, page->pdfBoxes, int(at + 2)));
  }
  // The line of words has a hyphen, lone and spaced em dashes and two underscores: no line.
  const qsizetype words0 = text.indexOf("A well-known"), words1 = text.indexOf("\r\n", words0);
  for (qsizetype i = words0; i < words1; ++i)
    EXPECT_FALSE(answerLineAround(text, page->pdfBoxes, int(i))) << i << " " << QString(text[i]).toStdString();
  // "1." keeps its full stop out of the dots' line.
  const qsizetype item = text.indexOf("1. ");
  EXPECT_FALSE(answerLineAround(text, page->pdfBoxes, int(item + 1)));
}

struct BoxRig {
  test::EditorRig rig{false};
  QList<PgRef> pages;
  explicit BoxRig(int count = 1, int current = 0) {
    for (int i = 0; i < count; ++i) pages << test::pdfPage();
    rig.show(pages);
    rig->enter(*pages[current]);
  }
  void boxOn(int page, double size, double spacing) {
    const TextBox box(QPointF(10, 10), "x", spacing, size);
    pages[page]->history = {std::make_shared<const Doc>(QList<Stroke>{}, QList<TextBox>{box})};
  }
  QList<TextBox> boxes(int page) { return pages[page]->doc()->texts(); }
};

TEST(AnswerLines, ABoxOnTheLineStartsAtItsLeftInTheLastBoxLook) {
  struct Case {
    const char* what;
    std::function<void(BoxRig&)> setUp;
    double size, spacing;
  };
  const Case cases[] = {
      {"no box anywhere: the default look", [](BoxRig&) {}, 17, 1.55},
      {"the nearest PDF page with boxes, the earlier first",
       [](BoxRig& r) {
         r.boxOn(0, 22, 1.3);
         r.boxOn(2, 30, 2);
       },
       22, 1.3},
      {"further away", [](BoxRig& r) { r.boxOn(4, 30, 2); }, 30, 2},
      {"the look of the size steps comes first",
       [](BoxRig& r) {
         r.boxOn(0, 22, 1.3);
         r.rig->lastBoxLook = BoxLook{12, 1.2};
       },
       12, 1.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoxRig r(5, 1);
    c.setUp(r);
    const QRectF line(200, 300, 150, 4);
    const int steps = int(r.rig->journal.size());
    openBoxOnLine(*r.rig, line);
    const QList<TextBox> stored = r.boxes(1);
    ASSERT_EQ(stored.size(), 1);
    const TextBox& box = stored[0];
    const double b = c.size * ((c.spacing - 1.364) / 2 + 1.011);
    EXPECT_DOUBLE_EQ(box.at().x(), 196);
    EXPECT_DOUBLE_EQ(box.at().y(), 300 - c.size / 6 - b - 4);
    EXPECT_EQ(box.size(), c.size);
    EXPECT_EQ(box.lineHeight(), c.spacing);
    EXPECT_EQ(box.fixedWidth(), 150);
    EXPECT_TRUE(box.wide());
    EXPECT_TRUE(box.text().isEmpty());
    EXPECT_EQ(r.rig->journal.size(), steps + 1) << "one undo step";
    journal::undoAny(*r.rig);
    EXPECT_TRUE(r.boxes(1).isEmpty());
  }
  // A short line still gets a box wide enough to write in; an open box is finished first.
  BoxRig r;
  int finished = 0;
  r.rig->hooks.finishEdit = [&](bool disposing, bool keepOpen) { finished += !disposing && !keepOpen; };
  r.rig->editing = TextBox(QPointF(10, 10), "open", 1.55, 17);
  openBoxOnLine(*r.rig, QRectF(200, 300, 20, 4));
  EXPECT_EQ(r.boxes(0).at(0).fixedWidth(), 48);
  EXPECT_EQ(finished, 1);
}

TEST(AnswerLines, ADoubleClickOnAnAnswerLinePutsABoxOnIt) {
  BoxRig r;
  Pg& page = *r.pages[0];
  test::setText(page, "Name: ______");
  r.rig->pdfText->pdfSelect(0, 3);
  test::Hand mouse{r.rig, PointerKind::mouse};
  const QPointF onLine = page.pdfBoxes[8].center();
  mouse.down(onLine);
  r.rig.clock.advance(50 * ms);
  mouse.up(onLine);
  r.rig.clock.advance(80 * ms);
  mouse.down(onLine);
  mouse.up(onLine);
  ASSERT_EQ(r.boxes(0).size(), 1);
  EXPECT_DOUBLE_EQ(r.boxes(0)[0].at().x(), 156);
  EXPECT_EQ(r.boxes(0)[0].fixedWidth(), 60);
  EXPECT_FALSE(page.selection);
  EXPECT_FALSE(r.rig->lastTap) << "the next click starts a new count";
  // In the sheet layout one mouse click on the line does it.
  test::EditorRig sheet(true);
  PgRef other = test::pdfPage();
  sheet.show({other});
  other->files = NoteFiles("/tmp/plumwick-lines-note", *other->entry, true);
  test::setText(*other, "Name: ______");
  test::Hand click{sheet, PointerKind::mouse};
  click.down(onLine);
  sheet.clock.advance(50 * ms);
  click.up(onLine);
  ASSERT_EQ(other->doc()->texts().size(), 1);
  EXPECT_EQ(other->doc()->texts()[0].fixedWidth(), 60);
}

}  // namespace
}  // namespace plumwick
