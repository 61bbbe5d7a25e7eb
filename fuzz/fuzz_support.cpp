/*
 * Gives the fuzz targets a Qt application, a scratch folder and a way to report a failure. The
 * application and the folder are created once, on demand, and reused for the life of the process.
 */
#include "fuzz/fuzz_support.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace plumwick::fuzz {
namespace {

// Qt keeps references to these, so they must live as long as the application.
int argc = 1;
char argv0[] = "fuzz";
char* argv[] = {argv0, nullptr};

}  // namespace

// Wraps the bytes without copying, so data must outlive the result.
QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
  return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

void startGuiApp() {
  // Only one application object may exist, so a second call does nothing.
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  new QGuiApplication(argc, argv);
}

void startCoreApp() {
  if (QCoreApplication::instance()) return;
  new QCoreApplication(argc, argv);
}

const QString& scratchFolder() {
  static const std::unique_ptr<QTemporaryDir> dir = [] {
    struct stat st {};
    // Prefers /dev/shm, normally held in memory, and otherwise uses the temporary folder.
    const bool shm = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && QFileInfo("/dev/shm").isWritable();
    auto d = std::make_unique<QTemporaryDir>(shm ? QStringLiteral("/dev/shm/plumwick-fuzz-XXXXXX")
                                                 : QDir::tempPath() + "/plumwick-fuzz-XXXXXX");
    if (!d->isValid()) fail("no scratch folder");
    return d;
  }();
  static const QString path = dir->path();
  return path;
}

void removeTree(const QString& folder) {
  // QDir::removeRecursively removes links themselves, never what they point to.
  QDir(folder).removeRecursively();
}

void fail(const char* what, const QByteArray& detail) {
  std::fprintf(stderr, "\n%s\n", what);
  // Percent-encoded: the detail may hold NUL and other control bytes.
  if (!detail.isEmpty())
    std::fprintf(stderr, "%s\n", detail.toPercentEncoding(" \n/\\{}[]()^_$*#<>-=:,\"").constData());
  std::fflush(stderr);
  // Ends the process with a signal, which the fuzzer reports as a crash.
  std::abort();
}

}  // namespace plumwick::fuzz
