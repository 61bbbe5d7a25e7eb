/*
 * Hands a PDF path from a second process to the running one over a local socket, as one
 * length-prefixed message answered by a single byte. On the sending side, pdfToForward picks an
 * argument, absoluteForForwarding resolves it and forwardToRunningInstance sends what
 * forwardPayload built. On the receiving side, accept gathers bytes per connection and runs
 * parseForwardPayload over them after each arrival until the message is complete or invalid. Both
 * ends share the tag, header size and limits from the header, so a change to the layout must be
 * made in the builder and the parser together.
 */
#include "host/forwarding.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtEndian>

namespace plumwick::host {

namespace {

bool endsWithPdf(const QString& text) {
  // A bare ".pdf" has no name before the suffix and does not count.
  if (text.size() <= 4) return false;
  const QString tail = text.right(4);
  static const char16_t pdf[] = u".pdf";
  for (int i = 0; i < 4; ++i) {
    char16_t u = tail[i].unicode();
    if (u >= u'A' && u <= u'Z') u = char16_t(u + (u'a' - u'A'));
    if (u != pdf[i]) return false;
  }
  return true;
}

// The uid of the process at the other end of a connected local socket.
bool peerIsSameUser(qintptr descriptor) {
  ucred cred{};
  socklen_t size = sizeof cred;
  // A failed query counts as a different user, so the connection is refused.
  if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) return false;
  return cred.uid == ::getuid();
}

}  // namespace

QString pdfToForward(const QStringList& arguments) {
  for (const QString& a : arguments)
    if (endsWithPdf(a)) return a;
  return {};
}

QString absoluteForForwarding(const QString& path, const QString& workingFolder) {
  // An empty path must stay empty, since the sender takes it to mean that there is nothing to
  // send; resolving it would give the working folder.
  if (path.isEmpty() || QDir::isAbsolutePath(path)) return path;
  return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(path));
}

std::string toUtf8(const QString& text) {
  qsizetype n = 0;
  while (n < text.size() && n < 0x7FFF && text[n] != QChar(0)) ++n;
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate()) {
      // The bound is n, not the text's size, so a pair split by the 32767-unit cap also gives an
      // empty result.
      if (i + 1 >= n || !text[i + 1].isLowSurrogate()) return {};
      ++i;
    } else if (c.isLowSurrogate()) {
      return {};
    }
  }
  const QByteArray bytes = text.left(n).toUtf8();
  return std::string(bytes.constData(), size_t(bytes.size()));
}

QByteArray forwardPayload(const QString& path) {
  // For "a.pdf" this is (5 + 1) * 2 = 12, which makes a message of 24 bytes with the header.
  const auto count = std::uint32_t((path.size() + 1) * 2);
  QByteArray out(forwardHeaderBytes, '\0');
  qToLittleEndian<quint64>(forwardTag, out.data());
  qToLittleEndian<quint32>(count, out.data() + 8);
  for (const QChar c : path) {
    char unit[2];
    qToLittleEndian<quint16>(c.unicode(), unit);
    out.append(unit, 2);
  }
  out.append(2, '\0');
  return out;
}

ParsedPayload parseForwardPayload(const QByteArray& bytes) {
  ParsedPayload parsed;
  // The tag is tested as soon as its 8 bytes are there, before the count has arrived.
  if (bytes.size() >= 8 && qFromLittleEndian<quint64>(bytes.constData()) != forwardTag) {
    parsed.state = ParsedPayload::State::Invalid;
    return parsed;
  }
  if (bytes.size() < forwardHeaderBytes) return parsed;
  const quint32 count = qFromLittleEndian<quint32>(bytes.constData() + 8);
  // Bytes beyond the announced count also make the message invalid.
  if (count > maxForwardBytes || bytes.size() > forwardHeaderBytes + qsizetype(count)) {
    parsed.state = ParsedPayload::State::Invalid;
    return parsed;
  }
  if (bytes.size() < forwardHeaderBytes + qsizetype(count)) return parsed;
  QString text;
  text.reserve(count / 2);
  for (quint32 i = 0; i + 1 < count; i += 2)
    text.append(QChar(qFromLittleEndian<quint16>(bytes.constData() + forwardHeaderBytes + i)));
  while (!text.isEmpty() && text.back() == QChar(0)) text.chop(1);
  parsed.state = ParsedPayload::State::Complete;
  parsed.path = toUtf8(text);
  return parsed;
}

ForwardingServer::ForwardingServer(QObject* parent) : QObject(parent) {
  // The option takes effect when the socket is created, so it has to be set before listen.
  server.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server, &QLocalServer::newConnection, this, &ForwardingServer::accept);
}

bool ForwardingServer::listen(const QString& socketPath) {
  QLocalServer::removeServer(socketPath);
  if (!server.listen(socketPath)) {
    qWarning("Could not listen for other instances: %s", qPrintable(server.errorString()));
    return false;
  }
  ::chmod(QFile::encodeName(socketPath).constData(), S_IRUSR | S_IWUSR);
  return true;
}

void ForwardingServer::accept() {
  while (QLocalSocket* socket = server.nextPendingConnection()) {
    if (!peerIsSameUser(socket->socketDescriptor())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // Connecting is enough to ask for the window; a sender without a path writes nothing.
    emit raiseRequested();
    auto buffer = std::make_shared<QByteArray>();
    QPointer<QLocalSocket> guard(socket);
    // A sender that stalls is dropped once the sender itself gave up.
    QTimer::singleShot(forwardTimeoutMs, socket, [guard] {
      // The time runs from acceptance, and arriving bytes do not extend it.
      if (guard) guard->abort();
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
      // Reads at most one byte more than the largest message, enough for the parser to see the
      // excess while the buffer stays bounded.
      buffer->append(socket->read(forwardHeaderBytes + maxForwardBytes + 1 - buffer->size()));
      const ParsedPayload parsed = parseForwardPayload(*buffer);
      if (parsed.state == ParsedPayload::State::Incomplete) return;
      if (parsed.state == ParsedPayload::State::Complete) {
        // Answered before the signal, so the sender need not wait for slots that run directly.
        socket->write("k", 1);
        socket->flush();
        emit pathReceived(parsed.path);
      }
      socket->disconnectFromServer();
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  }
}

bool forwardToRunningInstance(const QString& socketPath, const QString& path, int tries) {
  QLocalSocket socket;
  bool reached = false;
  // A failed try can take 100 ms of waiting plus 100 ms of sleep, so 50 tries last at most about
  // 10 seconds.
  for (int attempt = 0; attempt < tries; ++attempt) {
    socket.connectToServer(socketPath);
    if (socket.waitForConnected(forwardRetryMs)) {
      reached = true;
      break;
    }
    socket.abort();
    QThread::msleep(forwardRetryMs);
  }
  if (!reached) return false;
  if (!path.isEmpty()) {
    socket.write(forwardPayload(path));
    // The answer only tells that the path arrived; a silent instance costs
    // the path, not the exit.
    if (socket.waitForBytesWritten(forwardTimeoutMs)) socket.waitForReadyRead(forwardTimeoutMs);
  }
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(forwardRetryMs);
  return true;
}

}  // namespace plumwick::host
