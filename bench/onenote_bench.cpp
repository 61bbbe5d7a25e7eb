// Throughput of the OneNote readers: decoding a 1 MB ink stream and reading a
// 5 MB page document. An import reads pages one after another on the UI
// thread's schedule, so both should stay far above tens of MB/s.
#include <benchmark/benchmark.h>

#include <QString>
#include <cmath>

#include "app/onenote/isf.h"
#include "app/onenote/onenote_page.h"
#include "tests/onenote/isf_writer.h"

using namespace plumwick;

namespace {

// Handwriting-like strokes: loops moving right, with pressure, alternately
// Huffman coded and bit packed with the delta-delta transform.
QByteArray inkStream(qsizetype atLeast) {
  // Adds whole strokes until the body reaches `atLeast` bytes, so the result runs a little over
  // and never falls short. Nothing is random, so each run decodes the same bytes.
  QByteArray body = test::block(5, test::mb(56));
  for (int s = 0; body.size() < atLeast; ++s) {
    std::vector<std::int64_t> xs, ys, ps;
    for (int i = 0; i < 200; ++i) {
      const double t = i * 0.05;
      // Twenty strokes make a row: the start moves right by 1000 a stroke and wraps at 20000,
      // while `s / 20` moves the row down by 600. Stroke 21 thus starts from x = 1000 in the row
      // around y = 2600.
      xs.push_back(std::llround(1000 * s % 20000 + 300 * t + 120 * std::sin(3 * t)));
      ys.push_back(std::llround(2000 + 600 * (s / 20) + 150 * std::cos(2 * t)));
      // Pressure climbs in steps of 7 and wraps, staying between 400 and 699.
      ps.push_back(400 + (i * 7) % 300);
    }
    const bool huffman = s % 2 == 0;
    // Only the coordinates alternate between the two codings; the pressure is bit packed in every
    // stroke.
    auto packed = [huffman](const std::vector<std::int64_t>& v) {
      return huffman ? test::huffman(v, 2) : test::bitPacked(v, 8, true);
    };
    body += test::strokeBlock(xs.size(), packed(xs) + packed(ys) + test::bitPacked(ps, 10, false));
  }
  return test::stream(body);
}

// Adds whole outlines of 20 paragraphs until the text has at least `atLeast` characters. In every
// four outlines the first is followed by a picture and the third by an ink drawing, so the reader
// meets text, pictures and ink throughout the document.
QString pageDocument(qsizetype atLeast) {
  // Filler and not a real picture: 3,000 bytes, which become 4,000 characters of Base64. It is
  // encoded once and repeated, as is the ink.
  const QString png = QString::fromLatin1(QByteArray(3000, '\x7f').toBase64());
  const QString ink = QString::fromLatin1(inkStream(4000).toBase64());
  QString xml =
      u"<?xml version=\"1.0\"?><one:Page xmlns:one=\"urn:x\" name=\"Bench\">"
      u"<one:QuickStyleDef index=\"1\" fontSize=\"11.0\"/><one:TagDef index=\"0\" type=\"0\" name=\"To Do\"/>"
      u"<one:Title><one:OE><one:T><![CDATA[Bench page]]></one:T></one:OE></one:Title>"_qs;
  for (int o = 0; xml.size() < atLeast; ++o) {
    // Outlines are 200 high and start 220 apart, at y = 100, 320, 540 and so on, so they never
    // overlap.
    xml += QString(
               "<one:Outline><one:Position x=\"36\" y=\"%1\"/><one:Size width=\"400\" height=\"200\"/>"
               "<one:OEChildren>")
               .arg(100 + o * 220);
    for (int p = 0; p < 20; ++p)
      xml +=
          u"<one:OE quickStyleIndex=\"1\"><one:List><one:Bullet bullet=\"2\"/></one:List><one:T><![CDATA[Some "
          u"<span style='font-weight:bold'>bold words</span> and a <a href=\"https://example.org/page\">link</a> "
          u"with &amp; entities, <span style='font-style:italic'>italics</span> and more plain text]]></one:T>"
          u"</one:OE>"_qs;
    xml += "</one:OEChildren></one:Outline>";
    if (o % 4 == 0)
      xml +=
          "<one:Image format=\"png\"><one:Position x=\"500\" y=\"10\"/><one:Size width=\"100\" height=\"80\"/>"
          "<one:Data>" +
          png + "</one:Data></one:Image>";
    if (o % 4 == 2) xml += "<one:InkDrawing><one:Data>" + ink + "</one:Data></one:InkDrawing>";
  }
  return xml + "</one:Page>";
}

void BM_DecodeInk1MB(benchmark::State& state) {
  // Built before the loop, so that encoding the stream is not part of the measured time.
  const QByteArray bytes = inkStream(1 << 20);
  size_t points = 0;
  for (auto _ : state) {
    const std::vector<IsfStroke> strokes = decodeIsf(bytes);
    // Reset each round, so the counter gives the points of one decode. Summing them also puts the
    // decoded strokes to use.
    points = 0;
    for (const IsfStroke& s : strokes) points += s.xs.size();
    benchmark::DoNotOptimize(points);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes.size());
  state.counters["points"] = double(points);
}
BENCHMARK(BM_DecodeInk1MB)->Unit(benchmark::kMillisecond);

void BM_ReadPage5MB(benchmark::State& state) {
  // At least 5,242,880 characters, built once outside the timed loop.
  const QString xml = pageDocument(5 << 20);
  for (auto _ : state) {
    const OneNotePage page = readOneNotePage(xml);
    benchmark::DoNotOptimize(page.texts.size());
  }
  // Characters of the document, one byte each in its UTF-8 form here.
  state.SetBytesProcessed(std::int64_t(state.iterations()) * xml.size());
}
BENCHMARK(BM_ReadPage5MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
