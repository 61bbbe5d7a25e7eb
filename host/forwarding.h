#pragma once
// Handing a PDF opened a second time to the running instance: the argument
// rule, the message's bytes, the receiving server and the sending side.
#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

namespace plumwick::host {

inline constexpr std::uint64_t forwardTag = 0x50575044;
inline constexpr int forwardTries = 50;
inline constexpr int forwardRetryMs = 100;
inline constexpr int forwardTimeoutMs = 5000;
// The path part of a message: at most 32767 UTF-16 units and the NUL.
inline constexpr std::uint32_t maxForwardBytes = (0x7FFF + 1) * 2;
inline constexpr int forwardHeaderBytes = 12;

// The first argument longer than 4 UTF-16 units whose last four units are
// ".pdf" without regard to ASCII case; empty when there is none. The
// arguments are those after the program.
QString pdfToForward(const QStringList& arguments);

// A path as the running instance must see it: relative paths are taken
// against the sender's working folder.
QString absoluteForForwarding(const QString& path, const QString& workingFolder);

// UTF-8 of the text up to its first NUL (at most 32767 units); empty for
// text holding an unpaired surrogate.
std::string toUtf8(const QString& text);

// The message: the tag as 8 bytes, the byte count of the rest as 4 bytes
// (both little-endian), then the path in UTF-16LE with one NUL unit.
QByteArray forwardPayload(const QString& path);

struct ParsedPayload {
  enum class State { Incomplete, Complete, Invalid };
  State state = State::Incomplete;
  std::string path;  // UTF-8, when complete
};
// Reads a message from the bytes received so far. A wrong tag or a count
// over the cap is invalid; an odd last byte is ignored; NUL units at the end
// are dropped and the path ends at a NUL inside it.
ParsedPayload parseForwardPayload(const QByteArray& bytes);

// The first instance's end: a local socket that only this user's processes
// may reach (mode 0600 in a private folder, the peer's uid checked).
class ForwardingServer : public QObject {
  Q_OBJECT
 public:
  explicit ForwardingServer(QObject* parent = nullptr);
  // Replaces a socket left behind by a dead instance; call only while
  // holding the instance lock.
  bool listen(const QString& socketPath);

 signals:
  // Another instance of this user asked for the window to come forward.
  void raiseRequested();
  // It forwarded a path (UTF-8; empty when the path was not valid UTF-16).
  void pathReceived(const std::string& path);

 private:
  void accept();
  QLocalServer server;
};

// The second instance's end: tries to reach the running instance up to 50
// times 100 ms apart; when reached, sends the path (when not empty) and waits
// up to 5000 ms for its answer. True when the running instance was reached.
bool forwardToRunningInstance(const QString& socketPath, const QString& path, int tries = forwardTries);

}  // namespace plumwick::host
