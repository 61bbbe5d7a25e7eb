/*
 * Rebuilds a page with PDF printouts as a note on the PDF's own pages, and keeps attached PDFs as
 * sub-notes. cachedPdfs must run first: it opens each cached file and records the shape of its
 * pages, and both other functions work from that list. pdfNote matches the shapes to the printout
 * pictures, shares the rest of the content out through PrintoutParts and collects the resulting
 * pages in NotePages. It answers false before it writes anything when no single match exists, so
 * the caller can still lay the page out in another way.
 */
#include "app/onenote/onenote_printouts.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "app/container/engine_wait.h"
#include "app/container/note_pack.h"
#include "app/model/ids.h"
#include "app/model/note_files.h"
#include "app/onenote/onenote_layout.h"

namespace plumwick::detail {
namespace {

const QString stopped = QStringLiteral("The PDF engine stopped");

// A PDF page is shown in a printout when their aspects differ by at most 3 %
// of the page's.
bool shows(const QRectF& printout, const std::optional<double>& shape) {
  // A page without a usable shape matches nothing, so its PDF cannot be part of a run.
  if (!shape) return false;
  const double aspect = printout.height() / printout.width();
  // For a page of shape 1.414 the tolerance is 0.042, so printouts from about 1.372 to 1.456
  // match.
  return std::abs(aspect - *shape) <= 0.03 * *shape;
}

bool usable(const QRectF& r) {
  return std::isfinite(r.width()) && std::isfinite(r.height()) && r.width() > 0 && r.height() > 0;
}

// A page of the engine's with a size worth dividing by.
std::optional<double> shapeOf(const PdfPageInfo& info) {
  if (!(std::isfinite(info.width) && std::isfinite(info.height) && info.width > 0 && info.height > 0))
    return std::nullopt;
  const double shape = info.height / info.width;
  return std::isfinite(shape) ? std::optional(shape) : std::nullopt;
}

// The run of candidates [first, last] whose pages, in order, show the
// printouts from the first to the last; none when no start or more than one
// gives such a run.
std::optional<std::pair<size_t, size_t>> matchedRun(const std::vector<QRectF>& printouts,
                                                    const std::vector<CandidatePdf>& pdfs) {
  std::optional<std::pair<size_t, size_t>> found;
  // Each start k adds whole PDFs in list order until the printouts are used up. With 3 printouts
  // and matching PDFs of 2, 1 and 1 pages, start 0 reaches 3 at the second PDF and gives {0, 1};
  // start 1 gets only to 2 and start 2 to 1.
  for (size_t k = 0; k < pdfs.size(); ++k) {
    size_t laid = 0;
    for (size_t j = k; j < pdfs.size(); ++j) {
      const auto& shapes = pdfs[j].shapes;
      // A PDF counts only with all its pages, so one that has more pages than printouts left ends
      // this start.
      if (laid + shapes.size() > printouts.size()) break;
      bool all = true;
      for (size_t c = 0; c < shapes.size() && all; ++c) all = shows(printouts[laid + c], shapes[c]);
      if (!all) break;
      laid += shapes.size();
      if (laid == printouts.size()) {
        // Two PDFs of the same shape for one printout land here: shapes alone cannot tell which
        // was printed, so neither is chosen.
        if (found) return std::nullopt;
        found = {k, j};
        break;
      }
    }
  }
  return found;
}

bool empty(const OneNotePage& part) {
  return part.texts.isEmpty() && part.pictures.isEmpty() && part.strokes.empty();
}

// The content of a page shared out among its parts: before the printouts,
// over and beside each one, and after them.
class PrintoutParts {
 public:
  // Needs at least one printout, sorted from top to bottom, because partFor reads the first and
  // last as the upper and lower ends.
  explicit PrintoutParts(std::vector<QRectF> printoutRects) : printouts(std::move(printoutRects)) {
    over.assign(printouts.size(), part());
    beside.assign(printouts.size(), part());
  }

  void assign(const OneNotePage& page) {
    for (const OneNoteText& t : page.texts) partFor(t.rect).texts.append(t);
    for (const OneNotePicture& p : page.pictures)
      if (!p.printout) partFor(p.rect).pictures.append(p);
    for (const IsfStroke& s : page.strokes) partFor(inkBounds(s)).strokes.push_back(s);
    // Runs only after everything is shared out, because one far item decides for all items right
    // of its printout.
    for (size_t w = 0; w < printouts.size(); ++w) moveBeside(w);
  }

  std::vector<QRectF> printouts;
  OneNotePage before = part();
  OneNotePage after = part();
  std::vector<OneNotePage> over;
  std::vector<OneNotePage> beside;

 private:
  static OneNotePage part() { return OneNotePage(QString(), true); }

  // The vertical centre alone decides. Content more than 8 points above the first printout or 72
  // below the last gets its own part; the rest goes to the nearest printout, the upper one on a
  // tie. With printouts at 0 to 800 and 820 to 1620, a centre at 812 is 12 from the first and 8
  // from the second, so it goes to the second.
  OneNotePage& partFor(const QRectF& rect) {
    const double y = rect.center().y();
    if (y < printouts.front().top() - 8) return before;
    if (y > printouts.back().bottom() + 72) return after;
    size_t best = 0;
    for (size_t w = 1; w < printouts.size(); ++w)
      if (gap(printouts[w], y) < gap(printouts[best], y)) best = w;
    return over[best];
  }

  static double gap(const QRectF& printout, double y) {
    if (y < printout.top()) return printout.top() - y;
    if (y > printout.bottom()) return y - printout.bottom();
    return 0;
  }

  // What lies right of a printout moves to a page of its own when some of it
  // reaches well past the PDF page's margin (1184 of the page's 720 units).
  void moveBeside(size_t w) {
    const QRectF& r = printouts[w];
    // For a printout at 0 that is 720 wide the limit is 1184. A text from 800 to 1200 passes it,
    // and then a small note centred at 760 moves along with it, while one centred at 700 stays.
    const double margin = r.left() + r.width() * 1184 / 720;
    const auto out = [&r](const QRectF& rect) { return rect.center().x() > r.right(); };
    OneNotePage& on = over[w];
    bool far = false;
    for (const OneNoteText& t : on.texts) far = far || (out(t.rect) && t.rect.right() > margin);
    for (const OneNotePicture& p : on.pictures) far = far || (out(p.rect) && p.rect.right() > margin);
    for (const IsfStroke& s : on.strokes) far = far || (out(inkBounds(s)) && inkBounds(s).right() > margin);
    if (!far) return;
    OneNotePage& to = beside[w];
    // Sorts the items into two lists in their old order; works for both QList and std::vector.
    const auto split = [&](auto& from, auto& into, auto rectOf) {
      std::remove_reference_t<decltype(from)> kept;
      for (auto& item : from) {
        if (out(rectOf(item)))
          into.push_back(std::move(item));
        else
          kept.push_back(std::move(item));
      }
      from = std::move(kept);
    };
    split(on.texts, to.texts, [](const OneNoteText& t) { return t.rect; });
    split(on.pictures, to.pictures, [](const OneNotePicture& p) { return p.rect; });
    split(on.strokes, to.strokes, [](const IsfStroke& s) { return inkBounds(s); });
  }
};

// The pages of a note being made, with their snapshots and texts.
struct NotePages {
  struct Page {
    PageEntry entry;
    Doc doc;
    QString text;
  };

  NotePages(QString folder, FileOps& ops) : folder(std::move(folder)), ops(ops) {}

  // A note text page of the part, unless the part is empty. Without a text
  // the content is moved to start 36 points from the page's corner.
  void notePage(const OneNotePage& part, const QString& text = QString()) {
    // This also keeps the infinite start values below from ever becoming the offset.
    if (empty(part)) return;
    QPointF offset(0, 0);
    if (text.isEmpty()) {
      double left = std::numeric_limits<double>::infinity(), top = left;
      const auto take = [&](const QRectF& r) {
        left = std::min(left, r.left());
        top = std::min(top, r.top());
      };
      for (const OneNoteText& t : part.texts) take(t.rect);
      for (const OneNotePicture& p : part.pictures) take(p.rect);
      for (const IsfStroke& s : part.strokes) take(inkBounds(s));
      // Content starting at (700, 100) gets the offset (664, 64) and so begins at (36, 36) points.
      offset = QPointF(left - 36, top - 36);
    }
    // layOut writes the picture files at once; the snapshot and text wait in memory until save.
    pages.push_back({PageEntry::flow(), layOut(folder, part, offset, fit(part, offset), ops), text});
  }

  // The printout's corner becomes the origin and its width the full 720 units, so ink stays on the
  // words it was drawn over. For a printout at x = 36 that is 600 wide the scale is 1.2, and x =
  // 336 lands at 360. The width must not be 0.
  void pdfPage(const QString& source, int index, const OneNotePage& over, const QRectF& printout) {
    pages.push_back(
        {PageEntry::pdf(source, index), layOut(folder, over, printout.topLeft(), 720 / printout.width(), ops), {}});
  }

  std::vector<PageEntry> entries() const {
    std::vector<PageEntry> out;
    for (const Page& p : pages) out.push_back(p.entry);
    return out;
  }

  void save() const {
    for (const Page& p : pages) {
      const NoteFiles files(folder, p.entry, false);
      files.saveNow(p.doc, ops);
      if (p.entry.kind == PageKind::flow) files.saveTextNow(p.text, ops);
    }
  }

  QString folder;
  FileOps& ops;
  std::vector<Page> pages;
};

void copyFile(const QString& from, const QString& to, FileOps& ops) {
  SwapFile::writeWhole(to, ops.readWhole(from), ops);
}

// Gives a candidate only when every page could be asked for its size; any error means the file is
// not used. The caller checks that file.cache is set.
std::optional<CandidatePdf> candidate(const OneNoteFile& file, PdfProvider& pdf) {
  {
    // The first bytes are read before the engine is asked, so other attachments never reach it.
    // The block closes the file again before the engine opens it.
    QFile f(*file.cache);
    if (!f.open(QIODevice::ReadOnly) || f.read(5) != "%PDF-") return std::nullopt;
  }
  PdfHandle doc = 0;
  try {
    doc = settle(pdf.openFile(*file.cache), stopped);
  } catch (...) {
    return std::nullopt;
  }
  std::optional<CandidatePdf> found;
  try {
    const int count = settle(pdf.pageCount(doc), stopped);
    // A PDF without pages is no candidate, so every entry of the list has at least one shape.
    if (count > 0) {
      CandidatePdf c{file.name.trimmed(), *file.cache, {}};
      c.shapes.reserve(size_t(count));
      for (int i = 0; i < count; ++i) c.shapes.push_back(shapeOf(settle(pdf.pageInfo(doc, i), stopped)));
      found = std::move(c);
    }
  } catch (...) {
    found.reset();
  }
  // Reached after success and failure alike, so an opened document does not stay open; an error in
  // closing does not change the result.
  try {
    settle(pdf.close(doc), stopped);
  } catch (...) {
  }
  return found;
}

}  // namespace

// Keeps the order of the page's files, on which matchedRun relies when a run spans several PDFs.
std::vector<CandidatePdf> cachedPdfs(const OneNotePage& page, PdfProvider& pdf) {
  std::vector<CandidatePdf> out;
  for (const OneNoteFile& file : page.files)
    if (file.cache)
      if (auto c = candidate(file, pdf)) out.push_back(std::move(*c));
  return out;
}

void saveOneNoteAttachments(NoteLibrary& library, const QString& note, OneNotePage& page,
                            const std::vector<CandidatePdf>& pdfs) {
  FileOps& ops = library.fileOps();
  const QDir attachments(attachmentFolder(note));
  bool stored = false;
  for (size_t i = 0; i < pdfs.size(); ++i) {
    const CandidatePdf& pdf = pdfs[i];
    // The padded index makes the folders sort in list order, as in "00000002-" and an id for the
    // third PDF. A PDF that fails leaves a gap in the numbers.
    const QString sub = attachments.filePath(QString::number(i).rightJustified(8, u'0') + "-" + newId());
    try {
      ops.makePath(QDir(sub).filePath("source"));
      copyFile(pdf.path, QDir(sub).filePath("source/attachment.pdf"), ops);
      std::vector<PageEntry> entries;
      for (size_t c = 0; c < pdf.shapes.size(); ++c)
        entries.push_back(PageEntry::pdf(QStringLiteral("source/attachment.pdf"), int(c)));
      library.writeManifest(sub, entries, pdf.name.isEmpty() ? "PDF attachment " + QString::number(i + 1) : pdf.name);
    } catch (const FileSystemError&) {
      // A sub-note without its manifest or its PDF is no sub-note.
      try {
        ops.removeTree(sub);
      } catch (const FileSystemError&) {
      }
      continue;
    }
    // Lowered only once both PDF and manifest are written, so a PDF that failed stays counted as
    // not brought over.
    page.skipped.lower(skipKind::attachedFile);
    stored = true;
  }
  // rmdir removes only an empty folder, so nothing else kept there can be lost.
  if (!pdfs.empty() && !stored) attachments.rmdir(attachments.path());
}

bool pdfNote(NoteLibrary& library, const QString& note, const OneNotePage& page,
             const std::vector<CandidatePdf>& pdfs) {
  std::vector<QRectF> printouts;
  for (const OneNotePicture& p : page.pictures)
    if (p.printout) printouts.push_back(p.rect);
  if (printouts.empty()) return false;
  // A printout without a size shows no page, and its width is divided by below.
  if (!std::all_of(printouts.begin(), printouts.end(), usable)) return false;
  // matchedRun compares from top to bottom; printouts at the same height keep the page's order.
  std::stable_sort(printouts.begin(), printouts.end(),
                   [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
  const auto run = matchedRun(printouts, pdfs);
  if (!run) return false;

  PrintoutParts parts(printouts);
  parts.assign(page);

  FileOps& ops = library.fileOps();
  NotePages pages(note, ops);
  // From here on files are written, and an error leaves through an exception with the note folder
  // partly filled.
  pages.notePage(parts.before, page.titled ? "# " + page.title : QString());
  ops.makePath(QDir(note).filePath("source"));
  // w counts printouts across all PDFs of the run, while c starts again in each. The run covers
  // the printouts exactly, so w stays in range.
  size_t w = 0;
  for (size_t j = run->first; j <= run->second; ++j) {
    const QString source = "source/" + newId() + ".pdf";
    copyFile(pdfs[j].path, QDir(note).filePath(source), ops);
    for (size_t c = 0; c < pdfs[j].shapes.size(); ++c, ++w) {
      pages.pdfPage(source, int(c), parts.over[w], printouts[w]);
      // Content moved off to the right follows directly after its PDF page.
      pages.notePage(parts.beside[w]);
    }
  }
  pages.notePage(parts.after);
  library.writeManifest(note, pages.entries(), page.title);
  pages.save();
  return true;
}

}  // namespace plumwick::detail
