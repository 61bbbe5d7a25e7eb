#include "app/container/annot_adoption.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/base/json_text.h"
#include "app/base/pool_run.h"
#include "app/base/swap_file.h"
#include "app/container/engine_wait.h"
#include "app/container/page_annotations.h"
#include "app/container/raster_layer.h"
#include "app/model/formatting.h"
#include "app/model/markdown.h"
#include "app/model/note_files.h"
#include "app/model/note_paths.h"
#include "app/pdf/pdf_batches.h"

namespace plumwick {

namespace {

const QString stopped = QStringLiteral("The PDF engine stopped before the annotations were taken");

constexpr double charTolerance = 2;

PageRect unitsRect(const PageMapping& m, std::initializer_list<QPointF> pdf) {
  double l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
  for (const QPointF p : pdf) {
    const QPointF u = m.toUnits(p);
    l = std::min(l, u.x()), t = std::min(t, u.y()), r = std::max(r, u.x()), b = std::max(b, u.y());
  }
  return {l, t, r, b};
}

void addInk(const ForeignInk& ink, const PageMapping& m, QList<Stroke>& out) {
  const std::uint32_t color = ink.color.value_or(adoption::inkColor);
  const double width = ink.width.value_or(adoption::inkWidth) / m.scale();
  for (const QVector<QPointF>& path : ink.paths) {
    Stroke stroke(color);
    for (const QPointF p : path) {
      stroke.points.append(m.toUnits(p));
      stroke.widths.append(width);
    }
    out.append(std::move(stroke));
  }
}

PdfHighlight highlightOf(const ForeignHighlight& h, const PageMapping& m, const PdfPageText* text) {
  int from = 1 << 30, to = -1;
  QList<PageRect> rects;
  for (const auto& q : h.quads) {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const QPointF p : q)
      x0 = std::min(x0, p.x()), y0 = std::min(y0, p.y()), x1 = std::max(x1, p.x()), y1 = std::max(y1, p.y());
    rects.append(unitsRect(m, {QPointF(x0, y0), QPointF(x1, y0), QPointF(x0, y1), QPointF(x1, y1)}));
    if (!text) continue;
    const double inset = (x1 - x0) * 0.02 + 0.5;
    const double mid = (y0 + y1) / 2;
    const auto shown = [&](QPointF pdf) { return m.toUnits(pdf) * m.scale(); };
    const int left = charAt(*text, shown(QPointF(x0 + inset, mid)));
    const int right = charAt(*text, shown(QPointF(x1 - inset, mid)));
    if (left >= 0) from = std::min(from, left);
    if (right >= 0) to = std::max(to, right + 1);
  }
  if (to < 0 || from > to) from = to = 0;
  std::uint32_t color = h.color.value_or(adoption::highlightColor);
  // The note's own highlights keep their exact colour.
  if (h.author != ourAnnotationTag) color = pastelOf(color);
  return PdfHighlight(color, from, to, rects);
}

double fontSizeOf(const QString& appearance) {
  static const QRegularExpression tf(QStringLiteral("([0-9.]+)\\s+Tf"));
  const QRegularExpressionMatch match = tf.match(appearance);
  if (!match.hasMatch()) return adoption::fontSize;
  bool ok = false;
  const double size = match.captured(1).toDouble(&ok);
  // Size 0 means "fit the box" in a default appearance: no size to take.
  return ok && std::isfinite(size) && size > 0 ? size : adoption::fontSize;
}

TextBox boxOf(const ForeignText& t, const PageMapping& m) {
  QString text = toMarkdown(Styled(t.contents, {}));
  if (!t.markdown.isEmpty() && plainText(parseMarkdown(t.markdown)).trimmed() == t.contents) text = t.markdown;
  const double size = fontSizeOf(t.appearance);
  const int lines = int(t.contents.count(u'\n')) + 1;
  const PageRect r = unitsRect(m, {QPointF(t.rect.x0, t.rect.y0), QPointF(t.rect.x1, t.rect.y1)});
  const double height = (r.bottom - r.top) * m.scale();  // points, as the page shows it
  const bool oneLine = lines == 1 && height < 1.9 * size;
  const double spacing = std::clamp(height / (size * lines), 1.0, 2.5);
  std::optional<double> fixed;
  if (!oneLine) fixed = std::max(48.0, (r.right - r.left) * 1.08 - 8);
  return TextBox(QPointF(r.left - 4, r.top - 4), text, spacing, size / m.scale(), std::nullopt, fixed, true);
}

}  // namespace

int charAt(const PdfPageText& text, QPointF shown) {
  int best = -1;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (qsizetype i = 0; i < text.boxes.size(); ++i) {
    const QRectF& b = text.boxes[i];
    if (b.isEmpty()) continue;
    const double dx = std::max({b.left() - shown.x(), 0.0, shown.x() - b.right()});
    const double dy = std::max({b.top() - shown.y(), 0.0, shown.y() - b.bottom()});
    if (dx > charTolerance || dy > charTolerance) continue;
    const double distance = dx * dx + dy * dy;
    if (distance < bestDistance) best = int(i), bestDistance = distance;
    if (distance == 0) break;
  }
  return best;
}

ImportedAnnots importedFrom(const ForeignPage& page) {
  ImportedAnnots out;
  const std::optional<PageMapping> m = PageMapping::of(page.info);
  if (!m) return out;
  for (const ForeignInk& ink : page.inks) addInk(ink, *m, out.strokes);
  const PdfPageText* text = page.text ? &*page.text : nullptr;
  for (const ForeignHighlight& h : page.highlights) out.highlights.append(highlightOf(h, *m, text));
  for (const ForeignText& t : page.texts) out.texts.append(boxOf(t, *m));
  if (page.overlay) {
    const PdfBox& b = page.overlayBounds;
    out.overlay = OverlayImage{page.overlay->bgra, page.overlay->width, page.overlay->height,
                               unitsRect(*m, {QPointF(b.x0, b.y0), QPointF(b.x1, b.y1)})};
  }
  return out;
}

std::optional<TakenAnnots> importPdfAnnotationsNow(const std::set<int>& pages, const QString& path) {
  const PdfHandle doc = settle(PdfEngine::shared().openFile(path), stopped);
  std::optional<TakenAnnots> out;
  try {
    const std::vector<ForeignPage> taken =
        settle(onPdfEngine("takeForeignOn", takeForeignOn, TakeRequest{doc, QVector<int>(pages.begin(), pages.end())}),
               stopped);
    TakenAnnots result;
    for (const ForeignPage& page : taken) {
      ImportedAnnots imported = importedFrom(page);
      if (!imported.isEmpty()) result.pages.emplace(page.page, std::move(imported));
    }
    if (!result.pages.empty()) {
      result.bytes = settle(PdfEngine::shared().saveToBytes(doc), stopped);
      out = std::move(result);
    }
  } catch (...) {
    PdfEngine::shared().close(doc);
    throw;
  }
  PdfEngine::shared().close(doc);
  return out;
}

QFuture<std::optional<TakenAnnots>> importPdfAnnotations(const std::set<int>& pages, const QString& path) {
  return poolRun([pages, path] { return importPdfAnnotationsNow(pages, path); });
}

QString adoptedMarker(const QString& folder, const QString& source) {
  return folder + "/" + source + ".adopted";
}

namespace {

QByteArray pngOf(const OverlayImage& overlay) {
  if (overlay.width <= 0 || overlay.height <= 0 ||
      overlay.pixels.size() != qsizetype(overlay.width) * overlay.height * 4)
    throw std::invalid_argument("The overlay picture has the wrong size");
  QImage image(overlay.width, overlay.height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) throw std::bad_alloc();
  for (int y = 0; y < overlay.height; ++y)
    std::memcpy(image.scanLine(y), overlay.pixels.constData() + qsizetype(y) * overlay.width * 4,
                std::size_t(overlay.width) * 4);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw std::runtime_error("Could not encode the layer picture");
  return png;
}

// A file as it was before adoption touched it, to be put back on failure.
struct Backup {
  QString path;
  std::optional<QByteArray> bytes;  // none: there was no file
};

Backup backupOf(const QString& path) {
  if (!QFileInfo::exists(path)) return {path, std::nullopt};
  return {path, realFileOps().readWhole(path)};
}

void restore(const std::vector<Backup>& backups) {
  for (auto it = backups.rbegin(); it != backups.rend(); ++it) {
    try {
      if (it->bytes)
        SwapFile::writeWhole(it->path, *it->bytes);
      else
        realFileOps().removeTree(it->path);
    } catch (const std::exception&) {
      // Best effort: the other files are still put back.
    }
  }
}

}  // namespace

void saveLayer(const QString& folder, const PageEntry& entry, const OverlayImage& overlay) {
  const QString png = layerPng(folder, entry);
  const QString info = layerInfo(folder, entry);
  const QByteArray bytes = pngOf(overlay);
  realFileOps().makePath(QFileInfo(png).absolutePath());
  SwapFile::replaceFile(png, bytes);
  const PageRect& r = overlay.rect;
  realFileOps().writeDurably(info, jsonBytes(nlohmann::ordered_json{{"rect", {r.left, r.top, r.right, r.bottom}}}));
}

bool adoptAnnotationsNow(const QString& folder, const QString& source, const std::map<int, PageEntry>& pages) {
  const QString file = folder + "/" + source;
  std::set<int> wanted;
  for (const auto& [index, entry] : pages) wanted.insert(index);
  std::vector<Backup> backups;
  bool taken = false;
  try {
    const std::optional<TakenAnnots> result = importPdfAnnotationsNow(wanted, file);
    if (result) {
      for (const auto& [index, imported] : result->pages) {
        const PageEntry& entry = pages.at(index);
        const NoteFiles files(folder, entry, false);
        if (imported.overlay) {
          const QString png = layerPng(folder, entry);
          const QString info = layerInfo(folder, entry);
          backups.push_back(backupOf(png));
          backups.push_back(backupOf(info));
          saveLayer(folder, entry, *imported.overlay);
        }
        const Doc old = files.loadNow();
        backups.push_back(backupOf(files.inkFile()));
        if (files.textFile()) backups.push_back(backupOf(*files.textFile()));
        files.saveNow(Doc(old.strokes() + imported.strokes, old.texts() + imported.texts,
                          old.highlights() + imported.highlights, old.cuts(), old.pictures()));
      }
      SwapFile::replaceFile(file, result->bytes);
      taken = true;
    }
  } catch (const std::exception&) {
    // Nothing half done stays behind, and without a marker a later load
    // tries again from the same state.
    restore(backups);
    return false;
  }
  realFileOps().writeDurably(adoptedMarker(folder, source), QByteArrayLiteral("1"));
  return taken;
}

QFuture<bool> adoptAnnotations(const QString& folder, const QString& source, const std::map<int, PageEntry>& pages) {
  return poolRun([folder, source, pages] { return adoptAnnotationsNow(folder, source, pages); });
}

void adoptNoteAnnotationsNow(const QString& folder, const Manifest& manifest) {
  std::vector<std::pair<QString, std::map<int, PageEntry>>> sources;
  for (const PageEntry& entry : manifest.pages) {
    if (entry.kind != PageKind::pdf || !entry.src || !entry.index) continue;
    auto it = std::find_if(sources.begin(), sources.end(), [&](const auto& s) { return s.first == *entry.src; });
    if (it == sources.end()) it = sources.insert(sources.end(), {*entry.src, {}});
    it->second.insert_or_assign(*entry.index, entry);
  }
  for (const auto& [source, pages] : sources)
    if (!QFileInfo::exists(adoptedMarker(folder, source))) adoptAnnotationsNow(folder, source, pages);
}

QFuture<void> adoptNoteAnnotations(const QString& folder, const Manifest& manifest) {
  return poolRun([folder, manifest] { adoptNoteAnnotationsNow(folder, manifest); });
}

}  // namespace plumwick
