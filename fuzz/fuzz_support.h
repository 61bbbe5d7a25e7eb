#pragma once
// What the fuzz programs share: the Qt application some readers need, a
// scratch folder, and a failed promise that stops the run with a message.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace plumwick::fuzz {

// The bytes as given, without a copy; valid for the call only.
QByteArray bytesOf(const std::uint8_t* data, std::size_t size);

// Starts a QGuiApplication on the offscreen platform once per process.
void startGuiApp();
// Starts a QCoreApplication once per process.
void startCoreApp();

// A fresh folder for this process, on memory when the machine has a tmpfs,
// removed at exit.
const QString& scratchFolder();
// Removes everything below `folder` without following links, and the folder.
void removeTree(const QString& folder);

// Prints what broke and the input that broke it, then aborts, so libFuzzer
// keeps the input as a crash.
[[noreturn]] void fail(const char* what, const QByteArray& detail = {});

}  // namespace plumwick::fuzz

// Aborts with the condition's text when it does not hold.
#define FUZZ_CHECK(cond, detail)                                           \
  do {                                                                     \
    if (!(cond)) ::plumwick::fuzz::fail("check failed: " #cond, (detail)); \
  } while (0)
