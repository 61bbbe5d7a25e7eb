// Pages whose printouts are the pages of PDFs inserted on them become notes
// of those PDF pages, with the rest of the page laid onto and around them;
// every readable inserted PDF is kept as a sub-note. The PDFs here are
// cached files that begin like PDFs, and an engine that knows their pages'
// sizes.
#include "app/onenote/onenote_printouts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <map>

#include "app/container/note_pack.h"
#include "app/onenote/onenote_import.h"
#include "tests/onenote/written_note.h"
#include "tests/support/test_support.h"

using namespace plumwick;

namespace {

constexpr double toHimetric = 2540.0 / 72;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

template <class T>
QFuture<T> ready(T value) {
  return QtFuture::makeReadyFuture(std::move(value));
}
template <class T>
QFuture<T> refused() {
  return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(PdfError("not here")));
}

// Opens the files it was told about, with pages of the given sizes.
class SizedPdfs : public PdfProvider {
 public:
  std::map<QString, std::vector<QSizeF>> sizes;
  std::vector<PdfHandle> open;

  QFuture<PdfHandle> openFile(const QString& path) override {
    const auto it = sizes.find(path);
    if (it == sizes.end()) return refused<PdfHandle>();
    handles.push_back(path);
    open.push_back(PdfHandle(handles.size()));
    return ready(PdfHandle(handles.size()));
  }
  QFuture<void> close(PdfHandle doc) override {
    std::erase(open, doc);
    return QtFuture::makeReadyFuture();
  }
  QFuture<int> pageCount(PdfHandle doc) override { return ready(int(pagesOf(doc).size())); }
  QFuture<PdfPageInfo> pageInfo(PdfHandle doc, int page) override {
    PdfPageInfo info;
    info.width = pagesOf(doc).at(size_t(page)).width();
    info.height = pagesOf(doc).at(size_t(page)).height();
    return ready(info);
  }
  QFuture<PdfHandle> openMemory(const QByteArray&) override { return refused<PdfHandle>(); }
  QFuture<PdfPixels> renderPixels(PdfHandle, int, int, QRect) override { return refused<PdfPixels>(); }
  QFuture<QImage> renderImage(PdfHandle, int, int, QRect) override { return refused<QImage>(); }
  QFuture<PdfPageText> pageText(PdfHandle, int) override { return refused<PdfPageText>(); }
  QFuture<QVector<PdfLink>> pageLinks(PdfHandle, int) override { return refused<QVector<PdfLink>>(); }
  QFuture<QByteArray> saveToBytes(PdfHandle) override { return refused<QByteArray>(); }

 private:
  const std::vector<QSizeF>& pagesOf(PdfHandle doc) const { return sizes.at(handles.at(size_t(doc - 1))); }
  std::vector<QString> handles;
};

// Refuses to write any file whose path contains `marker`.
class RefusingWrites : public FileOps {
 public:
  QString marker;
  void writeDurably(const QString& path, const QByteArray& bytes) override {
    if (!marker.isEmpty() && path.contains(marker)) throw FileSystemError("refused", path, 28);
    FileOps::writeDurably(path, bytes);
  }
  void sleepMs(int) override {}
};

IsfStroke inkAt(QPointF centre, double reach = 2) {
  IsfStroke s;
  s.xs = {(centre.x() - reach) * toHimetric, (centre.x() + reach) * toHimetric};
  s.ys = {(centre.y() - reach) * toHimetric, (centre.y() + reach) * toHimetric};
  return s;
}

OneNoteText textAt(QRectF rect, const QString& text = u"text"_qs) {
  return OneNoteText{11, rect, Styled(text, {})};
}

OneNotePicture printout(QRectF rect) {
  return OneNotePicture{"printout picture", "png", true, rect};
}

// A4 portrait pages, as printed at 500 points wide.
const QSizeF a4(595.28, 841.89);
const QRectF first(50, 200, 500, 500 * 841.89 / 595.28);
const QRectF second(50, 1000, 500, 500 * 841.89 / 595.28);

class PrintoutNote : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(QDir().mkpath(library.root())); }

  // A cached file that begins as a PDF does, with pages of these sizes.
  QString pdf(const QString& name, std::vector<QSizeF> sizes) {
    const QString path = dir.filePath("cache/" + name);
    test::writeFile(path, "%PDF-1.7 " + name.toUtf8());
    engine.sizes[path] = std::move(sizes);
    return path;
  }
  // Another cached file, not a PDF.
  QString other(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath("cache/" + name);
    test::writeFile(path, bytes);
    return path;
  }

  OneNotePage page(QList<OneNotePicture> pictures, QList<OneNoteFile> files) const {
    OneNotePage p(u"Worksheet 3"_qs);
    p.pictures = std::move(pictures);
    p.files = std::move(files);
    for (qsizetype i = 0; i < p.files.size(); ++i) p.skipped.add(skipKind::attachedFile);
    return p;
  }

  // Writes the page into the folder "Maths" and reads the note back.
  test::WrittenNote write(OneNotePage& p) {
    note = detail::writeOneNotePageNow(library, library.root() + "/Maths", p, engine);
    EXPECT_TRUE(engine.open.empty()) << "every document is closed again";
    return test::writtenNote(note);
  }

  std::vector<PageKind> kinds(const test::WrittenNote& n) const {
    std::vector<PageKind> out;
    for (const auto& p : n.pages) out.push_back(p.entry.kind);
    return out;
  }

  QTemporaryDir dir;
  RefusingWrites ops;
  NoteLibrary library{dir.filePath("library"), ops};
  SizedPdfs engine;
  QString note;
};

using K = PageKind;

}  // namespace

TEST_F(PrintoutNote, MatchingPrintoutsMakeANoteOfThePdfPages) {
  struct Case {
    const char* name;
    std::vector<std::vector<QSizeF>> pdfs;  // inserted in this order
    std::vector<PageKind> pages;
  };
  const QSizeF off3(595.28, 841.89 * 1.029), off4(595.28, 841.89 * 1.04);
  const Case cases[] = {
      {"one PDF of two pages", {{a4, a4}}, {K::pdf, K::pdf}},
      {"shapes 2.9 % off still match", {{a4, off3}}, {K::pdf, K::pdf}},
      {"the second page 4 % off", {{a4, off4}}, {K::flow}},
      {"two PDFs of one page each, in turn", {{a4}, {a4}}, {K::pdf, K::pdf}},
      {"a PDF that matches no printout before the run", {{QSizeF(800, 600)}, {a4, a4}}, {K::pdf, K::pdf}},
      {"the same PDF inserted twice: not unique", {{a4, a4}, {a4, a4}}, {K::flow}},
      {"three pages against two printouts", {{a4, a4, a4}}, {K::flow}},
      {"one page too few", {{a4}}, {K::flow}},
      {"no PDF at all", {}, {K::flow}},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QList<OneNoteFile> files;
    for (const auto& sizes : c.pdfs) files.append({pdf(QString::number(made++) + ".pdf", sizes), "sheet.pdf"});
    OneNotePage p = page({printout(second), printout(first)}, files);
    const test::WrittenNote n = write(p);
    EXPECT_EQ(kinds(n), c.pages);
    EXPECT_EQ(n.manifest.title, "Worksheet 3");
    if (c.pages.front() == K::flow) {
      // A plain note keeps the printouts as pictures.
      EXPECT_EQ(n.pages[0].entry.id, "p1");
      EXPECT_EQ(n.pages[0].doc.pictures().size(), 2);
      EXPECT_EQ(n.pages[0].text, "# Worksheet 3");
      continue;
    }
    // The printout pictures are the PDF pages now: nothing is left to draw.
    for (const auto& pg : n.pages) EXPECT_TRUE(pg.doc.isEmpty());
    EXPECT_EQ(n.pages[0].entry.index, 0);
    EXPECT_TRUE(QFileInfo(QDir(note).filePath(*n.pages[0].entry.src)).isFile());
    EXPECT_TRUE(n.pages[0].entry.src->contains(QRegularExpression(u"^source/[0-9a-f]{32}\\.pdf$"_qs)));
  }
}

TEST_F(PrintoutNote, PdfPagesComeFromTheMatchedRunInOrder) {
  const QString one = pdf("one.pdf", {a4}), two = pdf("two.pdf", {a4});
  OneNotePage p = page({printout(first), printout(second)}, {{one, "one.pdf"}, {two, "two.pdf"}});
  const test::WrittenNote n = write(p);
  ASSERT_EQ(kinds(n), (std::vector{K::pdf, K::pdf}));
  EXPECT_NE(n.pages[0].entry.src, n.pages[1].entry.src);
  EXPECT_EQ(n.pages[1].entry.index, 0);
  EXPECT_EQ(test::readFile(QDir(note).filePath(*n.pages[0].entry.src)), "%PDF-1.7 one.pdf");
  EXPECT_EQ(test::readFile(QDir(note).filePath(*n.pages[1].entry.src)), "%PDF-1.7 two.pdf");
}

TEST_F(PrintoutNote, ContentGoesBeforeOverOrAfterThePrintouts) {
  // The printouts span 200 to ~907 and 1000 to ~1707 points. An item belongs
  // to the part its centre's height says.
  const double bottom1 = first.bottom(), bottom2 = second.bottom();
  const double between = (bottom1 + second.top()) / 2;
  struct Case {
    double y;
    std::vector<PageKind> pages;
    size_t holder;  // the page that holds the stroke
  };
  const Case cases[] = {
      {150, {K::flow, K::pdf, K::pdf}, 0},
      {first.top() - 8.5, {K::flow, K::pdf, K::pdf}, 0},
      {first.top() - 7.5, {K::pdf, K::pdf}, 0},
      {500, {K::pdf, K::pdf}, 0},
      {bottom1 + 20, {K::pdf, K::pdf}, 0},
      {between - 0.5, {K::pdf, K::pdf}, 0},
      {between, {K::pdf, K::pdf}, 0},  // equal gaps: the earlier printout
      {between + 0.5, {K::pdf, K::pdf}, 1},
      {bottom2 + 71.5, {K::pdf, K::pdf}, 1},
      {bottom2 + 72.5, {K::pdf, K::pdf, K::flow}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    OneNotePage p =
        page({printout(second), printout(first)}, {{pdf("s" + QString::number(c.y) + ".pdf", {a4, a4}), {}}});
    p.strokes.push_back(inkAt(QPointF(300, c.y)));
    const test::WrittenNote n = write(p);
    ASSERT_EQ(kinds(n), c.pages);
    for (size_t i = 0; i < n.pages.size(); ++i)
      EXPECT_EQ(n.pages[i].doc.strokes().size(), i == c.holder ? 1 : 0) << "page " << i;
    const Stroke& s = n.pages[c.holder].doc.strokes()[0];
    const QPointF centre = (s.points[0] + s.points[1]) / 2;
    const double a4Scale = 720 / 595.28;
    const bool before = c.pages.front() == K::flow;
    if (n.pages[c.holder].entry.kind == K::pdf) {
      // The printout's corner is the PDF page's origin, its width 720 units.
      const QRectF& r = (before ? c.holder - 1 : c.holder) == 0 ? first : second;
      EXPECT_NEAR(centre.x(), (300 - r.left()) * 720 / r.width(), 1e-6);
      EXPECT_NEAR(centre.y(), (c.y - r.top()) * 720 / r.width(), 1e-6);
    } else if (c.holder == 0) {
      // Under the title, laid out from the OneNote page's corner.
      EXPECT_NEAR(centre.x(), 300 * a4Scale, 1e-6);
      EXPECT_NEAR(centre.y(), c.y * a4Scale, 1e-6);
    } else {
      // A page of its own: the content starts 36 points from its corner.
      EXPECT_NEAR(centre.x(), (36 + 2) * a4Scale, 1e-6);
      EXPECT_NEAR(centre.y(), (36 + 2) * a4Scale, 1e-6);
    }
    // The title heads the page before the printouts, and only that page.
    for (size_t i = 0; i < n.pages.size(); ++i)
      EXPECT_EQ(n.pages[i].text, i == 0 && before ? "# Worksheet 3" : "") << "page " << i;
  }
}

TEST_F(PrintoutNote, ThePageBeforeCarriesTheTitleAtTheTop) {
  OneNotePage p = page({printout(first)}, {{pdf("a.pdf", {a4}), {}}});
  p.texts.append(textAt(QRectF(100, 40, 200, 20), u"Read the text first"_qs));
  const test::WrittenNote n = write(p);
  ASSERT_EQ(kinds(n), (std::vector{K::flow, K::pdf}));
  EXPECT_EQ(n.pages[0].text, "# Worksheet 3");
  // With the title, the page is laid out from the OneNote page's own corner.
  ASSERT_EQ(n.pages[0].doc.texts().size(), 1);
  EXPECT_NEAR(n.pages[0].doc.texts()[0].at().x(), 100 * 720 / 595.28 - 4, 1e-6);
  EXPECT_NEAR(n.pages[0].doc.texts()[0].at().y(), 40 * 720 / 595.28 - 4, 1e-6);

  // Without a title the page before gets an empty text, and none at all
  // when nothing lies before the printouts.
  OneNotePage untitled = page({printout(first)}, {{pdf("b.pdf", {a4}), {}}});
  untitled.titled = false;
  untitled.texts.append(textAt(QRectF(100, 40, 200, 20)));
  const test::WrittenNote u = write(untitled);
  ASSERT_EQ(kinds(u), (std::vector{K::flow, K::pdf}));
  EXPECT_EQ(u.pages[0].text, "");
  EXPECT_NEAR(u.pages[0].doc.texts()[0].at().x(), 36 * 720 / 595.28 - 4, 1e-6);

  OneNotePage bare = page({printout(first)}, {{pdf("c.pdf", {a4}), {}}});
  const test::WrittenNote b = write(bare);
  ASSERT_EQ(kinds(b), (std::vector{K::pdf}));
  EXPECT_EQ(b.manifest.title, "Worksheet 3");
  EXPECT_FALSE(test::entriesOf(note).contains("note.md"));
}

TEST_F(PrintoutNote, WhatReachesFarRightOfAPrintoutGoesToAPageBesideIt) {
  // The printout is 500 points wide from x 50: the PDF page's 1184 units lie
  // at 50 + 500 * 1184 / 720 = 872.2 points.
  struct Case {
    const char* name;
    QList<QRectF> rects;        // text blocks, in page order
    QStringList onPdf, beside;  // their texts
  };
  const QRectF inside(100, 300, 200, 20), right(600, 300, 200, 20), far(600, 400, 300, 20),
      straddling(400, 500, 200, 20);
  const Case cases[] = {
      {"right of the printout but within the margin", {inside, right}, {"0", "1"}, {}},
      {"one reaching past the margin takes every one right of the printout along",
       {inside, right, far, straddling},
       {"0", "3"},
       {"1", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneNotePage p = page({printout(first)}, {{pdf(QString(c.name).left(8) + ".pdf", {a4}), {}}});
    for (qsizetype i = 0; i < c.rects.size(); ++i) p.texts.append(textAt(c.rects[i], QString::number(i)));
    const test::WrittenNote n = write(p);
    QStringList onPdf, beside;
    for (const TextBox& b : n.pages[0].doc.texts()) onPdf << b.text();
    if (n.pages.size() > 1) {
      EXPECT_EQ(n.pages[1].entry.kind, K::flow);
      EXPECT_EQ(n.pages[1].text, "");
      for (const TextBox& b : n.pages[1].doc.texts()) beside << b.text();
    }
    EXPECT_EQ(n.pages[0].entry.kind, K::pdf);
    EXPECT_EQ(onPdf, c.onPdf);
    EXPECT_EQ(beside, c.beside);
  }
}

TEST_F(PrintoutNote, EachReadablePdfBecomesASubNote) {
  OneNotePage p = page({}, {{pdf("a.pdf", {a4, a4}), "  "},
                            {other("letter.docx", "PK\x03\x04 word"), "letter.docx"},
                            {pdf("b.pdf", {QSizeF(300, 300)}), " Map.pdf "},
                            {std::nullopt, "not downloaded.pdf"},
                            {other("short.pdf", "%PD"), "short.pdf"},
                            {dir.filePath("cache/missing.pdf"), "missing.pdf"},
                            {pdf("c.pdf", {a4}), "c.pdf"}});
  engine.sizes[other("empty.pdf", "%PDF-1.4")] = {};
  p.files.append({dir.filePath("cache/empty.pdf"), "empty.pdf"});
  p.skipped.add(skipKind::attachedFile);
  const test::WrittenNote n = write(p);
  EXPECT_EQ(kinds(n), (std::vector{K::flow}));
  // Three PDFs kept: the Word file, the short and missing ones, the one
  // OneNote has not cached and the one without pages are still counted.
  EXPECT_EQ(p.skipped[skipKind::attachedFile], 5);

  const QString attachments = QDir(note).filePath(".attachments");
  const QStringList subs = test::entriesOf(attachments);
  ASSERT_EQ(subs.size(), 3);
  const struct {
    QString prefix, title, source;
    int pages;
  } expected[] = {{"00000000-", "PDF attachment 1", "a.pdf", 2},
                  {"00000001-", "Map.pdf", "b.pdf", 1},
                  {"00000002-", "c.pdf", "c.pdf", 1}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(subs[i].contains(QRegularExpression("^" + expected[i].prefix + "[0-9a-f]{32}$")))
        << subs[i].toStdString();
    const QString sub = attachments + "/" + subs[i];
    EXPECT_EQ(test::entriesOf(sub), (QStringList{"plumwick.json", "source"}));
    EXPECT_EQ(test::entriesOf(sub + "/source"), QStringList{"attachment.pdf"});
    EXPECT_EQ(test::readFile(sub + "/source/attachment.pdf"), "%PDF-1.7 " + expected[i].source.toUtf8());
    const Manifest m = Manifest::readNow(sub);
    EXPECT_EQ(m.title, expected[i].title);
    ASSERT_EQ(m.pages.size(), size_t(expected[i].pages));
    for (int c = 0; c < expected[i].pages; ++c) {
      EXPECT_EQ(m.pages[size_t(c)].kind, K::pdf);
      EXPECT_EQ(m.pages[size_t(c)].src, "source/attachment.pdf");
      EXPECT_EQ(m.pages[size_t(c)].index, c);
      EXPECT_EQ(m.pages[size_t(c)].ink, "pages/" + m.pages[size_t(c)].id + ".ink.json");
      EXPECT_FALSE(m.pages[size_t(c)].md);
    }
  }
  // The container packs them as the note's attachments.
  const auto attached = readPdfAttachments(note);
  ASSERT_EQ(attached.size(), 3u);
  EXPECT_EQ(attached[1].title, "Map.pdf");
}

TEST_F(PrintoutNote, TheAttachedFileCountGoesWithTheLastPdf) {
  OneNotePage p = page({}, {{pdf("only.pdf", {a4}), "only.pdf"}});
  p.skipped.add(skipKind::media);
  write(p);
  EXPECT_EQ(p.skipped.entries(), (QList<std::pair<QString, qint64>>{{skipKind::media, 1}}));
}

TEST_F(PrintoutNote, ASubNoteThatCannotBeWrittenIsPassedOverWhole) {
  OneNotePage p = page({}, {{pdf("a.pdf", {a4}), "a.pdf"}, {pdf("b.pdf", {a4}), "b.pdf"}});
  ops.marker = "/00000000-";
  const test::WrittenNote n = write(p);
  EXPECT_EQ(kinds(n), (std::vector{K::flow}));
  EXPECT_EQ(p.skipped[skipKind::attachedFile], 1);
  const QStringList subs = test::entriesOf(QDir(note).filePath(".attachments"));
  ASSERT_EQ(subs.size(), 1) << subs.join(", ").toStdString();
  EXPECT_TRUE(subs[0].startsWith("00000001-"));
}

TEST_F(PrintoutNote, APdfPageWithoutAUsableSizeIsPassedOver) {
  // The engine's answer comes from outside: a page of no width, or one
  // whose size is not a number, gives no shape and matches no printout.
  const std::vector<QSizeF> pages[] = {
      {a4, QSizeF(0, 841.89)}, {a4, QSizeF(595.28, 0)},        {a4, QSizeF(notANumber, 841.89)},
      {a4, QSizeF(inf, inf)},  {a4, QSizeF(-595.28, -841.89)}, {a4, QSizeF(1e-310, 841.89)},
  };
  int i = 0;
  for (const auto& sizes : pages) {
    SCOPED_TRACE(i);
    OneNotePage p = page({printout(first), printout(second)}, {{pdf(QString::number(i++) + ".pdf", sizes), "x.pdf"}});
    const test::WrittenNote n = write(p);
    EXPECT_EQ(kinds(n), (std::vector{K::flow}));
    // Still a PDF with pages: kept as a sub-note with all of them.
    const QStringList subs = test::entriesOf(QDir(note).filePath(".attachments"));
    ASSERT_EQ(subs.size(), 1);
    EXPECT_EQ(Manifest::readNow(QDir(note).filePath(".attachments/" + subs[0])).pages.size(), 2u);
    EXPECT_FALSE(p.skipped.entries().size());
  }
}

TEST_F(PrintoutNote, APrintoutWithoutASizeMakesAPlainNote) {
  OneNotePage p = page({printout(first), printout(QRectF(50, 1000, 0, 700))}, {{pdf("a.pdf", {a4, a4}), {}}});
  const test::WrittenNote n = write(p);
  EXPECT_EQ(kinds(n), (std::vector{K::flow}));
}

TEST_F(PrintoutNote, AFailedWriteLeavesNoNoteBehind) {
  struct Case {
    const char* name;
    QString marker;
  };
  const Case cases[] = {
      {"the copied PDF", "/source/"},
      {"a page's ink file", ".ink.json"},
      {"the manifest", "plumwick.json"},
      {"a picture", "/assets/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneNotePage p = page({printout(first)}, {{pdf(QString(c.name).left(6) + ".pdf", {a4}), "a.pdf"}});
    p.pictures.append({"picture", "png", false, QRectF(100, 1500, 50, 50)});
    p.texts.append(textAt(QRectF(100, 20, 100, 20)));
    ops.marker = c.marker;
    EXPECT_THROW(detail::writeOneNotePageNow(library, library.root() + "/Maths", p, engine), FileSystemError);
    ops.marker.clear();
    EXPECT_TRUE(test::entriesOf(library.root() + "/Maths").isEmpty());
    EXPECT_TRUE(test::entriesOf(library.root() + "/" + detail::workName).isEmpty());
  }
}
