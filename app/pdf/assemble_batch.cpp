#include "app/pdf/assemble_batch.h"

#include <algorithm>
#include <map>
#include <set>

#include "app/pdf/mupdf_guard.h"

namespace plumwick {

using namespace mupdf;

namespace {

// Every page of the base that does not appear in the output goes, from the
// highest index down, so the lower indexes stay valid.
void dropUnused(fz_context* ctx, pdf_document* base, const std::set<int>& kept) {
  for (int i = pdf_count_pages(ctx, base) - 1; i >= 0; --i)
    if (!kept.count(i)) pdf_delete_page(ctx, base, i);
}

// Copies of a page's annotations for a copy of that page: the engine's page
// copy leaves /Annots out. Links between the annotations (popups, replies)
// are kept when both ends come along; /P names the new page. Each engine
// step runs in its own guarded() so that no C++ object lives inside a try.
void copyAnnots(pdf_graft_map* map, pdf_document* to, pdf_obj* fromPage, pdf_obj* toPage) {
  fz_context* ctx = context();
  static pdf_obj* const links[] = {PDF_NAME(Popup), PDF_NAME(Parent), PDF_NAME(IRT)};
  std::vector<pdf_obj*> sources;
  guarded("Could not read the annotations", [&] {
    pdf_obj* annots = pdf_dict_get(ctx, fromPage, PDF_NAME(Annots));
    for (int i = 0; i < pdf_array_len(ctx, annots); ++i) sources.push_back(pdf_array_get(ctx, annots, i));
  });
  if (sources.empty()) return;
  std::map<int, pdf_obj*> copied;                   // source object number to its copy
  std::vector<std::pair<pdf_obj*, pdf_obj*>> made;  // (source, copy), copies kept
  pdf_obj* list = nullptr;
  std::exception_ptr thrown;
  try {
    guarded("Could not copy the annotations", [&] { list = pdf_new_array(ctx, to, int(sources.size())); });
    for (pdf_obj* annot : sources) {
      bool isDict = false;
      guarded("Could not copy an annotation", [&] { isDict = pdf_is_dict(ctx, annot); });
      if (!isDict) continue;
      pdf_obj* shallow = nullptr;
      pdf_obj* grafted = nullptr;
      pdf_obj* added = nullptr;
      try {
        guarded("Could not copy an annotation", [&] {
          shallow = pdf_copy_dict(ctx, annot);
          pdf_dict_del(ctx, shallow, PDF_NAME(P));
          for (pdf_obj* key : links) pdf_dict_del(ctx, shallow, key);
        });
        guarded("Could not copy an annotation",
                [&] { grafted = map ? pdf_graft_mapped_object(ctx, map, shallow) : pdf_keep_obj(ctx, shallow); });
        guarded("Could not copy an annotation", [&] { added = pdf_add_object(ctx, to, grafted); });
        guarded("Could not copy an annotation", [&] {
          pdf_dict_put(ctx, added, PDF_NAME(P), toPage);
          pdf_array_push(ctx, list, added);
        });
        made.emplace_back(annot, added);
        added = nullptr;
        if (pdf_is_indirect(ctx, annot)) copied[pdf_to_num(ctx, annot)] = made.back().second;
      } catch (...) {
        thrown = std::current_exception();
      }
      pdf_drop_obj(ctx, added);
      pdf_drop_obj(ctx, grafted);
      pdf_drop_obj(ctx, shallow);
      if (thrown) break;
    }
    if (!thrown)
      for (auto& [source, copy] : made)
        for (pdf_obj* key : links) {
          pdf_obj* target = nullptr;
          guarded("Could not link the annotations", [&] { target = pdf_dict_get(ctx, source, key); });
          if (!target || !pdf_is_indirect(ctx, target)) continue;
          auto found = copied.find(pdf_to_num(ctx, target));
          if (found != copied.end())
            guarded("Could not link the annotations", [&] { pdf_dict_put(ctx, copy, key, found->second); });
        }
    if (!thrown) guarded("Could not copy the annotations", [&] { pdf_dict_put(ctx, toPage, PDF_NAME(Annots), list); });
  } catch (...) {
    thrown = std::current_exception();
  }
  for (auto& [source, copy] : made) pdf_drop_obj(ctx, copy);
  pdf_drop_obj(ctx, list);
  if (thrown) std::rethrow_exception(thrown);
}

}  // namespace

void assembleOn(const AssembleRequest& request) {
  pdf_document* base = document(request.base);
  fz_context* ctx = context();

  int baseCount = 0;
  guarded("Could not count the pages", [&] { baseCount = pdf_count_pages(ctx, base); });
  std::set<int> kept;
  std::vector<int> firstOrder;  // old base indexes in order of first showing
  for (const auto& [doc, index] : request.pages) {
    if (doc != request.base) continue;
    if (index < 0 || index >= baseCount)
      throw PdfError(QStringLiteral("PDFium could not copy page %1 into the export").arg(index + 1));
    if (kept.insert(index).second) firstOrder.push_back(index);
  }
  for (const auto& [doc, index] : request.pages)
    if (doc != request.base) document(doc);  // an unknown handle fails before anything changes

  guarded("Could not drop the pages the export leaves out", [&] { dropUnused(ctx, base, kept); });

  // After the drop the kept pages stand in ascending order of their old
  // indexes; position of old index i is its rank among the kept.
  std::vector<int> ascending(kept.begin(), kept.end());
  if (!std::is_sorted(firstOrder.begin(), firstOrder.end())) {
    bool failed = false;
    std::vector<pdf_obj*> objects;  // kept while the pages leave and come back
    try {
      for (int old : firstOrder) {
        const int at = int(std::lower_bound(ascending.begin(), ascending.end(), old) - ascending.begin());
        guarded("Could not order the pages",
                [&] { objects.push_back(pdf_keep_obj(ctx, pdf_lookup_page_obj(ctx, base, at))); });
      }
      for (int i = int(objects.size()) - 1; i >= 0; --i)
        guarded("Could not order the pages", [&] { pdf_delete_page(ctx, base, i); });
      for (int i = 0; i < int(objects.size()); ++i)
        guarded("Could not order the pages", [&] { pdf_insert_page(ctx, base, i, objects[size_t(i)]); });
    } catch (...) {
      failed = true;
    }
    for (pdf_obj* o : objects) pdf_drop_obj(ctx, o);
    if (failed) throw PdfError(QStringLiteral("PDFium could not put the pages in order"));
  }
  // Current position of each kept page, now in first-showing order.
  std::map<int, int> position;
  for (int i = 0; i < int(firstOrder.size()); ++i) position[firstOrder[size_t(i)]] = i;

  std::map<PdfHandle, pdf_graft_map*> maps;
  std::set<int> placed;
  std::exception_ptr thrown;
  int k = 0;
  try {
    for (const auto& [doc, index] : request.pages) {
      if (doc == request.base && placed.insert(index).second) {
        ++k;
        continue;
      }
      bool failed = false;
      try {
        if (doc == request.base) {
          // A second showing of a base page: a page of its own that shares
          // the first one's content and resources.
          const int at = position[index];
          pdf_obj* original = nullptr;
          pdf_obj* copy = nullptr;
          pdf_obj* added = nullptr;
          try {
            guarded("Could not copy a page", [&] {
              original = pdf_lookup_page_obj(ctx, base, at);
              copy = pdf_copy_dict(ctx, original);
              // What the page inherits from its tree must stay with the copy.
              for (pdf_obj* key : {PDF_NAME(Resources), PDF_NAME(MediaBox), PDF_NAME(CropBox), PDF_NAME(Rotate)})
                if (!pdf_dict_get(ctx, copy, key))
                  if (pdf_obj* inherited = pdf_dict_get_inheritable(ctx, original, key))
                    pdf_dict_put(ctx, copy, key, inherited);
              pdf_dict_del(ctx, copy, PDF_NAME(Parent));
              pdf_dict_del(ctx, copy, PDF_NAME(Annots));
            });
            guarded("Could not copy a page", [&] { added = pdf_add_object(ctx, base, copy); });
            copyAnnots(nullptr, base, original, added);
            guarded("Could not copy a page", [&] { pdf_insert_page(ctx, base, k, added); });
          } catch (...) {
            failed = true;
          }
          pdf_drop_obj(ctx, added);
          pdf_drop_obj(ctx, copy);
        } else {
          pdf_graft_map*& map = maps[doc];
          pdf_document* from = document(doc);
          pdf_obj* fromPage = nullptr;
          pdf_obj* toPage = nullptr;
          guarded("Could not copy a page", [&] {
            if (!map) map = pdf_new_graft_map(ctx, base);
            if (index < 0 || index >= pdf_count_pages(ctx, from)) fz_throw(ctx, FZ_ERROR_GENERIC, "no such page");
            pdf_graft_mapped_page(ctx, map, k, from, index);
            fromPage = pdf_lookup_page_obj(ctx, from, index);
            toPage = pdf_lookup_page_obj(ctx, base, k);
          });
          copyAnnots(map, base, fromPage, toPage);
        }
      } catch (...) {
        failed = true;
      }
      if (failed) throw PdfError(QStringLiteral("PDFium could not copy page %1 into the export").arg(index + 1));
      // Pages placed before a kept base page push it one on.
      for (auto& [old, at] : position)
        if (at >= k) ++at;
      ++k;
    }
  } catch (...) {
    thrown = std::current_exception();
  }
  for (auto& [doc, map] : maps) pdf_drop_graft_map(ctx, map);
  if (thrown) std::rethrow_exception(thrown);
}

}  // namespace plumwick
