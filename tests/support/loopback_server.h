// An HTTP/1.1 server on 127.0.0.1 for tests that fetch over HTTP, plain
// (QTcpServer) or TLS (QSslServer with a fixture certificate). It records
// each request's line and headers and lets the test answer it; it runs on
// the test's thread, inside the client's local event loop.
#pragma once

#include <QMap>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>
#include <vector>

namespace ui::test {

inline QString FixturePath(const char* name) { return QStringLiteral(ADL_TEST_FIXTURES "/tls/") + QLatin1String(name); }

inline QList<QSslCertificate> FixtureAuthority() { return QSslCertificate::fromPath(FixturePath("ca.pem")); }

struct TRecordedRequest {
  QByteArray Method;
  QByteArray Path;
  QMap<QByteArray, QByteArray> Headers;  // names in lower case
};

// Writes a whole answer and closes the connection once it is sent.
inline void Answer(QTcpSocket& socket, int status, const QByteArray& body, const QByteArray& extraHeaders = {}) {
  socket.write("HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Status") + "\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body);
  socket.disconnectFromHost();
}

class TLoopbackServer {
public:
  using TResponder = std::function<void(const TRecordedRequest&, QTcpSocket&)>;

  // certificate: nullptr for plain HTTP, else the base name of a fixture
  // certificate and key ("server", "other_host").
  explicit TLoopbackServer(const char* certificate = nullptr) {
    if (certificate == nullptr) {
      FServer = std::make_unique<QTcpServer>();
    } else {
      auto server = std::make_unique<QSslServer>();
      QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
      const QByteArray base = certificate;
      tls.setLocalCertificateChain(QSslCertificate::fromPath(FixturePath(base + ".pem")));
      QFile key(FixturePath(base + ".key"));
      key.open(QIODevice::ReadOnly);
      tls.setPrivateKey(QSslKey(&key, QSsl::Ec));
      tls.setPeerVerifyMode(QSslSocket::VerifyNone);
      server->setSslConfiguration(tls);
      FServer = std::move(server);
    }
    QObject::connect(FServer.get(), &QTcpServer::pendingConnectionAvailable, [this] { Accept(); });
    FServer->listen(QHostAddress::LocalHost);
  }

  bool Listening() const { return FServer->isListening(); }
  QString Url(const QString& path) const {
    const bool tls = qobject_cast<QSslServer*>(FServer.get()) != nullptr;
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(tls ? "https" : "http").arg(FServer->serverPort()).arg(path);
  }

  std::vector<TRecordedRequest> Requests;
  TResponder Respond = [](const TRecordedRequest&, QTcpSocket& socket) { Answer(socket, 200, "hello"); };

private:
  void Accept() {
    while (QTcpSocket* socket = FServer->nextPendingConnection()) {
      socket->setParent(FServer.get());
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) return;
        Requests.push_back(Parse(buffer->left(end)));
        buffer->clear();
        Respond(Requests.back(), *socket);
      });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  }

  static TRecordedRequest Parse(const QByteArray& head) {
    TRecordedRequest request;
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.Method = first.value(0);
    request.Path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0)
        request.Headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    return request;
  }

  std::unique_ptr<QTcpServer> FServer;
};

}  // namespace ui::test
