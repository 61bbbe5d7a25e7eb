/*
 * Writes note content into a PDF as annotations (ink, highlights, text boxes, picture stamps) and
 * reads page geometry. The writing batches go through onPage, which loads a page and hands it to a
 * writer; the writer fills the annotation's dictionary and then calls setAppearance. Inks may be
 * deflated beforehand by InkCompressor: writeInk then makes an appearance with an empty stream,
 * and useCompressed puts the finished bytes in. Text boxes share one set of fonts per batch, which
 * is tied to the form defaults at the end. Owners declared outside guarded() release the engine's
 * objects also when a call fails.
 */
#include "app/pdf/annot_batches.h"

#include <zlib.h>

#include <cstring>

#include "app/pdf/mupdf_guard.h"
#include "app/pdf/pdf_batches.h"
#include "app/pdf/pdf_document.h"

namespace plumwick {
namespace {

using namespace plumwick::mupdf;

using AnnotOwner = Owned<pdf_annot, pdf_drop_annot>;
using ImageOwner = Owned<fz_image, fz_drop_image>;

// The bit of an annotation's /F entry that lets it appear on paper; without it a viewer shows the
// annotation on screen but leaves it out of a print.
constexpr int printFlag = 4;

fz_rect rectOf(const PdfBox& box) {
  return fz_make_rect(float(box.x0), float(box.y0), float(box.x1), float(box.y1));
}

// Runs inside guarded(): plain values only.
void putColor(fz_context* ctx, pdf_obj* obj, const AnnotColor& c) {
  pdf_obj* array = pdf_dict_put_array(ctx, obj, PDF_NAME(C), 3);
  pdf_array_push_real(ctx, array, c.red);
  pdf_array_push_real(ctx, array, c.green);
  pdf_array_push_real(ctx, array, c.blue);
  // Describes the opacity for readers that build their own appearance. The appearance written here
  // gets its opacity from opacityResources instead.
  pdf_dict_put_real(ctx, obj, PDF_NAME(CA), c.alpha);
}

void putText(fz_context* ctx, pdf_obj* obj, const char* key, const char* utf8) {
  // The _drop variant hands the new string's reference to the dictionary, so nothing is left to
  // release here.
  pdf_dict_puts_drop(ctx, obj, key, pdf_new_text_string(ctx, utf8));
}

// The note's tag and the Print flag, as every annotation of ours carries them.
void tag(fz_context* ctx, pdf_obj* obj, const char* tagUtf8) {
  putText(ctx, obj, "T", tagUtf8);
  pdf_dict_put_int(ctx, obj, PDF_NAME(F), printFlag);
}

// A graphics state of the given stroke and fill opacity, as appearance resources.
pdf_obj* opacityResources(fz_context* ctx, pdf_document* doc, double alpha, pdf_obj* blend) {
  // The caller owns the returned dictionary. The state inside is named GS0, the name that the ink
  // and highlight content calls; a change must be made in all three places.
  pdf_obj* res = pdf_new_dict(ctx, doc, 1);
  fz_try(ctx) {
    pdf_obj* gs = pdf_new_dict(ctx, doc, 4);
    pdf_dict_puts_drop(ctx, pdf_dict_put_dict(ctx, res, PDF_NAME(ExtGState), 1), "GS0", gs);
    pdf_dict_put(ctx, gs, PDF_NAME(Type), PDF_NAME(ExtGState));
    pdf_dict_put_real(ctx, gs, PDF_NAME(CA), alpha);
    pdf_dict_put_real(ctx, gs, PDF_NAME(ca), alpha);
    if (blend) pdf_dict_put(ctx, gs, PDF_NAME(BM), blend);
  }
  fz_catch(ctx) {
    // Dropping the outer dictionary also releases the graphics state once it has been put in.
    pdf_drop_obj(ctx, res);
    fz_rethrow(ctx);
  }
  return res;
}

// The appearance goes in last: a setter called after it would make the
// engine draw its own appearance over ours when the page loads again.
void setAppearance(fz_context* ctx, pdf_annot* annot, const PdfBox& rect, pdf_obj* res, const QByteArray& ops) {
  // The engine gets a copy of the bytes, and the buffer is dropped whether or not the call
  // succeeds.
  fz_buffer* buffer =
      fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(ops.constData()), size_t(ops.size()));
  fz_try(ctx) {
    // With the identity matrix and a box equal to the annotation's rectangle, the operators draw
    // in page coordinates and need no shift to the corner.
    pdf_set_annot_appearance(ctx, annot, "N", nullptr, fz_identity, rectOf(rect), res, buffer);
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, buffer);
  }
  fz_catch(ctx) {
    fz_rethrow(ctx);
  }
}

// The content of an ink's appearance: through the opacity state when translucent.
QByteArray inkContent(const InkAnnot& ink) {
  // Has to agree with writeInk, which adds the GS0 resource under the same test (alpha below 1).
  // If the two differed, the content would name a state that does not exist.
  return ink.color.alpha < 1 ? "/GS0 gs\n" + ink.ops : ink.ops;
}

// Puts compressed content in place of the appearance's stream. The stream
// dictionary is the engine's own, so only its data and filter change.
void useCompressed(fz_context* ctx, pdf_annot* annot, const QByteArray& deflated) {
  pdf_obj* form = pdf_dict_getp(ctx, pdf_annot_obj(ctx, annot), "AP/N");
  // Expects setAppearance to have run, as that creates the stream filled here.
  if (!pdf_is_stream(ctx, form)) fz_throw(ctx, FZ_ERROR_GENERIC, "the appearance has no stream");
  fz_buffer* buffer = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(deflated.constData()),
                                                     size_t(deflated.size()));
  fz_try(ctx) {
    // The last argument says that the bytes are already compressed. The filter entry is then set
    // to match; without it a reader would take the deflated bytes for operators.
    pdf_update_stream(ctx, pdf_get_bound_document(ctx, form), form, buffer, 1);
    pdf_dict_put(ctx, form, PDF_NAME(Filter), PDF_NAME(FlateDecode));
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, buffer);
  }
  fz_catch(ctx) {
    fz_rethrow(ctx);
  }
}

void writeInk(pdf_page* page, const InkAnnot& ink, const QByteArray& tagUtf8) {
  // Compressed ops cannot go through setAppearance, which takes plain operators, so the stream
  // starts empty and is filled at the end. Compressed content already holds the opacity prefix.
  const QByteArray ops = ink.compressed ? QByteArray() : inkContent(ink);
  AnnotOwner annot;
  ObjOwner res;
  guarded("Could not write an ink annotation", [&] {
    fz_context* ctx = context();
    annot.p = pdf_create_annot_raw(ctx, page, PDF_ANNOT_INK);
    pdf_obj* obj = pdf_annot_obj(ctx, annot.p);
    pdf_dict_put(ctx, obj, PDF_NAME(P), page->obj);
    pdf_dict_put_rect(ctx, obj, PDF_NAME(Rect), rectOf(ink.rect));
    putColor(ctx, obj, ink.color);
    pdf_obj* border = pdf_dict_put_array(ctx, obj, PDF_NAME(Border), 3);
    // A border array is two corner radii and the width; the radii stay 0.
    pdf_array_push_int(ctx, border, 0);
    pdf_array_push_int(ctx, border, 0);
    pdf_array_push_real(ctx, border, ink.borderWidth);
    // /InkList is a list of paths. The ink becomes a single path with x and y in turn, so 10
    // points make 20 numbers.
    pdf_obj* path =
        pdf_array_push_array(ctx, pdf_dict_put_array(ctx, obj, PDF_NAME(InkList), 1), 2 * int(ink.points.size()));
    for (const QPointF& p : ink.points) {
      pdf_array_push_real(ctx, path, p.x());
      pdf_array_push_real(ctx, path, p.y());
    }
    tag(ctx, obj, tagUtf8.constData());
    if (ink.color.alpha < 1) res.p = opacityResources(ctx, page->doc, ink.color.alpha, nullptr);
    setAppearance(ctx, annot.p, ink.rect, res.p, ops);
    // Must follow setAppearance, which would otherwise replace the compressed stream with the
    // empty one.
    if (ink.compressed) useCompressed(ctx, annot.p, ink.ops);
  });
}

void writeHighlight(pdf_page* page, const HighlightAnnot& h, const QByteArray& tagUtf8) {
  // The prefix is unconditional here, unlike for inks, because a highlight needs its blend mode at
  // any opacity.
  const QByteArray ops = "/GS0 gs\n" + h.ops;
  AnnotOwner annot;
  ObjOwner res;
  guarded("Could not write a highlight annotation", [&] {
    fz_context* ctx = context();
    annot.p = pdf_create_annot_raw(ctx, page, PDF_ANNOT_HIGHLIGHT);
    pdf_obj* obj = pdf_annot_obj(ctx, annot.p);
    pdf_dict_put(ctx, obj, PDF_NAME(P), page->obj);
    putColor(ctx, obj, h.color);
    // Four corners of two numbers for each quadrilateral, in the order in which the request gives
    // them.
    pdf_obj* quads = pdf_dict_put_array(ctx, obj, PDF_NAME(QuadPoints), 8 * int(h.quads.size()));
    for (const auto& q : h.quads)
      for (const QPointF& p : q) {
        pdf_array_push_real(ctx, quads, p.x());
        pdf_array_push_real(ctx, quads, p.y());
      }
    pdf_dict_put_rect(ctx, obj, PDF_NAME(Rect), rectOf(h.rect));
    tag(ctx, obj, tagUtf8.constData());
    // Multiply darkens what lies below instead of covering it, so black text stays black under the
    // colour. The state itself is opaque; the colour's alpha goes only into /CA.
    res.p = opacityResources(ctx, page->doc, 1, PDF_NAME(Multiply));
    setAppearance(ctx, annot.p, h.rect, res.p, ops);
  });
}

// Runs fn on the loaded page; a page that does not load is skipped.
template <class Fn>
void onPage(PdfHandle handle, int index, Fn&& fn) {
  // Only the loading is inside the try: an error thrown by fn reaches the caller and is not
  // mistaken for a page that does not load.
  PageOwner page;
  try {
    loadPage(handle, index, page);
  } catch (const PdfError&) {
    return;
  }
  fn(page.p);
}

// The order fixes the resource names: the first becomes F1, Courier becomes F5. The content of the
// text boxes finds its fonts by these names, so reordering would change how it looks.
const char* const fontNames[5] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
                                  "Courier"};

// The five fonts of FreeText appearances, made once per batch: the shared
// resource dictionary and the Helvetica object.
struct FreeTextFonts {
  // Holds nothing until makeFonts has run, which writeBoxesOn uses as its test for whether the
  // fonts are still to be made.
  ObjOwner resources;
  ObjOwner helvetica;
};

void makeFonts(pdf_document* doc, FreeTextFonts& fonts) {
  guarded("Could not add the text box fonts", [&] {
    fz_context* ctx = context();
    // Added as an object of the document, so that the annotations refer to one dictionary instead
    // of each carrying a copy.
    fonts.resources.p = pdf_add_new_dict(ctx, doc, 1);
    pdf_obj* dict = pdf_dict_put_dict(ctx, fonts.resources.p, PDF_NAME(Font), 5);
    for (int i = 0; i < 5; ++i) {
      pdf_obj* font = pdf_add_new_dict(ctx, doc, 4);
      pdf_dict_put(ctx, font, PDF_NAME(Type), PDF_NAME(Font));
      pdf_dict_put(ctx, font, PDF_NAME(Subtype), PDF_NAME(Type1));
      pdf_dict_put_name(ctx, font, PDF_NAME(BaseFont), fontNames[i]);
      pdf_dict_put(ctx, font, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
      // Builds "F1" to "F5" from the index, with the closing zero that the engine's string
      // functions need.
      const char name[3] = {'F', char('1' + i), 0};
      pdf_dict_puts(ctx, dict, name, font);
      // The dictionary holds its own reference to each font. Ours is kept for Helvetica, which
      // bindHelvetica needs later, and dropped for the others.
      if (i == 0)
        fonts.helvetica.p = font;
      else
        pdf_drop_obj(ctx, font);
    }
  });
}

// /Helv in the form defaults, which the annotations' /DA names: a new form
// dictionary when there is none, an added entry when its font dictionary
// lacks one; a form without a font dictionary stays as it is.
void bindHelvetica(pdf_document* doc, pdf_obj* helvetica) {
  guarded("Could not set the form defaults", [&] {
    fz_context* ctx = context();
    pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
    pdf_obj* form = pdf_dict_get(ctx, root, PDF_NAME(AcroForm));
    if (!pdf_is_dict(ctx, form)) {
      form = pdf_dict_put_dict(ctx, root, PDF_NAME(AcroForm), 3);
      pdf_obj* fonts = pdf_dict_put_dict(ctx, pdf_dict_put_dict(ctx, form, PDF_NAME(DR), 1), PDF_NAME(Font), 1);
      pdf_dict_put(ctx, fonts, PDF_NAME(Helv), helvetica);
      // 15 is the length of the string in bytes, the trailing space included; it must change with
      // the text.
      pdf_dict_put_string(ctx, form, PDF_NAME(DA), "/Helv 0 Tf 0 g ", 15);
      pdf_dict_put_array(ctx, form, PDF_NAME(Fields), 0);
      return;
    }
    pdf_obj* fonts = pdf_dict_get(ctx, pdf_dict_get(ctx, form, PDF_NAME(DR)), PDF_NAME(Font));
    // An existing /Helv is kept, since fields already in the form may depend on it.
    if (pdf_is_dict(ctx, fonts) && !pdf_dict_get(ctx, fonts, PDF_NAME(Helv)))
      pdf_dict_put(ctx, fonts, PDF_NAME(Helv), helvetica);
  });
}

void writeFreeText(pdf_page* page, const FreeTextAnnot& box, pdf_obj* resources) {
  // Converted before the guarded block, because putText takes bare pointers and the UTF-8 bytes
  // must outlive the calls.
  std::vector<std::pair<QByteArray, QByteArray>> strings;
  for (const auto& [key, value] : box.strings) strings.emplace_back(key, value.toUtf8());
  AnnotOwner annot;
  guarded("Could not write a text box annotation", [&] {
    fz_context* ctx = context();
    annot.p = pdf_create_annot_raw(ctx, page, PDF_ANNOT_FREE_TEXT);
    pdf_obj* obj = pdf_annot_obj(ctx, annot.p);
    pdf_dict_put(ctx, obj, PDF_NAME(P), page->obj);
    pdf_dict_put_rect(ctx, obj, PDF_NAME(Rect), rectOf(box.rect));
    for (const auto& [key, value] : strings) putText(ctx, obj, key.constData(), value.constData());
    // Sets the flag directly instead of calling tag(), which would also write "T"; here the text
    // entries come from the box's own strings.
    pdf_dict_put_int(ctx, obj, PDF_NAME(F), printFlag);
    pdf_dict_puts_drop(ctx, obj, "IT", pdf_new_name(ctx, "FreeTextTypewriter"));
    // Width 0 keeps a reader from drawing a border around the text.
    pdf_dict_put_int(ctx, pdf_dict_put_dict(ctx, obj, PDF_NAME(BS), 1), PDF_NAME(W), 0);
    // The resources belong to the batch and are only lent here, so this function does not drop
    // them.
    setAppearance(ctx, annot.p, box.rect, resources, box.ops);
  });
}

}  // namespace

void compressInkAppearances(InkAnnotPage& page) {
  // One compressor serves the whole page, so zlib's working memory is set up once and not per ink.
  InkCompressor compressor;
  for (InkAnnot& ink : page.inks) compressor.compress(ink);
}

void compressInkAppearance(InkAnnot& ink) {
  // Tested before the compressor is built, which would otherwise set up a zlib stream for nothing.
  if (!ink.compressed) InkCompressor().compress(ink);
}

// The fastest level: these streams are numbers, which the higher levels
// barely shorten, and the whole note waits for them.
InkCompressor::InkCompressor() : stream(std::make_unique<z_stream>()) {
  // make_unique has zeroed the structure, which makes zlib use its default allocators. Window bits
  // of 15 give the zlib header and checksum that FlateDecode expects; a negative value would leave
  // them out.
  if (deflateInit2(stream.get(), 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    stream.reset();
    throw PdfError(QStringLiteral("Could not compress an ink appearance"));
  }
}

InkCompressor::~InkCompressor() {
  // Frees zlib's inner state, which the unique_ptr does not know about.
  if (stream) deflateEnd(stream.get());
}

void InkCompressor::compress(InkAnnot& ink) {
  if (ink.compressed) return;
  // The opacity prefix is fixed at this point, so the ink's alpha must not change between
  // compressing and writing.
  const QByteArray content = inkContent(ink);
  z_stream& z = *stream;
  // deflateBound gives the most that this input can need, so a single deflate call with Z_FINISH
  // is enough and no output loop is required.
  QByteArray deflated(qsizetype(deflateBound(&z, uLong(content.size()))), Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.constData()));
  z.avail_in = uInt(content.size());
  z.next_out = reinterpret_cast<Bytef*>(deflated.data());
  z.avail_out = uInt(deflated.size());
  const int done = deflate(&z, Z_FINISH);
  // Read before the reset, which sets the counter back to 0.
  const qsizetype written = qsizetype(z.total_out);
  // Comes before the error check, so the compressor is ready for the next ink even after a
  // failure. The ink itself is changed only after success.
  deflateReset(&z);
  if (done != Z_STREAM_END) throw PdfError(QStringLiteral("Could not compress an ink appearance"));
  deflated.truncate(written);
  deflated.squeeze();  // the bound is far above what a page of ink compresses to
  ink.ops = std::move(deflated);
  ink.compressed = true;
}

std::vector<int> inkAndHighlights(const InkRequest& request) {
  const QByteArray tagUtf8 = ourAnnotationTag.toUtf8();
  std::vector<int> before;
  for (const InkAnnotPage& entry : request.pages) {
    // Adds one entry per requested page, in request order; -1 remains when the page does not load.
    before.push_back(-1);
    onPage(request.handle, entry.page, [&](pdf_page* page) {
      // Counted before anything is added, so the number is also the index of the first new
      // annotation: with 3 on the page and two inks to write, the inks become 3 and 4.
      guarded("Could not read the annotations",
              [&] { before.back() = pdf_array_len(context(), pdf_dict_get(context(), page->obj, PDF_NAME(Annots))); });
      // Inks go in before highlights, and new annotations are appended, so a page's highlights
      // follow its inks in the array.
      for (const InkAnnot& ink : entry.inks) writeInk(page, ink, tagUtf8);
      for (const HighlightAnnot& h : entry.highlights) writeHighlight(page, h, tagUtf8);
    });
  }
  return before;
}

std::map<int, PdfPageInfo> pageGeometryOn(const GeometryRequest& request) {
  std::map<int, PdfPageInfo> out;
  for (const int page : request.pages) {
    try {
      // The right side is evaluated first, so a page whose info cannot be read leaves no empty
      // entry in the map.
      out[page] = pdfwork::pageInfo(request.handle, page);
    } catch (const PdfError&) {
      document(request.handle);  // a closed document is an error, a bad page is not
    }
  }
  return out;
}

void writeBoxesOn(const BoxesRequest& request) {
  pdf_document* doc = document(request.handle);
  // Shared by the pages of the request and filled at the first text box, so a request that only
  // changes page boxes adds no fonts to the file.
  FreeTextFonts fonts;
  for (const BoxesPage& entry : request.pages)
    onPage(request.handle, entry.page, [&](pdf_page* page) {
      if (entry.newBox) {
        const fz_rect box = rectOf(*entry.newBox);
        guarded("Could not set the page boxes", [&] {
          fz_context* ctx = context();
          // Both boxes get the same rectangle; an old crop box would otherwise go on hiding the
          // area that the new media box adds.
          pdf_dict_put_rect(ctx, page->obj, PDF_NAME(MediaBox), box);
          pdf_dict_put_rect(ctx, page->obj, PDF_NAME(CropBox), box);
        });
      }
      for (const FreeTextAnnot& box : entry.boxes) {
        if (!fonts.resources.p) makeFonts(doc, fonts);
        writeFreeText(page, box, fonts.resources.p);
      }
    });
  // Runs once after the pages, and only when fonts were made, so a document without new text boxes
  // keeps its form defaults untouched.
  if (fonts.helvetica.p) bindHelvetica(doc, fonts.helvetica.p);
}

}  // namespace plumwick

namespace plumwick {
namespace {

using namespace plumwick::mupdf;

// Fixed notation with a point, because PDF has no exponents: 0.5 becomes "0.5000", and a tiny
// value becomes "0.0000" rather than something like 1e-05.
QByteArray num(double v) {
  return QByteArray::number(v, 'f', 4);
}

void writeStamp(pdf_page* page, const StampAnnot& stamp, const QByteArray& tagUtf8) {
  const ExportLayer& layer = stamp.layer;
  const PdfBox& rect = stamp.rect;
  // The engine keeps pixels premultiplied, red first.
  QByteArray rgba(layer.pixels.size(), Qt::Uninitialized);
  const auto* in = reinterpret_cast<const unsigned char*>(layer.pixels.constData());
  auto* out = reinterpret_cast<unsigned char*>(rgba.data());
  // Swaps blue and red and multiplies by alpha, where the added 127 rounds to the nearest value:
  // 200 at alpha 128 gives 25727 / 255 = 100. Alpha 255 leaves a channel as it is, alpha 0 makes
  // it 0.
  for (qsizetype i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned a = in[i + 3];
    out[i] = static_cast<unsigned char>((in[i + 2] * a + 127) / 255);
    out[i + 1] = static_cast<unsigned char>((in[i + 1] * a + 127) / 255);
    out[i + 2] = static_cast<unsigned char>((in[i] * a + 127) / 255);
    out[i + 3] = static_cast<unsigned char>(a);
  }
  // An image is drawn into the unit square, and the matrix before "cm" stretches that square to
  // its place. The q and Q pair keeps the change inside this drawing.
  QByteArray ops = "q ";
  for (const double v : stamp.matrix) ops += num(v) + " ";
  ops += "cm /I0 Do Q";
  AnnotOwner annot;
  ObjOwner res;
  PixmapOwner pixmap;
  ImageOwner image;
  guarded("Could not write a picture stamp", [&] {
    fz_context* ctx = context();
    pixmap.p = fz_new_pixmap(ctx, fz_device_rgb(ctx), layer.width, layer.height, nullptr, 1);
    // Source rows are packed, while the pixmap has its own stride; hence the copy row by row.
    const size_t row = size_t(layer.width) * 4;
    for (int y = 0; y < layer.height; ++y)
      std::memcpy(pixmap.p->samples + size_t(y) * size_t(pixmap.p->stride), out + size_t(y) * row, row);
    image.p = fz_new_image_from_pixmap(ctx, pixmap.p, nullptr);
    annot.p = pdf_create_annot_raw(ctx, page, PDF_ANNOT_STAMP);
    pdf_obj* obj = pdf_annot_obj(ctx, annot.p);
    pdf_dict_put(ctx, obj, PDF_NAME(P), page->obj);
    pdf_dict_put_rect(ctx, obj, PDF_NAME(Rect), rectOf(rect));
    tag(ctx, obj, tagUtf8.constData());
    // The same text as formulaStampSubject, by which takeForeignOn recognises these stamps and
    // removes them. The two must stay equal.
    if (layer.formula) putText(ctx, obj, "Subj", "Plumwick formula");
    res.p = pdf_new_dict(ctx, page->doc, 1);
    pdf_obj* xobjects = pdf_dict_put_dict(ctx, res.p, PDF_NAME(XObject), 1);
    // The name must match the /I0 in the content above.
    pdf_dict_puts_drop(ctx, xobjects, "I0", pdf_add_image(ctx, page->doc, image.p));
    setAppearance(ctx, annot.p, rect, res.p, ops);
  });
}

}  // namespace

void insertLayersOn(const LayersRequest& request) {
  // Called for its error alone: onPage swallows a failed load, so a document that is not open
  // would otherwise pass without notice.
  document(request.handle);
  const QByteArray tagUtf8 = ourAnnotationTag.toUtf8();
  for (const StampAnnot& stamp : request.stamps) {
    const ExportLayer& layer = stamp.layer;
    // writeStamp computes its reads from width and height, so a layer whose bytes do not match is
    // skipped: 10 x 10 pixels need exactly 400.
    if (layer.width <= 0 || layer.height <= 0 || layer.pixels.size() != qsizetype(layer.width) * layer.height * 4)
      continue;
    onPage(request.handle, stamp.page, [&](pdf_page* page) { writeStamp(page, stamp, tagUtf8); });
  }
}

}  // namespace plumwick
