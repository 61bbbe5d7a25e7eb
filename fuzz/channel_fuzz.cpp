// The channel codec: malformed bytes fail with std::runtime_error, and what
// decodes encodes to bytes that decode to the same value again.
#include <stdexcept>

#include "common/channel_value.h"
#include "fuzz/fuzz_support.h"

using namespace plumwick;

namespace {

// Compared as bytes: a NaN double never equals itself.
template <class Decode, class Encode>
void stable(const QByteArray& bytes, Decode decode, Encode encode) {
  QByteArray first;
  try {
    first = encode(decode(bytes));
  } catch (const std::runtime_error&) {
    return;
  }
  QByteArray second;
  try {
    second = encode(decode(first));
  } catch (const std::runtime_error&) {
    fuzz::fail("an encoded message does not decode", first.toHex());
  }
  FUZZ_CHECK(second == first, bytes.toHex() + "\n-> " + first.toHex() + "\n-> " + second.toHex());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  stable(bytes, decodeValue, encodeValue);
  stable(bytes, decodeCall, encodeCall);
  stable(bytes, decodeReply, encodeReply);
  return 0;
}
