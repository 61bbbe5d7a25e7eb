// Pictures on pages through the editor: inserting from the picture chooser
// and the clipboard (the asset written once, bytes unchanged, refused bytes
// leaving nothing behind), placing, decoding at the size shown, selecting,
// moving, resizing and deleting, each one undo step, and painting.
#include "app/tools/pictures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include "app/base/file_slots.h"
#include "app/design/dock_button.h"
#include "app/editor/editor_bars.h"
#include "app/editor/editor_screen.h"
#include "app/editor/page_stack.h"
#include "app/editor/pages_area.h"
#include "app/editor/undo_journal.h"
#include "app/model/ids.h"
#include "tests/editor/editor_helpers.h"
#include "tests/support/test_support.h"

using namespace plumwick;
using namespace plumwick::test;

namespace {

// Fully opaque, so they can be compared directly with pixels read back from an opaque image.
constexpr QRgb blue = 0xFF2050E0, orange = 0xFFF08020;

// Within what a lossy codec changes of a flat colour.
bool near(QRgb a, QRgb b) {
  // A channel may be off by 23 at most. The two colours differ by 208 in red alone, so one can
  // never pass for the other.
  return std::abs(qRed(a) - qRed(b)) < 24 && std::abs(qGreen(a) - qGreen(b)) < 24 && std::abs(qBlue(a) - qBlue(b)) < 24;
}

// A picture of two halves, blue left and orange right, encoded.
QByteArray encoded(int w, int h, const char* format) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor::fromRgba(orange));
  // The painter is a temporary that ends with this statement, so the painting is finished before
  // the image is saved. For an odd width, w / 2 rounds down and the orange half is one pixel
  // wider.
  QPainter(&image).fillRect(QRect(0, 0, w / 2, h), QColor::fromRgba(blue));
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  // Saving fails when Qt has no writer for the format, for instance without its WEBP plugin; the
  // message then names the format.
  EXPECT_TRUE(image.save(&out, format)) << format;
  return bytes;
}

// A PNG written row by row, so its pixels are never all in memory: 8-bit
// RGB (one colour each half) or 1-bit grey.
QByteArray streamedPng(int w, int h, bool oneBit) {
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  // Appends one PNG chunk: length, type, data, checksum. The length counts the data alone, while
  // the checksum covers type and data. Both numbers go out with the highest byte first, hence the
  // shifts by 24, 16, 8 and 0.
  auto chunk = [&png](const char* type, const QByteArray& data) {
    QByteArray body = QByteArray(type, 4) + data;
    const quint32 n = quint32(data.size()),
                  crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
    for (int s = 24; s >= 0; s -= 8) png.append(char((n >> s) & 0xff));
    png.append(body);
    for (int s = 24; s >= 0; s -= 8) png.append(char((crc >> s) & 0xff));
  };
  QByteArray header;
  for (const quint32 v : {quint32(w), quint32(h)})
    for (int s = 24; s >= 0; s -= 8) header.append(char((v >> s) & 0xff));
  // After width and height come bit depth, colour type (2 is RGB, 0 is grey), then compression,
  // filter and interlacing, all 0. That makes the 13 bytes a PNG header must have.
  header.append(char(oneBit ? 1 : 8)).append(char(oneBit ? 0 : 2)).append(char(0)).append(char(0)).append(char(0));
  chunk("IHDR", header);
  // Each row begins with a filter byte, 0 for none. At a width of 10,000 a row takes 30,001 bytes
  // in RGB and 1,251 in 1-bit grey. All rows are alike, so this one buffer serves for every row;
  // in grey it stays all zero, which is black.
  QByteArray row(1 + (oneBit ? (w + 7) / 8 : 3 * w), char(0));
  for (int x = 0; x < (oneBit ? 0 : w); ++x) {
    const QRgb c = x < w / 2 ? blue : orange;
    row[1 + 3 * x] = char(qRed(c));
    row[2 + 3 * x] = char(qGreen(c));
    row[3 + 3 * x] = char(qBlue(c));
  }
  z_stream z{};
  deflateInit(&z, 6);
  QByteArray idat;
  char out[1 << 16];
  // One turn more than there are rows: the last turn brings no input and asks deflate to finish
  // the stream. Without it the end of the compressed data would be missing.
  for (int y = 0; y <= h; ++y) {
    const bool last = y == h;
    z.next_in = last ? nullptr : reinterpret_cast<Bytef*>(row.data());
    z.avail_in = last ? 0 : uInt(row.size());
    // A completely filled output buffer means deflate may hold more, so it is called again until
    // it leaves space unused.
    do {
      z.next_out = reinterpret_cast<Bytef*>(out);
      z.avail_out = sizeof out;
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      idat.append(out, int(sizeof out - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  chunk("IDAT", idat);
  chunk("IEND", {});
  return png;
}

// The process's resident peak since the last reset, in kB.
long peakKb() {
  // Linux only. From a line such as "VmHWM:   12345 kB" it takes 12345. The -1 for an unreadable
  // file or a missing line is caught by the caller's check for a value above 0.
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').at(0).toLong();
  return -1;
}
// The memory resident now, not the peak, read in the same way and with the same -1 on failure.
long residentKb() {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').at(0).toLong();
  return -1;
}
void resetPeak() {
  QFile f("/proc/self/clear_refs");
  // Writing 5 here makes Linux lower the recorded peak to the present resident size. If the write
  // fails, an earlier peak stays in the figure, so the measured growth can only come out too
  // large, not too small.
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// The picture chooser gives `path` while it lives.
struct Chooses {
  // Set before the constructor's body runs, so it holds the chooser that was in place before. The
  // chooser is shared by the whole process; the destructor puts the old one back even when a test
  // returns early.
  FileChooser was = pickImageFile();
  explicit Chooses(const QString& path) {
    pickImageFile() = [path] { return QtFuture::makeReadyFuture(std::optional<QString>(path)); };
  }
  ~Chooses() { pickImageFile() = was; }
};

// An editor showing one page, whose note folder is a temporary one, with a mouse and a pen to act
// on it. The order of the members matters: tmp and problems are used to build rig, and both hands
// refer to rig.
struct PictureRig {
  QTemporaryDir tmp;
  QStringList problems;
  EditorRig rig;
  PgRef page;
  Hand mouse{rig, PointerKind::mouse};
  Hand pen{rig, PointerKind::stylus};

  static InkPage note(const QTemporaryDir& tmp) {
    InkPage p;
    p.folder = QDir(tmp.path());
    return p;
  }
  static InkPageState::Hooks hooksFor(QStringList& problems) {
    InkPageState::Hooks h;
    // Title, message and details are joined with " | ", so a test can split a problem into its
    // parts again.
    h.problem = [&problems](const QString& title, const QString& message, const QString& details) {
      problems << title + " | " + message + " | " + details;
    };
    return h;
  }
  explicit PictureRig(bool pdf = false) : rig(false, note(tmp), hooksFor(problems)) {
    page = pdf ? pdfPage() : textPage();
    // The editor's own folder is set besides the one in the note. A test clears this one to get an
    // editor without a folder.
    rig->dir = QDir(tmp.path());
    rig.show({page});
  }
  Pictures& pictures() { return *rig->pictures; }
  QString file(const QString& name, const QByteArray& bytes) {
    // Chosen files lie in a folder of their own, so assets() lists only what the editor itself has
    // written.
    const QString path = tmp.filePath("chosen/" + name);
    writeFile(path, bytes);
    return path;
  }
  void insert(const QString& path) {
    // The chooser has to stay replaced until the insertion is over, so it lives as long as this
    // function. The long time limit leaves room for the 10,000 pixel pictures.
    Chooses chooser(path);
    await(pictures().insertPicture(), 30000);
  }
  // Also empty when the assets folder was never made, so tests can use it to check that nothing
  // was written.
  QStringList assets() const { return QDir(tmp.filePath("assets")).entryList(QDir::Files); }
  const QList<Picture>& placed() const { return page->doc()->pictures(); }
  // A picture of the page as if placed earlier, its asset written.
  Picture put(PageRect r, const QString& id) {
    const QString path = "assets/" + newId() + ".png";
    // The asset gets one pixel for each unit of the rectangle: {300, 300, 400, 350} gives a
    // picture of 100 by 50.
    writeFile(tmp.filePath(path), encoded(int(r.right - r.left), int(r.bottom - r.top), "PNG"));
    const Picture pic(path, r, id);
    // A copy, because placed() refers into the page's current Doc, and the assignment below drops
    // that Doc from the history.
    QList<Picture> list = placed();
    list << pic;
    // The history is replaced by this single state and the journal is not touched, so a picture
    // put here is no undo step and the tests count from zero.
    page->history = {std::make_shared<const Doc>(page->doc()->withPictures(list))};
    page->at = 0;
    return pic;
  }
  std::optional<Picture> byId(const QString& id) const {
    for (const Picture& p : placed())
      if (p.id == id) return p;
    return std::nullopt;
  }
};

}  // namespace

TEST(Pictures, AnInsertedPictureIsKeptAsItsBytesAndPlacedAtItsSize) {
  struct Case {
    const char* name;
    const char* format;
    int w, h;
    bool pdf;
    const char* extension;
    PageRect rect;  // its top on an empty page scrolled to its top is 16
  };
  // On a note page, 3000 by 1500 is narrowed to 672, from 24 to 696, and the height follows: 1500
  // * 672 / 3000 = 336, so the bottom is 16 + 336 = 352. On a PDF page the same shape becomes 360
  // by 180. The 100 by 50 pictures are not enlarged and are centred at 360.
  const Case cases[] = {
      {"photo.png", "PNG", 3000, 1500, false, "png", {24, 16, 696, 352}},
      {"Scan.JPG", "JPEG", 3000, 1500, true, "jpg", {180, 0, 540, 180}},
      {"sticker.webp", "WEBP", 100, 50, false, "webp", {310, 16, 410, 66}},
      // A dot in a folder's name is no extension.
      {"camera.v2/IMG_0001", "PNG", 100, 50, false, "png", {310, 16, 410, 66}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureRig r(c.pdf);
    const QByteArray bytes = encoded(c.w, c.h, c.format);
    r.insert(r.file(c.name, bytes));
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
    ASSERT_EQ(r.assets().size(), 1);
    const QString asset = r.assets().front();
    // The asset's name is 32 hex digits, not the chosen file's name. Only the extension is taken
    // over, in lower case: Scan.JPG ends in .jpg.
    EXPECT_TRUE(QRegularExpression(QString("^[0-9a-f]{32}\\.%1$").arg(c.extension)).match(asset).hasMatch())
        << asset.toStdString();
    EXPECT_EQ(readFile(r.tmp.filePath("assets/" + asset)), bytes);
    ASSERT_EQ(r.placed().size(), 1);
    const Picture& p = r.placed().front();
    EXPECT_EQ(p.path, "assets/" + asset);
    EXPECT_NE(p.id, QFileInfo(asset).baseName());
    EXPECT_DOUBLE_EQ(p.rect.left, c.rect.left);
    EXPECT_DOUBLE_EQ(p.rect.right, c.rect.right);
    // The height is compared instead of the bottom, because the top on a PDF page depends on the
    // view and is not checked here; the 0 in that row only serves to give the height.
    EXPECT_DOUBLE_EQ(p.rect.bottom - p.rect.top, c.rect.bottom - c.rect.top);
    if (!c.pdf) {
      EXPECT_DOUBLE_EQ(p.rect.top, c.rect.top);
    }
    EXPECT_EQ(r.rig->journal.size(), 1);
    EXPECT_EQ(r.pictures().selPicId.value(), p.id);
    // Decoded once, at most 2400 pixels wide, as it went in.
    const QImage shown = r.rig->picImages.value(p.path);
    ASSERT_FALSE(shown.isNull());
    // A picture 3000 wide is reduced to 2400, while one 100 wide keeps its 100 pixels.
    EXPECT_EQ(shown.width(), std::min(c.w, 2400));
    EXPECT_TRUE(near(shown.pixel(2, shown.height() / 2), blue));
    EXPECT_TRUE(near(shown.pixel(shown.width() - 3, shown.height() / 2), orange));
  }
}

TEST(Pictures, ANewPictureIsPlacedInTheMiddleOfTheViewAboveNothing) {
  struct Case {
    const char* name;
    bool pdf;
    double usedBottom;  // the content's bottom on a note page
    double middle;      // the view's middle on the page
    double top;
  };
  // The picture is 50 high, so its middle lies 25 below its top. On a note page the top is the
  // smaller of content bottom + 8 and view middle - 25: 308 against 1975 gives 308, 3008 against
  // 1975 gives 1975. A PDF page goes by the middle alone, and 10 - 25 = -15 is raised to 16.
  const Case cases[] = {
      {"note page below its content", false, 300, 2000, 308},
      {"note page at its middle", false, 3000, 2000, 1975},
      {"PDF page at its middle", true, 300, 2000, 1975},
      {"never above 16", true, 0, 10, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureRig r(c.pdf);
    r.page->contentBottom = c.usedBottom;
    r.rig->scale = 1;
    // Scrolls so that the page's point c.middle lies at half the viewport's height. With the scale
    // at 1, the page's top and that point simply add up.
    r.rig->offset = QPointF(0, r.rig->viewport.height() / 2 - (c.middle + r.page->top));
    await(r.pictures().addPicture(encoded(100, 50, "PNG"), "png"));
    ASSERT_EQ(r.placed().size(), 1);
    EXPECT_DOUBLE_EQ(r.placed().front().rect.top, c.top);
  }
}

TEST(Pictures, ExtensionsComeFromTheFileNameAlone) {
  struct Case {
    const char* path;
    const char* extension;
  };
  // The name starts after the last slash or backslash, and what follows its last dot counts, in
  // lower case. Without a dot the answer is png. A name that is nothing but a dot and letters,
  // such as .webp, still gives its extension.
  const Case cases[] = {
      {"/home/pupil/photo.JPEG", "jpeg"},
      {"/home/pupil/notes.v2/scan", "png"},
      {"C:\\Users\\a.b\\scan", "png"},
      {"archive.tar.PNG", "png"},
      {"/tmp/noext", "png"},
      {"/tmp/.webp", "webp"},
  };
  for (const Case& c : cases) EXPECT_EQ(pictureExtension(c.path), c.extension) << c.path;
}

TEST(Pictures, WhatIsNoPictureIsRefusedWithAMessageAndNothingIsWritten) {
  const QByteArray png = encoded(400, 300, "PNG");
  QImage noise(400, 300, QImage::Format_RGB32);
  // Varied pixels compress badly, so half of this file still ends in the middle of the pixel data.
  // A flat picture would be too small to cut reliably there.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) % 256));
  QByteArray noisy;
  QBuffer out(&noisy);
  out.open(QIODevice::WriteOnly);
  noise.save(&out, "PNG");
  struct Case {
    const char* name;
    QByteArray bytes;
    bool exists = true;
  };
  // The 40 bytes of header-only.png hold the 8 byte signature, the 25 byte header chunk and 7
  // bytes of what follows: the size can be read, but there are no pixels.
  const Case cases[] = {
      {"notes.png", QByteArray("These are my notes, not a picture.\n")},
      {"cut-short.png", noisy.left(noisy.size() / 2)},
      {"header-only.png", png.left(40)},
      {"empty.png", QByteArray()},
      {"gone.png", png, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureRig r;
    QString path = r.file(c.name, c.bytes);
    // The path stays in use after the file is gone, as when a file disappears between choosing and
    // reading.
    if (!c.exists) QFile::remove(path);
    r.insert(path);
    ASSERT_EQ(r.problems.size(), 1);
    const QStringList parts = r.problems.front().split(" | ");
    EXPECT_EQ(parts.value(0), "This picture could not be opened");
    EXPECT_EQ(parts.value(1), "Try a PNG or JPG picture.");
    // The details depend on what went wrong, so only their presence is checked, not their wording.
    EXPECT_FALSE(parts.value(2).isEmpty());
    EXPECT_TRUE(r.assets().isEmpty());
    EXPECT_TRUE(r.placed().isEmpty());
    EXPECT_TRUE(r.rig->journal.isEmpty());
  }
}

TEST(Pictures, ACancelledChoiceOrAnEditorWithoutFolderDoesNothing) {
  PictureRig cancelled;
  {
    // Chooses always gives a path, so a chooser that answers with none is put in by hand here and
    // the old one restored after the wait.
    FileChooser was = pickImageFile();
    pickImageFile() = [] { return QtFuture::makeReadyFuture(std::optional<QString>()); };
    await(cancelled.pictures().insertPicture());
    pickImageFile() = was;
  }
  EXPECT_TRUE(cancelled.problems.isEmpty());
  EXPECT_TRUE(cancelled.placed().isEmpty());

  PictureRig noFolder;
  // The chooser still gives a readable picture, so the missing folder is the only reason for
  // nothing to happen, and it happens without a message.
  noFolder.rig->dir.reset();
  noFolder.insert(noFolder.file("a.png", encoded(10, 10, "PNG")));
  EXPECT_TRUE(noFolder.problems.isEmpty());
  EXPECT_TRUE(noFolder.placed().isEmpty());
  EXPECT_TRUE(noFolder.assets().isEmpty());
}

TEST(Pictures, TheSameBytesTwiceAreTwoAssetsEachWrittenOnce) {
  PictureRig r;
  const QString path = r.file("a.png", encoded(100, 50, "PNG"));
  r.insert(path);
  ASSERT_EQ(r.assets().size(), 1);
  const QString first = r.assets().front();
  // If the second insertion wrote the first asset again, its time of change would move; so the
  // time is kept for comparison.
  const QDateTime written = QFileInfo(r.tmp.filePath("assets/" + first)).lastModified();
  r.insert(path);
  const QStringList both = r.assets();
  ASSERT_EQ(both.size(), 2);
  EXPECT_TRUE(both.contains(first));
  EXPECT_EQ(QFileInfo(r.tmp.filePath("assets/" + first)).lastModified(), written);
  ASSERT_EQ(r.placed().size(), 2);
  EXPECT_NE(r.placed()[0].path, r.placed()[1].path);
  EXPECT_NE(r.placed()[0].id, r.placed()[1].id);
}

// 10,000 x 10,000 pixels would be 400 MB decoded whole.
TEST(Pictures, AHugePictureIsDecodedAtTheSizeShownOnly) {
  PictureRig r;
  const QString path = r.file("huge.png", streamedPng(10000, 10000, false));
  // Taken after the file has been built, so the memory used for making the PNG does not count as
  // growth of the insertion.
  const long before = residentKb();
  resetPeak();
  r.insert(path);
  const long peak = peakKb();
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  ASSERT_EQ(r.placed().size(), 1);
  EXPECT_DOUBLE_EQ(r.placed().front().rect.right - r.placed().front().rect.left, 672);
  EXPECT_DOUBLE_EQ(r.placed().front().rect.bottom - r.placed().front().rect.top, 672);
  const QImage shown = r.rig->picImages.value(r.placed().front().path);
  EXPECT_EQ(shown.size(), QSize(2400, 2400));
  // PNG loses nothing, and both points lie far from the seam in the middle, so the colours must
  // match exactly even after scaling.
  EXPECT_EQ(QColor(shown.pixel(10, 10)).rgb(), QColor::fromRgba(blue).rgb());
  EXPECT_EQ(QColor(shown.pixel(2390, 10)).rgb(), QColor::fromRgba(orange).rgb());
  // Both readings are -1 when /proc cannot be read, and the difference would then be meaningless.
  ASSERT_GT(before, 0);
  ASSERT_GT(peak, 0);
  RecordProperty("peak_growth_kb", int(peak - before));
  // The reduced picture takes 2400 * 2400 * 4 bytes, about 22 MB, so the limit leaves room for
  // reading and scaling but not for a whole decode.
  EXPECT_LT(peak - before, 100 * 1024) << "the peak grew by " << (peak - before) / 1024 << " MB";
}

// A picture the codec cannot read scaled, beyond its allocation limit.
TEST(Pictures, APictureTooBigForTheCodecIsPlacedAsAGreyBox) {
  PictureRig r;
  r.insert(r.file("huge-grey.png", streamedPng(10000, 10000, true)));
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  ASSERT_EQ(r.placed().size(), 1);
  const Picture p = r.placed().front();
  // A null image under the path records that decoding was tried and failed, whereas a missing
  // entry would mean it has not been tried yet.
  EXPECT_TRUE(r.rig->picImages.contains(p.path));
  EXPECT_TRUE(r.rig->picImages.value(p.path).isNull());
  PageStack stack(*r.rig);
  r.pictures().paintInto(stack);
  QImage frame(1000, 800, QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::white);
  {
    QPainter painter(&frame);
    painter.setTransform(r.rig->view());
    // The painter works in the coordinates of the pages, so the visible part of the frame is
    // mapped back through the inverted view before it is handed over.
    stack.paint(painter, *stack.build(), r.rig->view().inverted().mapRect(QRectF(frame.rect())));
  }
  // A picture's rectangle is relative to its page, so the page's own position is added before
  // mapping to the frame.
  const QPointF middle = p.rect.toRectF().center() + QPointF(r.page->left, r.page->top);
  EXPECT_EQ(frame.pixel(r.rig->view().map(middle).toPoint()), 0xFFF3F5F7u);
}

TEST(Pictures, PasteTakesTheClipboardPictureAsPng) {
  PictureRig r;
  const QByteArray png = encoded(60, 40, "PNG");
  // Replacing the reader keeps the system clipboard out of the test and gives bytes that can be
  // compared one by one with the asset.
  r.pictures().readClipboard = [png] { return QtFuture::makeReadyFuture(std::optional<QByteArray>(png)); };
  EXPECT_TRUE(await(r.pictures().pastePicture()));
  ASSERT_EQ(r.assets().size(), 1);
  EXPECT_TRUE(r.assets().front().endsWith(".png"));
  EXPECT_EQ(readFile(r.tmp.filePath("assets/" + r.assets().front())), png);
  // Nothing on the clipboard, or no picture: nothing placed and nothing said.
  for (const std::optional<QByteArray>& held : {std::optional<QByteArray>(), std::optional<QByteArray>("text")}) {
    r.pictures().readClipboard = [held] { return QtFuture::makeReadyFuture(held); };
    EXPECT_FALSE(await(r.pictures().pastePicture()));
  }
  EXPECT_EQ(r.assets().size(), 1);
  EXPECT_EQ(r.placed().size(), 1);
  EXPECT_TRUE(r.problems.isEmpty());
}

TEST(Pictures, MoveResizeAndDeleteAreEachOneUndoStep) {
  PictureRig r;
  const Picture pic = r.put({300, 300, 400, 350}, "pic");
  // Kept to be compared with the page's state later: while dragging it must still be this one, and
  // the last undo must bring it back.
  const DocRef start = r.page->doc();
  // A mouse that does not draw selects and grabs with one press.
  r.mouse.down({350, 320});
  EXPECT_EQ(r.pictures().selPicId.value(), QString("pic"));
  EXPECT_EQ(r.rig->cursor.value(), Qt::ClosedHandCursor);
  r.mouse.move({400, 360});
  EXPECT_EQ(r.pictures().picShown.value(), QRectF(350, 340, 100, 50));
  EXPECT_EQ(r.page->doc(), start);  // nothing is built while it drags
  r.mouse.move({450, 370});
  r.mouse.up({450, 370});
  // The shift is measured from the press, not from the last move: (450, 370) - (350, 320) = (100,
  // 50), so the corner goes from (300, 300) to (400, 350).
  EXPECT_EQ(r.byId("pic")->rect, (PageRect{400, 350, 500, 400}));
  EXPECT_EQ(r.byId("pic")->path, pic.path);
  EXPECT_EQ(r.rig->journal.size(), 1);
  const DocRef moved = r.page->doc();

  // The handle at the bottom-right corner resizes about the top-left corner, keeping the aspect.
  r.rig.clock.advance(1000000);
  r.mouse.down({499, 399});
  EXPECT_EQ(r.rig->cursor.value(), Qt::SizeFDiagCursor);
  r.mouse.move({599, 420});
  r.mouse.up({599, 420});
  // The pointer goes 100 to the right, so the width grows from 100 to 200. The height follows the
  // aspect, from 50 to 100, although the pointer went down by only 21.
  EXPECT_EQ(r.byId("pic")->rect, (PageRect{400, 350, 600, 450}));
  EXPECT_EQ(r.rig->journal.size(), 2);
  const DocRef resized = r.page->doc();

  r.pictures().deletePic();
  EXPECT_FALSE(r.byId("pic"));
  EXPECT_FALSE(r.pictures().selPic());
  EXPECT_EQ(r.rig->journal.size(), 3);
  EXPECT_TRUE(QFile::exists(r.tmp.filePath(pic.path)));  // the asset stays for undo

  // The steps come back in reverse order: first the delete, then the resize, then the move.
  journal::undoAny(*r.rig);
  EXPECT_EQ(r.page->doc(), resized);
  journal::undoAny(*r.rig);
  EXPECT_EQ(r.page->doc(), moved);
  journal::undoAny(*r.rig);
  EXPECT_EQ(r.page->doc(), start);
}

TEST(Pictures, AClickOrACancelCommitsNothing) {
  PictureRig r;
  r.put({300, 300, 400, 350}, "pic");
  const DocRef start = r.page->doc();
  r.mouse.down({350, 320});
  r.mouse.up({350, 320});
  EXPECT_EQ(r.page->doc(), start);
  EXPECT_TRUE(r.rig->journal.isEmpty());
  // The button is up but the pointer still rests on the selected picture, so the cursor offers a
  // move and no longer shows a closed hand.
  EXPECT_EQ(r.rig->cursor.value(), Qt::SizeAllCursor);
  // The click counts towards a double click, whose second press does not grab.
  ASSERT_TRUE(r.rig->lastTap);
  EXPECT_EQ(r.rig->lastTap->count, 1);

  // Moves the clock on, so that this press is not taken for the second one of a double click and
  // does grab the picture.
  r.rig.clock.advance(1000000);
  r.mouse.down({350, 320});
  r.mouse.move({200, 200});
  r.mouse.cancel({200, 200});
  EXPECT_EQ(r.page->doc(), start);
  EXPECT_FALSE(r.pictures().picShown.value());
  EXPECT_TRUE(r.rig->journal.isEmpty());
}

TEST(Pictures, DragsKeepPartOfThePictureOnThePage) {
  struct Case {
    const char* name;
    bool pdf;
    QPointF by;
    PageRect to;
  };
  // Sideways, 40 units of the picture stay reachable: -60 + 100 = 40 on the left, and on the right
  // the left edge stops at 680. Upwards the top stops at 0. Downwards 300 + 5000 = 5300 is taken
  // as it is.
  const Case cases[] = {
      {"far left", false, {-5000, 0}, {-60, 300, 40, 350}},
      {"far right", false, {5000, 0}, {680, 300, 780, 350}},
      {"far up", false, {0, -5000}, {300, 0, 400, 50}},
      {"far down", false, {0, 5000}, {300, 5300, 400, 5350}},
      {"far right of a PDF page", true, {5000, 0}, {1160, 300, 1260, 350}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureRig r(c.pdf);
    r.put({300, 300, 400, 350}, "pic");
    r.mouse.down({350, 320});
    r.mouse.move(QPointF(350, 320) + c.by);
    r.mouse.up(QPointF(350, 320) + c.by);
    EXPECT_EQ(r.byId("pic")->rect, c.to);
  }
  // The handle dragged up and left past the top-left corner: 32 wide, the aspect kept.
  PictureRig r;
  r.put({300, 300, 400, 350}, "pic");
  r.mouse.down({399, 349});
  r.mouse.move({100, 100});
  r.mouse.up({100, 100});
  // The smallest width is 32; with the aspect of 100 to 50 the height becomes 16. The top-left
  // corner stays at (300, 300), so the picture does not flip over.
  EXPECT_EQ(r.byId("pic")->rect, (PageRect{300, 300, 332, 316}));
}

TEST(Pictures, TapsSelectThePictureOnTopUnlessATextBoxLiesOver) {
  PictureRig r;
  r.put({100, 100, 300, 300}, "under");
  // Added last and therefore on top. The two overlap from 200 to 300 both ways, and the tap at
  // (250, 250) lies within that part.
  r.put({200, 200, 400, 400}, "over");
  // A pen tap selects; a pen drag over a picture that is not selected writes.
  r.pen.down({250, 250});
  r.pen.up({250, 250});
  EXPECT_EQ(r.pictures().selPicId.value(), QString("over"));
  EXPECT_TRUE(r.page->doc()->strokes().isEmpty());
  r.rig.clock.advance(1000000);
  // The line starts at (150, 150), on "under" only, while "over" is the selected one. So it
  // becomes a stroke, and the selection is dropped.
  r.pen.drag({{150, 150}, {180, 160}, {210, 150}});
  EXPECT_FALSE(r.pictures().selPicId.value());
  EXPECT_EQ(r.page->doc()->strokes().size(), 1);

  // With a box over the picture, the tap is the box's.
  QList<TextBox> boxes{TextBox(QPointF(100, 100), "over the picture", 1.55, 17, "box")};
  // The box is added as a new last state, and the position is moved to it; otherwise doc() would
  // still give the state without the box.
  r.page->history.append(std::make_shared<const Doc>(r.page->doc()->withBoxes(boxes)));
  r.page->at = r.page->history.size() - 1;
  r.rig.clock.advance(1000000);
  // The point lies on the picture "under" as well as on the box. False means the picture did not
  // take the tap.
  EXPECT_FALSE(r.pictures().picTap({110, 110}));
  EXPECT_FALSE(r.pictures().selPicId.value());
}

TEST(Pictures, TheLayerDrawsDecodedPicturesTheDraggedOneWhereItGoesAndTheSelection) {
  PictureRig r;
  const Picture a = r.put({100, 100, 300, 200}, "a");
  const Picture b = r.put({400, 100, 600, 200}, "b");
  const Picture far = r.put({100, 5000, 300, 5100}, "far");
  PageStack stack(*r.rig);
  // The layer is added to the stack once; each frame below builds the stack anew and so shows the
  // state of that moment.
  r.pictures().paintInto(stack);
  auto frame = [&] {
    QImage image(1000, 800, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setTransform(r.rig->view());
    stack.paint(p, *stack.build(), r.rig->view().inverted().mapRect(QRectF(image.rect())));
    return image;
  };
  auto at = [&](const QImage& image, QPointF page) {
    return QColor(image.pixel(r.rig->view().map(page + QPointF(r.page->left, r.page->top)).toPoint())).rgb();
  };
  // Grey while the decodes run.
  EXPECT_EQ(at(frame(), {150, 150}), 0xFFF3F5F7u);
  // The first frame is what asks for the decodes. Two is the number of pictures in view; the one
  // at y = 5000 lies far below the 800 pixel frame.
  ASSERT_TRUE(waitUntil([&] { return r.pictures().picLoads.value() == 2; }, 10000));
  // What is off screen is not even decoded.
  EXPECT_FALSE(r.rig->picImages.contains(far.path));
  QImage shot = frame();
  // Picture a reaches from 100 to 300, so its blue half ends at 200: x = 120 is blue and x = 280
  // orange.
  EXPECT_EQ(at(shot, {120, 150}), QColor::fromRgba(blue).rgb());
  EXPECT_EQ(at(shot, {280, 150}), QColor::fromRgba(orange).rgb());
  EXPECT_EQ(at(shot, {420, 150}), QColor::fromRgba(blue).rgb());

  // Selected: a blue frame inside the edge; dragged: drawn where the pointer took it.
  r.mouse.down({450, 150});
  // Moves b down by 300, so it is drawn from y = 400 to 500 and its old place from 100 to 200 must
  // be empty, although the page itself is not changed yet.
  r.mouse.move({450, 450});
  shot = frame();
  EXPECT_EQ(at(shot, {420, 150}), QColor(Qt::white).rgb());
  EXPECT_EQ(at(shot, {420, 450}), QColor::fromRgba(blue).rgb());
  const QRgb edge = at(shot, {450, 400 + 0.5 / r.rig->scale});
  EXPECT_GT(qBlue(edge), qRed(edge) + 60);
  r.mouse.up({450, 450});

  // What the lasso drags is its overlay's to draw.
  r.rig->hidden = {a.id};
  EXPECT_EQ(at(frame(), {150, 150}), QColor(Qt::white).rgb());
  r.rig->hidden.clear();
  (void)b;
}

TEST(Pictures, AnAssetThatCannotBeReadStaysAGreyBoxThatStillMoves) {
  PictureRig r;
  // No file is written for this path, so the decode is bound to fail.
  const Picture pic("assets/00000000000000000000000000000000.png", {100, 100, 200, 200}, "gone");
  r.page->history = {std::make_shared<const Doc>(Doc().withPictures({pic}))};
  EXPECT_TRUE(r.pictures().picImage(pic.path).isNull());
  // The decode runs in the thread pool and its result arrives through the event loop, so both have
  // to be let through, in this order, before the result is checked.
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  EXPECT_TRUE(r.rig->picImages.contains(pic.path));
  EXPECT_TRUE(r.pictures().picImage(pic.path).isNull());
  // Only pictures that were really decoded are counted, so a failed attempt leaves the count at 0.
  EXPECT_EQ(r.pictures().picLoads.value(), 0);
  r.mouse.down({150, 150});
  r.mouse.move({250, 150});
  r.mouse.up({250, 150});
  EXPECT_EQ(r.byId("gone")->rect, (PageRect{200, 100, 300, 200}));
}

TEST(Pictures, TheToolRowTheContextActionAndTheKeysReachThem) {
  QTemporaryDir tmp;
  InkPage note;
  note.folder = QDir(tmp.path());
  EditorRig rig(false, note);
  rig->dir = QDir(tmp.path());
  PgRef page = textPage();
  rig->pages = {page};
  EditorScreen screen(*rig);
  screen.resize(1280, 800);
  screen.show();
  QCoreApplication::processEvents();
  const QString chosen = tmp.filePath("chosen.png");
  writeFile(chosen, encoded(120, 60, "PNG"));
  {
    Chooses chooser(chosen);
    DockButton* button = screen.bars().button("Picture");
    ASSERT_TRUE(button);
    button->activate();
    ASSERT_TRUE(waitUntil([&] { return page->doc()->pictures().size() == 1; }, 10000));
  }
  // The screen is brought up to date first, so that the context items reflect the picture just
  // inserted and selected.
  screen.refresh();
  const auto items = screen.bars().contextItems();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].label, "Delete picture");
  EXPECT_TRUE(items[0].danger);
  items[0].action();
  EXPECT_TRUE(page->doc()->pictures().isEmpty());

  // Delete and Backspace in the pages area delete the selected picture; Ctrl+V pastes.
  journal::undoAny(*rig);
  ASSERT_EQ(page->doc()->pictures().size(), 1);
  // Each turn selects the picture, deletes it and undoes the deletion, so the next key, and the
  // paste after the loop, find one picture on the page.
  for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
    rig->pictures->selectPic(page->doc()->pictures().front().id);
    QTest::keyClick(&screen.pagesArea(), key);
    EXPECT_TRUE(page->doc()->pictures().isEmpty()) << key;
    journal::undoAny(*rig);
  }
  const QByteArray png = encoded(30, 30, "PNG");
  rig->pictures->readClipboard = [png] { return QtFuture::makeReadyFuture(std::optional<QByteArray>(png)); };
  QTest::keyClick(&screen.pagesArea(), Qt::Key_V, Qt::ControlModifier);
  // The one restored by the last undo and the pasted one make two.
  EXPECT_TRUE(waitUntil([&] { return page->doc()->pictures().size() == 2; }, 10000));
  // Work still in the pool is waited for before the screen, the editor and the temporary folder go
  // out of scope.
  QThreadPool::globalInstance()->waitForDone();
}
