#pragma once
// A small HTTPS server on 127.0.0.1 with a certificate made for the test run,
// and an Ed25519 key pair, for driving the updater end to end.
#include <QByteArray>
#include <QMap>
#include <QSslCertificate>
#include <QSslServer>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace plumwick::test {

struct Route {
  Route() = default;
  Route(int status, QByteArray body, bool sendLength = true, QByteArray extraHead = {})
      : status(status), body(std::move(body)), sendLength(sendLength), extraHead(std::move(extraHead)) {}
  int status = 200;
  QByteArray body;
  bool sendLength = true;  // without it the body ends when the connection does
  QByteArray extraHead;    // further header lines, each ending in "\r\n"
};

class UpdateServer {
 public:
  UpdateServer();
  ~UpdateServer();
  bool listening() const { return server.isListening(); }
  quint16 port() const { return server.serverPort(); }
  // "https://127.0.0.1:<port>" followed by the path.
  QString url(const QString& path) const;
  // The certificate to trust; self-signed, made when the server was made.
  const QSslCertificate& certificate() const { return cert; }

  void route(const QString& path, Route r) { routes[path] = std::move(r); }
  // Forgets every route and request.
  void reset() {
    routes.clear();
    asked.clear();
  }
  // The paths asked for, in order.
  const QStringList& requests() const { return asked; }

 private:
  void serve(QSslSocket* socket);
  QTemporaryDir dir;
  QSslCertificate cert;
  QSslServer server;
  QMap<QString, Route> routes;
  QStringList asked;
};

// An Ed25519 key pair made for the test.
struct SigningKey {
  SigningKey();
  QByteArray publicKey, secretKey;
  QByteArray sign(const QByteArray& message) const;
};

}  // namespace plumwick::test
