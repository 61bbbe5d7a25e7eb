/*
 * Provides the HTTPS server and the signing key that the updater tests fetch from and verify with.
 * The constructor makes a certificate with the openssl program, gives it to the server and
 * listens; accepted connections go to serve(), which gathers the request head, records the path,
 * writes one answer and closes. All of this runs on Qt signals, so a test must keep the event loop
 * turning while it waits.
 */
#include <sodium.h>

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <stdexcept>

#include "tests/shell/update_server.h"

namespace plumwick::test {

UpdateServer::UpdateServer() {
  const QString keyFile = dir.filePath("key.pem"), certFile = dir.filePath("cert.pem");
  QProcess openssl;
  openssl.start("/usr/bin/openssl",
                {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                 keyFile, "-out", certFile, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                 "subjectAltName=IP:127.0.0.1", "-addext", "basicConstraints=critical,CA:TRUE"});
  if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
    throw std::runtime_error("openssl could not make the test certificate: " +
                             openssl.readAllStandardError().toStdString());
  QFile k(keyFile), c(certFile);
  if (!k.open(QIODevice::ReadOnly) || !c.open(QIODevice::ReadOnly))
    throw std::runtime_error("the test certificate is missing");
  const QSslKey key(k.readAll(), QSsl::Ec);
  cert = QSslCertificate(c.readAll());
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(cert);
  tls.setPrivateKey(key);
  // On the server side this means that no certificate is asked of the client.
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);
  server.setSslConfiguration(tls);
  QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [this] {
    while (server.hasPendingConnections())
      if (auto* s = qobject_cast<QSslSocket*>(server.nextPendingConnection())) serve(s);
  });
  // Port 0 lets the system pick a free port, which url() reads back through port().
  server.listen(QHostAddress::LocalHost, 0);
}

UpdateServer::~UpdateServer() {
  server.close();
}

QString UpdateServer::url(const QString& path) const {
  return "https://127.0.0.1:" + QString::number(port()) + path;
}

void UpdateServer::serve(QSslSocket* socket) {
  QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
  // A request may arrive in pieces, so the bytes are kept between readyRead signals for as long as
  // the connected lambda lives.
  auto head = std::make_shared<QByteArray>();
  QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, head] {
    head->append(socket->readAll());
    // The property keeps later bytes on the same socket from recording the path and answering
    // twice.
    if (!head->contains("\r\n\r\n") || socket->property("answered").toBool()) return;
    socket->setProperty("answered", true);
    const QList<QByteArray> requestLine = head->left(head->indexOf("\r\n")).split(' ');
    const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
    asked << path;
    const Route r = routes.value(path, Route(404, "not here"));
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nConnection: close\r\n";
    if (r.sendLength) answer += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    answer += r.extraHead + "\r\n" + r.body;
    socket->write(answer);
    // Bytes still waiting to be written are sent before the connection closes.
    socket->disconnectFromHost();
  });
}

SigningKey::SigningKey() {
  // A second call returns 1, so only a negative result is a failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
  publicKey.resize(crypto_sign_PUBLICKEYBYTES);
  secretKey.resize(crypto_sign_SECRETKEYBYTES);
  crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                      reinterpret_cast<unsigned char*>(secretKey.data()));
}

QByteArray SigningKey::sign(const QByteArray& message) const {
  QByteArray sig(crypto_sign_BYTES, Qt::Uninitialized);
  // The length pointer may be null because a detached Ed25519 signature has a fixed size.
  crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.constData()),
                       static_cast<unsigned long long>(message.size()),
                       reinterpret_cast<const unsigned char*>(secretKey.constData()));
  return sig;
}

}  // namespace plumwick::test
