#include "app/pdf/adopt_batches.h"

#include <algorithm>
#include <cmath>

#include "app/pdf/mupdf_guard.h"
#include "app/pdf/pdf_batches.h"
#include "app/pdf/pdf_document.h"

namespace plumwick {
namespace {

using namespace plumwick::mupdf;

enum class Kind { other, ink, highlight, freeText, stamp };

// The numbers of an array; entries that are no number count as 0. Nothing
// for anything that is no array.
std::optional<std::vector<double>> numbers(pdf_obj* array) {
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
  for (double& v : out)
    if (!std::isfinite(v)) v = 0;
  return out;
}

std::uint32_t component(double v) {
  return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// The /C colour: gray, RGB or CMYK; always opaque, its /CA is not taken over.
std::optional<std::uint32_t> colorOf(pdf_obj* annot) {
  pdf_obj* c = nullptr;
  guarded("Could not read an annotation", [&] { c = pdf_dict_get(context(), annot, PDF_NAME(C)); });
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
      r = 1 - std::min(1.0, (*v)[0] + k), g = 1 - std::min(1.0, (*v)[1] + k), b = 1 - std::min(1.0, (*v)[2] + k);
      break;
    }
    default:
      return std::nullopt;
  }
  return 0xFF000000u | component(r) << 16 | component(g) << 8 | component(b);
}

// The border width: /BS /W where given (it overrides /Border), else the
// third entry of /Border; only a width above 0.
std::optional<double> widthOf(pdf_obj* annot) {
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
    if (!v || v->size() < 2) continue;
    QVector<QPointF> points;
    for (std::size_t j = 0; j + 1 < v->size(); j += 2) points.append(QPointF((*v)[j], (*v)[j + 1]));
    ink.paths.push_back(std::move(points));
  }
  if (ink.paths.empty()) return std::nullopt;
  ink.color = colorOf(annot);
  ink.width = widthOf(annot);
  return ink;
}

std::optional<ForeignHighlight> takeHighlight(pdf_obj* annot) {
  pdf_obj* quads = nullptr;
  guarded("Could not read a highlight annotation",
          [&] { quads = pdf_dict_get(context(), annot, PDF_NAME(QuadPoints)); });
  const auto v = numbers(quads);
  if (!v) return std::nullopt;
  ForeignHighlight h;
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

std::optional<ForeignText> takeFreeText(pdf_obj* annot) {
  ForeignText t;
  t.contents = annotString(annot, "Contents");
  t.contents.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  t.contents = t.contents.trimmed();
  if (t.contents.isEmpty()) return std::nullopt;
  pdf_obj* rect = nullptr;
  guarded("Could not read a text annotation", [&] { rect = pdf_dict_get(context(), annot, PDF_NAME(Rect)); });
  const auto r = numbers(rect);
  if (!r || r->size() != 4) return std::nullopt;
  t.rect = {std::min((*r)[0], (*r)[2]), std::min((*r)[1], (*r)[3]), std::max((*r)[0], (*r)[2]),
            std::max((*r)[1], (*r)[3])};
  t.markdown = annotString(annot, "PlumwickText");
  t.appearance = annotString(annot, "DA");
  return t;
}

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

// Takes from one page; nothing when the page cannot be found.
std::optional<ForeignPage> takePage(PdfHandle handle, pdf_document* doc, int index) {
  ForeignPage out;
  out.page = index;
  try {
    out.info = pdfwork::pageInfo(handle, index);
  } catch (const PdfError&) {
    return std::nullopt;
  }
  pdf_obj* annots = nullptr;
  int count = 0;
  guarded("Could not read the page's annotations", [&] {
    fz_context* ctx = context();
    annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, index), PDF_NAME(Annots));
    count = pdf_is_array(ctx, annots) ? pdf_array_len(ctx, annots) : 0;
  });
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
        taken = annotString(annot, "Subj") == formulaStampSubject;
        break;
      case Kind::other:
        break;
    }
    if (taken) removals.push_back(at);
  }
  for (const int at : removals)
    guarded("Could not remove an annotation", [&] { pdf_array_delete(context(), annots, at); });
  std::reverse(out.inks.begin(), out.inks.end());
  std::reverse(out.highlights.begin(), out.highlights.end());
  std::reverse(out.texts.begin(), out.texts.end());
  if (!out.highlights.empty()) out.text = pdfwork::pageText(handle, index);
  if (out.isEmpty()) return std::nullopt;
  return out;
}

}  // namespace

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
