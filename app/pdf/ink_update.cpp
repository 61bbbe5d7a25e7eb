/*
 * Adds ink annotations, and for files also the bytes of embedded files, to an already saved PDF.
 * inkObject prepares an annotation as PDF text; appendInkOn and appendInkToFileOn then open the
 * saved document, and kindOf picks the way. For compact and plain updates, appended numbers new
 * objects past the existing ones and writes them behind the saved bytes through UpdateOut, ending
 * with a cross-reference section that points back to the previous one. Otherwise throughEngine
 * makes the same objects in the opened document and saves it whole. Offsets come from
 * UpdateOut::at() right before an object is written, so the two steps belong together.
 */
#include "app/pdf/ink_update.h"

#include <zlib.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <thread>

#include "app/pdf/mupdf_guard.h"
#include "app/pdf/pdf_batches.h"
#include "app/pdf/pdf_document.h"

namespace plumwick {
namespace {

using namespace plumwick::mupdf;

// Indexed by the number of decimals, so appendReal accepts 0 to 6; a larger count would read past
// the end.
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
  // NaN and infinity become 0, because PDF has no way to write them as numbers.
  const double scaled = std::isfinite(value) ? std::round(value * double(scale)) : 0;
  // Keeps the cast to long long below in range. Huge values take the slower general formatting,
  // where zeros are chopped only while a point is present, so "100.00" ends as "100" and not as
  // "1".
  if (std::fabs(scaled) >= 1e17) {
    QByteArray general = QByteArray::number(value, 'f', decimals);
    while (general.contains('.') && (general.endsWith('0') || general.endsWith('.'))) general.chop(1);
    out += general;
    return;
  }
  const long long all = (long long)scaled;
  // Tested after rounding, so a tiny negative such as -0.00001 at 4 places gives "0" and not "-0".
  if (all == 0) {
    out += '0';
    return;
  }
  if (all < 0) out += '-';
  const long long magnitude = all < 0 ? -all : all;
  appendInt(out, magnitude / scale);
  long long fraction = magnitude % scale;
  if (fraction == 0) return;
  // Each trailing zero dropped from the fraction takes one place with it. For 3.05 at 4 decimals
  // the scaled value is 30500: integer part 3, fraction 500, which shrinks to 5 with 2 places
  // left.
  int places = decimals;
  while (fraction % 10 == 0) fraction /= 10, --places;
  char digits[8];
  // Filled from the right over exactly `places` digits, which restores leading zeros: fraction 5
  // with 2 places becomes "05", giving "3.05".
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
      // Parentheses and backslashes delimit or escape inside a PDF literal string, so each gets a
      // backslash in front.
      if (c == '(' || c == ')' || c == '\\') out += '\\';
      out += char(c.unicode());
    }
    return out + ')';
  }
  // The byte order mark FE FF tells readers that the string is UTF-16BE; a lone "é" comes out as
  // <feff00e9>.
  QByteArray utf16 = "\xFE\xFF";
  for (const QChar c : text) utf16 += char(c.unicode() >> 8), utf16 += char(c.unicode() & 0xFF);
  return '<' + utf16.toHex() + '>';
}

// One Ink annotation and its appearance, numbered in the update.
struct Numbered {
  // Points into the request's ink vectors, which therefore have to outlive the update being
  // written.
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
std::map<int, std::vector<const InkPlacement*>> byPage(const std::vector<InkUpdatePage>& request) {
  // Two request entries for the same page end up in one list, so the page's dictionary is
  // rewritten once with both sets of ink. Null or empty ink lists are dropped here, and a page
  // with nothing else is left untouched.
  std::map<int, std::vector<const InkPlacement*>> out;
  for (const InkUpdatePage& page : request)
    for (const InkPlacement& placement : page.placements)
      if (placement.inks && !placement.inks->empty()) out[page.page].push_back(&placement);
  return out;
}

// Where each placement goes in a /Annots of `length` entries.
std::vector<int> positionsIn(int length, const std::vector<const InkPlacement*>& placements, int page) {
  std::vector<int> out;
  for (const InkPlacement* p : placements) {
    // `after` counts from the end: it is the number of existing entries that stay behind the ink.
    // With 5 entries and after = 2 the ink goes in front of index 3; after = 0 appends it. A count
    // larger than the array means the page is not the one the placement was made for, and throws.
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
    // Runs one step past the last entry so that a position equal to `length` is served too, which
    // is also how a page without /Annots gets its ink. Placements sharing a position keep their
    // request order.
    for (int i = 0; i <= length; ++i) {
      // `numbers` runs parallel to `positions`: entry p holds the object numbers of placement p.
      // The new objects have generation 0.
      for (std::size_t p = 0; p < positions.size(); ++p)
        if (positions[p] == i)
          for (const int number : numbers[p]) pdf_array_push_drop(ctx, list, pdf_new_indirect(ctx, doc, number, 0));
      if (i < length) pdf_array_push(ctx, list, pdf_array_get(ctx, annots, i));
    }
  }
  fz_catch(ctx) {
    // The list is not yet owned by the caller when an engine call throws, so it is dropped here
    // before the error goes on.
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
    // The two flags ask for tight, ASCII-only output. appended relies on the tight form when it
    // cuts the closing ">>" off the trailer.
    pdf_print_obj(ctx, output.p, obj, 1, 1);
    fz_close_output(ctx, output.p);
  });
  unsigned char* data = nullptr;
  const size_t size = fz_buffer_storage(context(), buffer.p, &data);
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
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
  // Subsections need ascending runs of consecutive numbers, while entries arrive in writing order,
  // with a page after its inks. Numbers 50, 51, 12 become the subsections "12 1" and "50 2".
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
      // Ten digits, a space, five digits, a space, "n", a space and a newline make the 20 bytes;
      // the 21st char of `line` holds the terminator, which is not appended.
      std::snprintf(line, sizeof line, "%010lld %05d n \n", (long long)entries[i].offset, entries[i].generation);
      out.append(line, 20);
    }
    first = end;
  }
}

// Ink lists to one object stream: a few hundred kilobytes of numbers each.
constexpr std::size_t listsPerStream = 100;

// The object streams of the ink lists, each made by `text` and deflated
// there, several at a time: a page of ink holds tens of thousands of
// numbers, and the worker would otherwise compress them all alone. Only the
// streams being compressed are held as text.
std::vector<QByteArray> deflatedStreams(std::size_t count, const std::function<QByteArray(std::size_t)>& text) {
  std::vector<QByteArray> out(count);
  std::atomic<std::size_t> nextText{0};
  std::atomic<bool> failed{false};
  // Runs on several threads at once: the atomic counter hands each index to one thread, which
  // writes only out[i]. `text` is called concurrently as well, so it may read shared data but must
  // write nothing that another index uses.
  const auto work = [&] {
    for (std::size_t i; (i = nextText.fetch_add(1)) < count;) {
      try {
        const QByteArray plain = text(i);
        QByteArray& packed = out[i];
        // compressBound is the worst case for this input, so compress2 has room for data that does
        // not shrink. The surplus is cut and released afterwards, since the packed streams stay in
        // memory until they are written.
        packed.resize(qsizetype(compressBound(uLong(plain.size()))));
        uLongf size = uLongf(packed.size());
        if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(plain.constData()),
                      uLong(plain.size()), 1) != Z_OK)
          failed = true;
        packed.truncate(qsizetype(size));
        packed.squeeze();
      } catch (...) {
        // An exception leaving a thread's function would end the program, so it is reduced to a
        // flag that the calling thread turns into a PdfError after the joins.
        failed = true;
      }
    }
  };
  // Fewer than 4 streams are done on the calling thread alone. With 40 streams and 8 hardware
  // threads this gives min(10, 7) = 7, which the loop caps at 3 helpers, so 4 threads work in all.
  const std::size_t helpers = std::min<std::size_t>(count / 4, std::max(1u, std::thread::hardware_concurrency()) - 1);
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

// Where the update goes: after the saved bytes in memory, or onto the end of
// the saved file in pieces, so that the update is never held whole.
class UpdateOut {
 public:
  explicit UpdateOut(QByteArray saved) : text(std::move(saved)) {}
  UpdateOut(QFile& file, qint64 size) : file(&file), written(size) {}
  QByteArray text;  // what is not written yet
  // The offset in the finished PDF of the next byte added to `text`. Spilling moves bytes from
  // `text` to `written` and leaves the sum unchanged, so offsets stay right across spills.
  qint64 at() const { return written + text.size(); }
  // Writes what is held to the file once it is large.
  void spill(qsizetype above = qsizetype(1) << 20) {
    // Without a file this does nothing and `text` keeps growing until take() hands it over.
    if (!file || text.size() < above) return;
    if (file->write(text) != text.size())
      throw PdfError(QStringLiteral("Could not write the ink update: %1").arg(file->errorString()));
    written += text.size();
    text.resize(0);
  }
  // With a limit of 0 whatever is still held gets written, however little.
  void finish() { spill(0); }
  QByteArray take() { return std::move(text); }

 private:
  QFile* file = nullptr;
  qint64 written = 0;
};

// Stored deflate blocks: what a level-0 deflate makes, with a length known
// before. Readers see a compressed stream, and programs that rewrite a PDF
// leave it as it is rather than compress a zip again.
constexpr qint64 storedBlock = 65535;

qint64 storedLength(qint64 size) {
  // An empty file still needs one block, the final one, so its length is 2 + 0 + 5 + 4 = 11. A
  // file of 70000 bytes takes two blocks: 2 + 70000 + 10 + 4 = 70016. The result goes into /Length
  // before the data is read, so it must match what appendStored writes byte for byte.
  const qint64 blocks = std::max<qint64>(1, (size + storedBlock - 1) / storedBlock);
  return 2 + size + 5 * blocks + 4;
}

// The first `size` bytes of the file at `path` as a zlib stream of stored
// blocks, written to `sink` a block at a time.
void appendStored(UpdateOut& sink, const QString& path, qint64 size) {
  QFile source(path);
  if (!source.open(QIODevice::ReadOnly))
    throw PdfError(QStringLiteral("Could not read %1: %2").arg(path, source.errorString()));
  sink.text += char(0x78);  // deflate with a 32 KB window, no dictionary
  sink.text += char(0x01);
  uLong adler = adler32(0, nullptr, 0);
  QByteArray block(qsizetype(storedBlock), Qt::Uninitialized);
  qint64 left = size;
  // A do-while, so that an empty file still produces its one final block, as storedLength counts
  // it.
  do {
    const qint64 n = std::min(left, storedBlock);
    // A short read means the file has shrunk since its size was taken. The dictionary already
    // promises that size, so going on would leave a stream of the wrong length.
    if (source.read(block.data(), n) != n) throw PdfError(QStringLiteral("Could not read %1").arg(path));
    left -= n;
    sink.text += char(left == 0 ? 1 : 0);
    // Deflate wants the block length and its complement low byte first, whereas appendField writes
    // big-endian, hence one byte per call. A block of 4465 bytes (0x1171) gives 71 11 8E EE.
    appendField(sink.text, n & 0xFF, 1);
    appendField(sink.text, n >> 8, 1);
    appendField(sink.text, ~n & 0xFF, 1);
    appendField(sink.text, (~n >> 8) & 0xFF, 1);
    sink.text.append(block.constData(), qsizetype(n));
    adler = adler32(adler, reinterpret_cast<const Bytef*>(block.constData()), uInt(n));
    sink.spill();
  } while (left > 0);
  // The zlib checksum, unlike the block lengths, is stored high byte first. It covers the plain
  // bytes of all blocks together.
  appendField(sink.text, qint64(adler), 4);
}

// An embedded file's stream as the update writes it again: its dictionary
// with the new length, and where its bytes come from.
struct FilledStream {
  int number = 0;
  int generation = 0;
  QByteArray dictionary;
  QString path;
  qint64 size = 0;
};

// The stream of the embedded file named `name`. Inside guarded().
pdf_obj* embeddedStream(fz_context* ctx, pdf_document* doc, const QString& name) {
  ObjOwner key;
  key.p = pdf_new_text_string(ctx, name.toUtf8().constData());
  // The name tree leads to a file specification; the stream itself hangs below it at /EF/F.
  return pdf_dict_getp(ctx, pdf_lookup_name(ctx, doc, PDF_NAME(EmbeddedFiles), key.p), "EF/F");
}

FilledStream filledStream(fz_context* ctx, pdf_document* doc, const FileFill& fill) {
  FilledStream out;
  out.path = fill.path;
  out.size = QFileInfo(fill.path).size();
  ObjOwner copy;
  guarded("Could not read the saved PDF", [&] {
    pdf_obj* stream = embeddedStream(ctx, doc, fill.name);
    // Leaves `number` at 0, which is reported as a missing file after the guarded block.
    if (!pdf_is_indirect(ctx, stream)) return;
    out.number = pdf_to_num(ctx, stream);
    out.generation = pdf_to_gen(ctx, stream);
    // A deep copy, because the nested /Params is changed too and the opened document should keep
    // its own. The stream keeps its object number and generation, so existing references lead to
    // the new bytes.
    copy.p = pdf_deep_copy_obj(ctx, pdf_resolve_indirect(ctx, stream));
    // These entries describe the old encoding and length; what replaces them fits the stored
    // blocks that appendStored will write.
    for (pdf_obj* key : {PDF_NAME(Length), PDF_NAME(Filter), PDF_NAME(DecodeParms), PDF_NAME(DL)})
      pdf_dict_del(ctx, copy.p, key);
    pdf_obj* params = pdf_dict_get(ctx, copy.p, PDF_NAME(Params));
    if (!pdf_is_dict(ctx, params)) params = pdf_dict_put_dict(ctx, copy.p, PDF_NAME(Params), 2);
    pdf_dict_put_int(ctx, params, PDF_NAME(Size), out.size);
    pdf_dict_put(ctx, copy.p, PDF_NAME(Filter), PDF_NAME(FlateDecode));
    pdf_dict_put_int(ctx, copy.p, PDF_NAME(Length), storedLength(out.size));
  });
  if (out.number <= 0) throw PdfError("Could not find the embedded file " + fill.name);
  out.dictionary = printed(copy.p);
  return out;
}

// The inks appended as an incremental update of `saved`, whose last
// cross-reference section stands at `xref`. `compact`: ink lists in object
// streams and a cross-reference stream (PDF 1.5); else everything plain with
// a cross-reference table.
void appended(pdf_document* doc, const std::vector<InkUpdatePage>& request, qint64 xref, bool compact, UpdateOut& sink,
              const std::vector<FileFill>& fills = {}) {
  fz_context* ctx = context();
  const auto placements = byPage(request);
  // The first number that the saved document does not use. With 50 and two inks, the compact form
  // gives 50-52 and 53-55 to the inks, 56 to the list stream and 57 to the cross-reference stream,
  // so /Size is 58. The plain form gives 50-51 and 52-53, and /Size is 54.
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
    // A page object without a number of its own cannot be replaced by an update, since the
    // cross-reference section finds objects by number.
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
      // A shallow copy is enough: only the /Annots key is replaced, and the page in the opened
      // document stays as it was.
      copy.p = pdf_copy_dict(ctx, pageObj);
      pdf_dict_put(ctx, copy.p, PDF_NAME(Annots), longer.p);
    });
    rewrite.dictionary = printed(copy.p);
    pages.push_back(std::move(rewrite));
  }

  std::vector<FilledStream> filled;
  for (const FileFill& fill : fills) filled.push_back(filledStream(ctx, doc, fill));

  // The ink lists' object streams, numbered after everything else.
  std::vector<const Numbered*> lists;
  std::vector<int> listStreamNumbers;
  std::vector<StreamEntry> entries;
  if (compact) {
    // The addresses of the Numbered entries are taken only now that `pages` and the ink vectors in
    // it have stopped growing; a reallocation would leave them dangling.
    for (const PageRewrite& page : pages)
      for (const Numbered& n : page.inks) lists.push_back(&n);
    for (std::size_t first = 0; first < lists.size(); first += listsPerStream) {
      const int number = next++;
      // Type 2 entries locate a list by its object stream and its index there: the 101st list has
      // index 0 in the second stream.
      for (std::size_t i = first; i < std::min(first + listsPerStream, lists.size()); ++i)
        entries.push_back({lists[i]->number + 2, 2, number, int(i - first)});
      listStreamNumbers.push_back(number);
    }
  }
  // Sized before the threads start, so each call fills its own slot and nothing is reallocated
  // meanwhile.
  std::vector<QByteArray> dictionaries(listStreamNumbers.size());
  const std::vector<QByteArray> packedLists = deflatedStreams(listStreamNumbers.size(), [&](std::size_t s) {
    const std::size_t first = s * listsPerStream;
    const std::size_t count = std::min(listsPerStream, lists.size() - first);
    QByteArray head, body;
    qsizetype size = 0;
    for (std::size_t i = 0; i < count; ++i) size += lists[first + i]->ink->inkList.size() + 1;
    body.reserve(size);
    for (std::size_t i = 0; i < count; ++i) {
      const Numbered& n = *lists[first + i];
      appendInt(head, n.number + 2);
      head += ' ';
      // Offsets count from the start of the body, which /First places right after the header.
      // Lists 52 and 55, the first of 20 bytes, give the header "52 0 55 21 ", 11 bytes long, and
      // so /First 11.
      appendInt(head, body.size());
      head += ' ';
      body += n.ink->inkList;
      body += '\n';
    }
    // Left open without ">>": the filter and the packed length are added when the stream is
    // written.
    QByteArray dictionary = "<</Type/ObjStm/N ";
    appendInt(dictionary, qsizetype(count));
    dictionary += "/First ";
    appendInt(dictionary, head.size());
    dictionaries[s] = dictionary;
    return head + body;
  });

  // Taken before the trailer is built, so that /Size, one more than the highest number, covers the
  // cross-reference stream too.
  const int xrefNumber = compact ? next++ : 0;
  ObjOwner trailer;
  guarded("Could not write the ink update", [&] {
    trailer.p = pdf_copy_dict(ctx, pdf_trailer(ctx, doc));
    // What described the previous section's own stream goes.
    for (pdf_obj* key : {PDF_NAME(XRefStm), PDF_NAME(Type), PDF_NAME(W), PDF_NAME(Index), PDF_NAME(Filter),
                         PDF_NAME(DecodeParms), PDF_NAME(Length)})
      pdf_dict_del(ctx, trailer.p, key);
    pdf_dict_put_int(ctx, trailer.p, PDF_NAME(Size), next);
    // Links the new section to the previous one, through which readers find every object that is
    // not rewritten here.
    pdf_dict_put_int(ctx, trailer.p, PDF_NAME(Prev), xref);
  });

  QByteArray& out = sink.text;
  qsizetype size = out.size() + 512;
  for (const PageRewrite& page : pages) {
    size += page.dictionary.size() + 64;
    for (const Numbered& n : page.inks)
      size += n.ink->entries.size() + n.ink->formEntries.size() + n.ink->stream.size() + 200 +
              (compact ? 0 : n.ink->inkList.size());
  }
  for (const QByteArray& p : packedLists) size += p.size() + 100;
  // Just a first reservation, with the estimate capped at 2 MB: a file sink empties the buffer as
  // it goes, and a memory sink can still grow.
  out.reserve(std::min<qsizetype>(size, qsizetype(2) << 20) + out.size());
  for (const PageRewrite& page : pages) {
    for (const Numbered& n : page.inks) {
      entries.push_back({n.number, 1, sink.at(), 0});
      appendObjectStart(out, n.number, 0);
      out += "<<";
      out += n.ink->entries;
      out += "/InkList";
      // The same /InkList value either way: a reference to the object held in a list stream, or
      // the array itself in place.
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
      entries.push_back({n.number + 1, 1, sink.at(), 0});
      appendObjectStart(out, n.number + 1, 0);
      out += "<<";
      out += n.ink->formEntries;
      out += "/Length ";
      appendInt(out, n.ink->stream.size());
      out += ">>\nstream\n";
      out += n.ink->stream;
      out += "\nendstream\nendobj\n";
    }
    entries.push_back({page.number, 1, sink.at(), page.generation});
    appendObjectStart(out, page.number, page.generation);
    out += page.dictionary;
    out += "\nendobj\n";
    sink.spill();
  }
  for (const FilledStream& fill : filled) {
    // Uses the stream's old number and generation, so this copy supersedes the one in the saved
    // part.
    entries.push_back({fill.number, 1, sink.at(), fill.generation});
    appendObjectStart(out, fill.number, fill.generation);
    out += fill.dictionary;
    out += "\nstream\n";
    appendStored(sink, fill.path, fill.size);
    out += "\nendstream\nendobj\n";
    sink.spill();
  }
  for (std::size_t i = 0; i < packedLists.size(); ++i) {
    entries.push_back({listStreamNumbers[i], 1, sink.at(), 0});
    appendObjectStart(out, listStreamNumbers[i], 0);
    out += dictionaries[i];
    out += "/Filter/FlateDecode/Length ";
    appendInt(out, packedLists[i].size());
    out += ">>\nstream\n";
    out += packedLists[i];
    out += "\nendstream\nendobj\n";
    sink.spill();
  }
  // Where the new cross-reference section begins, in either form; startxref has to name exactly
  // this byte.
  const qint64 table = sink.at();
  if (!compact) {
    std::vector<XrefEntry> plain;
    // Type 2 entries arise only in the compact form, so here every `where` is a file offset.
    for (const StreamEntry& e : entries) plain.push_back({e.number, e.generation, qsizetype(e.where)});
    appendXref(out, plain);
    out += "trailer\n";
    out += printed(trailer.p);
  } else {
    // The cross-reference stream lists itself. This also means `entries` is never empty here,
    // which the closing of `index` below relies on.
    entries.push_back({xrefNumber, 1, table, 0});
    std::sort(entries.begin(), entries.end(),
              [](const StreamEntry& a, const StreamEntry& b) { return a.number < b.number; });
    // Offsets in 4 bytes, so a file up to 4 GB; generations and indexes in 2.
    QByteArray rows;
    // Pairs of first number and count for each run. Page 12 with objects 50 to 57 gives "[12 1 50
    // 8 ", whose last space is then turned into the closing bracket.
    QByteArray index = "[";
    for (std::size_t first = 0; first < entries.size();) {
      std::size_t end = first + 1;
      while (end < entries.size() && entries[end].number == entries[end - 1].number + 1) ++end;
      appendInt(index, entries[first].number);
      index += ' ';
      appendInt(index, qsizetype(end - first));
      index += ' ';
      for (std::size_t i = first; i < end; ++i) {
        // Each row is 1 + 4 + 2 = 7 bytes, matching /W[1 4 2] below; the two must change together.
        appendField(rows, entries[i].type, 1);
        appendField(rows, entries[i].where, 4);
        appendField(rows, entries[i].generation, 2);
      }
      first = end;
    }
    index[index.size() - 1] = ']';
    const std::vector<QByteArray> packedRows = deflatedStreams(1, [&](std::size_t) { return rows; });
    appendObjectStart(out, xrefNumber, 0);
    // Cuts the closing ">>" so that the stream's own keys can follow in the same dictionary, which
    // here serves as the trailer as well.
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
  sink.finish();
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
    // Runs on success and on failure alike. The stream reads `text` in place, so the text has to
    // live until parsing ends.
    fz_drop_stream(ctx, stream);
  }
  fz_catch(ctx) {
    fz_rethrow(ctx);
  }
  return obj;
}

// The same objects made by the engine in the opened document.
void addThroughEngine(pdf_document* doc, const std::vector<InkUpdatePage>& request) {
  fz_context* ctx = context();
  pdf_lexbuf lex;
  pdf_lexbuf_init(ctx, &lex, PDF_LEXBUF_LARGE);
  // Errors are held back until the lexer's buffer has been released, then thrown again.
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
            // The last argument says the data is already compressed, which agrees with the /Filter
            // that inkObject puts into the form's entries.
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
        // Done after all inks of the page exist, because the longer array needs their numbers.
        // Here the page itself is changed, not a copy as in appended.
        pdf_dict_put(ctx, pageObj, PDF_NAME(Annots), longer.p);
      });
    }
  } catch (...) {
    thrown = std::current_exception();
  }
  pdf_lexbuf_fin(ctx, &lex);
  if (thrown) std::rethrow_exception(thrown);
}

// A saved document opened to add the update to it.
struct SavedDoc {
  DocumentOwner doc;
  bool encrypted = false;
  int version = 0;
  qint64 last = -1;  // its last cross-reference section; -1 when repaired
};

void openSaved(SavedDoc& saved, const std::function<fz_stream*(fz_context*)>& open) {
  fz_context* ctx = context();
  StreamOwner stream;
  int locked = 0;
  guarded("Could not read the saved PDF", [&] {
    stream.p = open(ctx);
    saved.doc.p = pdf_open_document_with_stream(ctx, stream.p);
    locked = pdf_needs_password(ctx, saved.doc.p);
    saved.encrypted = pdf_dict_get(ctx, pdf_trailer(ctx, saved.doc.p), PDF_NAME(Encrypt)) != nullptr;
    saved.version = saved.doc.p->version;
    // A repaired file's own cross-reference data was not usable, so `last` stays -1 and kindOf
    // sends the document through the engine.
    if (!saved.doc.p->repair_attempted) saved.last = saved.doc.p->startxref;
  });
  if (locked) throw PdfError(QStringLiteral("Could not read the saved PDF: it is protected by a password"));
}

enum class UpdateKind { compact, plain, engine };

// Object streams came with PDF 1.5; an older file gets plain objects and a
// table, when its last section is one. The engine writes what it has to
// encrypt itself.
UpdateKind kindOf(const SavedDoc& saved, qint64 size, const std::function<QByteArray(qint64)>& fourBytesAt) {
  // An update must point back to a real section inside the file, so an offset outside it rules out
  // appending.
  if (saved.encrypted || saved.last <= 0 || saved.last >= size) return UpdateKind::engine;
  if (saved.version >= 15) return UpdateKind::compact;
  return fourBytesAt(saved.last) == "xref" ? UpdateKind::plain : UpdateKind::engine;
}

// The embedded files given their bytes through the engine.
void fillThroughEngine(pdf_document* doc, const std::vector<FileFill>& fills) {
  fz_context* ctx = context();
  for (const FileFill& fill : fills) {
    QFile source(fill.path);
    if (!source.open(QIODevice::ReadOnly))
      throw PdfError(QStringLiteral("Could not read %1: %2").arg(fill.path, source.errorString()));
    const QByteArray bytes = source.readAll();
    BufferOwner data;
    guarded("Could not write an embedded file", [&] {
      pdf_obj* stream = embeddedStream(ctx, doc, fill.name);
      if (!pdf_is_stream(ctx, stream)) fz_throw(ctx, FZ_ERROR_GENERIC, "no such embedded file");
      data.p = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                              size_t(bytes.size()));
      pdf_update_stream(ctx, doc, stream, data.p, 0);
      // The bytes go in unpacked, so a filter left from the old stream would make readers try to
      // decode them.
      pdf_dict_del(ctx, stream, PDF_NAME(Filter));
      pdf_dict_del(ctx, stream, PDF_NAME(DecodeParms));
      pdf_obj* params = pdf_dict_get(ctx, stream, PDF_NAME(Params));
      if (pdf_is_dict(ctx, params)) pdf_dict_put_int(ctx, params, PDF_NAME(Size), bytes.size());
    });
  }
}

QByteArray throughEngine(SavedDoc& saved, const std::vector<InkUpdatePage>& pages,
                         const std::vector<FileFill>& fills = {}) {
  // Saving works on a handle, so the document passes from `saved` to the scope. It must be dropped
  // there on every path, which is why errors are caught first and rethrown after the drop.
  const PdfHandle handle = scope().adopt(saved.doc.release());
  QByteArray out;
  std::exception_ptr thrown;
  try {
    addThroughEngine(document(handle), pages);
    fillThroughEngine(document(handle), fills);
    out = pdfwork::saveToBytes(handle);
  } catch (...) {
    thrown = std::current_exception();
  }
  scope().drop(handle);
  if (thrown) std::rethrow_exception(thrown);
  return out;
}

}  // namespace

InkObject inkObject(const InkAnnot& source) {
  InkAnnot compressed;
  const InkAnnot* ink = &source;
  if (!source.compressed) {
    // Works on a copy, so the caller's annotation stays uncompressed. Ink compressed ahead of time
    // skips this copy and the compression.
    compressed = source;
    compressInkAppearance(compressed);
    ink = &compressed;
  }
  InkObject out;
  QByteArray& e = out.entries;
  e.reserve(256);
  // The entries come without the enclosing "<<" and ">>" and without /InkList, /P and /AP, which
  // need object numbers or depend on the kind of update and are added by the code that writes
  // them.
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
  // /InkList is an array of paths, and there is one path here, hence the double brackets: [[10
  // 20.5 11.25 21]].
  l += "[[";
  for (qsizetype i = 0; i < ink->points.size(); ++i) {
    if (i > 0) l += ' ';
    appendReal(l, ink->points[i].x(), 2);
    l += ' ';
    appendReal(l, ink->points[i].y(), 2);
  }
  l += "]]";
  l.squeeze();

  QByteArray& f = out.formEntries;
  f = "/Type/XObject/Subtype/Form/BBox";
  // The box equals the annotation's /Rect and the matrix is the identity, so the appearance's page
  // coordinates land where they were drawn, without scaling.
  appendBox(f, ink->rect);
  f += "/Matrix[1 0 0 1 0 0]";
  if (ink->color.alpha < 1) {
    // /CA sets the opacity of strokes and /ca that of fills; both get the annotation's alpha.
    QByteArray alpha;
    appendReal(alpha, ink->color.alpha, 6);
    f += "/Resources<</ExtGState<</GS0<</Type/ExtGState/CA " + alpha + "/ca " + alpha + ">>>>>>";
  }
  f += "/Filter/FlateDecode";
  out.stream = ink->ops;
  return out;
}

QByteArray appendInkOn(const InkUpdateRequest& request) {
  SavedDoc saved;
  openSaved(saved, [&](fz_context* ctx) {
    return fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(request.saved.constData()),
                          size_t(request.saved.size()));
  });
  const UpdateKind kind =
      kindOf(saved, request.saved.size(), [&](qint64 at) { return request.saved.mid(qsizetype(at), 4); });
  if (kind == UpdateKind::engine) return throughEngine(saved, request.pages);
  // Shares the bytes until the first append, which detaches the copy. The opened document goes on
  // reading the request's own array, so that must not change during the update.
  UpdateOut sink(request.saved);
  // Added before `appended` runs, so the offsets it records already count this byte.
  if (!sink.text.endsWith('\n')) sink.text += '\n';
  appended(saved.doc.p, request.pages, saved.last, kind == UpdateKind::compact, sink);
  return sink.take();
}

void appendInkToFileOn(const InkFileUpdate& request) {
  QFile file(request.file);
  const auto failed = [&] {
    return PdfError(QStringLiteral("Could not write the ink update: %1").arg(file.errorString()));
  };
  if (!file.open(QIODevice::ReadWrite)) throw failed();
  const qint64 size = file.size();
  SavedDoc saved;
  const QByteArray path = QFile::encodeName(request.file);
  openSaved(saved, [&](fz_context* ctx) { return fz_open_file(ctx, path.constData()); });
  const UpdateKind kind = kindOf(saved, size, [&](qint64 at) { return file.seek(at) ? file.read(4) : QByteArray(); });
  if (kind == UpdateKind::engine) {
    // The result is complete in memory before the file is emptied, since the document was read
    // from that same file.
    const QByteArray whole = throughEngine(saved, request.pages, request.files);
    if (!file.resize(0) || !file.seek(0) || file.write(whole) != whole.size() || !file.flush()) throw failed();
    return;
  }
  const bool newline = size > 0 && file.seek(size - 1) && file.read(1) == "\n";
  // Reading the last byte and the "xref" check move the file position; the update has to start
  // exactly at `size`, from which UpdateOut counts its offsets.
  if (!file.seek(size)) throw failed();
  UpdateOut sink(file, size);
  if (!newline) sink.text += '\n';
  appended(saved.doc.p, request.pages, saved.last, kind == UpdateKind::compact, sink, request.files);
  if (!file.flush()) throw failed();
}

}  // namespace plumwick
