#include "app/pdf/ink_update.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/pdf/pdf_batches.h"
#include "app/pdf/pdf_engine.h"
#include "tests/pdf/pdf_fixture_helpers.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

PdfEngine& engine() {
  return PdfEngine::shared();
}

QByteArray inflated(const QByteArray& deflated) {
  QByteArray out(1 << 16, Qt::Uninitialized);
  uLongf size = uLongf(out.size());
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(deflated.constData()), uLong(deflated.size())),
            Z_OK);
  out.truncate(qsizetype(size));
  return out;
}

// A translucent blue stroke along y = 100 (or `y`).
InkAnnot stroke(double y = 100) {
  InkAnnot ink;
  ink.rect = {90, y - 10, 210, y + 10};
  ink.color = {0, 0, 1, 0.4};
  ink.borderWidth = 8;
  ink.points = {{100, y}, {200, y}};
  ink.ops = "q 0.00 0.00 1.00 RG 1 J 1 j 8.00 w 100.00 " + QByteArray::number(y) + " m 200.00 " +
            QByteArray::number(y) + " l S Q";
  return ink;
}

std::shared_ptr<const std::vector<InkObject>> objects(const std::vector<InkAnnot>& inks) {
  auto out = std::make_shared<std::vector<InkObject>>();
  for (const InkAnnot& ink : inks) out->push_back(inkObject(ink));
  return out;
}

// textPdf as the engine saves it, with one of our highlights on page 1.
QByteArray savedWithHighlight() {
  const PdfHandle h = test::await(engine().openMemory(test::textPdf()));
  HighlightAnnot mark;
  mark.rect = {100, 200, 200, 220};
  mark.color = {1, 1, 0, 1};
  mark.quads = {{QPointF(100, 220), QPointF(200, 220), QPointF(100, 200), QPointF(200, 200)}};
  mark.ops = "1.00 1.00 0.00 rg 100.00 220.00 m 200.00 220.00 l 200.00 200.00 l 100.00 200.00 l h f ";
  test::await(onPdfEngine("inkAndHighlights", inkAndHighlights, InkRequest{h, {{0, {}, {mark}}}}));
  const QByteArray saved = test::await(engine().saveToBytes(h));
  test::await(engine().close(h));
  return saved;
}

QJsonObject qpdfJson(const QString& pdf, const QStringList& extra = {}) {
  return QJsonDocument::fromJson(test::runTool("qpdf", QStringList{"--json", "--json-key=pages", "--json-key=qpdf"} +
                                                           extra + QStringList{pdf}))
      .object();
}

// The annotations of a page in /Annots order as qpdf reads them: the subtype
// and, for ink, the tag and the first point.
QStringList annotsOf(const QJsonObject& json, int page) {
  const QJsonObject objects = json["qpdf"].toArray()[1].toObject();
  const auto object = [&](const QJsonValue& ref) { return objects["obj:" + ref.toString()].toObject(); };
  QJsonValue annots = object(json["pages"].toArray()[page].toObject()["object"])["value"].toObject()["/Annots"];
  if (annots.isString()) annots = object(annots)["value"];
  QStringList out;
  for (const QJsonValue& ref : annots.toArray()) {
    const QJsonObject annot = object(ref)["value"].toObject();
    QString kind = annot["/Subtype"].toString();
    if (kind == "/Ink") {
      // The list may be an object of its own.
      QJsonValue list = annot["/InkList"];
      if (list.isString()) list = object(list)["value"];
      const QJsonArray first = list.toArray().at(0).toArray();
      kind += " " + annot["/T"].toString() + " " + QString::number(first[1].toDouble());
    }
    out << kind;
  }
  return out;
}

TEST(InkUpdate, ObjectsAreTextInTheEnginesShape) {
  InkAnnot ink = stroke();
  ink.rect = {89.99996, -0.00001, 210.5, 110.123456};
  ink.color = {0, 0.831372549, 1, 0.4};
  ink.points = {{100.5, -1.006}, {3.1, 100.25}};
  const InkObject out = inkObject(ink);
  EXPECT_EQ(out.entries,
            "/Type/Annot/Subtype/Ink/Rect[90 0 210.5 110.1235]/C[0 0.831373 1]/CA 0.4/Border[0 0 8]"
            "/T(Plumwick)/F 4");
  EXPECT_EQ(out.inkList, "[[100.5 -1.01 3.1 100.25]]");
  EXPECT_EQ(out.formEntries,
            "/Type/XObject/Subtype/Form/BBox[90 0 210.5 110.1235]/Matrix[1 0 0 1 0 0]"
            "/Resources<</ExtGState<</GS0<</Type/ExtGState/CA 0.4/ca 0.4>>>>>>/Filter/FlateDecode");
  EXPECT_EQ(inflated(out.stream), "/GS0 gs\n" + ink.ops);
  // Opaque ink needs no graphics state; compressed ink keeps its stream.
  InkAnnot opaque = stroke();
  opaque.color.alpha = 1;
  compressInkAppearance(opaque);
  const InkObject plain = inkObject(opaque);
  EXPECT_FALSE(plain.formEntries.contains("/Resources"));
  EXPECT_EQ(plain.stream, opaque.ops);
  EXPECT_EQ(inflated(plain.stream), stroke().ops);
}

// The inks go in front of what was written after them, on pages with and
// without annotations; the result reads in qpdf, Poppler and the engine,
// whether the update was appended (a saved file) or the engine had to write
// it (an encrypted file, one with a cross-reference stream).
TEST(InkUpdate, InksLandInPlaceForEveryKindOfFile) {
  const QByteArray saved = savedWithHighlight();
  const QString savedFile = test::writeTemp("ink-update-saved.pdf", saved);
  struct Case {
    const char* name;
    QStringList qpdfArgs;  // how qpdf rewrites the saved file first; none: as saved
    bool encrypted;
  } cases[] = {
      {"saved by the engine", {}, false},
      {"encrypted", {"--encrypt", "", "owner", "256", "--"}, true},
      {"cross-reference stream", {"--object-streams=generate"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray base = saved;
    if (!c.qpdfArgs.isEmpty()) {
      const QString rewritten = test::writeTemp(QString("ink-update-%1.pdf").arg(c.name), {});
      test::runTool("qpdf", c.qpdfArgs + QStringList{savedFile, rewritten});
      base = test::readFile(rewritten);
    }
    InkUpdateRequest request{base, {}};
    // Page 1: in front of the highlight; page 3: two groups on an empty list.
    request.pages.push_back({0, {{1, objects({stroke(300)})}}});
    request.pages.push_back({2, {{0, objects({stroke(50), stroke(60)})}, {0, objects({stroke(70)})}}});
    const QByteArray out = test::await(onPdfEngine("appendInkOn", appendInkOn, request));
    // Onto the file itself the update is the same (encrypting makes new
    // keys each time, so only the inks are compared there).
    const QString onFile = test::writeTemp(QString("ink-update-onto-%1.pdf").arg(c.name), base);
    test::await(onPdfEngine("appendInkToFileOn", appendInkToFileOn, InkFileUpdate{onFile, request.pages, {}}));
    if (!c.encrypted) {
      EXPECT_EQ(test::readFile(onFile), out);
    }
    if (c.qpdfArgs.isEmpty()) {
      // Appended: the saved file stands unchanged in front.
      EXPECT_TRUE(out.startsWith(saved));
      EXPECT_TRUE(out.endsWith("%%EOF\n"));
    }
    const QString file = test::writeTemp(QString("ink-update-out-%1.pdf").arg(c.name), out);
    int code = -1;
    const QByteArray check = test::runTool("qpdf", {"--check", file}, &code);
    EXPECT_EQ(code, 0) << check.toStdString();
    EXPECT_EQ(test::runTool("qpdf", {"--show-encryption", file}).contains("not encrypted"), !c.encrypted);
    const QJsonObject json = qpdfJson(file);
    EXPECT_EQ(annotsOf(json, 0), (QStringList{"/Link", "/Link", "/Square", "/Ink u:Plumwick 300", "/Highlight"}));
    EXPECT_EQ(annotsOf(json, 1), QStringList{});
    EXPECT_EQ(annotsOf(json, 2), (QStringList{"/Ink u:Plumwick 50", "/Ink u:Plumwick 60", "/Ink u:Plumwick 70"}));

    // Both renderers draw the ink of page 3 (400 x 300 points, 100 dpi).
    const QString png = test::writeTemp(QString("ink-update-%1-render").arg(c.name), {});
    test::runTool("pdftoppm", {"-f", "3", "-l", "3", "-r", "72", "-png", "-singlefile", file, png});
    const QImage poppler(png + ".png");
    ASSERT_FALSE(poppler.isNull());
    EXPECT_LT(qRed(poppler.pixel(150, 300 - 60)), 200);
    EXPECT_GT(qRed(poppler.pixel(150, 300 - 120)), 240);
    const PdfHandle h = test::await(engine().openMemory(out));
    const QImage drawn = test::await(engine().renderImage(h, 2, 400));
    EXPECT_LT(qRed(drawn.pixel(150, 300 - 60)), 200);
    const auto counts = test::await(onPdfEngine("annotCountsOn", annotCountsOn, AnnotCountRequest{h, {0, 2}}));
    EXPECT_EQ(counts.at(0), 5);
    EXPECT_EQ(counts.at(2), 3);
    test::await(engine().close(h));
    const PdfHandle fromFile = test::await(engine().openFile(onFile));
    EXPECT_EQ(test::await(onPdfEngine("annotCountsOn", annotCountsOn, AnnotCountRequest{fromFile, {0, 2}})), counts);
    test::await(engine().close(fromFile));
  }
}

// In a file of PDF 1.5 the ink lists go compressed into object streams,
// listed by a cross-reference stream; an older file gets them plain, with a
// table. Either way every reader finds the same ink.
TEST(InkUpdate, InkListsAreCompressedWhereTheFileAllows) {
  const QByteArray saved = savedWithHighlight();
  ASSERT_TRUE(saved.startsWith("%PDF-1.7"));
  QByteArray older = saved;
  older.replace(0, 8, "%PDF-1.4");
  std::vector<InkAnnot> many;
  for (int i = 0; i < 250; ++i) many.push_back(stroke(20 + i));
  for (const bool compact : {true, false}) {
    SCOPED_TRACE(compact ? "PDF 1.7" : "PDF 1.4");
    const InkUpdateRequest request{compact ? saved : older, {{2, {{0, objects(many)}}}}};
    const QByteArray out = test::await(onPdfEngine("appendInkOn", appendInkOn, request));
    const QString onFile = test::writeTemp(QString("ink-lists-onto-%1.pdf").arg(compact), request.saved);
    test::await(onPdfEngine("appendInkToFileOn", appendInkToFileOn, InkFileUpdate{onFile, request.pages, {}}));
    EXPECT_EQ(test::readFile(onFile), out);
    const QByteArray update = out.mid(request.saved.size());
    EXPECT_EQ(update.contains("/Type/ObjStm"), compact);
    EXPECT_EQ(update.contains("/Type/XRef"), compact);
    EXPECT_EQ(update.count("/InkList[["), compact ? 0 : 250);
    EXPECT_EQ(update.contains("\nxref\n"), !compact);
    const QString file = test::writeTemp(QString("ink-lists-%1.pdf").arg(compact), out);
    int code = -1;
    const QByteArray check = test::runTool("qpdf", {"--check", file}, &code);
    EXPECT_EQ(code, 0) << check.toStdString();
    const QStringList annots = annotsOf(qpdfJson(file), 2);
    ASSERT_EQ(annots.size(), 250);
    EXPECT_EQ(annots.front(), "/Ink u:Plumwick 20");
    EXPECT_EQ(annots.back(), "/Ink u:Plumwick 269");
    const PdfHandle h = test::await(engine().openMemory(out));
    EXPECT_EQ(test::await(onPdfEngine("annotCountsOn", annotCountsOn, AnnotCountRequest{h, {2}})).at(2), 250);
    test::await(engine().close(h));
  }
}

// A file updated once takes another update: the engine reads the whole
// chain, and the second section points back to the first.
TEST(InkUpdate, UpdatedFileTakesAnotherUpdate) {
  InkUpdateRequest first{savedWithHighlight(), {{2, {{0, objects({stroke(50)})}}}}};
  const QByteArray once = test::await(onPdfEngine("appendInkOn", appendInkOn, first));
  InkUpdateRequest second{once, {{2, {{1, objects({stroke(70)})}}}}};
  const QByteArray twice = test::await(onPdfEngine("appendInkOn", appendInkOn, second));
  EXPECT_TRUE(twice.startsWith(once));
  const QString file = test::writeTemp("ink-update-twice.pdf", twice);
  int code = -1;
  test::runTool("qpdf", {"--check", file}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(annotsOf(qpdfJson(file), 2), (QStringList{"/Ink u:Plumwick 70", "/Ink u:Plumwick 50"}));
}

// An embedded file saved as an empty stand-in gets its bytes from a file
// through the update, compressed in stored blocks: the engine, Poppler and
// qpdf read them back whole, at the sizes around a block's edge, in old and
// new files and in an encrypted one (written by the engine).
TEST(InkUpdate, EmbeddedFilesAreFilledFromFiles) {
  const PdfHandle h = test::await(engine().openMemory(savedWithHighlight()));
  test::await(onPdfEngine("attachOn", attachOn, AttachRequest{h, {{"data.zip", {}}, {"kept.txt", "kept"}}, {}}));
  const QByteArray saved = test::await(engine().saveToBytes(h));
  test::await(engine().close(h));
  QByteArray older = saved;
  older.replace(0, 8, "%PDF-1.4");
  const QString savedFile = test::writeTemp("fill-saved.pdf", saved);
  const QString encryptedFile = test::writeTemp("fill-encrypted.pdf", {});
  test::runTool("qpdf", {"--encrypt", "", "owner", "256", "--", savedFile, encryptedFile});
  const QByteArray encrypted = test::readFile(encryptedFile);
  struct Case {
    const char* name;
    QByteArray base;
    qsizetype size;
  } cases[] = {
      {"empty", saved, 0},
      {"one byte", saved, 1},
      {"one block", saved, 65535},
      {"a block and one", saved, 65536},
      {"several blocks", saved, 200001},
      {"PDF 1.4", older, 70000},
      {"encrypted", encrypted, 70000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray data(c.size, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i) data[i] = char((i * 7919) >> 3);
    const QString source = test::writeTemp(QString("fill-data-%1").arg(c.name), data);
    const QString file = test::writeTemp(QString("fill-%1.pdf").arg(c.name), c.base);
    const InkFileUpdate update{file, {{2, {{0, objects({stroke(50)})}}}}, {{"data.zip", source}}};
    test::await(onPdfEngine("appendInkToFileOn", appendInkToFileOn, update));
    int code = -1;
    const QByteArray check = test::runTool("qpdf", {"--check", file}, &code);
    EXPECT_EQ(code, 0) << check.toStdString();
    const QString detached = test::writeTemp(QString("fill-detached-%1").arg(c.name), {});
    test::runTool("pdfdetach", {"-savefile", "data.zip", "-o", detached, file});
    EXPECT_EQ(test::readFile(detached), data);
    const PdfHandle opened = test::await(engine().openFile(file));
    const NamedFiles files = test::await(onPdfEngine("readAllOn", readAllOn, opened));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].first, "data.zip");
    EXPECT_EQ(files[0].second, data);
    EXPECT_EQ(files[1].second, "kept");
    EXPECT_EQ(test::await(onPdfEngine("annotCountsOn", annotCountsOn, AnnotCountRequest{opened, {2}})).at(2), 1);
    test::await(engine().close(opened));
  }
  const QString file = test::writeTemp("fill-unknown.pdf", saved);
  const QString source = test::writeTemp("fill-unknown-data", "x");
  EXPECT_THROW(test::await(onPdfEngine("appendInkToFileOn", appendInkToFileOn,
                                       InkFileUpdate{file, {}, {{"no such file", source}}})),
               PdfError);
}

TEST(InkUpdate, BadRequestsFail) {
  const QByteArray saved = savedWithHighlight();
  struct Case {
    const char* name;
    InkUpdateRequest request;
  } cases[] = {
      {"no such page", {saved, {{7, {{0, objects({stroke()})}}}}}},
      {"more after than the page holds", {saved, {{0, {{6, objects({stroke()})}}}}}},
      {"not a PDF", {"no pdf", {{0, {{0, objects({stroke()})}}}}}},
  };
  for (const Case& c : cases)
    EXPECT_THROW(test::await(onPdfEngine("appendInkOn", appendInkOn, c.request)), PdfError) << c.name;
}

}  // namespace
}  // namespace plumwick
