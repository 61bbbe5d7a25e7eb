#include "app/container/note_pack.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/base/json_text.h"
#include "app/container/note_unpack.h"
#include "app/container/pack_tools.h"
#include "app/container/zip_reader.h"
#include "app/model/note_files.h"
#include "app/model/note_paths.h"
#include "app/pdf/pdf_engine.h"
#include "tests/container/container_helpers.h"
#include "tests/support/pdf_bytes.h"
#include "tests/support/test_support.h"

namespace plumwick {
namespace {

using test::readFile;
using test::writeFile;

const textBox::Look& look() {
  static const textBox::Look l{MdTheme(0xFF4F7CF7)};
  return l;
}

// The program's own tools: fresh pages drawn, formulas rendered.
PackTools programTools() {
  return packToolsFor(look());
}

Stroke strokeOf(QList<QPointF> points, double width = 4) {
  Stroke s(0xFF2040A0);
  s.points = points;
  for (int i = 0; i < points.size(); ++i) s.widths << width;
  return s;
}

QByteArray pngOf(const QImage& image) {
  QByteArray out;
  QBuffer b(&out);
  b.open(QIODevice::WriteOnly);
  image.save(&b, "PNG");
  return out;
}

const QString picturePath = "assets/0123456789abcdef0123456789abcdef.png";

// The source PDF: page 0 with an annotation of its own, page 1 rotated, page
// 2 cropped, and an attachment of its own.
QByteArray sourcePdf() {
  return test::attached(test::pagesPdf(3, {{0, {test::squareAnnot("Teacher")}}},
                                       {{1, "/MediaBox [0 0 595 842] /Rotate 90"},
                                        {2, "/MediaBox [0 0 595 842] /CropBox [20 20 575 822]"}}),
                        {{"worksheet.txt", "the teacher's own"}});
}

void saveDoc(const QString& folder, const QString& ink, const Doc& doc) {
  PageEntry e;
  e.id = "x";
  e.ink = ink;
  NoteFiles(folder, e, false).saveNow(doc);
}

// A note with every kind of page and content.
void makeRichNote(const QString& f, const QString& title = "Biology") {
  writeFile(f + "/source/book.pdf", sourcePdf());
  writeFile(f + "/plumwick.json",
            (R"({"v":2,"title":")" + title +
             R"(","pages":[)"
             R"({"id":"t1","kind":"flow","md":"pages/t1.md","ink":"pages/t1.ink.json"},)"
             R"({"id":"p1","kind":"pdf","ink":"pages/p1.ink.json","src":"source/book.pdf","index":2,)"
             R"("side":{"id":"p1s","kind":"flow","md":"pages/p1.side.md","ink":"pages/p1.side.ink.json"}},)"
             R"({"id":"p2","kind":"pdf","ink":"pages/p2.ink.json","src":"source/book.pdf","index":0},)"
             R"({"id":"p3","kind":"pdf","ink":"pages/p3.ink.json","src":"source/book.pdf","index":1},)"
             R"({"id":"c1","kind":"canvas","ink":"pages/c1.ink.json"}]})")
                .toUtf8());
  writeFile(f + "/pages/t1.md", "Cells divide.\n<!-- ink: t1.ink.json -->\n");
  saveDoc(f, "pages/t1.ink.json",
          Doc({strokeOf({{10, 10}, {50, 50}})}, {TextBox({100, 300}, "Mitosis box", TextBox::defaultLineHeight, 16)}));
  writeFile(f + "/pages/p1.side.md", "Side words\n");
  QImage layer(40, 40, QImage::Format_ARGB32);
  layer.fill(Qt::black);
  writeFile(f + "/pages/p1.layer.png", pngOf(layer));
  writeFile(f + "/pages/p1.layer.json", R"({"rect":[100,100,140,140]})");
  saveDoc(f, "pages/p1.ink.json", Doc({}, {}, {}, {strokeOf({{100, 120}, {140, 120}}, 6)}));
  writeFile(f + "/" + picturePath, pngOf(layer));
  saveDoc(f, "pages/p2.ink.json",
          Doc({strokeOf({{20, 20}, {300, 400}, {700, 100}}), strokeOf({{-60, 300}, {-20, 320}})},
              {TextBox({100, 200}, "A **box** note $x^2$", TextBox::defaultLineHeight, 16)}, {}, {},
              {Picture(picturePath, PageRect{10, 10, 60, 60})}));
  saveDoc(f, "pages/p3.ink.json", Doc({strokeOf({{30, 30}, {90, 90}})}, {}));
  writeFile(f + "/pages/c1.canvas", "");
}

// Every file below the folder with its bytes, the PDF it unpacked to left out.
std::map<QString, QByteArray> filesBelow(const QString& root) {
  std::map<QString, QByteArray> out;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString rel = QDir(root).relativeFilePath(path);
    if (!rel.endsWith("source/note.pdf")) out[rel] = readFile(path);
  }
  return out;
}

QStringList embeddedNames(const QString& pdf) {
  const QStringList lines =
      QString::fromUtf8(test::runTool("pdfdetach", {"-list", "-enc", "UTF-8", pdf})).split('\n', Qt::SkipEmptyParts);
  QStringList names;
  for (int i = 1; i < lines.size(); ++i) names << lines[i].section(": ", 1);
  return names;
}

QJsonObject qpdfJson(const QString& pdf) {
  return QJsonDocument::fromJson(test::runTool("qpdf", {"--json", "--json-key=pages", "--json-key=qpdf", pdf}))
      .object();
}

// The words pdftotext finds on a page, from 1.
QString textOfPage(const QString& pdf, int page) {
  const QString p = QString::number(page);
  return QString::fromUtf8(test::runTool("pdftotext", {"-f", p, "-l", p, "-enc", "UTF-8", pdf, "-"}));
}

int pageCountOf(const QString& pdf) {
  return qpdfJson(pdf)["pages"].toArray().size();
}

// The number of entries of a page's /Annots as qpdf reads them.
int annotsOn(const QString& pdf, int page) {
  const QJsonObject json = qpdfJson(pdf);
  const QJsonObject objects = json["qpdf"].toArray()[1].toObject();
  const QString ref = json["pages"].toArray()[page].toObject()["object"].toString();
  QJsonValue annots = objects["obj:" + ref].toObject()["value"].toObject()["/Annots"];
  if (annots.isString()) annots = objects["obj:" + annots.toString()].toObject()["value"];
  return int(annots.toArray().size());
}

// A page's annotations in /Annots order as qpdf reads them: the subtype, and
// for a Stamp its subject and whether its appearance shows an image.
QStringList annotKindsOn(const QString& pdf, int page) {
  const QJsonObject json = qpdfJson(pdf);
  const QJsonObject objects = json["qpdf"].toArray()[1].toObject();
  const auto object = [&](const QJsonValue& ref) { return objects["obj:" + ref.toString()].toObject(); };
  QJsonValue annots = object(json["pages"].toArray()[page].toObject()["object"])["value"].toObject()["/Annots"];
  if (annots.isString()) annots = object(annots)["value"];
  QStringList kinds;
  for (const QJsonValue& ref : annots.toArray()) {
    const QJsonObject annot = object(ref)["value"].toObject();
    QStringList kind{annot["/Subtype"].toString()};
    if (kind[0] == "/Stamp") {
      if (annot.contains("/Subj")) kind << annot["/Subj"].toString().remove("u:");
      const QJsonObject look = object(annot["/AP"].toObject()["/N"])["stream"].toObject()["dict"].toObject();
      for (const QJsonValue& x : look["/Resources"].toObject()["/XObject"].toObject())
        if (object(x)["stream"].toObject()["dict"].toObject()["/Subtype"] == "/Image") kind << "image";
    }
    kinds << kind.join(' ');
  }
  return kinds;
}

// A page drawn as readers show it, 720 pixels wide: pixels are page units.
QImage renderedPage(const QString& pdf, int page) {
  const QString p = QString::number(page);
  const QString png = test::writeTemp(QString("render-%1").arg(page), {});
  test::runTool("pdftoppm", {"-cropbox", "-f", p, "-l", p, "-scale-to-x", "720", "-scale-to-y", "-1", "-png",
                             "-singlefile", pdf, png});
  return QImage(png + ".png");
}

std::map<QString, QByteArray> zipOf(const QByteArray& zip) {
  ZipReader reader(zip);
  std::map<QString, QByteArray> out;
  for (int i = 0; i < int(reader.entries().size()); ++i) out[reader.entries()[size_t(i)].name] = reader.read(i);
  return out;
}

// Files are compressed several at a time before the archive is written; the
// entries must still come out whole, in order, with their checksums.
TEST(NotePack, ZipsInOrderWithDeflateAndMode0644) {
  QByteArray noise(300000, Qt::Uninitialized);
  std::uint32_t state = 12345;
  for (char& c : noise) c = char((state = state * 1664525u + 1013904223u) >> 24);
  const FileMap files{{"plumwick.json", "{}"}, {"pages/ü.md", QByteArray(5000, 'a')}, {"empty", ""}, {"noise", noise}};
  const QByteArray zip = zipFiles(files);
  ZipReader reader(zip);
  ASSERT_EQ(reader.entries().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(reader.entries()[size_t(i)].name, files[size_t(i)].first);
    EXPECT_EQ(reader.read(i), files[size_t(i)].second);
  }
  EXPECT_LT(zip.size(), noise.size() + 2000);  // the rest compressed
  int code = -1;
  test::runTool("unzip", {"-tq", test::writeTemp("zipped.zip", zip)}, &code);
  EXPECT_EQ(code, 0);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  ASSERT_TRUE(archive);
  for (zip_uint64_t i = 0; i < 4; ++i) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive, i, 0, &system, &attributes);
    EXPECT_EQ(system, ZIP_OPSYS_UNIX);
    EXPECT_EQ(attributes >> 16, 0100644u);
    zip_stat_t st;
    zip_stat_index(archive, i, 0, &st);
    if (st.size > 0) {
      EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    }
  }
  zip_discard(archive);
  zip_error_fini(&error);
}

TEST(NotePack, SubNoteNamesAreCleanAndUnique) {
  struct Case {
    QStringList taken;
    QString title, name;
  } cases[] = {
      {{}, "Cells", "Cells.pdf"},
      {{"Cells.pdf"}, "Cells", "Cells (2).pdf"},
      {{"Cells.pdf", "Cells (2).pdf"}, "Cells", "Cells (3).pdf"},
      {{"cells.pdf"}, "Cells", "Cells.pdf"},
      {{}, "a/b:c*?", "a b c.pdf"},
      {{}, "  ..hidden..  ", "hidden.pdf"},
      {{}, "\t", "Untitled.pdf"},
      {{}, QString(70, 'x'), QString(60, 'x') + ".pdf"},
  };
  for (const Case& c : cases) EXPECT_EQ(uniqueSubNoteName(c.taken, c.title), c.name) << c.title.toStdString();
}

TEST(NotePack, FilesOfFollowPageOrderAndSkipMissingAndUnsafe) {
  QTemporaryDir dir;
  const QString f = dir.path();
  makeRichNote(f);
  QFile::remove(f + "/pages/t1.md");
  const QStringList got = filesOf(f, Manifest::readNow(f));
  EXPECT_EQ(
      got, (QStringList{"pages/t1.ink.json", "pages/p1.ink.json", "pages/p1.layer.png", "pages/p1.layer.json",
                        "pages/p1.side.md", "pages/p2.ink.json", picturePath, "pages/p3.ink.json", "pages/c1.canvas"}));
}

TEST(NotePack, BakesCutsIntoTheZipOnly) {
  QTemporaryDir dir;
  const QString f = dir.path();
  makeRichNote(f);
  const Manifest manifest = Manifest::readNow(f);
  FileMap files;
  for (const QString& p : filesOf(f, manifest)) files.emplace_back(p, readFile(f + "/" + p));
  bakeCuts(f, manifest, files);
  auto get = [&](const QString& p) {
    return std::find_if(files.begin(), files.end(), [&](auto& x) { return x.first == p; })->second;
  };
  const QByteArray inkBefore = readFile(f + "/pages/p1.ink.json");
  const QImage baked = QImage::fromData(get("pages/p1.layer.png"));
  EXPECT_EQ(qAlpha(baked.pixel(20, 20)), 0);   // on the cut
  EXPECT_EQ(qAlpha(baked.pixel(20, 2)), 255);  // away from it
  EXPECT_FALSE(parseJson(get("pages/p1.ink.json")).contains("cuts"));
  EXPECT_TRUE(parseJson(inkBefore).contains("cuts"));
  EXPECT_EQ(QImage::fromData(readFile(f + "/pages/p1.layer.png")).pixel(20, 20), qRgb(0, 0, 0));

  // Without the layer picture, the cuts stay.
  QFile::remove(f + "/pages/p1.layer.png");
  FileMap noLayer;
  for (const QString& p : filesOf(f, manifest)) noLayer.emplace_back(p, readFile(f + "/" + p));
  const FileMap untouched = noLayer;
  bakeCuts(f, manifest, noLayer);
  EXPECT_EQ(noLayer, untouched);
}

TEST(NotePack, ListsNewAndRestoredSubNotes) {
  QTemporaryDir dir;
  const QString f = dir.path();
  const QString pdfPage = R"({"v":2,"title":"T","pages":[{"id":"a","kind":"pdf","ink":"pages/a.ink.json",)"
                          R"("src":"source/attachment.pdf","index":0}]})";
  writeFile(f + "/.attachments/b/plumwick.json", pdfPage.toUtf8());
  writeFile(f + "/.attachments/b/source/attachment.pdf", test::pagesPdf(1));
  writeFile(f + "/.attachments/a/plumwick.json", QString(pdfPage).replace("attachment", "note").toUtf8());
  writeFile(f + "/.attachments/a/source/note.pdf", test::pagesPdf(1));
  // No PDF at all, a first page that is no PDF page, no title:
  writeFile(f + "/.attachments/c/plumwick.json", pdfPage.toUtf8());
  writeFile(f + "/.attachments/d/plumwick.json",
            R"({"v":2,"title":"T","pages":[{"id":"a","kind":"flow","md":"a.md","ink":"a.ink.json"}]})");
  writeFile(f + "/.attachments/d/source/attachment.pdf", test::pagesPdf(1));
  writeFile(f + "/.attachments/e/plumwick.json", QString(pdfPage).remove(R"("title":"T",)").toUtf8());
  writeFile(f + "/.attachments/e/source/attachment.pdf", test::pagesPdf(1));
  const auto subs = readPdfAttachments(f);
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(subs[0].folder, f + "/.attachments/a");
  EXPECT_EQ(subs[1].folder, f + "/.attachments/b");
  EXPECT_EQ(subs[0].title, "T");
  EXPECT_TRUE(readPdfAttachments(dir.filePath("none")).empty());
}

TEST(NotePack, PackedPdfCarriesTheNoteAndItsBookkeeping) {
  QTemporaryDir dir;
  const QString f = dir.filePath("note");
  makeRichNote(f);
  const PackTools tools = programTools();
  const QString out = dir.filePath("note.pdf");
  writeNotePdf(f, out, tools);
  // Written straight into the ".tmp", the zip beside it: neither stays.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"note.pdf"});

  int code = -1;
  const QByteArray check = test::runTool("qpdf", {"--check", out}, &code);
  EXPECT_EQ(code, 0) << check.toStdString();
  // The base is the drawn first page, so the source's own attachment stays behind.
  EXPECT_EQ(embeddedNames(out), (QStringList{"note.md", "plumwick.zip"}));
  // The text page, the PDF page 2, its side page, PDF pages 0 and 1, the canvas.
  const QByteArray info = test::runTool("pdfinfo", {out});
  EXPECT_TRUE(QString::fromUtf8(info).contains(QRegularExpression("Pages: +6\n"))) << info.toStdString();
  // Drawn pages carry their words, main text and text boxes alike.
  const QString page1 = textOfPage(out, 1);
  EXPECT_TRUE(page1.contains("Cells divide.")) << page1.toStdString();
  EXPECT_TRUE(page1.contains("Mitosis box")) << page1.toStdString();
  EXPECT_TRUE(textOfPage(out, 3).contains("Side words"));

  const PdfHandle doc = test::await(PdfEngine::shared().openFile(out));
  NamedFiles embedded = test::await(onPdfEngine(QStringLiteral("read"), readAllOn, doc));
  test::await(PdfEngine::shared().close(doc));
  std::map<QString, QByteArray> byName(embedded.begin(), embedded.end());
  EXPECT_EQ(byName["note.md"],
            "# Biology\n\n---\n\nCells divide.\n\n\nMitosis box\n\n---\n\nSide words\n\n---\n\nA **box** note $x^2$\n");
  const auto zip = zipOf(byName["plumwick.zip"]);
  const auto manifest = parseJson(zip.at("plumwick.json"));
  EXPECT_EQ(manifest["pages"][1]["index"], 1);
  EXPECT_EQ(manifest["pages"][1]["src"], "source/note.pdf");
  EXPECT_EQ(manifest["pages"][2]["index"], 3);
  EXPECT_EQ(manifest["pages"][3]["index"], 4);
  const auto pdfJson = parseJson(zip.at("pdf.json"));
  EXPECT_EQ(pdfJson["before"].dump(), R"({"3":1})");
  EXPECT_TRUE(pdfJson["boxes"].contains("3"));  // ink beyond the left edge widened it
  EXPECT_EQ(pdfJson["attachments"].dump(), "[]");
  EXPECT_FALSE(parseJson(zip.at("pages/p1.ink.json")).contains("cuts"));

  // The raster layer, the picture and the formula lie on their pages as
  // stamps, under the ink and the text box.
  EXPECT_EQ(annotKindsOn(out, 1), QStringList{"/Stamp image"});
  EXPECT_EQ(annotKindsOn(out, 3),
            (QStringList{"/Square", "/Stamp image", "/Stamp Plumwick formula image", "/Ink", "/Ink", "/FreeText"}));
  EXPECT_EQ(annotKindsOn(out, 4), QStringList{"/Ink"});
  // The layer shows with its eraser cut cleared.
  const QImage layered = renderedPage(out, 2);
  ASSERT_FALSE(layered.isNull());
  EXPECT_LT(qGray(layered.pixel(110, 106)), 60);
  EXPECT_GT(qGray(layered.pixel(110, 120)), 200);
  EXPECT_GT(qGray(layered.pixel(300, 300)), 200);
  EXPECT_TRUE(textOfPage(out, 4).contains("A box note"));

  // Other readers see the note's annotations with the tag.
  const QByteArray json = test::runTool("qpdf", {"--json", out});
  EXPECT_TRUE(json.contains("/Ink"));
  EXPECT_TRUE(json.contains("/FreeText"));
  EXPECT_TRUE(json.contains("Plumwick"));
}

TEST(NotePack, RoundTripsFiveTimesWithSubNotes) {
  QTemporaryDir dir;
  const QString f = dir.filePath("note");
  makeRichNote(f);
  makeRichNote(f + "/.attachments/s1", "Same");
  QFile::rename(f + "/.attachments/s1/source/book.pdf", f + "/.attachments/s1/source/attachment.pdf");
  for (const QString& s : {QString("s1")}) {
    QString m = QString::fromUtf8(readFile(f + "/.attachments/" + s + "/plumwick.json"));
    // A sub-note's first page must be a PDF page.
    m.replace(R"({"id":"t1","kind":"flow","md":"pages/t1.md","ink":"pages/t1.ink.json"},)", "");
    writeFile(f + "/.attachments/" + s + "/plumwick.json", m.replace("book.pdf", "attachment.pdf").toUtf8());
  }
  QDir().mkpath(f + "/.attachments");
  QDir(f + "/.attachments").rename("s1", "s1");
  // A second sub-note of the same title.
  QDir().mkpath(f + "/.attachments/s2/source");
  QFile::copy(f + "/.attachments/s1/plumwick.json", f + "/.attachments/s2/plumwick.json");
  QFile::copy(f + "/.attachments/s1/source/attachment.pdf", f + "/.attachments/s2/source/attachment.pdf");

  const PackTools tools = programTools();
  QString folder = f;
  std::map<QString, QByteArray> previous;
  for (int round = 1; round <= 5; ++round) {
    const QString pdf = dir.filePath(QString("round%1.pdf").arg(round));
    writeNotePdf(folder, pdf, tools);
    // The sub-notes and the zip were packed into scratch files beside it.
    EXPECT_EQ(QDir(dir.path()).entryList({"*.tmp*"}, QDir::Files), QStringList{}) << round;
    int code = -1;
    const QByteArray check = test::runTool("qpdf", {"--check", pdf}, &code);
    EXPECT_EQ(code, 0) << round << check.toStdString();
    EXPECT_EQ(embeddedNames(pdf), (QStringList{"Same (2).pdf", "Same.pdf", "note.md", "plumwick.zip"})) << round;
    const QString next = dir.filePath(QString("unpacked%1").arg(round));
    ASSERT_TRUE(test::await(unpackNote(pdf, next), 30000)) << round;
    const auto files = filesBelow(next);
    // Output page 3 is the source's page 0: its own annotation stays, the
    // note's go.
    EXPECT_EQ(annotsOn(next + "/source/note.pdf", 3), 1) << round;
    EXPECT_EQ(annotsOn(next + "/source/note.pdf", 1), 0) << round;
    EXPECT_TRUE(files.count(".attachments/s1/plumwick.json")) << round;
    EXPECT_TRUE(files.count(".attachments/s2/plumwick.json")) << round;
    EXPECT_TRUE(QFile::exists(next + "/.attachments/s2/source/note.pdf")) << round;
    if (round == 1) {
      // The working files come back as they were, the manifest in packed form.
      for (const QString p : {"pages/t1.md", "pages/p2.ink.json", "pages/p1.side.md", "pages/c1.canvas"})
        EXPECT_EQ(files.at(p), readFile(f + "/" + p)) << p.toStdString();
      EXPECT_EQ(files.at(picturePath), readFile(f + "/" + picturePath));
    } else {
      EXPECT_EQ(files, previous) << round;
    }
    previous = files;
    folder = next;
  }
}

TEST(NotePack, FailedPackLeavesTheOldFileWhole) {
  QTemporaryDir dir;
  const QString f = dir.filePath("note");
  makeRichNote(f);
  const QString out = dir.filePath("note.pdf");
  writeFile(out, "old bytes");
  writeFile(f + "/source/book.pdf", "no pdf at all");
  const PackTools tools = programTools();
  EXPECT_THROW(writeNotePdf(f, out, tools), std::exception);
  EXPECT_EQ(readFile(out), "old bytes");
  EXPECT_FALSE(QFile::exists(out + ".tmp"));
  writeFile(f + "/pages/p2.ink.json", "{ not json");
  EXPECT_THROW(writeNotePdf(f, out, tools), NoteFormatError);
  EXPECT_EQ(readFile(out), "old bytes");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"note.pdf"});
}

TEST(NotePack, TextOnlyNoteIsAllFreshPages) {
  QTemporaryDir dir;
  const QString f = dir.filePath("note");
  writeFile(f + "/note.md", "Only words\n");
  const PackTools tools = programTools();
  // As bytes, and written into its file, where the zip follows the save.
  for (const bool intoFile : {false, true}) {
    SCOPED_TRACE(intoFile ? "into its file" : "as bytes");
    const QString out = dir.filePath(QString("textonly-%1.pdf").arg(intoFile));
    if (intoFile)
      writeNotePdf(f, out, tools);
    else
      writeFile(out, packNote(f, tools));
    EXPECT_EQ(embeddedNames(out), (QStringList{"note.md", "plumwick.zip"}));
    EXPECT_TRUE(textOfPage(out, 1).contains("Only words"));
    QTemporaryDir back;
    ASSERT_TRUE(test::await(unpackNote(out, back.filePath("n")), 30000));
    EXPECT_EQ(readFile(back.filePath("n/note.md")), "Only words\n");
  }
}

}  // namespace
}  // namespace plumwick

namespace plumwick {
namespace {

// A note of PDF pages only: page 2, page 0 twice, page 1 of the source.
void makePdfNote(const QString& f, const QString& pages) {
  writeFile(f + "/source/book.pdf", sourcePdf());
  writeFile(f + "/plumwick.json", (R"({"v":2,"title":"Maths","pages":[)" + pages + "]}").toUtf8());
}

QString pdfPage(const QString& id, int index) {
  return QString(R"({"id":"%1","kind":"pdf","ink":"pages/%1.ink.json","src":"source/book.pdf","index":%2})")
      .arg(id)
      .arg(index);
}

TEST(NoteExport, SourceAsBaseKeepsItsAttachmentsAndShowsPagesInOrder) {
  QTemporaryDir dir;
  const QString f = dir.filePath("note");
  makePdfNote(f, pdfPage("a", 2) + "," + pdfPage("b", 0) + "," + pdfPage("c", 0));
  saveDoc(f, "pages/b.ink.json", Doc({strokeOf({{20, 20}, {300, 400}})}, {}));
  const PackTools tools = programTools();
  const QString out = dir.filePath("note.pdf");
  writeNotePdf(f, out, tools);
  int code = -1;
  const QByteArray check = test::runTool("qpdf", {"--check", out}, &code);
  EXPECT_EQ(code, 0) << check.toStdString();
  EXPECT_EQ(embeddedNames(out), (QStringList{"note.md", "plumwick.zip", "worksheet.txt"}));
  auto annotCount = [&](int page) { return annotsOn(out, page); };
  ASSERT_EQ(pageCountOf(out), 3);
  // Output page 1 and 2 both show source page 0 with its own annotation and
  // the stroke of the part; page 1 of the source is gone.
  EXPECT_EQ(annotCount(0), 0);
  EXPECT_EQ(annotCount(1), 2);
  EXPECT_EQ(annotCount(2), 2);

  QTemporaryDir back;
  ASSERT_TRUE(test::await(unpackNote(out, back.filePath("n")), 30000));
  const auto manifest = parseJson(readFile(back.filePath("n/plumwick.json")));
  EXPECT_EQ(manifest["pages"][0]["index"], 0);
  EXPECT_EQ(manifest["pages"][1]["index"], 1);
  EXPECT_EQ(manifest["pages"][2]["index"], 2);
  // Both renderers draw the packed note.
  EXPECT_FALSE(test::runTool("pdftoppm", {"-r", "20", "-png", "-f", "2", "-l", "2", out}).isEmpty());
  const PdfHandle doc = test::await(PdfEngine::shared().openFile(out));
  EXPECT_FALSE(test::await(PdfEngine::shared().renderImage(doc, 1, 200)).isNull());
  test::await(PdfEngine::shared().close(doc));
}

// The /Size of the file's trailer as qpdf reads it; 0 when it has none.
int trailerSize(const QString& pdf) {
  const QString trailer = QString::fromUtf8(test::runTool("qpdf", {"--show-object=trailer", pdf}));
  return QRegularExpression(R"(/Size (\d+))").match(trailer).captured(1).toInt();
}

// A note whose first page comes from its source, so that the source is the
// base of its packed PDF, and the unpacked source the base of the next pack:
// whatever the note's annotations took in one round must not stay behind as
// object numbers of the next.
TEST(NoteExport, PackingAndUnpackingAgainKeepsTheSourceItsSize) {
  QTemporaryDir dir;
  const QString f = dir.filePath("note");
  makePdfNote(f, pdfPage("a", 0) + "," + pdfPage("b", 2));
  saveDoc(f, "pages/a.ink.json", Doc({strokeOf({{20, 20}, {300, 400}}), strokeOf({{-30, 300}, {-10, 320}})}, {}));
  saveDoc(
      f, "pages/b.ink.json",
      Doc({strokeOf({{50, 50}, {60, 70}})}, {TextBox({100, 200}, "A **box** note", TextBox::defaultLineHeight, 16)}));
  const PackTools tools = programTools();
  QString folder = f;
  // Per round: the unpacked source's /Size and file size, and the packed
  // PDF's /Size (its size follows the zip's times). The first pack's base is
  // the source as it came.
  std::vector<std::pair<int, qint64>> sizes;
  std::vector<int> packedSizes;
  for (int round = 1; round <= 5; ++round) {
    const QString pdf = dir.filePath(QString("round%1.pdf").arg(round));
    writeNotePdf(folder, pdf, tools);
    const QString next = dir.filePath(QString("unpacked%1").arg(round));
    ASSERT_TRUE(test::await(unpackNote(pdf, next), 30000)) << round;
    const QString source = next + "/source/note.pdf";
    int code = -1;
    const QByteArray check = test::runTool("qpdf", {"--check", source}, &code);
    EXPECT_EQ(code, 0) << round << check.toStdString();
    EXPECT_EQ(annotsOn(source, 0), 1) << round;  // the teacher's own stays
    sizes.emplace_back(trailerSize(source), QFileInfo(source).size());
    packedSizes.push_back(trailerSize(pdf));
    folder = next;
  }
  for (int round = 2; round <= 5; ++round) EXPECT_EQ(sizes[round - 1], sizes[0]) << round;
  for (int round = 3; round <= 5; ++round) EXPECT_EQ(packedSizes[round - 1], packedSizes[1]) << round;
}

// A sub-note titled like a file the base source brings along takes the next
// free name, and keeps it pack after pack.
TEST(NoteExport, SubNoteNamesStepAroundTheBaseSourcesOwnFiles) {
  QTemporaryDir dir;
  const QString f = dir.filePath("note");
  makePdfNote(f, pdfPage("a", 0));
  writeFile(f + "/source/book.pdf", test::attached(sourcePdf(), {{"Same.pdf", "the teacher's Same"}}));
  const QString sub = f + "/.attachments/s1";
  writeFile(sub + "/source/attachment.pdf", test::pagesPdf(1));
  writeFile(sub + "/plumwick.json", R"({"v":2,"title":"Same","pages":[{"id":"a","kind":"pdf","ink":"pages/a.ink.json",)"
                                    R"("src":"source/attachment.pdf","index":0}]})");
  const PackTools tools = programTools();
  QString folder = f;
  for (int round = 1; round <= 2; ++round) {
    const QString pdf = dir.filePath(QString("round%1.pdf").arg(round));
    writeNotePdf(folder, pdf, tools);
    EXPECT_EQ(embeddedNames(pdf), (QStringList{"Same (2).pdf", "Same.pdf", "note.md", "plumwick.zip", "worksheet.txt"}))
        << round;
    const QString next = dir.filePath(QString("unpacked%1").arg(round));
    ASSERT_TRUE(test::await(unpackNote(pdf, next), 30000)) << round;
    EXPECT_EQ(parseJson(readFile(next + "/.attachments/s1/plumwick.json"))["title"], "Same") << round;
    // The source's own file stays in the source, the sub-note's goes.
    EXPECT_EQ(embeddedNames(next + "/source/note.pdf"), (QStringList{"Same.pdf", "worksheet.txt"})) << round;
    folder = next;
  }
}

// A source whose objects the engine must encrypt, and a packed note taken
// as the source of another, carry the new ink behind their own annotations,
// and unpack to their own annotations again.
TEST(NoteExport, EncryptedAndPackedSourcesTakeTheInk) {
  QTemporaryDir dir;
  const PackTools tools = programTools();
  const QString first = dir.filePath("first");
  makePdfNote(first, pdfPage("a", 0));
  saveDoc(first, "pages/a.ink.json", Doc({strokeOf({{20, 20}, {300, 400}})}, {}));
  const QString plain = test::writeTemp("plain-book.pdf", sourcePdf());
  const QString encrypted = dir.filePath("encrypted.pdf");
  test::runTool("qpdf", {"--encrypt", "", "owner", "256", "--", plain, encrypted});
  const struct Case {
    const char* name;
    QByteArray source;
  } cases[] = {{"encrypted", readFile(encrypted)}, {"packed", packNote(first, tools)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString source = test::writeTemp(QString("source-%1.pdf").arg(c.name), c.source);
    const QString f = dir.filePath(c.name);
    makePdfNote(f, pdfPage("a", 0));
    writeFile(f + "/source/book.pdf", c.source);
    saveDoc(f, "pages/a.ink.json", Doc({strokeOf({{20, 20}, {300, 400}}), strokeOf({{50, 50}, {60, 70}})}, {}));
    const QString out = dir.filePath(QString("%1.pdf").arg(c.name));
    writeNotePdf(f, out, tools);
    int code = -1;
    const QByteArray check = test::runTool("qpdf", {"--check", out}, &code);
    EXPECT_EQ(code, 0) << check.toStdString();
    // The export keeps the source's encryption.
    EXPECT_EQ(test::runTool("qpdf", {"--show-encryption", out}).contains("not encrypted"), c.source == cases[1].source);
    EXPECT_EQ(annotKindsOn(out, 0), annotKindsOn(source, 0) + (QStringList{"/Ink", "/Ink"}));
    EXPECT_FALSE(test::runTool("pdftoppm", {"-r", "20", "-png", "-f", "1", "-l", "1", out}).isEmpty());
    QTemporaryDir back;
    ASSERT_TRUE(test::await(unpackNote(out, back.filePath("n")), 30000));
    EXPECT_EQ(annotKindsOn(back.filePath("n/source/note.pdf"), 0), annotKindsOn(source, 0));
  }
}

// A page's box (left, bottom, right, top) as Poppler reads it.
PdfBox popplerBox(const QString& pdf, int page, const QString& which) {
  const QString p = QString::number(page + 1);
  const QString info = QString::fromUtf8(test::runTool("pdfinfo", {"-box", "-f", p, "-l", p, pdf}));
  const QRegularExpressionMatch m =
      QRegularExpression("Page +" + p + " " + which + ": +(\\S+) +(\\S+) +(\\S+) +(\\S+)").match(info);
  EXPECT_TRUE(m.hasMatch()) << info.toStdString();
  return {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble()};
}

// A page's media and crop box as qpdf reads them, and the /Rect of each of its Ink annotations.
struct QpdfPage {
  std::vector<PdfBox> boxes;
  std::vector<PdfBox> inks;
};

QpdfPage qpdfPage(const QString& pdf, int page) {
  const QJsonObject json = qpdfJson(pdf);
  const QJsonObject objects = json["qpdf"].toArray()[1].toObject();
  const auto value = [&](const QJsonValue& v) {
    return v.isString() ? objects["obj:" + v.toString()].toObject()["value"] : v;
  };
  const auto box = [](const QJsonValue& v) {
    const QJsonArray a = v.toArray();
    return PdfBox{a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble()};
  };
  const QJsonObject dict = value(json["pages"].toArray()[page].toObject()["object"]).toObject();
  QpdfPage out;
  for (const char* key : {"/MediaBox", "/CropBox"}) out.boxes.push_back(box(value(dict[key])));
  for (const QJsonValue& ref : value(dict["/Annots"]).toArray()) {
    const QJsonObject annot = value(ref).toObject();
    if (annot["/Subtype"] == "/Ink") out.inks.push_back(box(value(annot["/Rect"])));
  }
  return out;
}

// Two parts show one source page, the first with ink far left of it and
// beyond its right edge, the second just left of it: each copy shows both
// parts' ink, so each copy's box must be wide enough for both, and both get
// their old box back when unpacked.
TEST(NoteExport, APageShownTwiceIsWideEnoughForBothParts) {
  QTemporaryDir dir;
  const QString f = dir.filePath("note");
  makePdfNote(f, pdfPage("a", 2) + "," + pdfPage("b", 2));
  // Vertical strokes 4 units wide, as (x, top) in units.
  const QList<QPointF> inks{{-100, 300}, {730, 300}, {-10, 400}};
  const auto stroke = [](QPointF at) { return strokeOf({at, at + QPointF(0, 40)}); };
  saveDoc(f, "pages/a.ink.json", Doc({stroke(inks[0]), stroke(inks[1])}, {}));
  saveDoc(f, "pages/b.ink.json", Doc({stroke(inks[2])}, {}));
  const PackTools tools = programTools();
  const QString out = dir.filePath("note.pdf");
  writeNotePdf(f, out, tools);
  ASSERT_EQ(pageCountOf(out), 2);
  // Page 2 of the source is cropped to [20 20 575 822]. Margins keep 28
  // units beyond the farthest ink's edge, in whole steps of 40.
  const double s = 555.0 / 720;
  const double left = 20 - std::ceil((100 + 2 + 28) / 40.0) * 40 * s;
  const double right = 575 + std::ceil((10 + 2 + 28) / 40.0) * 40 * s;
  const PdfHandle doc = test::await(PdfEngine::shared().openFile(out));
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE(page);
    const PdfBox ours = test::await(PdfEngine::shared().pageInfo(doc, page)).boundingBox;
    EXPECT_NEAR(ours.x0, left, 0.01);
    EXPECT_NEAR(ours.x1, right, 0.01);
    for (const QString which : {"MediaBox", "CropBox"}) {
      const PdfBox poppler = popplerBox(out, page, which);
      EXPECT_NEAR(poppler.x0, left, 0.01) << which.toStdString();
      EXPECT_NEAR(poppler.x1, right, 0.01) << which.toStdString();
    }
    const QpdfPage q = qpdfPage(out, page);
    ASSERT_EQ(q.inks.size(), 3u);
    for (const PdfBox& box : q.boxes) {
      EXPECT_NEAR(box.x0, left, 0.01);
      EXPECT_NEAR(box.x1, right, 0.01);
      for (const PdfBox& ink : q.inks) EXPECT_TRUE(ink.x0 >= box.x0 && ink.x1 <= box.x1) << ink.x0 << " " << ink.x1;
    }
    // Poppler draws every ink, where the box we read puts it.
    const QImage image = renderedPage(out, page + 1);
    ASSERT_EQ(image.width(), 720);
    const double perUnit = 720 / (ours.width() / s);
    for (const QPointF& ink : inks) {
      const int x = int(std::lround((ink.x() - (ours.x0 - 20) / s) * perUnit));
      const int y0 = int(std::lround(ink.y() * perUnit)), y1 = int(std::lround((ink.y() + 40) * perUnit));
      int dark = 0;
      for (int y = y0; y <= y1; ++y)
        for (int dx = -1; dx <= 1; ++dx) dark += image.valid(x + dx, y) && qGray(image.pixel(x + dx, y)) < 128;
      EXPECT_GT(dark, (y1 - y0) / 2) << "ink at " << ink.x();
    }
  }
  test::await(PdfEngine::shared().close(doc));

  QTemporaryDir back;
  ASSERT_TRUE(test::await(unpackNote(out, back.filePath("n")), 30000));
  const PdfHandle restored = test::await(PdfEngine::shared().openFile(back.filePath("n/source/note.pdf")));
  for (int page = 0; page < 2; ++page) {
    const PdfPageInfo info = test::await(PdfEngine::shared().pageInfo(restored, page));
    EXPECT_EQ(info.boundingBox, (PdfBox{20, 20, 575, 822})) << page;
    EXPECT_EQ(info.effectiveMediaBox, (PdfBox{0, 0, 595, 842})) << page;
  }
  test::await(PdfEngine::shared().close(restored));
}

TEST(NoteExport, BadPagesFailTheExport) {
  struct Case {
    const char* name;
    QString pages;
  } cases[] = {
      {"page beyond the source", pdfPage("a", 3)},
      {"missing source", QString(pdfPage("a", 0)).replace("book.pdf", "gone.pdf")},
      {"no page index", R"({"id":"a","kind":"pdf","ink":"pages/a.ink.json","src":"source/book.pdf"})"},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    const QString f = dir.filePath("note");
    makePdfNote(f, c.pages);
    const PackTools tools = programTools();
    EXPECT_THROW(packNote(f, tools), std::exception) << c.name;
  }
}

}  // namespace
}  // namespace plumwick
