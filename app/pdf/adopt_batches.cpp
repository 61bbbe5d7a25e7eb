/*
 * Goes through the wanted pages one by one, lifts foreign inks, highlights and text boxes into
 * plain values and deletes from the page what it lifted. For one page, takePage reads the
 * geometry, lets takeOverlay cut a page-sized picture out of the content, then walks the
 * annotation array. A take function that returns nothing leaves its annotation in the file. The
 * picture search runs the engine's content filter up to twice with one shared OverlayScan: the
 * first pass chooses, the second removes. Failures inside guarded() come out as PdfError, which
 * skips a step or a page, or ends the batch.
 */
#include "app/pdf/adopt_batches.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/pdf/mupdf_guard.h"
#include "app/pdf/pdf_batches.h"
#include "app/pdf/pdf_document.h"

namespace plumwick {
namespace {

using namespace plumwick::mupdf;

// The subtypes that takePage handles; `other` stands for all the rest, which it leaves alone.
enum class Kind { other, ink, highlight, freeText, stamp };

// The numbers of an array; entries that are no number count as 0. Nothing
// for anything that is no array.
std::optional<std::vector<double>> numbers(pdf_obj* array) {
  // Stays -1 for a missing key or another type, so that an empty array, with a count of 0, still
  // comes back as an empty vector and not as nothing.
  int count = -1;
  guarded("Could not read an annotation", [&] {
    fz_context* ctx = context();
    if (pdf_is_array(ctx, array)) count = pdf_array_len(ctx, array);
  });
  if (count < 0) return std::nullopt;
  std::vector<double> out(std::size_t(count), 0.0);
  guarded("Could not read an annotation", [&] {
    fz_context* ctx = context();
    for (int i = 0; i < count; ++i) out[std::size_t(i)] = pdf_to_real(ctx, pdf_array_get(ctx, array, i));
  });
  // Infinity and NaN become 0 as well, so that the callers clamp, round and compare finite values.
  for (double& v : out)
    if (!std::isfinite(v)) v = 0;
  return out;
}

// Clamps before scaling, so that the result fits one byte and can be shifted into an ARGB value:
// 0.5 gives 127.5 and so 128, 1.7 gives 255.
std::uint32_t component(double v) {
  return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// The /C colour: gray, RGB or CMYK; always opaque, its /CA is not taken over.
std::optional<std::uint32_t> colorOf(pdf_obj* annot) {
  pdf_obj* c = nullptr;
  guarded("Could not read an annotation", [&] { c = pdf_dict_get(context(), annot, PDF_NAME(C)); });
  // Without a /C entry c is null and numbers() gives nothing; an empty array ends in the default
  // case below. Both mean that no colour is named.
  const std::optional<std::vector<double>> v = numbers(c);
  if (!v) return std::nullopt;
  double r = 0, g = 0, b = 0;
  switch (v->size()) {
    case 1:
      r = g = b = (*v)[0];
      break;
    case 3:
      r = (*v)[0], g = (*v)[1], b = (*v)[2];
      break;
    case 4: {
      const double k = (*v)[3];
      // Each channel is what the ink and the black leave of white, their sum capped at 1: CMYK 0 1
      // 1 0 gives red, 0 0 0 1 gives black.
      r = 1 - std::min(1.0, (*v)[0] + k), g = 1 - std::min(1.0, (*v)[1] + k), b = 1 - std::min(1.0, (*v)[2] + k);
      break;
    }
    default:
      return std::nullopt;
  }
  return 0xFF000000u | component(r) << 16 | component(g) << 8 | component(b);
}

// The stroke colour that an annotation's own appearance draws with: the first
// one set before anything is painted, black (the default) when none is.
// Nothing without an appearance stream.
std::optional<std::uint32_t> appearanceColor(pdf_obj* annot) {
  // Splits the stream at white space and reads it like a stack machine: numbers are pushed, a
  // stroke colour operator takes them from the end, other words clear them. In "2 w 1 0 0 RG" the
  // 2 is gone by the time RG comes, and the result is 0xFFFF0000.
  BufferOwner data;
  guarded("Could not read an annotation's appearance", [&] {
    fz_context* ctx = context();
    pdf_obj* normal = pdf_dict_getp(ctx, annot, "AP/N");
    if (pdf_is_stream(ctx, normal)) data.p = pdf_load_stream(ctx, normal);
  });
  if (!data.p) return std::nullopt;
  unsigned char* bytes = nullptr;
  const size_t size = fz_buffer_storage(context(), data.p, &bytes);
  const QList<QByteArray> tokens =
      QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size)).simplified().split(' ');
  // Operators that paint paths, text, pictures or shadings. Meeting one before a stroke colour
  // means that the default black was in force.
  static const QList<QByteArray> painting{"S",  "s",  "f",  "F", "f*", "B",  "B*", "b",
                                          "b*", "Tj", "TJ", "'", "\"", "Do", "sh", "BI"};
  std::vector<double> stack;
  for (const QByteArray& token : tokens) {
    bool number = false;
    const double v = token.toDouble(&number);
    if (number && std::isfinite(v)) {
      // Clamping suits colour operands. Coordinates and line widths lose their value here, but
      // they are thrown away with their operator anyway.
      stack.push_back(std::clamp(v, 0.0, 1.0));
      continue;
    }
    const std::size_t n = stack.size();
    // The operand count is tested first, so a colour operator with too few numbers before it falls
    // through to the clear instead of reading before the start of the stack.
    if (token == "G" && n >= 1) {
      const std::uint32_t g = component(stack[n - 1]);
      return 0xFF000000u | g << 16 | g << 8 | g;
    }
    if (token == "RG" && n >= 3)
      return 0xFF000000u | component(stack[n - 3]) << 16 | component(stack[n - 2]) << 8 | component(stack[n - 1]);
    if (token == "K" && n >= 4) {
      const double k = stack[n - 1];
      return 0xFF000000u | component(1 - std::min(1.0, stack[n - 4] + k)) << 16 |
             component(1 - std::min(1.0, stack[n - 3] + k)) << 8 | component(1 - std::min(1.0, stack[n - 2] + k));
    }
    if (painting.contains(token)) return 0xFF000000u;
    // Operands belong to the operator right after them; without the clear, leftovers of an earlier
    // operator could count towards a later colour.
    stack.clear();
  }
  return 0xFF000000u;
}

// The border width: /BS /W where given (it overrides /Border), else the
// third entry of /Border; only a width above 0.
std::optional<double> widthOf(pdf_obj* annot) {
  // Kept apart from the value because a /BS width of 0 must still win: with /W 0 and a /Border of
  // 0 0 3 the result is none, not 3.
  bool hasBs = false;
  double bs = 0;
  pdf_obj* border = nullptr;
  guarded("Could not read an annotation", [&] {
    fz_context* ctx = context();
    pdf_obj* w = pdf_dict_get(ctx, pdf_dict_get(ctx, annot, PDF_NAME(BS)), PDF_NAME(W));
    hasBs = pdf_is_number(ctx, w);
    if (hasBs) bs = pdf_to_real(ctx, w);
    border = pdf_dict_get(ctx, annot, PDF_NAME(Border));
  });
  double width = 0;
  if (hasBs) {
    width = bs;
  } else if (const auto b = numbers(border); b && b->size() >= 3) {
    width = (*b)[2];
  }
  if (std::isfinite(width) && width > 0) return width;
  return std::nullopt;
}

// Paths come first, since an ink without a usable one is not taken at all. The colour falls back
// from /C to the annotation's own appearance; when neither gives one, it stays empty.
std::optional<ForeignInk> takeInk(pdf_obj* annot) {
  pdf_obj* list = nullptr;
  int count = 0;
  guarded("Could not read an ink annotation", [&] {
    fz_context* ctx = context();
    list = pdf_dict_get(ctx, annot, PDF_NAME(InkList));
    count = pdf_is_array(ctx, list) ? pdf_array_len(ctx, list) : 0;
  });
  ForeignInk ink;
  for (int i = 0; i < count; ++i) {
    pdf_obj* path = nullptr;
    guarded("Could not read an ink annotation", [&] { path = pdf_array_get(context(), list, i); });
    const auto v = numbers(path);
    // Skipping paths with less than one pair of numbers keeps the entries of ink.paths from being
    // empty.
    if (!v || v->size() < 2) continue;
    QVector<QPointF> points;
    // Takes whole pairs only: five numbers give two points and the fifth is dropped.
    for (std::size_t j = 0; j + 1 < v->size(); j += 2) points.append(QPointF((*v)[j], (*v)[j + 1]));
    ink.paths.push_back(std::move(points));
  }
  if (ink.paths.empty()) return std::nullopt;
  ink.color = colorOf(annot);
  if (!ink.color) ink.color = appearanceColor(annot);
  ink.width = widthOf(annot);
  return ink;
}

// Unlike an ink, a highlight without a usable /C stays without a colour; its appearance is not
// searched.
std::optional<ForeignHighlight> takeHighlight(pdf_obj* annot) {
  pdf_obj* quads = nullptr;
  guarded("Could not read a highlight annotation",
          [&] { quads = pdf_dict_get(context(), annot, PDF_NAME(QuadPoints)); });
  const auto v = numbers(quads);
  if (!v) return std::nullopt;
  ForeignHighlight h;
  // Eight numbers, as four x y pairs, make one quadrilateral. A shorter rest is dropped, so 17
  // numbers give two.
  for (std::size_t i = 0; i + 7 < v->size(); i += 8) {
    std::array<QPointF, 4> q;
    for (std::size_t k = 0; k < 4; ++k) q[k] = QPointF((*v)[i + 2 * k], (*v)[i + 2 * k + 1]);
    h.quads.append(q);
  }
  if (h.quads.isEmpty()) return std::nullopt;
  h.color = colorOf(annot);
  h.author = annotString(annot, "T");
  return h;
}

// Text and rectangle are both required. The "PlumwickText" and "DA" values are passed on as read
// and have no say in whether the box is taken.
std::optional<ForeignText> takeFreeText(pdf_obj* annot) {
  ForeignText t;
  t.contents = annotString(annot, "Contents");
  // CRLF is replaced first, as a unit; starting with the lone CR would turn each pair into two
  // line ends.
  t.contents.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  t.contents = t.contents.trimmed();
  if (t.contents.isEmpty()) return std::nullopt;
  pdf_obj* rect = nullptr;
  guarded("Could not read a text annotation", [&] { rect = pdf_dict_get(context(), annot, PDF_NAME(Rect)); });
  const auto r = numbers(rect);
  if (!r || r->size() != 4) return std::nullopt;
  // The corners may be stored in either order, so they are sorted: 200 80 100 50 becomes 100 50 to
  // 200 80.
  t.rect = {std::min((*r)[0], (*r)[2]), std::min((*r)[1], (*r)[3]), std::max((*r)[0], (*r)[2]),
            std::max((*r)[1], (*r)[3])};
  t.markdown = annotString(annot, "PlumwickText");
  t.appearance = annotString(annot, "DA");
  return t;
}

// An annotation without a subtype matches none of the names and stays `other`.
Kind kindOf(pdf_obj* annot) {
  Kind kind = Kind::other;
  guarded("Could not read an annotation", [&] {
    fz_context* ctx = context();
    pdf_obj* sub = pdf_dict_get(ctx, annot, PDF_NAME(Subtype));
    if (pdf_name_eq(ctx, sub, PDF_NAME(Ink)))
      kind = Kind::ink;
    else if (pdf_name_eq(ctx, sub, PDF_NAME(Highlight)))
      kind = Kind::highlight;
    else if (pdf_name_eq(ctx, sub, PDF_NAME(FreeText)))
      kind = Kind::freeText;
    else if (pdf_name_eq(ctx, sub, PDF_NAME(Stamp)))
      kind = Kind::stamp;
  });
  return kind;
}

// The state of one pass of the content filter over the page's images. Plain
// data: the filter calls back from inside the engine.
struct OverlayScan {
  // Set before the first pass; scanImage measures a picture's bounds against it.
  double pageArea = 0;
  int index = 0;      // the image the filter shows next
  int removeAt = -1;  // the second pass removes this image
  // Number of the picture that the pixmap and bounds below belong to, -1 while none has qualified.
  // The three change together.
  int chosen = -1;
  // Owned by the scan and released by PixmapDrop in takeOverlay.
  fz_pixmap* pixmap = nullptr;
  fz_rect bounds{};
};

// Reads the fourth byte, the alpha, of the sampled pixels. A picture of 100 x 100 pixels has 17 x
// 17 = 289 samples, so at least 145 must be clear and one inked. Alphas from 8 to 32 count as
// neither.
bool qualifies(const unsigned char* samples, int width, int height, std::ptrdiff_t stride) {
  long long all = 0, clear = 0, inked = 0;
  for (int y = 0; y < height; y += overlayRule::step)
    for (int x = 0; x < width; x += overlayRule::step) {
      const int alpha = samples[y * stride + std::ptrdiff_t(x) * 4 + 3];
      ++all;
      clear += alpha < overlayRule::clear;
      inked += alpha > overlayRule::inked;
    }
  return all > 0 && clear * 2 >= all && inked > 0;
}

// Draws the picture as the page would (its soft mask included) at its own
// resolution within the clamp; the kept pixmap of the last one that
// qualifies replaces any earlier one.
void scanImage(fz_context* ctx, OverlayScan& s, int at, fz_matrix ctm, fz_image* image) {
  const fz_rect b = fz_transform_rect(fz_unit_rect, ctm);
  const double bw = double(b.x1) - b.x0, bh = double(b.y1) - b.y0;
  // The comparisons are negated so that NaN is turned away too. The area test comes before any
  // drawing: on a page of 595 x 842 points the bounds must cover at least 450,891 square points.
  if (!(bw > 0 && bh > 0) || !(bw * bh >= overlayRule::cover * s.pageArea)) return;
  // The picture's own pixels per point across its width: 1190 pixels over 595 points give 2, while
  // 4760 pixels would give 8 and are held at 4.
  const double m =
      std::clamp(image->w >= 1 ? image->w / bw : 1.0, overlayRule::minResolution, overlayRule::maxResolution);
  const double w = std::round(bw * m), h = std::round(bh * m);
  if (!(w >= 1 && h >= 1) || w * h > double(overlayRule::maxPixels)) return;
  fz_pixmap* pix = nullptr;
  fz_device* dev = nullptr;
  // fz_try is built on setjmp; without fz_var the cleanup after an error could see stale values of
  // these two pointers.
  fz_var(pix);
  fz_var(dev);
  fz_try(ctx) {
    pix = fz_new_pixmap(ctx, fz_device_bgr(ctx), int(w), int(h), nullptr, 1);
    fz_clear_pixmap(ctx, pix);
    dev = fz_new_draw_device(ctx, fz_identity, pix);
    // Moves the top left corner of the bounds to pixel 0, 0 and turns the y axis down: y1 lands on
    // row 0, y0 on row bh * m.
    const fz_matrix toPixels = fz_make_matrix(float(m), 0, 0, float(-m), float(-b.x0 * m), float(b.y1 * m));
    // The filter's matrix puts the picture's first row at the top of the unit
    // square, as the content stream does; the draw device wants it at y = 0.
    const fz_matrix drawn = fz_concat(fz_pre_scale(fz_pre_translate(ctm, 0, 1), 1, -1), toPixels);
    if (image->mask) fz_clip_image_mask(ctx, dev, image->mask, drawn, fz_infinite_rect);
    fz_fill_image(ctx, dev, image, drawn, 1, fz_default_color_params);
    if (image->mask) fz_pop_clip(ctx, dev);
    // Closing completes the drawing, so it has to come before the samples are read.
    fz_close_device(ctx, dev);
    if (qualifies(fz_pixmap_samples(ctx, pix), int(w), int(h), fz_pixmap_stride(ctx, pix))) {
      // Lets go of the earlier choice and takes over the new pixmap; clearing pix keeps the
      // cleanup below from dropping what the scan now owns.
      fz_drop_pixmap(ctx, s.pixmap);
      s.pixmap = pix;
      pix = nullptr;
      s.bounds = b;
      s.chosen = at;
    }
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_pixmap(ctx, pix);
  }
  fz_catch(ctx) {
    // A picture that cannot be drawn is passed over.
  }
}

// Numbers the pictures in the order in which the engine shows them. That number is the only link
// between the two passes, so both have to start at 0 on the same content. Returning null takes the
// picture out of the content.
fz_image* filterImage(fz_context* ctx, void* opaque, fz_matrix ctm, const char*, fz_image* image) {
  OverlayScan& s = *static_cast<OverlayScan*>(opaque);
  const int at = s.index++;
  // The image handed back stays the filter's own: no reference is added.
  if (s.removeAt >= 0) return at == s.removeAt ? nullptr : image;
  scanImage(ctx, s, at, ctm, image);
  return image;
}

// A null value means that the page had no such entry of its own. The key is then deleted, because
// resources left there by the filter would hide those inherited from a parent node.
void putBack(fz_context* ctx, pdf_obj* page, pdf_obj* key, pdf_obj* value) {
  if (value)
    pdf_dict_put(ctx, page, key, value);
  else
    pdf_dict_del(ctx, page, key);
}

// Runs the content filter over the page; the first pass puts the page's
// content and resources back as they were, so that nothing changes unless
// a picture is taken.
void filterPage(pdf_document* doc, pdf_page* page, OverlayScan& scan, bool dry) {
  // Holds references of its own: once the filter replaces an entry, the page lets go of the old
  // object, which must still exist to be put back.
  ObjOwner contents, resources;
  guarded("Could not read the page's content", [&] {
    fz_context* ctx = context();
    contents.p = pdf_keep_obj(ctx, pdf_dict_get(ctx, page->obj, PDF_NAME(Contents)));
    resources.p = pdf_keep_obj(ctx, pdf_dict_get(ctx, page->obj, PDF_NAME(Resources)));
  });
  pdf_filter_options options{};
  options.opaque = &scan;
  options.image_filter = filterImage;
  options.sanitize = 1;
  std::optional<PdfError> failed;
  // The error is held until the entries are restored and then thrown again, so a failed second
  // pass restores them too.
  try {
    guarded("Could not write the page's content", [&] { pdf_filter_page_contents(context(), doc, page, &options); });
  } catch (const PdfError& e) {
    failed = e;
  }
  if (dry || failed)
    guarded("Could not write the page's content", [&] {
      fz_context* ctx = context();
      putBack(ctx, page->obj, PDF_NAME(Contents), contents.p);
      putBack(ctx, page->obj, PDF_NAME(Resources), resources.p);
    });
  if (failed) throw *failed;
}

bool isImage(fz_context* ctx, pdf_obj* xobject) {
  return pdf_name_eq(ctx, pdf_dict_get(ctx, xobject, PDF_NAME(Subtype)), PDF_NAME(Image));
}

// Only a picture that the page's own content draws can be taken: one among
// its resources or one inline. Pages without (most of a worksheet) skip
// the filter, which reads and writes the whole content.
bool mayDrawPicture(pdf_document* doc, int index) {
  // The early returns leave this true; only a search that reaches its end without a find sets it
  // to false.
  bool may = true;
  guarded("Could not read the page's content", [&] {
    fz_context* ctx = context();
    pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
    // Resources may stand on a parent node of the page tree, where a plain lookup on the page
    // would miss them.
    pdf_obj* xobjects = pdf_dict_get(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources)), PDF_NAME(XObject));
    for (int i = 0, n = pdf_dict_len(ctx, xobjects); i < n; ++i)
      if (isImage(ctx, pdf_dict_get_val(ctx, xobjects, i))) return;
    pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
    // /Contents is one stream or an array of them. A lone stream is treated as a list of one, and
    // a missing entry fails the stream test below.
    const int parts = pdf_is_array(ctx, contents) ? pdf_array_len(ctx, contents) : 1;
    for (int i = 0; i < parts; ++i) {
      pdf_obj* part = pdf_is_array(ctx, contents) ? pdf_array_get(ctx, contents, i) : contents;
      if (!pdf_is_stream(ctx, part)) continue;
      BufferOwner bytes;
      bytes.p = pdf_load_stream(ctx, part);
      unsigned char* data = nullptr;
      const std::size_t size = fz_buffer_storage(ctx, bytes.p, &data);
      if (mayHoldInlinePicture(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)))) return;
    }
    may = false;
  });
  return may;
}

// Takes the overlay picture of a page that is not turned.
void takeOverlay(PdfHandle handle, pdf_document* doc, int index, ForeignPage& out) {
  // Relies on the info that takePage has filled in before. An empty box is refused because with an
  // area of 0 the cover test would let any picture with bounds pass.
  const PdfBox& box = out.info.boundingBox;
  if (out.info.rotation != 0 || box.isEmpty()) return;
  try {
    if (!mayDrawPicture(doc, index)) return;
  } catch (const PdfError&) {
    // The filter below reads the content again and decides.
  }
  PageOwner page;
  loadPage(handle, index, page);
  OverlayScan scan;
  scan.pageArea = box.width() * box.height();
  // Releases the pixmap on every way out of the function, also when the second pass throws.
  struct PixmapDrop {
    OverlayScan& s;
    ~PixmapDrop() {
      if (s.pixmap) fz_drop_pixmap(context(), s.pixmap);
    }
  } drop{scan};
  try {
    filterPage(doc, page.p, scan, true);
  } catch (const PdfError&) {
    return;  // content the filter cannot read keeps its pictures
  }
  if (scan.chosen < 0) return;
  // From here filterImage removes instead of choosing. The count must start again at 0; going on
  // from the first pass, it would not reach the chosen number again.
  scan.removeAt = scan.chosen;
  scan.index = 0;
  // An error here is passed on, and the overlay is stored only afterwards, so it is not handed out
  // when its removal failed.
  filterPage(doc, page.p, scan, false);
  fz_context* ctx = context();
  PdfPixels pixels;
  pixels.width = fz_pixmap_width(ctx, scan.pixmap);
  pixels.height = fz_pixmap_height(ctx, scan.pixmap);
  const unsigned char* samples = fz_pixmap_samples(ctx, scan.pixmap);
  const std::ptrdiff_t stride = fz_pixmap_stride(ctx, scan.pixmap);
  pixels.bgra.resize(qsizetype(pixels.width) * pixels.height * 4);
  // Copied row by row because the engine's stride may be wider than the pixels, while the result
  // has to be packed.
  for (int y = 0; y < pixels.height; ++y)
    std::memcpy(pixels.bgra.data() + qsizetype(y) * pixels.width * 4, samples + y * stride,
                std::size_t(pixels.width) * 4);
  out.overlay = std::move(pixels);
  out.overlayBounds = toBox(scan.bounds);
}

// Takes from one page; nothing when the page cannot be found.
std::optional<ForeignPage> takePage(PdfHandle handle, pdf_document* doc, int index) {
  ForeignPage out;
  out.page = index;
  try {
    out.info = pdfwork::pageInfo(handle, index);
  } catch (const PdfError&) {
    return std::nullopt;
  }
  takeOverlay(handle, doc, index, out);
  pdf_obj* annots = nullptr;
  int count = 0;
  guarded("Could not read the page's annotations", [&] {
    fz_context* ctx = context();
    annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, index), PDF_NAME(Annots));
    count = pdf_is_array(ctx, annots) ? pdf_array_len(ctx, annots) : 0;
  });
  // Filled during the walk and carried out after it, so the array keeps its length and positions
  // while it is being read.
  std::vector<int> removals;  // highest first
  // From the last down, so that the removals keep the positions still to come.
  for (int at = count - 1; at >= 0; --at) {
    pdf_obj* annot = nullptr;
    guarded("Could not read an annotation", [&] {
      annot = pdf_array_get(context(), annots, at);
      if (!pdf_is_dict(context(), annot)) annot = nullptr;
    });
    if (!annot) continue;
    bool taken = false;
    switch (kindOf(annot)) {
      case Kind::ink:
        if (auto ink = takeInk(annot)) out.inks.push_back(std::move(*ink)), taken = true;
        break;
      case Kind::highlight:
        if (auto h = takeHighlight(annot)) out.highlights.push_back(std::move(*h)), taken = true;
        break;
      case Kind::freeText:
        if (auto t = takeFreeText(annot)) out.texts.push_back(std::move(*t)), taken = true;
        break;
      case Kind::stamp:
        // Marks the stamp for removal without storing anything, so a page with nothing else to
        // take gives no entry although it was changed.
        taken = annotString(annot, "Subj") == formulaStampSubject;
        break;
      case Kind::other:
        break;
    }
    if (taken) removals.push_back(at);
  }
  // With annotations 1 and 3 of five taken, the list is 3, 1, and deleting 3 leaves 1 in place.
  // The other way round, the old 4 would be deleted instead of 3.
  for (const int at : removals)
    guarded("Could not remove an annotation", [&] { pdf_array_delete(context(), annots, at); });
  // The walk ran backwards; reversing brings each list into the order of the annotation array.
  std::reverse(out.inks.begin(), out.inks.end());
  std::reverse(out.highlights.begin(), out.highlights.end());
  std::reverse(out.texts.begin(), out.texts.end());
  if (!out.highlights.empty()) out.text = pdfwork::pageText(handle, index);
  if (out.isEmpty()) return std::nullopt;
  return out;
}

}  // namespace

// Compares whole tokens without parsing the content: "q BI /W 8" holds one, "/BI" and "ABI" do
// not. The start and the end of the content count as delimiters.
bool mayHoldInlinePicture(QByteArrayView content) {
  const auto delimits = [](char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0' || c == '(' || c == ')' ||
           c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' || c == '%';
  };
  for (qsizetype at = content.indexOf("BI"); at >= 0; at = content.indexOf("BI", at + 1)) {
    const bool before = at == 0 || (delimits(content[at - 1]) && content[at - 1] != '/');  // "/BI" is a name
    const bool after = at + 2 == content.size() || delimits(content[at + 2]);
    if (before && after) return true;
  }
  return false;
}

// The size is checked first because qualifies() trusts width and height when it computes where to
// read.
bool isOverlay(const PdfPixels& pixels) {
  if (pixels.isNull() || pixels.bgra.size() != qsizetype(pixels.width) * pixels.height * 4) return false;
  return qualifies(reinterpret_cast<const unsigned char*>(pixels.bgra.constData()), pixels.width, pixels.height,
                   std::ptrdiff_t(pixels.width) * 4);
}

// Loops over the document's pages rather than the request's, so numbers that are repeated or out
// of range have no effect and the result is in page order. An error that leaves takePage ends the
// batch; pages done before it keep their changes.
std::vector<ForeignPage> takeForeignOn(const TakeRequest& request) {
  pdf_document* doc = document(request.handle);
  int pages = 0;
  guarded("Could not read the page list", [&] { pages = pdf_count_pages(context(), doc); });
  std::vector<ForeignPage> out;
  for (int page = 0; page < pages; ++page) {
    if (request.pages && !request.pages->contains(page)) continue;
    if (auto taken = takePage(request.handle, doc, page)) out.push_back(std::move(*taken));
  }
  return out;
}

}  // namespace plumwick
