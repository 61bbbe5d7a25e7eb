#pragma once
// The material of the note benchmarks, as a pupil's note holds it: a
// worksheet of real text pages (an embedded face, compressed page contents)
// written on by hand, 50 strokes of 100 points on every page.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "app/container/fresh_pages.h"
#include "app/container/note_pack.h"
#include "app/container/note_unpack.h"
#include "app/container/pack_tools.h"
#include "app/model/manifest.h"
#include "app/model/note_files.h"
#include "app/pdf/pdf_engine.h"

namespace plumwick::bench {

inline void writeBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) throw std::runtime_error("write failed");
}

inline const textBox::Look& worksheetLook() {
  static const textBox::Look look{MdTheme(0xFF2563EB)};
  return look;
}

// A worksheet of `pages` A4 pages of exercises, drawn by the fresh-page
// writer. Needs the program's fonts (runWithFonts).
inline QByteArray worksheetPdf(int pages) {
  std::vector<FreshPart> parts;
  for (int p = 0; p < pages; ++p) {
    QString text = QStringLiteral("# Worksheet %1: rivers and the sea\n\n").arg(p + 1);
    text +=
        "Read the text, then answer every question in full sentences. Write your answers on the lines, "
        "and show your working where a question asks for a number.\n\n";
    for (int q = 1; q <= 9; ++q)
      text += QStringLiteral(
                  "%1. Where does the river in part %2 begin, and which sea does it reach? Name two towns it "
                  "passes and say why people settled there. ____________________________________\n\n")
                  .arg(q)
                  .arg(p + q);
    parts.push_back({text, Doc()});
  }
  FreshSources sources;
  sources.fontFolder = QString(PLUMWICK_DATA_DIR) + "/fonts";
  sources.read = [](const QString&) { return std::optional<QByteArray>(); };
  return exportPdfPages(PdfEngine::shared(), parts, sources, worksheetLook()).result();
}

// Handwriting on page `page`: lines of words, each word one stroke of
// `points` points drawn in loops, with the pressure's widths. The same on
// every run; the numbers are as unround as a pen's.
inline QList<Stroke> handwriting(int page, int strokes = 50, int points = 100) {
  QRandomGenerator rng(quint32(1000 + page));
  QList<Stroke> out;
  double x = 50, y = 140;
  for (int k = 0; k < strokes; ++k) {
    Stroke s(k % 7 == 6 ? 0xFFC0262D : 0xFF1D3F8F);
    double turn = rng.bounded(6.28);
    double pressure = 0.5;
    const double size = 6 + rng.bounded(3.0);
    for (int i = 0; i < points; ++i) {
      turn += 0.35 + rng.bounded(0.2);
      pressure = std::clamp(pressure + rng.bounded(0.1) - 0.05, 0.2, 0.9);
      x += 0.55 + rng.bounded(0.3);
      s.points << QPointF(x + std::cos(turn) * size * 0.6, y + std::sin(turn) * size);
      s.widths << 1.2 + 1.6 * pressure;
    }
    out << s;
    x += 14 + rng.bounded(10.0);
    if (x > 600) x = 50, y += 64;
  }
  return out;
}

// The note folder of a worksheet of `pages` pages with handwriting on each:
// the source PDF, the manifest and one ink file a page.
inline void makeInkedNote(const QString& folder, const QByteArray& worksheet, int pages) {
  writeBytes(folder + "/source/worksheet.pdf", worksheet);
  Manifest manifest;
  manifest.title = "Rivers";
  for (int p = 0; p < pages; ++p) {
    const PageEntry entry = PageEntry::pdf("source/worksheet.pdf", p);
    manifest.pages.push_back(entry);
    NoteFiles(folder, entry, false).saveNow(Doc(handwriting(p), {}));
  }
  manifest.writeNow(folder);
}

// What packing the worksheet's note needs.
inline const PackTools& worksheetTools() {
  static const PackTools t{&worksheetLook(), renderedFormulaPng(), QString(PLUMWICK_DATA_DIR "/fonts")};
  return t;
}

// The worksheet's note made once in a scratch folder: the worksheet, the
// note folder with handwriting on every page and the note packed into its
// PDF; `opened` and `scratch` take what the benchmarks unpack and rewrite.
struct SavedNote {
  QTemporaryDir dir;
  QString worksheet = dir.filePath("worksheet.pdf");
  QString folder = dir.filePath("note");
  QString saved = dir.filePath("note.pdf");
  QString opened = dir.filePath("opened");
  QString scratch = dir.filePath("scratch.pdf");

  explicit SavedNote(int pages) {
    const QByteArray pdf = worksheetPdf(pages);
    writeBytes(worksheet, pdf);
    makeInkedNote(folder, pdf, pages);
    writeNotePdf(folder, saved, worksheetTools());
  }
  // Removes what an unpack left.
  void clearOpened() const { std::filesystem::remove_all(opened.toStdString()); }
};

inline double fileMb(const QString& path) {
  return double(QFileInfo(path).size()) / 1e6;
}

// The whole-process children of packing and unpacking a note:
// "pack <folder> <pdf>" and "unpack <pdf> <folder>"; their exit code, or
// none for other arguments.
inline std::optional<int> packChild(const QStringList& args) {
  if (args.size() != 3) return std::nullopt;
  if (args[0] == "pack") {
    writeNotePdfAsync(args[1], args[2], worksheetTools()).waitForFinished();
    return 0;
  }
  if (args[0] == "unpack") return unpackNote(args[1], args[2]).result() ? 0 : 1;
  return std::nullopt;
}

// A library's notes: none, packed note PDFs (as the library keeps its filed
// notes) or the older folder notes.
enum class LibraryKind { empty, pdfNotes, folderNotes };

// A packed note of one flow page with a line of text.
inline QByteArray packedLessonNote() {
  static const textBox::Look look{MdTheme(0xFF4F7CF7)};
  QTemporaryDir note;
  writeBytes(note.filePath("plumwick.json"),
             R"({"v":2,"pages":[{"id":"t1","kind":"flow","md":"pages/t1.md","ink":"pages/t1.ink.json"}]})");
  writeBytes(note.filePath("pages/t1.md"), "Notes of the lesson\n");
  return packNote(note.path(), packToolsFor(look));
}

// Fills the library folder `notes` with `folders` subjects of `each` notes.
inline void writeLibrary(const QString& notes, LibraryKind kind, int folders, int each) {
  QDir().mkpath(notes);
  if (kind == LibraryKind::empty) return;
  const QByteArray pdf = kind == LibraryKind::pdfNotes ? packedLessonNote() : QByteArray();
  for (int f = 0; f < folders; ++f)
    for (int n = 0; n < each; ++n) {
      const QString subject = notes + QString("/Subject %1").arg(f);
      if (kind == LibraryKind::pdfNotes) {
        writeBytes(subject + QString("/Note %1.pdf").arg(n), pdf);
      } else {
        const QString note = subject + QString("/Note %1").arg(n);
        writeBytes(note + "/plumwick.json",
                   R"({"v":2,"pages":[{"id":"p1","kind":"flow","md":"note.md","ink":"note.ink.json"}]})");
        writeBytes(note + "/note.md", "Notes of the lesson\n");
      }
    }
}

}  // namespace plumwick::bench
