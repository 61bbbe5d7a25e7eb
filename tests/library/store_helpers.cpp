/*
 * Builds the notes, PDFs and records that the store tests work on, and reads the results back from
 * disk. Ink goes in through one JSON shape and comes out as a list of stroke colours, so a test
 * can tell by a colour which edit a folder or a packed PDF holds. The file layer puts a hook
 * before each real operation, which lets a test fail a chosen step. Records are read and written
 * directly in .store.json, past the store.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "app/base/json_text.h"
#include "app/container/note_unpack.h"
#include "app/library/library_disk.h"
#include "app/model/styled_display.h"
#include "app/model/text_box_geometry.h"
#include "tests/library/store_fixture.h"
#include "tests/support/pdf_bytes.h"

namespace plumwick::test {

// The hook runs before the real operation, so when it throws, nothing has been done on disk.
// Without a hook the call goes straight through.
void StoreOps::ask(const char* op, const QString& path) {
  if (before) before(op, path);
}

void StoreOps::rename(const QString& from, const QString& to) {
  // The hook sees the target and not the source, so a test picks a rename by the file it would
  // replace.
  ask("rename", to);
  FileOps::rename(from, to);
}

void StoreOps::writeDurably(const QString& path, const QByteArray& bytes) {
  ask("write", path);
  FileOps::writeDurably(path, bytes);
}

void StoreOps::renameNoReplace(const QString& from, const QString& to) {
  // A label of its own keeps this apart from the replacing rename, so a test can fail one and let
  // the other pass.
  ask("move", to);
  FileOps::renameNoReplace(from, to);
}

void StoreOps::makeFolder(const QString& path) {
  ask("mkdir", path);
  FileOps::makeFolder(path);
}

void StoreOps::makePath(const QString& path) {
  // Shares its label with makeFolder: a hook can tell the two apart only by the path.
  ask("mkdir", path);
  FileOps::makePath(path);
}

void StoreOps::removeTree(const QString& path) {
  ask("remove", path);
  FileOps::removeTree(path);
}

QByteArray StoreOps::readWhole(const QString& path) {
  ask("read", path);
  return FileOps::readWhole(path);
}

void failWith(int code, const QString& path) {
  // `code` is an errno value; it supplies the message and is also carried in the exception for
  // callers that look at the number.
  throw FileSystemError(QString::fromLocal8Bit(std::strerror(code)), path, code);
}

std::int64_t realNowUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

const PackTools& storeTools() {
  // `tools` keeps a pointer to `look`, so both are static and `look` comes first. The returned
  // reference stays valid across calls.
  static const textBox::Look look{MdTheme(0xFF4F7CF7)};
  static const PackTools tools{&look, {}, QStringLiteral(PLUMWICK_DATA_DIR "/fonts")};
  return tools;
}

// References in a PDF go by object number: 1 is the catalogue, 2 the page tree, and pages start at
// 3. With two pages and an annotation on the first, the page is 3, its annotation 4 and the second
// page 5, so the tree lists "3 0 R 5 0 R".
QByteArray plainPdf(int pages, const std::map<int, QByteArray>& annotations) {
  std::vector<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {}};
  QByteArray kids;
  for (int p = 0; p < pages; ++p) {
    // Numbers count from 1, so the next object gets size + 1. An annotation must be added straight
    // after its page, because the page refers to it as page + 1.
    const int page = int(objects.size()) + 1;
    kids += QByteArray::number(page) + " 0 R ";
    const auto a = annotations.find(p);
    const QByteArray annots = a == annotations.end() ? "" : " /Annots [" + QByteArray::number(page + 1) + " 0 R]";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842]" + annots + " >>");
    if (a != annotations.end()) objects.push_back(a->second);
  }
  // The page tree was held open as an empty entry, since its list of pages is known only after the
  // loop.
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
  return makePdf(objects);
}

namespace {

// JSON has no hexadecimal numbers, so the colour is written in decimal: 0xFF112233 becomes
// 4279312947.
QByteArray inkJson(std::uint32_t colour) {
  return R"({"v":1,"strokes":[{"c":)" + QByteArray::number(colour) +
         R"(,"p":[100,100,200,150,300,120],"w":[3,3,3]}],"texts":[]})";
}

std::vector<std::uint32_t> coloursIn(const QString& inkFile) {
  std::vector<std::uint32_t> out;
  const auto json = parseJson(readFile(inkFile));
  // A file without strokes gives an empty list; each stroke that is there must have its "c".
  if (!json.contains("strokes")) return out;
  for (const auto& s : json["strokes"]) out.push_back(s["c"].get<std::uint32_t>());
  return out;
}

}  // namespace

// The note is laid out in a temporary folder that is gone on return; only the packed PDF stays.
// The source PDF, manifest and pages must all be in place before packNote reads them.
void writePackedNote(const QString& pdf, const QString& text, std::uint32_t colour) {
  QTemporaryDir note;
  const QString f = note.path();
  writeFile(f + "/source/book.pdf", plainPdf(1));
  writeFile(f + "/plumwick.json",
            R"({"v":2,"pages":[{"id":"t1","kind":"flow","md":"pages/t1.md","ink":"pages/t1.ink.json"},)"
            R"({"id":"p1","kind":"pdf","ink":"pages/p1.ink.json","src":"source/book.pdf","index":0}]})");
  writeFile(f + "/pages/t1.md", text.toUtf8() + "\n");
  writeFile(f + "/pages/p1.ink.json", inkJson(colour));
  QDir().mkpath(LibraryDisk::parentOf(pdf));
  writeFile(pdf, packNote(f, storeTools()));
}

void editInk(const QString& folder, std::uint32_t colour, std::int64_t whenUs) {
  const QString file = folder + "/pages/p1.ink.json";
  writeFile(file, inkJson(colour));
  // The date is set after the write, which would otherwise replace it with the present time.
  LibraryDisk::setModified(file, whenUs);
}

std::vector<std::uint32_t> folderInkColours(const QString& folder) {
  return coloursIn(folder + "/pages/p1.ink.json");
}

std::vector<std::uint32_t> inkColoursOf(const QString& pdf) {
  // The unpacked copy lives only until this function returns, so the colours are read out of it
  // first.
  QTemporaryDir aside;
  const QString folder = aside.filePath("n");
  if (!await(unpackNote(pdf, folder), 30000)) return {};
  return folderInkColours(folder);
}

std::optional<StoreRecord> recordIn(const QString& folder) {
  const QByteArray bytes = readFile(folder + "/.store.json");
  // Empty content counts as no record. Beyond that all four values must be present and of the
  // right type, as nothing here falls back.
  if (bytes.isEmpty()) return std::nullopt;
  const auto json = parseJson(bytes);
  return StoreRecord{QString::fromStdString(json["pdf"].get<std::string>()), json["size"].get<std::int64_t>(),
                     json["modified"].get<std::int64_t>(), json["saved"].get<std::int64_t>()};
}

void writeRecordIn(const QString& folder, const StoreRecord& r) {
  // The ordered object keeps the keys in the order they are set below; recordIn reads the same
  // four.
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["pdf"] = r.pdf.toStdString();
  json["size"] = r.size;
  json["modified"] = r.modified;
  json["saved"] = r.saved;
  writeFile(folder + "/.store.json", jsonBytes(json));
}

StoreFixture::StoreFixture() {
  // Only the library is made; the state folder is not created here.
  QDir().mkpath(library);
}

QString StoreFixture::opened(const QString& pdf) {
  const auto folder = await(store.open(pdf), 30000);
  // A function with a return value cannot use ASSERT, so a failed opening is reported and the test
  // goes on with an empty path.
  EXPECT_TRUE(folder.has_value()) << pdf.toStdString();
  return folder.value_or(QString());
}

}  // namespace plumwick::test
