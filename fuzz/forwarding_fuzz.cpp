// The forwarding message another instance sends: any bytes give a state, and
// a complete path forwards again as the same path.
#include <QString>
#include <QStringDecoder>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "host/forwarding.h"

using namespace plumwick;
using namespace plumwick::host;

namespace {

// UTF-8 to text keeping a leading byte order mark, which is a character of the path.
QString utf8Text(const std::string& utf8) {
  QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
  return decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  const ParsedPayload parsed = parseForwardPayload(bytes);
  if (parsed.state == ParsedPayload::State::Complete) {
    FUZZ_CHECK(parsed.path.find('\0') == std::string::npos, bytes.toHex());
    const QString path = utf8Text(parsed.path);
    FUZZ_CHECK(path.toStdString() == parsed.path, bytes.toHex());
    const ParsedPayload again = parseForwardPayload(forwardPayload(path));
    FUZZ_CHECK(again.state == ParsedPayload::State::Complete && again.path == parsed.path, bytes.toHex());
  }
  // Every prefix of a message is at most incomplete, never a different path.
  if (parsed.state != ParsedPayload::State::Invalid && bytes.size() > 0) {
    const ParsedPayload shorter = parseForwardPayload(bytes.left(bytes.size() - 1));
    FUZZ_CHECK(shorter.state != ParsedPayload::State::Invalid, bytes.toHex());
  }
  // The sender's side of arbitrary UTF-16, lone surrogates included.
  QString text(qsizetype(size / 2), Qt::Uninitialized);
  std::memcpy(text.data(), data, size_t(text.size()) * 2);
  const std::string utf8 = toUtf8(text);
  FUZZ_CHECK(utf8.empty() || utf8Text(utf8).toStdString() == utf8, bytes.toHex());
  return 0;
}
