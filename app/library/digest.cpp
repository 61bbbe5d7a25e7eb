/*
 * Computes SHA-256 with libsodium, over bytes in memory or over a file fed in blocks of 64 KiB so
 * that a large one need not fit in memory, and ends both ways in the same hex text of 64
 * characters.
 */
#include "app/library/digest.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "app/base/swap_file.h"

namespace plumwick {
namespace {

QString hexOf(const unsigned char (&digest)[crypto_hash_sha256_BYTES]) {
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), crypto_hash_sha256_BYTES).toHex());
}

[[noreturn]] void unreadable(const QString& path, int code) {
  throw FileSystemError("Could not read the file: " + QString::fromLocal8Bit(std::strerror(code)), path, code);
}

}  // namespace

QString sha256Hex(const QByteArray& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.constData()),
                     static_cast<unsigned long long>(bytes.size()));
  return hexOf(digest);
}

QString sha256HexOfFile(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) unreadable(path, errno);
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  unsigned char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal interrupted the read before it delivered anything, so the read is simply
      // repeated.
      if (errno == EINTR) continue;
      // close may overwrite errno, so the code is kept before the descriptor is released.
      const int e = errno;
      ::close(fd);
      unreadable(path, e);
    }
    if (n == 0) break;
    crypto_hash_sha256_update(&state, buffer, static_cast<unsigned long long>(n));
  }
  ::close(fd);
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  return hexOf(digest);
}

}  // namespace plumwick
