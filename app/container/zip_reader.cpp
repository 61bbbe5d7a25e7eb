/*
 * Opens an archive over bytes it keeps in memory, lists the entries once in the constructor, and
 * inflates them on request. An entry's position in that list is also its libzip index, which
 * stream relies on. Both ways of reading go through stream, so read gets its size checks without
 * repeating them. Failures reach the caller as ZipError carrying libzip's message where there is
 * one.
 */
#include "app/container/zip_reader.h"

#include <sys/stat.h>
#include <zip.h>

namespace plumwick {
namespace {

constexpr std::size_t chunk = 64 * 1024;

QString zipMessage(zip_error_t* error) {
  return QString::fromUtf8(zip_error_strerror(error));
}

// Decides by name first, then by the attributes of the system that wrote the entry. Attributes
// that cannot be read count as not regular, while systems other than Unix and DOS count as
// regular.
bool isRegular(zip_t* zip, zip_uint64_t index, const QString& name) {
  if (name.endsWith(u'/')) return false;
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) return false;
  if (system == ZIP_OPSYS_UNIX) {
    // Unix writers keep the file mode in the upper 16 bits: 0x81A40000 gives 0100644, a regular
    // file, and 0xA1FF0000 gives 0120777, a symbolic link.
    const mode_t type = mode_t(attributes >> 16) & S_IFMT;
    return type == 0 || type == S_IFREG;  // writers that leave the type out mean a file
  }
  if (system == ZIP_OPSYS_DOS) return !(attributes & 0x10);  // the folder flag
  return true;
}

}  // namespace

struct ZipReader::Archive {
  zip_t* zip = nullptr;
  ~Archive() {
    // Closes without writing anything back. As a member of its own, the archive is also released
    // when the constructor throws halfway.
    if (zip) zip_discard(zip);
  }
};

ZipReader::ZipReader(QByteArray data) : bytes(std::move(data)), archive(std::make_unique<Archive>()) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer's ownership here, so libzip reads straight from `bytes`. They must
  // stay unchanged while the archive is open; `bytes` is declared before `archive` and so is
  // destroyed after it.
  zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
  if (!source) {
    const QString message = zipMessage(&error);
    zip_error_fini(&error);
    throw ZipError(("The archive cannot be read: " + message).toStdString());
  }
  archive->zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (!archive->zip) {
    // A successful open takes over the source; after a failed one it still has to be freed here.
    zip_source_free(source);
    const QString message = zipMessage(&error);
    zip_error_fini(&error);
    throw ZipError(("The file is no zip archive: " + message).toStdString());
  }
  zip_error_fini(&error);
  const zip_int64_t count = zip_get_num_entries(archive->zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive->zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE))
      throw ZipError("The archive's directory is damaged");
    Entry e;
    e.name = QString::fromUtf8(st.name);
    e.size = st.size;
    e.regularFile = isRegular(archive->zip, zip_uint64_t(i), e.name);
    list.push_back(std::move(e));
  }
}

// Defined here because destroying the unique_ptr needs the complete Archive type.
ZipReader::~ZipReader() = default;

void ZipReader::stream(int index, const std::function<void(const char*, std::size_t)>& sink) const {
  if (index < 0 || std::size_t(index) >= list.size()) throw ZipError("The archive has no such entry");
  const Entry& entry = list[std::size_t(index)];
  zip_file_t* file = zip_fopen_index(archive->zip, zip_uint64_t(index), 0);
  if (!file)
    throw ZipError(
        ("The archive entry " + entry.name + " cannot be read: " + zip_strerror(archive->zip)).toStdString());
  // Closes the entry on every way out, including an exception thrown by the sink.
  struct Closer {
    zip_file_t* f;
    ~Closer() { zip_fclose(f); }
  } closer{file};
  std::vector<char> buffer(chunk);
  std::uint64_t total = 0;
  for (;;) {
    // One byte more than is still declared, so that an entry that runs past
    // its size is caught without handing the excess on.
    const std::uint64_t left = entry.size - total;
    // For a declared size of 100 the first read asks for 101 bytes. If it gets 100, the next asks
    // for 1 and must get 0. That last read also takes libzip to the entry's end, where it compares
    // the checksum.
    const std::size_t want = std::size_t(std::min<std::uint64_t>(chunk, left + 1));
    const zip_int64_t got = zip_fread(file, buffer.data(), want);
    if (got < 0)
      throw ZipError(("The archive entry " + entry.name + " is damaged: " + zip_file_strerror(file)).toStdString());
    if (got == 0) break;
    if (std::uint64_t(got) > left)
      throw ZipError(("The archive entry " + entry.name + " is larger than it declares").toStdString());
    total += std::uint64_t(got);
    // Pieces are handed on before the whole entry is verified, so a sink may hold partial data
    // when a later read throws.
    sink(buffer.data(), std::size_t(got));
  }
  if (total != entry.size)
    throw ZipError(("The archive entry " + entry.name + " is shorter than it declares").toStdString());
}

QByteArray ZipReader::read(int index) const {
  QByteArray out;
  // Reserves at most 1 GiB on the strength of the declared size; larger entries grow as bytes
  // arrive. A bad index is passed over here and makes stream throw.
  if (index >= 0 && std::size_t(index) < list.size() && list[std::size_t(index)].size <= std::uint64_t(1) << 30)
    out.reserve(qsizetype(list[std::size_t(index)].size));
  stream(index, [&](const char* data, std::size_t size) { out.append(data, qsizetype(size)); });
  return out;
}

}  // namespace plumwick
