#include "app/model/ids.h"

#include <sodium.h>

#include <cstdint>
#include <stdexcept>

namespace plumwick {
namespace {

void ensureSodium() {
  // sodium_init is safe to call from many threads; it runs its set-up once.
  static const bool ready = [] {
    if (sodium_init() < 0) throw std::runtime_error("The secure random source is not available");
    return true;
  }();
  (void)ready;
}

constexpr char hexDigits[] = "0123456789abcdef";

}  // namespace

QString newId() {
  ensureSodium();
  QString id;
  id.reserve(32);
  std::uint32_t values[4];
  randombytes_buf(values, sizeof values);
  for (const std::uint32_t v : values) {
    for (int shift = 28; shift >= 0; shift -= 4) id += QChar(hexDigits[(v >> shift) & 0xF]);
  }
  return id;
}

QString newPageId() {
  ensureSodium();
  QString id;
  id.reserve(8);
  unsigned char bytes[8];
  randombytes_buf(bytes, sizeof bytes);
  for (const unsigned char b : bytes) id += QChar(hexDigits[b & 0xF]);  // the low four bits are uniform on 0..15
  return id;
}

}  // namespace plumwick
