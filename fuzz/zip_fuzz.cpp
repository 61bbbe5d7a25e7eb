// Zip archives other people made: the directory either reads or fails with
// ZipError, and no entry ever gives more bytes than it declares.
#include "app/container/zip_reader.h"
#include "fuzz/fuzz_support.h"

using namespace plumwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  std::optional<ZipReader> zip;
  try {
    zip.emplace(QByteArray(bytes.constData(), bytes.size()));
  } catch (const ZipError&) {
    return 0;
  }
  const auto& entries = zip->entries();
  // Entries declaring a lot inflate nothing like that from a small input;
  // the cap keeps one run short.
  std::uint64_t budget = 64u << 20;
  for (size_t i = 0; i < entries.size() && i < 64; ++i) {
    if (!entries[i].regularFile || entries[i].size > budget) continue;
    budget -= entries[i].size;
    std::uint64_t got = 0;
    try {
      zip->stream(int(i), [&](const char*, std::size_t n) {
        got += n;
        FUZZ_CHECK(got <= entries[i].size, bytes.toHex());
      });
    } catch (const ZipError&) {
      continue;
    }
    FUZZ_CHECK(got == entries[i].size, bytes.toHex());
  }
  return 0;
}
