#include "app/pdf/ink_update.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <thread>

#include "app/pdf/mupdf_guard.h"
#include "app/pdf/pdf_batches.h"
#include "app/pdf/pdf_document.h"

namespace plumwick {
namespace {

using namespace plumwick::mupdf;

constexpr long long powersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000};

void appendInt(QByteArray& out, long long value) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end - digits);
}

// The value rounded to `decimals` (at most 6) places, without trailing zeros:
// "12.5", "-3", "0.831373". Integer digits only: a page of ink has tens of
// thousands of these.
void appendReal(QByteArray& out, double value, int decimals) {
  const long long scale = powersOfTen[decimals];
  const double scaled = std::isfinite(value) ? std::round(value * double(scale)) : 0;
  if (std::fabs(scaled) >= 1e17) {
    QByteArray general = QByteArray::number(value, 'f', decimals);
    while (general.contains('.') && (general.endsWith('0') || general.endsWith('.'))) general.chop(1);
    out += general;
    return;
  }
  const long long all = (long long)scaled;
  if (all == 0) {
    out += '0';
    return;
  }
  if (all < 0) out += '-';
  const long long magnitude = all < 0 ? -all : all;
  appendInt(out, magnitude / scale);
  long long fraction = magnitude % scale;
  if (fraction == 0) return;
  int places = decimals;
  while (fraction % 10 == 0) fraction /= 10, --places;
  char digits[8];
  for (int i = places - 1; i >= 0; --i, fraction /= 10) digits[i] = char('0' + fraction % 10);
  out += '.';
  out.append(digits, places);
}

void appendBox(QByteArray& out, const PdfBox& box) {
  out += '[';
  appendReal(out, box.x0, 4);
  out += ' ';
  appendReal(out, box.y0, 4);
  out += ' ';
  appendReal(out, box.x1, 4);
  out += ' ';
  appendReal(out, box.y1, 4);
  out += ']';
}

// A PDF text string: a literal in the printable ASCII range, UTF-16BE in hex
// otherwise.
QByteArray textString(const QString& text) {
  const bool plain =
      std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
  if (plain) {
    QByteArray out = "(";
    for (const QChar c : text) {
      if (c == '(' || c == ')' || c == '\\') out += '\\';
      out += char(c.unicode());
    }
    return out + ')';
  }
  QByteArray utf16 = "\xFE\xFF";
  for (const QChar c : text) utf16 += char(c.unicode() >> 8), utf16 += char(c.unicode() & 0xFF);
  return '<' + utf16.toHex() + '>';
}

// One Ink annotation and its appearance, numbered in the update.
struct Numbered {
  const InkObject* ink = nullptr;
  int number = 0;  // the annotation; its appearance is number + 1
};

// A page of the saved document as the update rewrites it.
struct PageRewrite {
  int number = 0;
  int generation = 0;
  QByteArray dictionary;  // the page's dictionary with the longer /Annots
  std::vector<Numbered> inks;
};

// The placements by page, in request order within a page.
std::map<int, std::vector<const InkPlacement*>> byPage(const InkUpdateRequest& request) {
  std::map<int, std::vector<const InkPlacement*>> out;
  for (const InkUpdatePage& page : request.pages)
    for (const InkPlacement& placement : page.placements)
      if (placement.inks && !placement.inks->empty()) out[page.page].push_back(&placement);
  return out;
}

// Where each placement goes in a /Annots of `length` entries.
std::vector<int> positionsIn(int length, const std::vector<const InkPlacement*>& placements, int page) {
  std::vector<int> out;
  for (const InkPlacement* p : placements) {
    const int at = length - p->after;
    if (p->after < 0 || at < 0) throw PdfError(QStringLiteral("Could not place the ink of page %1").arg(page + 1));
    out.push_back(at);
  }
  return out;
}

// The page's /Annots entries with the placements' references put in front of
// their positions. Inside guarded().
pdf_obj* longerAnnots(fz_context* ctx, pdf_document* doc, pdf_obj* annots, const std::vector<int>& positions,
                      const std::vector<std::vector<int>>& numbers) {
  const int length = pdf_array_len(ctx, annots);
  std::size_t added = 0;
  for (const auto& n : numbers) added += n.size();
  pdf_obj* list = pdf_new_array(ctx, doc, length + int(added));
  fz_try(ctx) {
    for (int i = 0; i <= length; ++i) {
      for (std::size_t p = 0; p < positions.size(); ++p)
        if (positions[p] == i)
          for (const int number : numbers[p]) pdf_array_push_drop(ctx, list, pdf_new_indirect(ctx, doc, number, 0));
      if (i < length) pdf_array_push(ctx, list, pdf_array_get(ctx, annots, i));
    }
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, list);
    fz_rethrow(ctx);
  }
  return list;
}

QByteArray printed(pdf_obj* obj) {
  BufferOwner buffer;
  OutputOwner output;
  guarded("Could not write the ink update", [&] {
    fz_context* ctx = context();
    buffer.p = fz_new_buffer(ctx, 1024);
    output.p = fz_new_output_with_buffer(ctx, buffer.p);
    pdf_print_obj(ctx, output.p, obj, 1, 1);
    fz_close_output(ctx, output.p);
  });
  unsigned char* data = nullptr;
  const size_t size = fz_buffer_storage(context(), buffer.p, &data);
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The offset that the file's last "startxref" names, when a classic
// cross-reference table stands there; -1 otherwise.
qsizetype classicXref(const QByteArray& pdf) {
  const qsizetype at = pdf.lastIndexOf("startxref");
  if (at < 0) return -1;
  qsizetype i = at + 9;
  while (i < pdf.size() && (pdf[i] == ' ' || pdf[i] == '\r' || pdf[i] == '\n')) ++i;
  long long offset = 0;
  const auto [end, error] = std::from_chars(pdf.constData() + i, pdf.constData() + pdf.size(), offset);
  if (error != std::errc() || end == pdf.constData() + i || offset < 0 || offset >= at) return -1;
  return pdf.mid(qsizetype(offset), 4) == "xref" ? qsizetype(offset) : -1;
}

void appendObjectStart(QByteArray& out, int number, int generation) {
  appendInt(out, number);
  out += ' ';
  appendInt(out, generation);
  out += " obj\n";
}

void appendRef(QByteArray& out, int number, int generation) {
  appendInt(out, number);
  out += ' ';
  appendInt(out, generation);
  out += " R";
}

struct XrefEntry {
  int number = 0;
  int generation = 0;
  qsizetype offset = 0;
};

void appendXref(QByteArray& out, std::vector<XrefEntry>& entries) {
  std::sort(entries.begin(), entries.end(), [](const XrefEntry& a, const XrefEntry& b) { return a.number < b.number; });
  out += "xref\n";
  for (std::size_t first = 0; first < entries.size();) {
    std::size_t end = first + 1;
    while (end < entries.size() && entries[end].number == entries[end - 1].number + 1) ++end;
    appendInt(out, entries[first].number);
    out += ' ';
    appendInt(out, (long long)(end - first));
    out += '\n';
    for (std::size_t i = first; i < end; ++i) {
      // Each entry exactly 20 bytes, as readers count them.
      char line[21];
      std::snprintf(line, sizeof line, "%010lld %05d n \n", (long long)entries[i].offset, entries[i].generation);
      out.append(line, 20);
    }
    first = end;
  }
}

// Ink lists to one object stream: a few hundred kilobytes of numbers each.
constexpr std::size_t listsPerStream = 100;

// The object streams of the ink lists, deflated several at a time: a page
// of ink holds tens of thousands of numbers, and the worker would
// otherwise compress them all alone.
std::vector<QByteArray> deflatedStreams(const std::vector<QByteArray>& texts) {
  std::vector<QByteArray> out(texts.size());
  std::atomic<std::size_t> nextText{0};
  std::atomic<bool> failed{false};
  const auto work = [&] {
    for (std::size_t i; (i = nextText.fetch_add(1)) < texts.size();) {
      QByteArray& packed = out[i];
      packed.resize(qsizetype(compressBound(uLong(texts[i].size()))));
      uLongf size = uLongf(packed.size());
      if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                    reinterpret_cast<const Bytef*>(texts[i].constData()), uLong(texts[i].size()), 1) != Z_OK)
        failed = true;
      packed.truncate(qsizetype(size));
    }
  };
  const std::size_t helpers =
      std::min<std::size_t>(texts.size() / 4, std::max(1u, std::thread::hardware_concurrency()) - 1);
  std::vector<std::thread> threads;
  for (std::size_t h = 0; h < std::min<std::size_t>(helpers, 3); ++h) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  if (failed) throw PdfError(QStringLiteral("Could not compress the ink"));
  return out;
}

// A cross-reference stream's field of `bytes` bytes, big-endian.
void appendField(QByteArray& out, qint64 value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += char((value >> (8 * i)) & 0xFF);
}

struct StreamEntry {
  int number = 0;
  int type = 1;        // 1: at an offset; 2: in an object stream
  qint64 where = 0;    // offset, or the object stream's number
  int generation = 0;  // or the index in the object stream
};

// The inks appended as an incremental update of `saved`, whose last
// cross-reference section stands at `xref`. `compact`: ink lists in object
// streams and a cross-reference stream (PDF 1.5); else everything plain with
// a cross-reference table.
QByteArray appended(pdf_document* doc, const InkUpdateRequest& request, qsizetype xref, bool compact) {
  fz_context* ctx = context();
  const auto placements = byPage(request);
  int next = 0;
  guarded("Could not read the saved PDF", [&] { next = pdf_xref_len(ctx, doc); });
  // Numbers of an ink: the annotation, its appearance, its list when compact.
  const int per = compact ? 3 : 2;
  std::vector<PageRewrite> pages;
  for (const auto& [page, list] : placements) {
    PageRewrite rewrite;
    std::vector<int> positions;
    std::vector<std::vector<int>> numbers;
    ObjOwner copy;
    ObjOwner longer;
    int length = 0;
    pdf_obj* pageObj = nullptr;
    pdf_obj* annots = nullptr;
    guarded("Could not read a page of the saved PDF", [&] {
      pageObj = pdf_lookup_page_obj(ctx, doc, page);
      annots = pdf_dict_get(ctx, pageObj, PDF_NAME(Annots));
      length = pdf_array_len(ctx, annots);
      rewrite.number = pdf_to_num(ctx, pageObj);
      rewrite.generation = pdf_to_gen(ctx, pageObj);
    });
    if (rewrite.number <= 0) throw PdfError(QStringLiteral("Could not place the ink of page %1").arg(page + 1));
    positions = positionsIn(length, list, page);
    for (const InkPlacement* p : list) {
      std::vector<int>& here = numbers.emplace_back();
      for (const InkObject& ink : *p->inks) {
        rewrite.inks.push_back({&ink, next});
        here.push_back(next);
        next += per;
      }
    }
    guarded("Could not write the ink update", [&] {
      longer.p = longerAnnots(ctx, doc, annots, positions, numbers);
      copy.p = pdf_copy_dict(ctx, pageObj);
      pdf_dict_put(ctx, copy.p, PDF_NAME(Annots), longer.p);
    });
    rewrite.dictionary = printed(copy.p);
    pages.push_back(std::move(rewrite));
  }

  // The ink lists' object streams, numbered after everything else.
  std::vector<QByteArray> listStreams;  // header and lists
  std::vector<QByteArray> dictionaries;
  std::vector<int> listStreamNumbers;
  std::vector<StreamEntry> entries;
  if (compact) {
    std::vector<const Numbered*> lists;
    for (const PageRewrite& page : pages)
      for (const Numbered& n : page.inks) lists.push_back(&n);
    for (std::size_t first = 0; first < lists.size(); first += listsPerStream) {
      const std::size_t count = std::min(listsPerStream, lists.size() - first);
      const int number = next++;
      QByteArray head, body;
      for (std::size_t i = 0; i < count; ++i) {
        const Numbered& n = *lists[first + i];
        appendInt(head, n.number + 2);
        head += ' ';
        appendInt(head, body.size());
        head += ' ';
        body += n.ink->inkList;
        body += '\n';
        entries.push_back({n.number + 2, 2, number, int(i)});
      }
      QByteArray dictionary = "<</Type/ObjStm/N ";
      appendInt(dictionary, qsizetype(count));
      dictionary += "/First ";
      appendInt(dictionary, head.size());
      dictionaries.push_back(dictionary);
      listStreamNumbers.push_back(number);
      listStreams.push_back(head + body);
    }
  }
  const std::vector<QByteArray> packedLists = compact ? deflatedStreams(listStreams) : std::vector<QByteArray>();
  listStreams.clear();

  const int xrefNumber = compact ? next++ : 0;
  ObjOwner trailer;
  guarded("Could not write the ink update", [&] {
    trailer.p = pdf_copy_dict(ctx, pdf_trailer(ctx, doc));
    // What described the previous section's own stream goes.
    for (pdf_obj* key : {PDF_NAME(XRefStm), PDF_NAME(Type), PDF_NAME(W), PDF_NAME(Index), PDF_NAME(Filter),
                         PDF_NAME(DecodeParms), PDF_NAME(Length)})
      pdf_dict_del(ctx, trailer.p, key);
    pdf_dict_put_int(ctx, trailer.p, PDF_NAME(Size), next);
    pdf_dict_put_int(ctx, trailer.p, PDF_NAME(Prev), xref);
  });

  qsizetype size = request.saved.size() + 512;
  for (const PageRewrite& page : pages) {
    size += page.dictionary.size() + 64;
    for (const Numbered& n : page.inks)
      size += n.ink->entries.size() + n.ink->formEntries.size() + n.ink->stream.size() + 200 +
              (compact ? 0 : n.ink->inkList.size());
  }
  for (const QByteArray& p : packedLists) size += p.size() + 100;
  QByteArray out;
  out.reserve(size);
  out += request.saved;
  if (!out.endsWith('\n')) out += '\n';
  for (const PageRewrite& page : pages) {
    for (const Numbered& n : page.inks) {
      entries.push_back({n.number, 1, out.size(), 0});
      appendObjectStart(out, n.number, 0);
      out += "<<";
      out += n.ink->entries;
      out += "/InkList";
      if (compact) {
        out += ' ';
        appendRef(out, n.number + 2, 0);
      } else {
        out += n.ink->inkList;
      }
      out += "/P ";
      appendRef(out, page.number, page.generation);
      out += "/AP<</N ";
      appendRef(out, n.number + 1, 0);
      out += ">>>>\nendobj\n";
      entries.push_back({n.number + 1, 1, out.size(), 0});
      appendObjectStart(out, n.number + 1, 0);
      out += "<<";
      out += n.ink->formEntries;
      out += "/Length ";
      appendInt(out, n.ink->stream.size());
      out += ">>\nstream\n";
      out += n.ink->stream;
      out += "\nendstream\nendobj\n";
    }
    entries.push_back({page.number, 1, out.size(), page.generation});
    appendObjectStart(out, page.number, page.generation);
    out += page.dictionary;
    out += "\nendobj\n";
  }
  for (std::size_t i = 0; i < packedLists.size(); ++i) {
    entries.push_back({listStreamNumbers[i], 1, out.size(), 0});
    appendObjectStart(out, listStreamNumbers[i], 0);
    out += dictionaries[i];
    out += "/Filter/FlateDecode/Length ";
    appendInt(out, packedLists[i].size());
    out += ">>\nstream\n";
    out += packedLists[i];
    out += "\nendstream\nendobj\n";
  }
  const qsizetype table = out.size();
  if (!compact) {
    std::vector<XrefEntry> plain;
    for (const StreamEntry& e : entries) plain.push_back({e.number, e.generation, qsizetype(e.where)});
    appendXref(out, plain);
    out += "trailer\n";
    out += printed(trailer.p);
  } else {
    entries.push_back({xrefNumber, 1, table, 0});
    std::sort(entries.begin(), entries.end(),
              [](const StreamEntry& a, const StreamEntry& b) { return a.number < b.number; });
    // Offsets in 4 bytes, so a file up to 4 GB; generations and indexes in 2.
    QByteArray rows;
    QByteArray index = "[";
    for (std::size_t first = 0; first < entries.size();) {
      std::size_t end = first + 1;
      while (end < entries.size() && entries[end].number == entries[end - 1].number + 1) ++end;
      appendInt(index, entries[first].number);
      index += ' ';
      appendInt(index, qsizetype(end - first));
      index += ' ';
      for (std::size_t i = first; i < end; ++i) {
        appendField(rows, entries[i].type, 1);
        appendField(rows, entries[i].where, 4);
        appendField(rows, entries[i].generation, 2);
      }
      first = end;
    }
    index[index.size() - 1] = ']';
    const std::vector<QByteArray> packedRows = deflatedStreams({rows});
    appendObjectStart(out, xrefNumber, 0);
    out += printed(trailer.p).chopped(2);
    out += "/Type/XRef/W[1 4 2]/Index";
    out += index;
    out += "/Filter/FlateDecode/Length ";
    appendInt(out, packedRows.front().size());
    out += ">>\nstream\n";
    out += packedRows.front();
    out += "\nendstream\nendobj\n";
  }
  out += "\nstartxref\n";
  appendInt(out, table);
  out += "\n%%EOF\n";
  return out;
}

// An object parsed from our own text. Inside guarded().
pdf_obj* parsed(fz_context* ctx, pdf_document* doc, const QByteArray& text, pdf_lexbuf* lex) {
  fz_stream* stream =
      fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(text.constData()), size_t(text.size()));
  pdf_obj* obj = nullptr;
  fz_try(ctx) {
    obj = pdf_parse_stm_obj(ctx, doc, stream, lex);
  }
  fz_always(ctx) {
    fz_drop_stream(ctx, stream);
  }
  fz_catch(ctx) {
    fz_rethrow(ctx);
  }
  return obj;
}

// The same objects made by the engine in the opened document.
void addThroughEngine(pdf_document* doc, const InkUpdateRequest& request) {
  fz_context* ctx = context();
  pdf_lexbuf lex;
  pdf_lexbuf_init(ctx, &lex, PDF_LEXBUF_LARGE);
  std::exception_ptr thrown;
  try {
    for (const auto& [page, list] : byPage(request)) {
      pdf_obj* pageObj = nullptr;
      pdf_obj* annots = nullptr;
      int length = 0;
      guarded("Could not read a page of the saved PDF", [&] {
        pageObj = pdf_lookup_page_obj(ctx, doc, page);
        annots = pdf_dict_get(ctx, pageObj, PDF_NAME(Annots));
        length = pdf_array_len(ctx, annots);
      });
      const std::vector<int> positions = positionsIn(length, list, page);
      std::vector<std::vector<int>> numbers;
      for (const InkPlacement* p : list) {
        std::vector<int>& here = numbers.emplace_back();
        for (const InkObject& ink : *p->inks) {
          const QByteArray annotText = "<<" + ink.entries + "/InkList" + ink.inkList + ">>";
          const QByteArray formText = "<<" + ink.formEntries + ">>";
          ObjOwner annot, form, appearance, added;
          BufferOwner data;
          int number = 0;
          guarded("Could not write an ink annotation", [&] {
            annot.p = parsed(ctx, doc, annotText, &lex);
            form.p = parsed(ctx, doc, formText, &lex);
            data.p = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(ink.stream.constData()),
                                                    size_t(ink.stream.size()));
            appearance.p = pdf_add_stream(ctx, doc, data.p, form.p, 1);
            pdf_dict_put(ctx, annot.p, PDF_NAME(P), pageObj);
            pdf_dict_put(ctx, pdf_dict_put_dict(ctx, annot.p, PDF_NAME(AP), 1), PDF_NAME(N), appearance.p);
            added.p = pdf_add_object(ctx, doc, annot.p);
            number = pdf_to_num(ctx, added.p);
          });
          here.push_back(number);
        }
      }
      ObjOwner longer;
      guarded("Could not write an ink annotation", [&] {
        longer.p = longerAnnots(ctx, doc, annots, positions, numbers);
        pdf_dict_put(ctx, pageObj, PDF_NAME(Annots), longer.p);
      });
    }
  } catch (...) {
    thrown = std::current_exception();
  }
  pdf_lexbuf_fin(ctx, &lex);
  if (thrown) std::rethrow_exception(thrown);
}

}  // namespace

InkObject inkObject(const InkAnnot& source) {
  InkAnnot compressed;
  const InkAnnot* ink = &source;
  if (!source.compressed) {
    compressed = source;
    compressInkAppearance(compressed);
    ink = &compressed;
  }
  InkObject out;
  QByteArray& e = out.entries;
  e.reserve(qsizetype(ink->points.size()) * 16 + 200);
  e += "/Type/Annot/Subtype/Ink/Rect";
  appendBox(e, ink->rect);
  e += "/C[";
  appendReal(e, ink->color.red, 6);
  e += ' ';
  appendReal(e, ink->color.green, 6);
  e += ' ';
  appendReal(e, ink->color.blue, 6);
  e += "]/CA ";
  appendReal(e, ink->color.alpha, 6);
  e += "/Border[0 0 ";
  appendReal(e, ink->borderWidth, 4);
  e += "]/T";
  e += textString(ourAnnotationTag);
  e += "/F 4";

  QByteArray& l = out.inkList;
  l.reserve(qsizetype(ink->points.size()) * 16 + 8);
  l += "[[";
  for (qsizetype i = 0; i < ink->points.size(); ++i) {
    if (i > 0) l += ' ';
    appendReal(l, ink->points[i].x(), 2);
    l += ' ';
    appendReal(l, ink->points[i].y(), 2);
  }
  l += "]]";

  QByteArray& f = out.formEntries;
  f = "/Type/XObject/Subtype/Form/BBox";
  appendBox(f, ink->rect);
  f += "/Matrix[1 0 0 1 0 0]";
  if (ink->color.alpha < 1) {
    QByteArray alpha;
    appendReal(alpha, ink->color.alpha, 6);
    f += "/Resources<</ExtGState<</GS0<</Type/ExtGState/CA " + alpha + "/ca " + alpha + ">>>>>>";
  }
  f += "/Filter/FlateDecode";
  out.stream = ink->ops;
  return out;
}

QByteArray appendInkOn(const InkUpdateRequest& request) {
  fz_context* ctx = context();
  StreamOwner stream;
  DocumentOwner doc;
  int locked = 0;
  bool encrypted = false;
  guarded("Could not read the saved PDF", [&] {
    stream.p = fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(request.saved.constData()),
                              size_t(request.saved.size()));
    doc.p = pdf_open_document_with_stream(ctx, stream.p);
    locked = pdf_needs_password(ctx, doc.p);
    encrypted = pdf_dict_get(ctx, pdf_trailer(ctx, doc.p), PDF_NAME(Encrypt)) != nullptr;
  });
  if (locked) throw PdfError(QStringLiteral("Could not read the saved PDF: it is protected by a password"));
  // Object streams came with PDF 1.5; an older file gets plain objects and a
  // table, when its last section is one.
  int version = 0;
  qint64 last = -1;
  guarded("Could not read the saved PDF", [&] {
    version = doc.p->version;
    if (!doc.p->repair_attempted) last = doc.p->startxref;
  });
  if (!encrypted && version >= 15 && last > 0 && last < request.saved.size())
    return appended(doc.p, request, qsizetype(last), true);
  const qsizetype xref = classicXref(request.saved);
  if (!encrypted && xref >= 0) return appended(doc.p, request, xref, false);
  // The engine writes what it has to encrypt itself.
  const PdfHandle handle = scope().adopt(doc.release());
  QByteArray out;
  std::exception_ptr thrown;
  try {
    addThroughEngine(document(handle), request);
    out = pdfwork::saveToBytes(handle);
  } catch (...) {
    thrown = std::current_exception();
  }
  scope().drop(handle);
  if (thrown) std::rethrow_exception(thrown);
  return out;
}

}  // namespace plumwick
