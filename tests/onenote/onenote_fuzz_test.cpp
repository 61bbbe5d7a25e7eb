// Seeded random inputs for the three readers of outside bytes: mutated real
// ink files, mutated page documents, token soup and plain random bytes. None
// may crash or hang, each fails only with its own error, and what they hold
// in memory follows the input's size.
#include <gtest/gtest.h>

#include <random>

#include "app/onenote/isf.h"
#include "app/onenote/onenote_page.h"
#include "app/onenote/xml_lite.h"
#include "tests/onenote/alloc_peak.h"
#include "tests/support/test_support.h"

using namespace plumwick;

namespace {

const char* const isfFiles[] = {"line.isf",  "line2.isf", "mess.isf",  "signature.isf", "test1.isf",
                                "test2.isf", "test3.isf", "test4.isf", "test5.isf",     "test6.isf",
                                "test7.isf", "test8.isf", "test9.isf"};

QByteArray fixture(const char* name) {
  return test::readFile(test::sharedFixture(QString("isf/") + name));
}

// Points may take a single bit each, and each is kept as two doubles (with
// the integers they came from while a stroke is decoded).
constexpr size_t isfBytesPerInputByte = 256;
// An element of two characters costs a node and a content entry.
constexpr size_t xmlBytesPerInputChar = 256;
constexpr size_t slack = 64 * 1024;

QByteArray mutate(QByteArray bytes, std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255);
  const int edits = 1 + int(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    const auto at = bytes.isEmpty() ? 0 : qsizetype(rng() % size_t(bytes.size()));
    switch (rng() % 7) {
      case 0:
        if (!bytes.isEmpty()) bytes[at] = char(byte(rng));
        break;
      case 1:
        if (!bytes.isEmpty()) bytes[at] = char(bytes[at] ^ (1 << (rng() % 8)));
        break;
      case 2:
        bytes.insert(at, char(byte(rng)));
        break;
      case 3:
        bytes.remove(at, 1 + qsizetype(rng() % 4));
        break;
      case 4:
        bytes.truncate(at);
        break;
      case 5:
        if (!bytes.isEmpty()) bytes[at] = char(rng() % 2 ? 0xFF : 0x80);
        break;
      default: {
        // A slice copied elsewhere, as a repeated block would be.
        const qsizetype from = bytes.isEmpty() ? 0 : qsizetype(rng() % size_t(bytes.size()));
        bytes.insert(at, bytes.mid(from, 1 + qsizetype(rng() % 16)));
      }
    }
  }
  return bytes;
}

QByteArray randomBytes(std::mt19937& rng, size_t maxLength) {
  QByteArray out(qsizetype(rng() % (maxLength + 1)), '\0');
  for (char& c : out) c = char(rng());
  return out;
}

// Whether the bytes decoded.
bool decodeAny(const QByteArray& bytes) {
  test::AllocationPeak peak;
  bool read = true;
  try {
    decodeIsf(bytes);
  } catch (const IsfError&) {
    read = false;
  }
  EXPECT_LE(peak.peak(), isfBytesPerInputByte * size_t(bytes.size()) + slack) << bytes.toHex().toStdString();
  return read;
}

// Whether the text read as a page.
bool readAny(const QString& text) {
  test::AllocationPeak peak;
  try {
    parseXml(text);
  } catch (const XmlFormatError&) {
  } catch (const XmlInputError&) {
  }
  bool read = true;
  try {
    readOneNotePage(text);
  } catch (const XmlFormatError&) {
    read = false;
  } catch (const XmlInputError&) {
    read = false;
  }
  EXPECT_LE(peak.peak(), xmlBytesPerInputChar * size_t(text.size()) + slack) << text.toStdString();
  return read;
}

QString samplePage() {
  const QString ink = QString::fromLatin1(fixture("test8.isf").toBase64());
  const QString png = QString::fromLatin1(QByteArray("\x89PNG data").toBase64());
  return u"<?xml version=\"1.0\"?><one:Page xmlns:one=\"urn:x\" name=\"A page name. More\">"
         u"<one:TagDef index=\"0\" type=\"0\" name=\"To Do\"/><one:QuickStyleDef index=\"1\" fontSize=\"12.0\"/>"
         u"<one:Title><one:OE><one:T><![CDATA[Title &amp; <b>bold</b>]]></one:T></one:OE></one:Title>"
         u"<!--plumwick-missing:2-->"
         u"<one:Outline><one:Position x=\"36\" y=\"86\"/><one:Size width=\"300\" height=\"40\"/><one:OEChildren>"
         u"<one:OE quickStyleIndex=\"1\"><one:Tag index=\"0\" completed=\"true\"/><one:T><![CDATA[<span "
         u"style='font-weight:bold'>one</span><br/><a href=\"h\">two</a>]]></one:T><one:OEChildren><one:OE><one:List>"
         u"<one:Number text=\"1.\"/></one:List><one:T>x &lt; y</one:T><one:InkWord/></one:OE></one:OEChildren></one:OE>"
         u"<one:OE><one:Table><one:Row><one:Cell><one:OEChildren><one:OE><one:T>c</one:T></one:OE></one:OEChildren>"
         u"</one:Cell></one:Row></one:Table><one:Image format=\"png\"><one:Size width=\"10\" height=\"10\"/><one:Data>"_qs +
         png +
         u"</one:Data></one:Image></one:OE></one:OEChildren></one:Outline>"
         u"<one:Image format=\"jpeg\" isPrintOut=\"true\"><one:Position x=\"1\" y=\"2\"/><one:Size width=\"3\" "
         u"height=\"4\"/><one:Data>"_qs +
         png + u"</one:Data></one:Image><one:InkDrawing><one:Data>"_qs + ink +
         u"</one:Data></one:InkDrawing><one:MediaFile/><one:InsertedFile pathCache=\"c\" preferredName=\"n\"/>"
         u"</one:Page>"_qs;
}

}  // namespace

TEST(OneNoteFuzz, MutatedInkFiles) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  std::mt19937 rng(2026);
  for (const char* name : isfFiles) {
    const QByteArray original = fixture(name);
    ASSERT_FALSE(original.isEmpty()) << name;
    int read = 0;
    for (int i = 0; i < 1000; ++i) read += decodeAny(mutate(original, rng));
    // Enough of them stay readable for the mutations to reach the strokes.
    EXPECT_GT(read, 50) << name;
  }
}

TEST(OneNoteFuzz, RandomInkBytes) {
  std::mt19937 rng(30);
  for (int i = 0; i < 3000; ++i) {
    QByteArray bytes = randomBytes(rng, 300);
    // Mostly with a valid header, so the tags behind it are reached.
    if (i % 4 != 0) bytes = QByteArray(1, '\0') + QByteArray(1, char(qMin<qsizetype>(bytes.size(), 127))) + bytes;
    decodeAny(bytes);
  }
}

TEST(OneNoteFuzz, MutatedPageDocuments) {
  SKIP_WITHOUT_SHARED_FIXTURES();
  std::mt19937 rng(104);
  const QByteArray original = samplePage().toUtf8();
  // The sample itself reads whole.
  const OneNotePage p = readOneNotePage(QString::fromUtf8(original));
  EXPECT_EQ(p.strokes.size(), 4u);
  EXPECT_EQ(p.pictures.size(), 2);
  int read = 0;
  for (int i = 0; i < 2000; ++i) read += readAny(QString::fromUtf8(mutate(original, rng)));
  EXPECT_GT(read, 1000);
}

TEST(OneNoteFuzz, TokenSoupAndRandomText) {
  static const char* const tokens[] = {"<",    ">",   "/>",   "</",    "=",          "\"",      "'",          " ",
                                       "<!--", "-->", "<?",   "?>",    "<![CDATA[",  "]]>",     "<!",         "&#x",
                                       "&#",   ";",   "&lt;", "a",     "one:OE",     "one:T",   "one:Image",  "\n",
                                       "Data", "x",   "1",    "&amp;", "InkDrawing", "Outline", "OEChildren", "span"};
  std::mt19937 rng(101);
  for (int i = 0; i < 1500; ++i) {
    QString soup;
    const int n = int(rng() % 120);
    for (int k = 0; k < n; ++k) soup += QString::fromLatin1(tokens[rng() % std::size(tokens)]);
    readAny(soup);
  }
  for (int i = 0; i < 1500; ++i) readAny(QString::fromLatin1(randomBytes(rng, 200)));
}
