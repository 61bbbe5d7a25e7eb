// Unpacks one note PDF in a process of its own and reports the memory peak:
//   unpack_probe <pdf> <folder>
// prints "result <0|1> start <kB> peak <kB>"; exit 1 with the message on an error.
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <exception>

#include "app/container/note_unpack.h"

namespace {

// The resident-set peak of this process so far, in kB.
long peakKb() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: unpack_probe <pdf> <folder>\n");
    return 2;
  }
  const long start = peakKb();
  try {
    const bool result = plumwick::unpackNote(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])).result();
    std::printf("result %d start %ld peak %ld\n", result ? 1 : 0, start, peakKb());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
