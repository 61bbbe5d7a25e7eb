// This program beside a peer note program (Xournal++, when it is installed)
// on the same work, each as a whole process with its peak memory, the peer
// as the anchor of the same rounds (ratio = ours / peer):
// - saving the 100-page worksheet with 5,000 strokes of handwriting: our
//   pack of the note into its PDF beside the peer exporting its own file of
//   the same ink as a PDF;
// - opening it: our unpack of the saved PDF beside the peer loading its file
//   and drawing page 1 into a picture;
// - what is saved: the two PDFs' sizes, and qpdf rewriting each;
// - the start up to the home with 2,000 notes in the library beside the
//   peer's start up to its window;
// - a 500-page PDF on the command line, until its first page is shown,
//   beside the peer opening the same PDF up to its window.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <filesystem>

#include "app/base/app_module.h"
#include "app/base/fonts.h"
#include "app/container/note_pack.h"
#include "bench/child_runs.h"
#include "bench/gui_runs.h"
#include "bench/note_material.h"
#include "bench/paired_rounds.h"
#include "bench/pdf_bench_helpers.h"

namespace {

using namespace plumwick;

constexpr int pageCount = 100;
const QString peerProgram = QStringLiteral("/usr/bin/xournalpp");
const QString timeProgram = QStringLiteral("/usr/bin/time");

QByteArray gzipped(const QByteArray& data) {
  z_stream z{};
  // Window bits above 15 ask for the gzip wrapper.
  if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("no zlib");
  QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  const int done = deflate(&z, Z_FINISH);
  out.resize(qsizetype(z.total_out));
  deflateEnd(&z);
  if (done != Z_STREAM_END) throw std::runtime_error("gzip failed");
  return out;
}

QByteArray number(double v) {
  return QByteArray::number(v, 'f', 4);
}

// The peer's own document of the note's ink: its XML, one page a worksheet
// page with that PDF page as its background, and each stroke with its
// colour and its widths. Both programs put the origin at a page's top left
// with y down; the peer counts in PDF points, we in page units of which a
// page is 720 wide, so everything is scaled by the points of a page unit.
// The peer gives a stroke one nominal width and then one width for each
// segment between two points: the mean of its two points' widths.
QByteArray peerDocument(const QString& worksheet, int pages) {
  const double s = fresh::scale;
  QByteArray xml =
      "<?xml version=\"1.0\" standalone=\"no\"?>\n<xournal creator=\"plumwick bench\" fileversion=\"4\">\n"
      "<title>Rivers</title>\n";
  for (int p = 0; p < pages; ++p) {
    xml += "<page width=\"" + number(fresh::pageWidth) + "\" height=\"" + number(fresh::pageHeight) + "\">\n";
    // The file is named on the first page; the later pages take the same.
    if (p == 0)
      xml += "<background type=\"pdf\" domain=\"absolute\" filename=\"" + worksheet.toHtmlEscaped().toUtf8() +
             "\" pageno=\"1\"/>\n";
    else
      xml += "<background type=\"pdf\" pageno=\"" + QByteArray::number(p + 1) + "\"/>\n";
    xml += "<layer>\n";
    for (const Stroke& stroke : bench::handwriting(p)) {
      // Our colours are ARGB, the peer's #RRGGBBAA.
      const QByteArray rgba =
          QByteArray::number((stroke.color << 8 | stroke.color >> 24) & 0xFFFFFFFFu, 16).rightJustified(8, '0');
      QByteArray widths = number(stroke.maxWidth(1) * s);
      for (qsizetype i = 0; i + 1 < stroke.points.size(); ++i)
        widths += ' ' + number((stroke.widthAt(i, 1) + stroke.widthAt(i + 1, 1)) / 2 * s);
      QByteArray coords;
      for (const QPointF& pt : stroke.points) coords += number(pt.x() * s) + ' ' + number(pt.y() * s) + ' ';
      coords.chop(1);
      xml += "<stroke tool=\"pen\" color=\"#" + rgba + "\" width=\"" + widths + "\">" + coords + "</stroke>\n";
    }
    xml += "</layer>\n</page>\n";
  }
  return xml + "</xournal>\n";
}

// The peer keeps its settings in a home of its own, the same for every run.
QProcessEnvironment peerEnv(const QString& home, const QString& display = {}) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home);
  env.insert("XDG_CONFIG_HOME", home + "/config");
  env.insert("XDG_CACHE_HOME", home + "/cache");
  env.insert("XDG_DATA_HOME", home + "/data");
  env.insert("NO_AT_BRIDGE", "1");
  env.remove("WAYLAND_DISPLAY");
  if (display.isEmpty()) {
    env.remove("DISPLAY");
  } else {
    env.insert("DISPLAY", display);
    env.insert("GDK_BACKEND", "x11");
  }
  return env;
}

// One run of the peer's command line to its end, under /usr/bin/time for its
// peak memory: the kernel's peak of a child (wait4's ru_maxrss) keeps the
// peak of the process image it was forked from, which for a child of this
// program is this program's whole material; time is small, so what it
// reports (%M, kB) is the peer's own.
bench::ChildRun peerRun(const QString& home, const QStringList& args) {
  QTemporaryDir scratch;
  const QString peak = scratch.filePath("peak");
  QProcess p;
  p.setProcessEnvironment(peerEnv(home));
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  p.start(timeProgram, QStringList{"-f", "%M", "-o", peak, peerProgram} + args);
  if (!p.waitForFinished(300000)) return {};
  bench::ChildRun run;
  if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) run.seconds = double(clock.nsecsElapsed()) / 1e9;
  QFile file(peak);
  if (file.open(QIODevice::ReadOnly)) run.peakMb = file.readAll().trimmed().split('\n').last().toDouble() / 1024.0;
  return run;
}

// A page of a PDF drawn small by pdftoppm; a null image when it failed.
QImage pageImage(const QString& pdf, int page, const QString& prefix) {
  QProcess p;
  const QString n = QString::number(page);
  p.start("pdftoppm", {"-r", "36", "-f", n, "-l", n, "-singlefile", "-png", pdf, prefix});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
}

// The note, its saved PDF and the peer's file of the same ink, made once.
struct Material : bench::SavedNote {
  QString peerHome = dir.filePath("peer-home");
  QString peerFile = dir.filePath("note.xopp");
  QString peerPdf = dir.filePath("peer.pdf");
  QString peerPng = dir.filePath("peer-page.png");
  QString peerFailure;  // why the peer cannot be measured, empty when it can

  Material() : SavedNote(pageCount) {
    QDir().mkpath(peerHome);
    bench::writeBytes(peerFile, gzipped(peerDocument(worksheet, pageCount)));
    peerFailure = checkPeer();
  }

  // The peer's file is checked once through its own export: every page is
  // there, and page 1 differs from the bare worksheet page by its ink while
  // keeping the worksheet under it.
  QString checkPeer() const {
    if (peerRun(peerHome, {"--create-pdf=" + peerPdf, peerFile}).seconds < 0) return "xournalpp did not export";
    QProcess info;
    info.start("pdfinfo", {peerPdf});
    info.waitForFinished(30000);
    static const QRegularExpression pages(R"(Pages:\s+(\d+))");
    if (pages.match(QString::fromLatin1(info.readAllStandardOutput())).captured(1).toInt() != pageCount)
      return "the peer's export does not have " + QString::number(pageCount) + " pages";
    const QImage inked = pageImage(peerPdf, 1, dir.filePath("check-peer"));
    const QImage bare = pageImage(worksheet, 1, dir.filePath("check-bare"));
    if (inked.isNull() || inked.size() != bare.size()) return "page 1 of the peer's export is not the worksheet's size";
    int changed = 0, dark = 0;
    for (int y = 0; y < inked.height(); ++y)
      for (int x = 0; x < inked.width(); ++x) {
        const QRgb a = inked.pixel(x, y), b = bare.pixel(x, y);
        if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 90)
          ++changed;
        if (qGray(b) < 128 && qGray(a) < 128) ++dark;
      }
    if (changed < 1000) return "page 1 of the peer's export has no ink";
    if (dark < 500) return "page 1 of the peer's export lost its worksheet";
    return {};
  }
};

Material& material() {
  static Material m;
  return m;
}

// Why the peer cannot run here, empty when it can.
QString peerAbsent() {
  if (!QFileInfo(peerProgram).isExecutable()) return "xournalpp is not installed: " + peerProgram + " is missing";
  if (!QFileInfo(timeProgram).isExecutable()) return "GNU time is not installed: " + timeProgram + " is missing";
  return {};
}

bool peerMissing(benchmark::State& state, const QString& failure) {
  if (failure.isEmpty()) return false;
  static std::string message;  // kept while the library holds on to it
  message = failure.toStdString();
  state.SkipWithError(message.c_str());
  return true;
}

// The material, or none when the peer cannot be measured here (the
// benchmark is then skipped with the reason).
Material* peerMaterial(benchmark::State& state) {
  if (peerMissing(state, peerAbsent())) return nullptr;
  Material& m = material();
  return peerMissing(state, m.peerFailure) ? nullptr : &m;
}

// Rounds of ours and the peer, each a whole process giving its peak memory.
void processRounds(benchmark::State& state, const std::function<bench::ChildRun()>& peer,
                   const std::function<bench::ChildRun()>& ours) {
  std::vector<double> peerPeak, ourPeak;
  bench::pairedRounds(
      state,
      [&] {
        const bench::ChildRun run = peer();
        peerPeak.push_back(run.peakMb);
        return run.seconds;
      },
      [&] {
        const bench::ChildRun run = ours();
        ourPeak.push_back(run.peakMb);
        return run.seconds;
      });
  state.counters["peer_peak_MB"] = bench::median(peerPeak);
  state.counters["ours_peak_MB"] = bench::median(ourPeak);
}

// Saving: our pack of the note folder beside the peer's PDF export of the
// same ink.
void SaveBesidePeer(benchmark::State& state) {
  Material* m = peerMaterial(state);
  if (!m) return;
  processRounds(
      state,
      [&] {
        return peerRun(m->peerHome, {"--create-pdf=" + m->peerPdf, m->peerFile});
      },
      [&] {
        return bench::runChild({"pack", m->folder, m->saved});
      });
  state.counters["saved_MB"] = bench::fileMb(m->saved);
  state.counters["peer_MB"] = bench::fileMb(m->peerPdf);
  state.counters["peer_file_MB"] = bench::fileMb(m->peerFile);
}
BENCHMARK(SaveBesidePeer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Opening: our unpack of the saved note into a working folder beside the
// peer loading its file and drawing page 1 alone, at a screen's 96 dpi.
void OpenBesidePeer(benchmark::State& state) {
  Material* m = peerMaterial(state);
  if (!m) return;
  processRounds(
      state,
      [&] {
        QFile::remove(m->peerPng);
        bench::ChildRun run = peerRun(
            m->peerHome, {"--create-img=" + m->peerPng, "--export-range=1", "--export-png-dpi=96", m->peerFile});
        if (!QFileInfo::exists(m->peerPng)) run.seconds = -1;
        return run;
      },
      [&] {
        m->clearOpened();
        return bench::runChild({"unpack", m->saved, m->opened});
      });
  m->clearOpened();
}
BENCHMARK(OpenBesidePeer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// What is saved: our PDF's size beside the peer's export's, and what each
// costs qpdf to rewrite.
void SizeBesidePeer(benchmark::State& state) {
  Material* m = peerMaterial(state);
  if (!m) return;
  bench::pairedRounds(
      state, [&] { return bench::qpdfSeconds(m->peerPdf, m->scratch); },
      [&] { return bench::qpdfSeconds(m->saved, m->scratch); });
  state.counters["saved_MB"] = bench::fileMb(m->saved);
  state.counters["peer_MB"] = bench::fileMb(m->peerPdf);
  state.counters["size_ratio"] = bench::fileMb(m->saved) / bench::fileMb(m->peerPdf);
}
BENCHMARK(SizeBesidePeer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

QString builtProgram() {
  return QString(PLUMWICK_BUILD_DIR) + "/plumwick";
}

// The program on `x` with its notes and state in `home` (its runtime folder
// is home/run), telling its trace under automation.
QProcessEnvironment programEnv(const bench::XServer& x, const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PLUMWICK_HOME", home);
  env.insert("PLUMWICK_AUTOMATION", "1");
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", x.name());
  env.remove("WAYLAND_DISPLAY");
  return env;
}

// Why the window figures cannot be taken, empty when they can.
QString guiFailure(const bench::XServer& x) {
  if (const QString absent = peerAbsent(); !absent.isEmpty()) return absent;
  if (!QFileInfo(builtProgram()).isExecutable()) return "the program is not built: " + builtProgram();
  return x.failure();
}

bench::ChildRun asChildRun(const bench::GuiRun& run) {
  return {run.seconds, run.peakMb};
}

// The peer started with `args` until its window shows.
bench::ChildRun peerWindow(const bench::XServer& x, const QString& home, const QStringList& args) {
  return asChildRun(
      bench::runUntilShown(peerProgram, args, peerEnv(home, x.name()),
                           [&](const QProcess& p, const QByteArray&) { return x.hasVisibleWindow(p.processId()); }));
}

// Whether the home has been laid out with the library's tiles: under
// automation it reports its keyed elements each time it is built, and the
// build after the library is read has the tile grid. It is painted in the
// same turn of the event loop, before the window check that follows.
bool homeBuiltWithLibrary(const QByteArray& err) {
  const qsizetype read = err.indexOf(" ms  home: library read\n");
  return read >= 0 && err.indexOf("element: tile-grid\t", read) >= 0;
}

// The start up to the home drawn with the library's folders and the window
// on screen, beside the peer's start with no file up to its window shown.
void StartToHome2000Notes(benchmark::State& state) {
  bench::XServer x;
  if (peerMissing(state, guiFailure(x))) return;
  QTemporaryDir dir;
  const QString home = dir.filePath("home");
  bench::writeLibrary(home + "/notes", bench::LibraryKind::pdfNotes, 100, 20);
  const QString peerHome = dir.filePath("peer-home");
  QDir().mkpath(peerHome);
  const auto ours = [&] {
    return asChildRun(
        bench::runUntilShown(builtProgram(), {}, programEnv(x, home), [&](const QProcess& p, const QByteArray& err) {
          return homeBuiltWithLibrary(err) && x.hasVisibleWindow(p.processId());
        }));
  };
  const auto peer = [&] { return peerWindow(x, peerHome, {}); };
  ours();  // the first start sets the state folder up
  peer();
  processRounds(state, peer, ours);
}
BENCHMARK(StartToHome2000Notes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// A 500-page PDF on the command line until its first page is shown: our
// trace's line for page 1's picture once the note is ready (the page is
// painted with it in the same turn). The peer up to its window shown, which
// is a lower bound of its first page drawn.
void OpenPdf500BesidePeer(benchmark::State& state) {
  bench::XServer x;
  if (peerMissing(state, guiFailure(x))) return;
  QTemporaryDir dir;
  const QString pdf = dir.filePath("Worksheet.pdf");
  bench::writeBytes(pdf, bench::worksheetPdf(500));
  const QString peerHome = dir.filePath("peer-home");
  QDir().mkpath(peerHome);
  int round = 0;
  std::vector<double> ready, picture;
  const auto ours = [&] {
    // A fresh home each time, so the PDF becomes the same new note.
    const QString home = dir.filePath("home-" + QString::number(round++));
    QDir().mkpath(home + "/notes");
    const bench::GuiRun run =
        bench::runUntilShown(builtProgram(), {pdf}, programEnv(x, home), [&](const QProcess& p, const QByteArray& err) {
          return bench::traced(err, "note: ready") && bench::traced(err, "picture: page 1 at", true) &&
                 x.hasVisibleWindow(p.processId());
        });
    std::filesystem::remove_all(home.toStdString());
    ready.push_back(bench::tracedMs(run.err, "note: ready"));
    picture.push_back(bench::tracedMs(run.err, "picture: page 1 at"));
    return asChildRun(run);
  };
  const auto peer = [&] { return peerWindow(x, peerHome, {pdf}); };
  ours();
  peer();
  ready.clear();
  picture.clear();
  processRounds(state, peer, ours);
  // Where our time goes, by the program's own clock from its start.
  state.counters["ours_note_ready_ms"] = bench::median(ready);
  state.counters["ours_page_one_ms"] = bench::median(picture);
}
BENCHMARK(OpenPdf500BesidePeer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  setModuleDataDir(PLUMWICK_DATA_DIR);
  const std::optional<QStringList> childArgs = bench::childArgs(argc, argv);
  int one = 1;
  QGuiApplication app(childArgs ? one : argc, argv);
  registerAppFonts(QString(PLUMWICK_DATA_DIR) + "/fonts");
  if (childArgs) {
    int code = 1;
    try {
      code = bench::packChild(*childArgs).value_or(1);
    } catch (const std::exception&) {
    }
    PdfEngine::shared().shutdown();
    bench::reportPeak();
    return code;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PdfEngine::shared().shutdown();
  return 0;
}
