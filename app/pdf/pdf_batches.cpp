/*
 * Reads and changes embedded files and annotations of documents that are open on the worker.
 * Embedded files are reached by flattening the name tree into entries that remember their array
 * and position; reading, deleting and adding all start from that list. The annotation part counts
 * annotations, strips the tagged ones and finds where they lie in the file's bytes. The functions
 * that take a request unpack it and work on the document behind its handle. Changes are made to
 * the open document only; nothing here saves it.
 */
#include "app/pdf/pdf_batches.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "app/pdf/mupdf_guard.h"

namespace plumwick {
namespace {

using namespace plumwick::mupdf;

// Both end in a space because the name is appended. The first is for a name that is refused before
// anything changes, the second for a failure while storing.
const QString addFailed = "The PDF engine could not add the attachment ";
const QString writeFailed = "The PDF engine could not write the attachment ";

// Name trees of other programs may be deep or even cyclic; deeper ones are
// not followed.
constexpr int maxTreeDepth = 32;

// One entry of the embedded-files name tree: the Names array holding it, the
// position of its key there, and the key and filespec.
struct TreeEntry {
  // The object pointers are borrowed from the document, not owned.
  pdf_obj* names = nullptr;
  // Counts array elements, not entries, so it is even: the third entry has its key at 4 and its
  // filespec at 5.
  int at = 0;
  pdf_obj* key = nullptr;
  pdf_obj* fileSpec = nullptr;
};

// Null when any step of the path is missing; walkTree takes that as an empty tree.
pdf_obj* embeddedFilesRoot(fz_context* ctx, pdf_document* doc) {
  pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
  return pdf_dict_get(ctx, pdf_dict_get(ctx, root, PDF_NAME(Names)), PDF_NAME(EmbeddedFiles));
}

// Depth first, Names before Kids. Runs inside guarded(): plain locals only.
void walkTree(fz_context* ctx, pdf_obj* node, int depth, std::vector<TreeEntry>& out, std::set<int>& seen) {
  // The root has depth 0, so nodes down to depth 32 are read.
  if (depth > maxTreeDepth || !pdf_is_dict(ctx, node)) return;
  // Object numbers already seen stop cycles, and also a node reached through two parents. Direct
  // nodes have no number, so for them only the depth limit counts.
  if (pdf_is_indirect(ctx, node) && !seen.insert(pdf_to_num(ctx, node)).second) return;
  pdf_obj* names = pdf_dict_get(ctx, node, PDF_NAME(Names));
  // Nodes may share one Names array: listing it twice would make a delete
  // remove a wrong entry.
  const bool sharedNames = pdf_is_indirect(ctx, names) && !seen.insert(pdf_to_num(ctx, names)).second;
  if (!sharedNames && pdf_is_array(ctx, names)) {
    // Halving drops a last key that has no value: an array of 5 elements gives 2 entries.
    const int n = pdf_array_len(ctx, names) / 2;
    for (int i = 0; i < n; ++i)
      out.push_back({names, 2 * i, pdf_array_get(ctx, names, 2 * i), pdf_array_get(ctx, names, 2 * i + 1)});
  }
  pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
  const int k = pdf_array_len(ctx, kids);
  for (int i = 0; i < k; ++i) walkTree(ctx, pdf_array_get(ctx, kids, i), depth + 1, out, seen);
}

std::vector<TreeEntry> treeEntries(pdf_document* doc) {
  std::vector<TreeEntry> out;
  std::set<int> seen;
  guarded("Could not read the embedded files", [&] {
    fz_context* ctx = context();
    walkTree(ctx, embeddedFilesRoot(ctx, doc), 0, out, seen);
  });
  return out;
}

// The name of one embedded file: its filespec's file name (empty
// when it has none); nothing when the entry is not a filespec.
std::optional<QString> attachmentName(const TreeEntry& entry) {
  const char* name = nullptr;
  bool isFile = false;
  try {
    guarded("Could not read an embedded file's name", [&] {
      fz_context* ctx = context();
      isFile = pdf_is_embedded_file(ctx, entry.fileSpec);
      // Leaves the lambda, not the engine's try block, so the rule against jumping out of it is
      // kept.
      if (!isFile) return;
      pdf_embedded_file_params params{};
      pdf_get_embedded_file_params(ctx, entry.fileSpec, &params);
      name = params.filename;
    });
  } catch (const PdfError&) {
    return std::nullopt;
  }
  if (!isFile) return std::nullopt;
  // Converted outside the guarded body, because a QString has a destructor.
  return textOf(name);
}

QString keyText(pdf_obj* key) {
  const char* text = nullptr;
  guarded("Could not read an embedded file's key", [&] { text = pdf_to_text_string(context(), key); });
  return textOf(text);
}

// Orders keys by their raw bytes, and a key that is the beginning of another comes first: "ab" <
// "abc" < "b".
int compareKeys(fz_context* ctx, pdf_obj* a, pdf_obj* b) {
  const size_t la = pdf_to_str_len(ctx, a), lb = pdf_to_str_len(ctx, b);
  const int c = std::memcmp(pdf_to_str_buf(ctx, a), pdf_to_str_buf(ctx, b), std::min(la, lb));
  return c != 0 ? c : (la < lb ? -1 : la > lb ? 1 : 0);
}

// Widens a node's /Limits so that they hold the key.
void widenLimits(fz_context* ctx, pdf_obj* node, pdf_obj* key) {
  pdf_obj* limits = pdf_dict_get(ctx, node, PDF_NAME(Limits));
  // A node without a proper pair of limits is left as it is; none are made up for it.
  if (pdf_array_len(ctx, limits) != 2) return;
  // With limits "c" and "m", the key "a" replaces the lower one and "p" the upper one, while "f"
  // changes nothing.
  if (compareKeys(ctx, key, pdf_array_get(ctx, limits, 0)) < 0) pdf_array_put(ctx, limits, 0, key);
  if (compareKeys(ctx, key, pdf_array_get(ctx, limits, 1)) > 0) pdf_array_put(ctx, limits, 1, key);
}

// Puts (key, fileSpec) into the name tree in key order, making the tree when the
// document has none. Runs inside guarded().
void insertIntoTree(fz_context* ctx, pdf_document* doc, pdf_obj* key, pdf_obj* fileSpec) {
  pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
  pdf_obj* names = pdf_dict_get(ctx, root, PDF_NAME(Names));
  if (!pdf_is_dict(ctx, names)) names = pdf_dict_put_dict(ctx, root, PDF_NAME(Names), 1);
  pdf_obj* node = pdf_dict_get(ctx, names, PDF_NAME(EmbeddedFiles));
  if (!pdf_is_dict(ctx, node)) node = pdf_dict_put_dict(ctx, names, PDF_NAME(EmbeddedFiles), 1);
  // Goes down to the node that will hold the entry, widening the limits of each child it enters.
  // Without that, a reader that searches by limits would pass over the new key.
  for (int depth = 0; depth < maxTreeDepth; ++depth) {
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    const int k = pdf_array_len(ctx, kids);
    if (k == 0 || pdf_is_array(ctx, pdf_dict_get(ctx, node, PDF_NAME(Names)))) break;
    // The last child is the choice when the key lies beyond every upper limit.
    pdf_obj* chosen = pdf_array_get(ctx, kids, k - 1);
    for (int i = 0; i < k; ++i) {
      pdf_obj* kid = pdf_array_get(ctx, kids, i);
      pdf_obj* limits = pdf_dict_get(ctx, kid, PDF_NAME(Limits));
      // Children are in key order, so the first whose upper limit is not below the key is the
      // right one, even when the key falls in a gap before it.
      if (pdf_array_len(ctx, limits) == 2 && compareKeys(ctx, key, pdf_array_get(ctx, limits, 1)) <= 0) {
        chosen = kid;
        break;
      }
    }
    if (!pdf_is_dict(ctx, chosen)) break;
    widenLimits(ctx, chosen, key);
    node = chosen;
  }
  pdf_obj* array = pdf_dict_get(ctx, node, PDF_NAME(Names));
  if (!pdf_is_array(ctx, array)) array = pdf_dict_put_array(ctx, node, PDF_NAME(Names), 2);
  const int n = pdf_array_len(ctx, array) / 2;
  // Stays at the end when no key is larger. With keys "a" and "c", adding "b" gives at = 1, so the
  // key goes to position 2 and its filespec to 3, and "c" moves to 4.
  int at = n;
  for (int i = 0; i < n; ++i) {
    pdf_obj* other = pdf_array_get(ctx, array, 2 * i);
    if (pdf_is_string(ctx, other) && compareKeys(ctx, other, key) > 0) {
      at = i;
      break;
    }
  }
  pdf_array_insert(ctx, array, key, 2 * at);
  pdf_array_insert(ctx, array, fileSpec, 2 * at + 1);
}

// Whether deflate can shrink the data: a zip or a packed PDF it cannot, and
// those are stored in the file as Flate's stored blocks instead, which
// saving copies as they are rather than deflating them again for nothing,
// and every reader copies out again.
bool worthDeflating(const QByteArray& bytes) {
  // Only the first 64 KiB are tried, at the fastest level. They must shrink below 58982 of 65536
  // bytes, about nine tenths, to count as worth it. Shorter data is always deflated, and so is
  // data whose trial fails.
  constexpr qsizetype probe = 64 * 1024;
  if (bytes.size() < probe) return true;
  QByteArray sample(qsizetype(compressBound(uLong(probe))), Qt::Uninitialized);
  uLongf sampled = uLongf(sample.size());
  return compress2(reinterpret_cast<Bytef*>(sample.data()), &sampled, reinterpret_cast<const Bytef*>(bytes.constData()),
                   uLong(probe), 1) != Z_OK ||
         sampled < uLongf(probe * 9 / 10);
}

}  // namespace

// The pointer leads into the arena's own copy, so it must not be used after the arena is gone.
const char16_t* BatchArena::keep(std::u16string text) {
  texts.push_back(std::move(text));
  return texts.back().c_str();
}

const char16_t* wide(const QString& text, BatchArena& arena) {
  return arena.keep(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())));
}

// Gives one file per name. A name counts as taken only once its data was read, so when two entries
// share a name and the first is unreadable, the second is still returned.
NamedFiles readAttachments(PdfHandle handle) {
  pdf_document* doc = document(handle);
  NamedFiles out;
  std::set<QString> taken;
  for (const TreeEntry& entry : treeEntries(doc)) {
    const std::optional<QString> name = attachmentName(entry);
    if (!name || taken.count(*name)) continue;
    BufferOwner data;
    try {
      guarded("Could not read an embedded file",
              [&] { data.p = pdf_load_embedded_file_contents(context(), entry.fileSpec); });
    } catch (const PdfError&) {
      continue;  // unreadable data: left out, as if the file were not there
    }
    if (!data.p) continue;
    unsigned char* bytes = nullptr;
    const size_t size = fz_buffer_storage(context(), data.p, &bytes);
    taken.insert(*name);
    out.emplace_back(*name, QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size)));
  }
  return out;
}

// Matches the filespec's file name, not the tree key, and removes every entry with that name.
// Entries whose name cannot be read stay.
void deleteAttachments(PdfHandle handle, const std::set<QString>& names) {
  pdf_document* doc = document(handle);
  const std::vector<TreeEntry> entries = treeEntries(doc);
  // Downwards, so that the positions of the entries still to come stay valid.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const std::optional<QString> name = attachmentName(*it);
    if (!name || !names.count(*name)) continue;
    guarded("Could not remove an embedded file", [&] {
      fz_context* ctx = context();
      // The value goes before the key; the other way round, the value would have moved down to
      // `at`.
      pdf_array_delete(ctx, it->names, it->at + 1);
      pdf_array_delete(ctx, it->names, it->at);
    });
  }
}

void addAttachment(PdfHandle handle, const QString& name, const QByteArray& bytes) {
  pdf_document* doc = document(handle);
  // Every refusal happens before the document is touched.
  if (name.isEmpty()) throw PdfError(addFailed + name);
  for (const TreeEntry& entry : treeEntries(doc)) {
    // The new name serves as both file name and key, so it may match neither of them in any entry.
    // An entry that is no filespec has no name and never matches here, but its key still counts.
    if (attachmentName(entry) == name) throw PdfError(addFailed + name);
    std::optional<QString> key;
    try {
      // An unreadable key leaves `key` without a value, which equals no name, so a damaged entry
      // does not block the add.
      key = keyText(entry.key);
    } catch (const PdfError&) {
    }
    if (key == name) throw PdfError(addFailed + name);
  }
  const QByteArray utf8 = name.toUtf8();
  const bool stored = !worthDeflating(bytes);
  BufferOwner data;
  ObjOwner fileSpec;
  ObjOwner key;
  try {
    guarded("Could not store the embedded file", [&] {
      fz_context* ctx = context();
      if (!stored) {
        data.p = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                size_t(bytes.size()));
        // No MIME type is given; -1 leaves out both dates and 0 asks for no checksum.
        fileSpec.p = pdf_add_embedded_file(ctx, doc, utf8.constData(), nullptr, data.p, -1, -1, 0);
      } else {
        // Written straight into the stream's buffer: the data may be large.
        data.p = fz_new_buffer(ctx, 1);
        // Makes the filespec and its stream around an empty buffer; the real data replaces it
        // below.
        fileSpec.p = pdf_add_embedded_file(ctx, doc, utf8.constData(), nullptr, data.p, -1, -1, 0);
        fz_drop_buffer(ctx, data.p);
        data.p = nullptr;
        data.p = fz_new_buffer(ctx, size_t(compressBound(uLong(bytes.size()))));
        // Goes in as the room available and comes back as the bytes written. compressBound gives
        // the largest size the result can need.
        uLongf size = uLongf(data.p->cap);
        // Level 0 writes stored blocks: a valid zlib stream that holds the data uncompressed.
        if (compress2(data.p->data, &size, reinterpret_cast<const Bytef*>(bytes.constData()), uLong(bytes.size()), 0) !=
            Z_OK)
          fz_throw(ctx, FZ_ERROR_GENERIC, "out of memory");
        data.p->len = size_t(size);
        pdf_obj* stream = pdf_dict_getp(ctx, fileSpec.p, "EF/F");
        // The 1 says that the data is already encoded. The engine then does not encode it, so the
        // filter has to be named here for readers to decode it.
        pdf_update_stream(ctx, doc, stream, data.p, 1);
        pdf_dict_put(ctx, stream, PDF_NAME(Filter), PDF_NAME(FlateDecode));
        pdf_dict_del(ctx, stream, PDF_NAME(DecodeParms));
        // The size was noted for the empty buffer, so it is set to the length of the unpacked
        // data.
        pdf_dict_put_int(ctx, pdf_dict_get(ctx, stream, PDF_NAME(Params)), PDF_NAME(Size), bytes.size());
      }
      key.p = pdf_new_text_string(ctx, utf8.constData());
      // The tree comes last, so a failure before this point leaves no entry that leads to
      // unfinished data.
      insertIntoTree(ctx, doc, key.p, fileSpec.p);
    });
  } catch (const PdfError&) {
    // The engine's own message is dropped; callers get one text with the name of the file.
    throw PdfError(writeFailed + name);
  }
}

std::map<int, int> annotCounts(PdfHandle handle, const QVector<int>& pages) {
  pdf_document* doc = document(handle);
  std::map<int, int> out;
  int count = 0;
  guarded("Could not read the page list", [&] { count = pdf_count_pages(context(), doc); });
  for (const int page : pages) {
    // Pages that do not exist or cannot be loaded are missing from the result, while a page
    // without annotations is there with 0.
    if (page < 0 || page >= count) continue;
    int annots = 0;
    try {
      guarded("Could not load the page", [&] {
        fz_context* ctx = context();
        pdf_obj* obj = pdf_lookup_page_obj(ctx, doc, page);
        annots = pdf_array_len(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Annots)));
      });
    } catch (const PdfError&) {
      continue;
    }
    out[page] = annots;
  }
  return out;
}

namespace {

fz_rect rectOf(const PdfBox& box) {
  return fz_make_rect(float(box.x0), float(box.y0), float(box.x1), float(box.y1));
}

// Strips one page; false when the page cannot be found (it is skipped).
bool stripPage(pdf_document* doc, int page, int keep, const PageBoxes* boxes, const std::map<int, bool>* known,
               bool& foreign) {
  pdf_obj* pageObj = nullptr;
  pdf_obj* annots = nullptr;
  int count = 0;
  try {
    guarded("Could not load the page", [&] {
      fz_context* ctx = context();
      pageObj = pdf_lookup_page_obj(ctx, doc, page);
      annots = pdf_dict_get(ctx, pageObj, PDF_NAME(Annots));
      count = pdf_array_len(ctx, annots);
    });
  } catch (const PdfError&) {
    return false;
  }
  // Downwards, so that the positions still to visit stay valid.
  for (int at = count - 1; at >= std::max(keep, 0); --at) {
    // What the caller knows about a position spares reading the annotation. Its positions are
    // those before any removal, which going downwards keeps true.
    std::optional<bool> ours;
    if (known)
      if (const auto it = known->find(at); it != known->end()) ours = it->second;
    if (!ours) {
      pdf_obj* annot = nullptr;
      guarded("Could not read an annotation", [&] {
        annot = pdf_array_get(context(), annots, at);
        if (!pdf_is_dict(context(), annot)) annot = nullptr;
      });
      if (!annot) continue;  // unreadable: neither ours nor counted as foreign
      // annotString guards itself, so it has to be called outside the guarded bodies.
      ours = annotString(annot, "T") == ourAnnotationTag;
    }
    if (*ours)
      guarded("Could not remove an annotation", [&] { pdf_array_delete(context(), annots, at); });
    else
      foreign = true;
  }
  if (boxes) {
    const fz_rect media = rectOf(boxes->media);
    // Without a crop box the media box is written in its place, so that a crop box already on the
    // page, or inherited from a parent, no longer applies.
    const fz_rect crop = boxes->crop ? rectOf(*boxes->crop) : media;
    guarded("Could not set the page boxes", [&] {
      fz_context* ctx = context();
      pdf_dict_put_rect(ctx, pageObj, PDF_NAME(MediaBox), media);
      pdf_dict_put_rect(ctx, pageObj, PDF_NAME(CropBox), crop);
    });
  }
  return true;
}

}  // namespace

bool stripOurs(const StripRequest& request) {
  pdf_document* doc = document(request.handle);
  int pages = 0;
  guarded("Could not read the page list", [&] { pages = pdf_count_pages(context(), doc); });
  bool foreign = false;
  for (int page = 0; page < pages; ++page) {
    // A page missing from a map gets the default: nothing is kept back, the boxes stay as they
    // are, or each annotation is read to see whose it is.
    const auto keep = request.before.find(page);
    const auto boxes = request.boxes.find(page);
    const auto known = request.known.find(page);
    stripPage(doc, page, keep == request.before.end() ? 0 : keep->second,
              boxes == request.boxes.end() ? nullptr : &boxes->second,
              known == request.known.end() ? nullptr : &known->second, foreign);
  }
  for (const int number : request.freed) {
    guarded("Could not free an ink list", [&] {
      fz_context* ctx = context();
      // The range is tested before the entry is looked up. Only entries of type 'o', objects held
      // in an object stream, are deleted; other numbers are passed over.
      if (number > 0 && number < pdf_xref_len(ctx, doc) && pdf_get_xref_entry(ctx, doc, number)->type == 'o')
        pdf_delete_object(ctx, doc, number);
    });
  }
  return foreign;
}

// Gives the byte range of each annotation that can be read straight from the file. Annotations
// left out are not an error.
std::vector<RawAnnotPlace> annotPlacesOn(const AnnotPlacesRequest& request) {
  pdf_document* doc = document(request.handle);
  std::vector<RawAnnotPlace> out;
  bool encrypted = false;
  int pages = 0;
  std::vector<qint64> starts;  // of every object in the file, to know where each one ends
  try {
    guarded("Could not read the cross-reference table", [&] {
      fz_context* ctx = context();
      // In an encrypted file the strings in the raw bytes are enciphered, so no places are given
      // at all.
      encrypted = doc->crypt != nullptr;
      if (encrypted) return;
      pages = pdf_count_pages(ctx, doc);
      const int objects = pdf_xref_len(ctx, doc);
      starts.reserve(std::size_t(objects) + 1);
      for (int i = 1; i < objects; ++i) {
        const pdf_xref_entry* e = pdf_get_xref_entry(ctx, doc, i);
        // Only 'n' entries have an offset of their own in the file; an object inside an object
        // stream has none.
        if (e && e->type == 'n' && e->ofs > 0) starts.push_back(e->ofs);
      }
    });
  } catch (const PdfError&) {
    return out;  // the engine reads every annotation then
  }
  if (encrypted) return out;
  std::sort(starts.begin(), starts.end());
  qint64 fileSize = 0;
  guarded("Could not read the file size", [&] { fileSize = doc->file_size; });
  // Larger objects are no annotations worth reading from the bytes.
  constexpr qint64 maxObject = qint64(1) << 20;
  for (int page = 0; page < pages; ++page) {
    const auto keep = request.before.find(page);
    // Annotations before this position are skipped, as in stripPage.
    const int from = std::max(keep == request.before.end() ? 0 : keep->second, 0);
    try {
      guarded("Could not read the page's annotations", [&] {
        fz_context* ctx = context();
        pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, page), PDF_NAME(Annots));
        const int count = pdf_array_len(ctx, annots);
        for (int at = from; at < count; ++at) {
          pdf_obj* ref = pdf_array_get(ctx, annots, at);
          // An annotation written directly into the array has no object number, and so no entry to
          // look up.
          if (!pdf_is_indirect(ctx, ref)) continue;
          const int number = pdf_to_num(ctx, ref);
          if (number <= 0 || number >= pdf_xref_len(ctx, doc)) continue;
          const pdf_xref_entry* e = pdf_get_xref_entry(ctx, doc, number);
          // An object already read may have changed since it was written.
          if (!e || e->type != 'n' || e->obj || e->stm_buf || e->ofs <= 0) continue;
          // An object can reach at most to the start of the next one. With starts 100, 250 and
          // 900, the object at 250 ends by 900, and the one at 900 by the end of the file. The
          // range may include bytes after the object.
          const auto next = std::upper_bound(starts.begin(), starts.end(), qint64(e->ofs));
          const qint64 end = next == starts.end() ? fileSize : *next;
          if (end <= e->ofs || end - e->ofs > maxObject) continue;
          // Places found before an error on the same page stay in the result.
          out.push_back({page, at, number, pdf_to_gen(ctx, ref), qint64(e->ofs), end});
        }
      });
    } catch (const PdfError&) {
      // The page is left to the engine, which skips what it cannot read.
    }
  }
  return out;
}

NamedFiles readAllOn(const PdfHandle& handle) {
  return readAttachments(handle);
}

// The names become a set, so a name listed twice does no harm.
void deleteOn(const DeleteRequest& request) {
  deleteAttachments(request.handle, std::set<QString>(request.names.begin(), request.names.end()));
}

// Removal comes first, so a file can be replaced by naming it in both lists; addAttachment would
// refuse the name otherwise. If one add fails, the removals and earlier adds remain in the open
// document.
void attachOn(const AttachRequest& request) {
  deleteAttachments(request.handle, std::set<QString>(request.remove.begin(), request.remove.end()));
  for (const auto& [name, bytes] : request.add) addAttachment(request.handle, name, bytes);
}

std::map<int, int> annotCountsOn(const AnnotCountRequest& request) {
  return annotCounts(request.handle, request.pages);
}

}  // namespace plumwick
