/*
 * Builds a PDF in memory from page descriptions and returns its bytes. The fonts and pictures are
 * turned into engine objects once, before the first page, and the pages then share them, so
 * drawing a page only refers to them. A page is drawn through a writing device that gathers a
 * content stream and a resource dictionary, and these become a page at the end of the document.
 * Owners live outside the guarded bodies, so an engine error still frees what was made so far.
 */
#include "app/pdf/page_writer.h"

#include <array>
#include <cstring>

#include "app/pdf/mupdf_guard.h"

namespace plumwick {
namespace {

using namespace plumwick::mupdf;

using FontOwner = Owned<fz_font, fz_drop_font>;
using ImageOwner = Owned<fz_image, fz_drop_image>;
// Owned needs a drop function that takes exactly T*, while MuPDF declares the drops of paths,
// texts and stroke states with const pointers; these three wrappers bridge that.
void dropPath(fz_context* ctx, fz_path* p) {
  fz_drop_path(ctx, p);
}
void dropText(fz_context* ctx, fz_text* t) {
  fz_drop_text(ctx, t);
}
void dropStroke(fz_context* ctx, fz_stroke_state* s) {
  fz_drop_stroke_state(ctx, s);
}
using PathOwner = Owned<fz_path, dropPath>;
using TextOwner = Owned<fz_text, dropText>;
using StrokeOwner = Owned<fz_stroke_state, dropStroke>;

// In the order of the first four PdfFace values, as is the list of font files in writeFreshPdf;
// one index serves all three.
constexpr std::array<const char*, 4> faceNames{"Nunito-Regular", "Nunito-Italic", "Nunito-ExtraBold",
                                               "Nunito-ExtraBoldItalic"};

// Maps the unit square, in which the engine places an image, onto a rectangle: frame(100, 200, 50,
// 30) sends (0, 0) to (100, 200) and (1, 1) to (150, 230).
fz_matrix frame(double x, double y, double w, double h) {
  return fz_make_matrix(float(w), 0, 0, float(h), float(x), float(y));
}

// Unlike a bad picture, a missing or unreadable font ends the whole batch. The font keeps its own
// reference to the buffer, so the local owner may drop it on return.
void loadFont(FontOwner& font, const QByteArray& bytes, const char* name) {
  if (bytes.isEmpty()) throw PdfError(QStringLiteral("The font %1 is missing").arg(QString::fromUtf8(name)));
  BufferOwner buffer;
  guarded("Could not load a font", [&] {
    fz_context* ctx = context();
    buffer.p = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                              size_t(bytes.size()));
    font.p = fz_new_font_from_buffer(ctx, name, buffer.p, 0, 0);
  });
}

// Leaves the image empty when the engine cannot take the picture.
void loadPicture(ImageOwner& image, const PdfPicture& picture) {
  try {
    // JPEG bytes win when both are given, and go in as they are, without being decoded to pixels
    // and packed again.
    if (!picture.jpeg.isEmpty()) {
      BufferOwner buffer;
      guarded("Could not read a picture", [&] {
        fz_context* ctx = context();
        buffer.p = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(picture.jpeg.constData()),
                                                  size_t(picture.jpeg.size()));
        image.p = fz_new_image_from_buffer(ctx, buffer.p);
      });
      return;
    }
    if (picture.pixels.isNull()) return;
    // Opaque pictures take three bytes a pixel and get no alpha channel; the pixmap below must be
    // made with the same choice, or the row copy would not fit.
    const bool alpha = picture.pixels.hasAlphaChannel();
    // The engine keeps pixels premultiplied, as this format is.
    const QImage rgb =
        picture.pixels.convertToFormat(alpha ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGB888);
    PixmapOwner pixmap;
    guarded("Could not read a picture", [&] {
      fz_context* ctx = context();
      pixmap.p = fz_new_pixmap(ctx, fz_device_rgb(ctx), rgb.width(), rgb.height(), nullptr, alpha ? 1 : 0);
      // Rows are copied one by one because the two sides may pad them differently: Qt aligns rows
      // to 4 bytes, so an RGB888 row 5 pixels wide holds 15 bytes of data in 16.
      const size_t row = size_t(rgb.width()) * (alpha ? 4 : 3);
      for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(pixmap.p->samples + size_t(y) * size_t(pixmap.p->stride), rgb.constScanLine(y), row);
      image.p = fz_new_image_from_pixmap(ctx, pixmap.p, nullptr);
    });
  } catch (const PdfError&) {
    // A null image is the mark drawPage looks for when it skips a picture, so nothing half made
    // may stay here.
    if (image.p) fz_drop_image(context(), image.p);
    image.p = nullptr;
  }
}

// Runs inside guarded().
void buildPath(fz_context* ctx, fz_path* out, const QPainterPath& path) {
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        fz_moveto(ctx, out, float(e.x), float(e.y));
        break;
      case QPainterPath::LineToElement:
        fz_lineto(ctx, out, float(e.x), float(e.y));
        break;
      case QPainterPath::CurveToElement:
        // Qt stores a cubic curve as three elements: the first control point, then the second and
        // the end point as data. A curve at index 1 uses 1, 2 and 3, and the loop goes on at 4.
        if (i + 2 < path.elementCount()) {
          const QPainterPath::Element c2 = path.elementAt(i + 1);
          const QPainterPath::Element end = path.elementAt(i + 2);
          fz_curveto(ctx, out, float(e.x), float(e.y), float(c2.x), float(c2.y), float(end.x), float(end.y));
          i += 2;
        }
        break;
      case QPainterPath::CurveToDataElement:
        break;
    }
  }
}

// Indexed by PdfFace, so the array needs a slot for each value of the enum. get() lends the
// pointer; the owner in the array keeps it.
struct Faces {
  std::array<FontOwner, 6> fonts;
  // The Courier faces are made the first time a word needs them.
  fz_font* get(fz_context* ctx, PdfFace face) {
    FontOwner& f = fonts[size_t(face)];
    if (!f.p && face == PdfFace::Courier) f.p = fz_new_base14_font(ctx, "Courier");
    if (!f.p && face == PdfFace::CourierBold) f.p = fz_new_base14_font(ctx, "Courier-Bold");
    return f.p;
  }
};

// Reads one character and leaves `i` on its last unit, so that the caller's ++i reaches the next
// one. The pair D83D DE00 gives U+1F600 and moves `i` by one; a lone surrogate is returned as it
// is.
char32_t codePointAt(const QString& text, qsizetype& i) {
  const char16_t c = text.at(i).unicode();
  if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
    return QChar::surrogateToUcs4(c, text.at(++i).unicode());
  return c;
}

// Runs inside guarded(). The standard Courier faces hold Latin-1 only; other
// characters of code words come from the text face of the same weight.
void showWords(fz_context* ctx, fz_text* text, Faces& faces, const PdfWords& words) {
  const bool courier = words.face == PdfFace::Courier || words.face == PdfFace::CourierBold;
  fz_font* main = faces.get(ctx, words.face);
  double x = words.baseline.x();
  const double size = words.size;
  for (qsizetype i = 0; i < words.text.size(); ++i) {
    const char32_t u = codePointAt(words.text, i);
    fz_font* font = main;
    int glyph = fz_encode_character(ctx, font, int(u));
    if (courier && (u > 0xFF || glyph == 0)) {
      font = faces.get(ctx, words.face == PdfFace::CourierBold ? PdfFace::Bold : PdfFace::Regular);
      // Glyph numbers belong to one font, so the character has to be looked up again after the
      // switch.
      glyph = fz_encode_character(ctx, font, int(u));
    }
    const fz_matrix trm = fz_make_matrix(float(size), 0, 0, float(size), float(x), float(words.baseline.y()));
    fz_show_glyph(ctx, text, font, trm, glyph, int(u), 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
    // The advance is a fraction of the font size: a Courier glyph, 0.6 wide, moves the pen 6
    // points at size 10. It is taken from the font really used, which keeps mixed words from
    // overlapping.
    x += fz_advance_glyph(ctx, font, glyph, 0) * size;
  }
}

// Draws the items in order and appends the page to the document. The matrix turns y over: on a
// page 842 high, y = 100 becomes 742 on the device.
void drawPage(pdf_document* doc, const PdfFreshPage& page, Faces& faces, const std::vector<ImageOwner>& images) {
  ObjOwner resources;
  BufferOwner contents;
  DeviceOwner device;
  ObjOwner pageObj;
  PathOwner path;
  TextOwner text;
  StrokeOwner stroke;
  guarded("Could not draw a page", [&] {
    fz_context* ctx = context();
    const fz_rect box = fz_make_rect(0, 0, float(page.width), float(page.height));
    device.p = pdf_page_write(ctx, doc, box, &resources.p, &contents.p);
    // The writer's device runs y down; the draws come y up.
    const fz_matrix ctm = fz_make_matrix(1, 0, 0, -1, 0, float(page.height));
    float rgb[3];
    // All colours share one array, so the pointer holds only until the next call; each drawing
    // call uses it at once.
    const auto color = [&](const PdfRgb& c) {
      rgb[0] = float(c.red);
      rgb[1] = float(c.green);
      rgb[2] = float(c.blue);
      return rgb;
    };
    const auto freshPath = [&]() {
      if (path.p) fz_drop_path(ctx, path.p);
      // Cleared before the new path is made: if that throws, the owner would otherwise drop the
      // old path a second time. The stroke and the text below follow the same pattern.
      path.p = nullptr;
      path.p = fz_new_path(ctx);
      return path.p;
    };
    for (const PdfDraw& draw : page.draws) {
      if (const auto* paint = std::get_if<PdfPaint>(&draw)) {
        buildPath(ctx, freshPath(), paint->path);
        if (paint->fill) {
          fz_fill_path(ctx, device.p, path.p, paint->path.fillRule() == Qt::OddEvenFill, ctm, fz_device_rgb(ctx),
                       color(paint->color), float(paint->alpha), fz_default_color_params);
        } else {
          if (stroke.p) fz_drop_stroke_state(ctx, stroke.p);
          stroke.p = nullptr;
          stroke.p = fz_new_stroke_state(ctx);
          stroke.p->linewidth = float(paint->width);
          const fz_linecap cap = paint->roundCaps ? FZ_LINECAP_ROUND : FZ_LINECAP_BUTT;
          stroke.p->start_cap = stroke.p->dash_cap = stroke.p->end_cap = cap;
          stroke.p->linejoin = paint->roundJoins ? FZ_LINEJOIN_ROUND : FZ_LINEJOIN_MITER;
          fz_stroke_path(ctx, device.p, path.p, stroke.p, ctm, fz_device_rgb(ctx), color(paint->color),
                         float(paint->alpha), fz_default_color_params);
        }
      } else if (const auto* words = std::get_if<PdfWords>(&draw)) {
        if (words->text.isEmpty()) continue;
        if (text.p) fz_drop_text(ctx, text.p);
        text.p = nullptr;
        text.p = fz_new_text(ctx);
        showWords(ctx, text.p, faces, *words);
        fz_fill_text(ctx, device.p, text.p, ctm, fz_device_rgb(ctx), color(words->color), 1, fz_default_color_params);
      } else if (const auto* image = std::get_if<PdfImageDraw>(&draw)) {
        // A wrong index or a picture that failed to load skips this one drawing; the rest of the
        // page goes on.
        if (image->picture < 0 || size_t(image->picture) >= images.size() || !images[size_t(image->picture)].p)
          continue;
        const QRectF& r = image->rect;
        fz_fill_image(ctx, device.p, images[size_t(image->picture)].p,
                      fz_concat(frame(r.x(), r.y(), r.width(), r.height()), ctm), 1, fz_default_color_params);
      } else if (const auto* clip = std::get_if<PdfClipRect>(&draw)) {
        const QRectF& r = clip->rect;
        fz_path* p = freshPath();
        fz_rectto(ctx, p, float(r.left()), float(r.top()), float(r.right()), float(r.bottom()));
        fz_clip_path(ctx, device.p, p, 0, ctm, fz_infinite_rect);
      } else {
        fz_pop_clip(ctx, device.p);
      }
    }
    // Closing finishes the content stream, so it has to come before the page object is made from
    // it.
    fz_close_device(ctx, device.p);
    pageObj.p = pdf_add_page(ctx, doc, box, 0, resources.p, contents.p);
    // -1 appends, which keeps the pages in the order of the request.
    pdf_insert_page(ctx, doc, -1, pageObj.p);
  });
}

}  // namespace

QByteArray writeFreshPdf(const FreshPdfRequest& request) {
  fz_context* ctx = context();
  DocumentOwner doc;
  guarded("Could not make a PDF", [&] { doc.p = pdf_create_document(context()); });
  Faces faces;
  const std::array<const QByteArray*, 4> files{&request.fonts.regular, &request.fonts.italic, &request.fonts.bold,
                                               &request.fonts.boldItalic};
  for (size_t i = 0; i < files.size(); ++i) loadFont(faces.fonts[i], *files[i], faceNames[i]);
  // Made at full size at once, since the owners can be neither copied nor moved. The slots match
  // request.pictures, so a failed picture leaves an empty slot and the indexes stay right.
  std::vector<ImageOwner> images(request.pictures.size());
  for (size_t i = 0; i < images.size(); ++i) loadPicture(images[i], request.pictures[i]);
  for (const PdfFreshPage& page : request.pages) drawPage(doc.p, page, faces, images);

  BufferOwner buffer;
  OutputOwner output;
  pdf_write_options options = pdf_default_write_options;
  options.do_compress = 1;
  options.do_compress_images = 1;
  options.do_compress_fonts = 1;
  options.do_garbage = 4;  // merges the shared resources of the pages
  guarded("Could not save the PDF", [&] {
    buffer.p = fz_new_buffer(ctx, 64 * 1024);
    output.p = fz_new_output_with_buffer(ctx, buffer.p);
    pdf_write_document(ctx, doc.p, output.p, &options);
    // Flushes what the output still holds; the buffer is complete only after this.
    fz_close_output(ctx, output.p);
  });
  unsigned char* data = nullptr;
  const size_t size = fz_buffer_storage(ctx, buffer.p, &data);
  // The array copies the bytes, which is needed because the buffer is dropped on return.
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

}  // namespace plumwick
