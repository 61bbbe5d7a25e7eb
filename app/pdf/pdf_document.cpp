#include "app/pdf/pdf_document.h"

#include <QFile>
#include <QFileInfo>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "app/pdf/mupdf_guard.h"
#include "app/pdf/render_buffers.h"
#include "app/pdf/web_links.h"

namespace plumwick::pdfwork {
namespace {

using namespace plumwick::mupdf;

PdfHandle adoptOpened(DocumentOwner& doc, const QString& what) {
  int locked = 0;
  guarded(what.toUtf8().constData(), [&] { locked = pdf_needs_password(context(), doc.p); });
  if (locked) throw PdfError(what + ": it is protected by a password");
  return scope().adopt(doc.release());
}

// How a page is drawn: with alpha (blue, green, red, alpha, premultiplied)
// or opaque (32-bit pixels of QImage::Format_RGB32), each row 4 * width bytes.
enum class Pixels { withAlpha, opaque };

// The engine draws opaque pixels of 3 bytes, which a picture cannot hold
// as they are: they are drawn in bands this large, so that each band is
// widened into the picture while still in the cache. A band a core's cache
// holds draws a text page fastest: smaller ones pay for their passes over
// the page's list.
constexpr std::size_t bandBytes = 1024 * 1024;

// Draws the page's display list over `box` (pixels of the full rendering)
// into `bits`, opaque on white: band by band into 3-byte pixels, each band
// widened into its rows of `bits`.
void drawOpaque(fz_display_list* list, const fz_matrix& ctm, const fz_irect& box, unsigned char* bits) {
  thread_local std::vector<unsigned char> band;
  const int width = box.x1 - box.x0;
  const int rows = std::max(16, int(bandBytes / (std::size_t(width) * 3)));
  band.resize(std::size_t(width) * 3 * std::size_t(rows));
  for (int top = box.y0; top < box.y1; top += rows) {
    const fz_irect part{box.x0, top, box.x1, std::min(box.y1, top + rows)};
    PixmapOwner pix;
    DeviceOwner dev;
    guarded("Could not draw the page", [&] {
      fz_context* ctx = context();
      pix.p = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_rgb(ctx), part, nullptr, 0, band.data());
      fz_clear_pixmap_with_value(ctx, pix.p, 0xff);
      dev.p = fz_new_draw_device(ctx, fz_identity, pix.p);
      fz_run_display_list(ctx, list, dev.p, ctm, fz_rect_from_irect(part), nullptr);
      fz_close_device(ctx, dev.p);
    });
    const std::size_t offset = std::size_t(top - box.y0) * std::size_t(width);
    rgbToRgb32(band.data(), reinterpret_cast<std::uint32_t*>(bits) + offset,
               std::size_t(width) * std::size_t(part.y1 - part.y0));
  }
}

// Renders into memory that `allocate` gives for the target size; false when
// there is nothing to draw (no page size, empty area).
bool renderWith(PdfHandle handle, int pageIndex, int fullWidth, QRect area, Pixels kind,
                const std::function<unsigned char*(int, int)>& allocate) {
  const mupdf::WorkerScope::PageList& page = scope().pageList(handle, pageIndex);
  const fz_rect bounds = page.bounds;
  const double w = bounds.x1 - bounds.x0;
  const double h = bounds.y1 - bounds.y0;
  if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h) || fullWidth <= 0) return false;
  const double scale = fullWidth / w;
  const double fullHeight = std::round(fullWidth * h / w);
  if (area.isNull()) area = QRect(0, 0, fullWidth, int(std::min(fullHeight, double(INT_MAX / 8))));
  if (area.width() < 1 || area.height() < 1) return false;
  // One picture is held at 64 megapixels (256 MB): a tiny file can name a
  // page so tall that even a narrow rendering would take gigabytes. Callers
  // that need more draw it in tiles.
  constexpr qint64 maxPixels = qint64(64) * 1024 * 1024;
  if (qint64(area.width()) * area.height() > maxPixels) throw PdfError("The page picture would be too large to draw");
  unsigned char* bits = allocate(area.width(), area.height());
  const fz_irect box{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
  const fz_matrix ctm = fz_concat(fz_translate(-bounds.x0, -bounds.y0), fz_scale(float(scale), float(scale)));
  // Rows above and below what the page draws on are white: filled, not drawn.
  // Both kinds of pixel are 0xFFFFFFFF in white.
  const std::size_t rowBytes = std::size_t(area.width()) * 4;
  fz_irect drawn = fz_intersect_irect(fz_expand_irect(fz_round_rect(fz_transform_rect(page.content, ctm)), 2), box);
  if (fz_is_empty_irect(drawn)) drawn = {box.x0, box.y0, box.x1, box.y0};
  std::memset(bits, 0xFF, std::size_t(drawn.y0 - box.y0) * rowBytes);
  std::memset(bits + std::size_t(drawn.y1 - box.y0) * rowBytes, 0xFF, std::size_t(box.y1 - drawn.y1) * rowBytes);
  const fz_irect rows{box.x0, drawn.y0, box.x1, drawn.y1};
  if (rows.y1 <= rows.y0) return true;
  unsigned char* first = bits + std::size_t(rows.y0 - box.y0) * rowBytes;
  if (kind == Pixels::opaque) {
    drawOpaque(page.list, ctm, rows, first);
    return true;
  }
  PixmapOwner pix;
  DeviceOwner dev;
  guarded("Could not draw the page", [&] {
    fz_context* ctx = context();
    pix.p = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_bgr(ctx), rows, nullptr, 1, first);
    fz_clear_pixmap_with_value(ctx, pix.p, 0xff);
    dev.p = fz_new_draw_device(ctx, fz_identity, pix.p);
    fz_run_display_list(ctx, page.list, dev.p, ctm, fz_rect_from_irect(rows), nullptr);
    fz_close_device(ctx, dev.p);
  });
  return true;
}

// The size and boxes of a page from its dictionary alone, as the engine
// bounds a loaded page: loading it would read its annotations and links
// too, and a long note asks for every page.
PdfPageInfo infoOf(pdf_document* doc, int pageIndex) {
  PdfPageInfo info;
  fz_rect bounds{}, media{}, crop{};
  bool hasMedia = false, hasCrop = false, ownMedia = false, ownCrop = false;
  fz_rect mediaOwn{}, cropOwn{};
  double rotate = 0;
  guarded("Could not load the page", [&] {
    fz_context* ctx = context();
    pdf_obj* obj = pdf_lookup_page_obj(ctx, doc, pageIndex);
    fz_rect mediabox{};
    fz_matrix ctm{};
    pdf_page_obj_transform(ctx, obj, &mediabox, &ctm);
    bounds = fz_transform_rect(mediabox, ctm);
    pdf_obj* own = pdf_dict_get(ctx, obj, PDF_NAME(MediaBox));
    if (pdf_is_array(ctx, own)) ownMedia = true, mediaOwn = pdf_to_rect(ctx, own);
    own = pdf_dict_get(ctx, obj, PDF_NAME(CropBox));
    if (pdf_is_array(ctx, own)) ownCrop = true, cropOwn = pdf_to_rect(ctx, own);
    pdf_obj* m = pdf_dict_get_inheritable(ctx, obj, PDF_NAME(MediaBox));
    if (pdf_is_array(ctx, m)) hasMedia = true, media = pdf_to_rect(ctx, m);
    pdf_obj* c = pdf_dict_get_inheritable(ctx, obj, PDF_NAME(CropBox));
    if (pdf_is_array(ctx, c)) hasCrop = true, crop = pdf_to_rect(ctx, c);
    rotate = pdf_to_real(ctx, pdf_dict_get_inheritable(ctx, obj, PDF_NAME(Rotate)));
  });
  info.width = bounds.x1 - bounds.x0;
  info.height = bounds.y1 - bounds.y0;
  if (ownMedia) info.mediaBox = toBox(mediaOwn);
  if (ownCrop) info.cropBox = toBox(cropOwn);
  // The engine's own default for a page without any media box.
  info.effectiveMediaBox = hasMedia && !fz_is_empty_rect(media) ? toBox(media) : PdfBox{0, 0, 612, 792};
  info.effectiveCropBox = hasCrop ? toBox(crop) : info.effectiveMediaBox;
  const PdfBox& mb = info.effectiveMediaBox;
  const PdfBox& cb = info.effectiveCropBox;
  PdfBox b{std::fmax(mb.x0, cb.x0), std::fmax(mb.y0, cb.y0), std::fmin(mb.x1, cb.x1), std::fmin(mb.y1, cb.y1)};
  info.boundingBox = b.isEmpty() ? mb : b;
  const long quarter = std::isfinite(rotate) ? std::lround(rotate / 90.0) : 0;
  info.rotation = int(((quarter % 4) + 4) % 4) * 90;
  return info;
}

void appendUnit(PdfPageText& out, char16_t unit, const QRectF& box) {
  out.text.append(QChar(unit));
  out.boxes.append(box);
}

}  // namespace

// A document up to this size is read whole when opened: the engine then
// parses its objects from memory instead of seeking and reading the file for
// each, which halves the time to size the pages of a long document. A
// larger one is read as needed.
constexpr qint64 readWholeUpTo = 16 * 1024 * 1024;

PdfHandle openFile(const QString& path) {
  const QString what = "Could not open the PDF \"" + QFileInfo(path).fileName() + "\"";
  const QFileInfo file(path);
  if (!file.isFile()) throw PdfError(what + ": the file does not exist");
  const QByteArray name = QFile::encodeName(path);
  DocumentOwner doc;
  BufferOwner buffer;
  StreamOwner stream;
  guarded(what.toUtf8().constData(), [&] {
    fz_context* ctx = context();
    if (file.size() > readWholeUpTo) {
      doc.p = pdf_open_document(ctx, name.constData());
      return;
    }
    buffer.p = fz_read_file(ctx, name.constData());
    stream.p = fz_open_buffer(ctx, buffer.p);
    doc.p = pdf_open_document_with_stream(ctx, stream.p);
  });
  return adoptOpened(doc, what);
}

PdfHandle openMemory(const QByteArray& bytes) {
  const QString what = "Could not open the PDF";
  if (bytes.isEmpty()) throw PdfError(what + ": it is empty");
  BufferOwner buffer;
  StreamOwner stream;
  DocumentOwner doc;
  guarded(what.toUtf8().constData(), [&] {
    fz_context* ctx = context();
    buffer.p = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                              size_t(bytes.size()));
    stream.p = fz_open_buffer(ctx, buffer.p);
    doc.p = pdf_open_document_with_stream(ctx, stream.p);
  });
  return adoptOpened(doc, what);
}

void close(PdfHandle doc) {
  scope().drop(doc);
}

void close(PdfHandle doc, const std::function<void()>& closed) {
  pdf_document* taken = scope().release(doc);
  closed();
  if (taken) pdf_drop_document(context(), taken);
}

int pageCount(PdfHandle handle) {
  pdf_document* doc = document(handle);
  int count = 0;
  guarded("Could not read the page list", [&] { count = pdf_count_pages(context(), doc); });
  return count;
}

PdfPageInfo pageInfo(PdfHandle handle, int pageIndex) {
  pdf_document* doc = document(handle);
  int count = 0;
  guarded("Could not read the page list", [&] { count = pdf_count_pages(context(), doc); });
  if (pageIndex < 0 || pageIndex >= count) throw PdfError(QString("The PDF has no page %1").arg(pageIndex + 1));
  return infoOf(doc, pageIndex);
}

QVector<std::optional<PdfPageInfo>> pageInfos(PdfHandle handle, const QVector<int>& pages) {
  pdf_document* doc = document(handle);
  int count = 0;
  // The page tree as a map for the time of the batch: finding each page of
  // a long flat tree by itself would walk the tree again and again.
  bool mapped = false;
  guarded("Could not read the page list", [&] {
    count = pdf_count_pages(context(), doc);
    pdf_load_page_tree(context(), doc);
    mapped = true;
  });
  struct Unmap {
    pdf_document* doc;
    bool mapped;
    ~Unmap() {
      if (mapped) pdf_drop_page_tree(context(), doc);
    }
  } unmap{doc, mapped};
  QVector<std::optional<PdfPageInfo>> out;
  out.reserve(pages.size());
  for (const int page : pages) {
    std::optional<PdfPageInfo> info;
    if (page >= 0 && page < count) {
      try {
        info = infoOf(doc, page);
      } catch (const PdfError&) {
      }
    }
    out << info;
  }
  return out;
}

PdfPixels renderPixels(PdfHandle doc, int page, int fullWidth, QRect area) {
  PdfPixels out;
  const bool drawn = renderWith(doc, page, fullWidth, area, Pixels::withAlpha, [&](int w, int h) {
    out.width = w;
    out.height = h;
    out.bgra = QByteArray(qsizetype(w) * h * 4, Qt::Uninitialized);
    return reinterpret_cast<unsigned char*>(out.bgra.data());
  });
  return drawn ? out : PdfPixels{};
}

QImage renderImage(PdfHandle doc, int page, int fullWidth, QRect area) {
  QImage image;
  const bool drawn = renderWith(doc, page, fullWidth, area, Pixels::opaque, [&](int w, int h) {
    image = pooledImage(w, h, QImage::Format_RGB32);
    if (image.isNull()) throw PdfError("Not enough memory to draw the page");
    return image.bits();
  });
  return drawn ? image : QImage();
}

PdfPageText pageText(PdfHandle handle, int pageIndex) {
  PageOwner page;
  loadPage(handle, pageIndex, page);
  TextPageOwner stext;
  // Page contents only (no annotation text); ligatures expanded, white space
  // normalised and gaps given spaces: the engine's defaults, which the index
  // scheme of PdfPageText is built on.
  fz_stext_options options{};
  guarded("Could not read the page text",
          [&] { stext.p = fz_new_stext_page_from_page(context(), &page.p->super, &options); });
  PdfPageText out;
  bool firstLine = true;
  for (fz_stext_block* block = stext.p->first_block; block; block = block->next) {
    if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
    for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
      if (!firstLine) {
        appendUnit(out, u'\r', QRectF());
        appendUnit(out, u'\n', QRectF());
      }
      firstLine = false;
      for (fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
        const QRectF box = toRectF(fz_rect_from_quad(ch->quad));
        char32_t c = char32_t(ch->c);
        if (ch->c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c > 0xFFFF) {
          appendUnit(out, QChar::highSurrogate(c), box);
          appendUnit(out, QChar::lowSurrogate(c), box);
        } else {
          appendUnit(out, char16_t(c), box);
        }
      }
    }
  }
  return out;
}

QVector<PdfLink> pageLinks(PdfHandle handle, int pageIndex) {
  pdf_document* doc = document(handle);
  QVector<PdfLink> out;
  {
    PageOwner page;
    loadPage(handle, pageIndex, page);
    LinkOwner links;
    guarded("Could not read the page links", [&] { links.p = fz_load_links(context(), &page.p->super); });
    for (fz_link* link = links.p; link; link = link->next) {
      PdfLink record;
      const QRectF rect = toRectF(link->rect);
      if (!rect.isEmpty()) record.rects.append(rect);
      if (link->uri && fz_is_external_link(context(), link->uri)) {
        record.url = QString::fromUtf8(link->uri);
      } else if (link->uri) {
        int target = -1;
        try {
          guarded("Could not follow the link", [&] {
            fz_context* ctx = context();
            const fz_location loc = fz_resolve_link(ctx, &doc->super, link->uri, nullptr, nullptr);
            target = fz_page_number_from_location(ctx, &doc->super, loc);
          });
        } catch (const PdfError&) {
          target = -1;  // a broken destination is a link that goes nowhere
        }
        if (target >= 0) record.pageIndex = target;
      }
      if (!record.rects.isEmpty()) out.append(record);
    }
  }
  const PdfPageText text = pageText(handle, pageIndex);
  out.append(findWebLinks(text.text, text.boxes));
  return out;
}

namespace {

// The document written whole to `output`, which it closes.
void writeWhole(PdfHandle handle, const std::function<fz_output*(fz_context*)>& open) {
  pdf_document* doc = document(handle);
  OutputOwner output;
  pdf_write_options options = pdf_default_write_options;
  options.do_compress = 1;
  guarded("Could not save the PDF", [&] {
    fz_context* ctx = context();
    // Renumbered too: a packed note comes back as the base of the next pack,
    // and each removed annotation would stay behind as a free number. Not
    // when encrypted: the engine then names the encryption dictionary by
    // its old number and encrypts the wrong object.
    options.do_garbage = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Encrypt)) ? 1 : 2;
    output.p = open(ctx);
    pdf_write_document(ctx, doc, output.p, &options);
    fz_close_output(ctx, output.p);
  });
}

}  // namespace

QByteArray saveToBytes(PdfHandle handle) {
  BufferOwner buffer;
  writeWhole(handle, [&](fz_context* ctx) {
    buffer.p = fz_new_buffer(ctx, 64 * 1024);
    return fz_new_output_with_buffer(ctx, buffer.p);
  });
  unsigned char* data = nullptr;
  const size_t size = fz_buffer_storage(context(), buffer.p, &data);
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

void saveToFile(PdfHandle handle, const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  writeWhole(handle, [&](fz_context* ctx) { return fz_new_output_with_path(ctx, name.constData(), 0); });
}

}  // namespace plumwick::pdfwork
