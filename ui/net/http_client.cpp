/*
 * Downloads one address into a file while a local event loop keeps the program responsive. Get
 * checks the address, prepares the request and hands the reply to a TTransfer, whose signal
 * handlers write, hash and count the body until the reply finishes or a limit stops it. Errors met
 * inside the handlers are only recorded, and Get raises them after the loop has ended. The file
 * replaces its target at Commit, which must therefore come after the checks of failure, network
 * error and status.
 */
#include "ui/net/http_client.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <vector>

#include "ui/actions/action.h"
#include "ui/base/qt_text.h"
#include "ui/forms/form.h"

namespace ui {

EHttpError::EHttpError(std::u16string message, int statusCode)
    : rtl::Exception(std::move(message)), FStatusCode(statusCode) {}

namespace {

[[noreturn]] void Fail(const QString& message, int statusCode = 0) {
  throw EHttpError(FromQString(message), statusCode);
}

// Disables the enabled actions of a form for its life and enables them again.
class TActionsPause {
public:
  // Collects first and disables afterwards. Only actions found enabled are remembered, so those
  // that were disabled before stay disabled when the pause ends.
  explicit TActionsPause(rtl::TComponent* form) {
    if (form != nullptr) Collect(*form);
    for (TAction* action : FPaused) action->SetEnabled(false);
  }
  ~TActionsPause() {
    for (TAction* action : FPaused) action->SetEnabled(true);
  }
  // A copy would enable the actions when it is destroyed, while the first pause still runs.
  TActionsPause(const TActionsPause&) = delete;
  TActionsPause& operator=(const TActionsPause&) = delete;

private:
  // Descends through owned components, so actions owned by a component of the form are found too.
  void Collect(const rtl::TComponent& owner) {
    for (int i = 0; i < owner.ComponentCount(); ++i) {
      rtl::TComponent* component = owner.Components(i);
      if (auto* action = dynamic_cast<TAction*>(component); action != nullptr && action->Enabled())
        FPaused.push_back(action);
      Collect(*component);
    }
  }

  std::vector<TAction*> FPaused;
};

// One running GET: streams the body into the temporary file, hashing and
// counting it, and remembers why it stopped early.
class TTransfer {
public:
  TTransfer(const QString& fileName, int64_t maxSize) : FFile(fileName), FMaxSize(maxSize) {
    if (!FFile.open(QIODevice::WriteOnly))
      Fail(QStringLiteral("Cannot create the file %1: %2").arg(fileName, FFile.errorString()));
  }

  // The handlers' contexts are the loop and the timer, both local, so the connections end with
  // this call and a later signal of the reply cannot reach them.
  void Run(QNetworkReply& reply, int timeout) {
    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    silence.setInterval(timeout);
    QObject::connect(&silence, &QTimer::timeout, &loop,
                     [&] { Stop(reply, QStringLiteral("The server did not answer in time")); });
    QObject::connect(&reply, &QNetworkReply::metaDataChanged, &loop, [&] {
      // A declared length over the cap stops the transfer before the body is read. Store still
      // counts the bytes, since a server need not declare a length.
      const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
      if (length.isValid() && length.toLongLong() > FMaxSize) StopTooLarge(reply);
    });
    // A followed redirect starts the body afresh.
    QObject::connect(&reply, &QNetworkReply::redirected, &loop, [&] {
      // File, hash and count are reset together, because they must describe the same bytes.
      FFile.seek(0);
      FFile.resize(0);
      FHash.reset();
      FSize = 0;
    });
    QObject::connect(&reply, &QNetworkReply::readyRead, &loop, [&] { Store(reply); });
    // Progress restarts the timer, so the timeout limits a gap and not the whole transfer: at
    // 30000 ms, data arriving every 20 seconds may go on for minutes.
    QObject::connect(&reply, &QNetworkReply::downloadProgress, &silence, qOverload<>(&QTimer::start));
    QObject::connect(&reply, &QNetworkReply::uploadProgress, &silence, qOverload<>(&QTimer::start));
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    silence.start();
    // If the reply has already finished, its signal will not come again and the loop would not be
    // quit.
    if (!reply.isFinished()) loop.exec();
    // The loop also ends when the program quits: an unfinished body never lands.
    if (!reply.isFinished()) Stop(reply, QStringLiteral("The transfer was interrupted"));
    // Picks up bytes that arrived after the last readyRead; with none left it stores an empty
    // chunk, which changes nothing.
    if (FFailure.isEmpty() && reply.error() == QNetworkReply::NoError) Store(reply);
  }

  const QString& Failure() const { return FFailure; }
  int64_t Size() const { return FSize; }
  QString Sha256() const { return QString::fromLatin1(FHash.result().toHex()); }
  void Commit() {
    if (!FFile.commit())
      Fail(QStringLiteral("Cannot write the file %1: %2").arg(FFile.fileName(), FFile.errorString()));
  }

private:
  void Store(QNetworkReply& reply) {
    if (!FFailure.isEmpty()) return;
    const QByteArray chunk = reply.readAll();
    // Checked before writing, so the file does not exceed the cap: with a cap of 100 and 90
    // stored, a chunk of 10 fits and one of 11 stops the transfer.
    if (FSize + chunk.size() > FMaxSize) return StopTooLarge(reply);
    if (FFile.write(chunk) != chunk.size())
      return Stop(reply, QStringLiteral("Cannot write the file %1: %2").arg(FFile.fileName(), FFile.errorString()));
    // Hash and count advance only after a full write, so they match what the file holds.
    FHash.addData(chunk);
    FSize += chunk.size();
  }

  void StopTooLarge(QNetworkReply& reply) {
    Stop(reply, QStringLiteral("The download is larger than %1 bytes").arg(FMaxSize));
  }

  void Stop(QNetworkReply& reply, const QString& failure) {
    // The first cause is kept, and set before abort, which itself makes the reply finish with a
    // cancellation error and so quits the loop.
    if (FFailure.isEmpty()) FFailure = failure;
    reply.abort();
  }

  QSaveFile FFile;  // removes its temporary file unless committed
  QCryptographicHash FHash{QCryptographicHash::Sha256};
  int64_t FMaxSize;
  int64_t FSize = 0;
  QString FFailure;
};

QUrl CheckedAddress(const std::u16string& url) {
  const QUrl address(ToQString(url), QUrl::StrictMode);
  const QString scheme = address.scheme();
  if (!address.isValid() || (scheme != u"http" && scheme != u"https") || address.host().isEmpty())
    Fail(QStringLiteral("Not an http or https address: %1").arg(ToQString(url)));
  if (scheme == u"https" && !QSslSocket::supportsSsl())
    Fail(QStringLiteral(
        "HTTPS is not available: Qt's OpenSSL TLS backend or the OpenSSL 3 library (libssl3) is missing"));
  return address;
}

// The reply's failure as text: the HTTP status where the server answered.
[[noreturn]] void FailWithReply(QNetworkReply& reply) {
  // Without an HTTP answer the attribute is missing and gives 0. A connection lost after a 200
  // also falls through to Qt's error text, and the exception then carries status 0.
  const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status >= 300) {
    const QString reason = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    Fail(QStringLiteral("HTTP error %1 %2 from %3").arg(status).arg(reason, reply.url().toString()), status);
  }
  Fail(reply.errorString());
}

}  // namespace

THttpClient::THttpClient(rtl::TComponent* owner)
    : rtl::TComponent(owner), FManager(std::make_unique<QNetworkAccessManager>()) {}

// Defined here because the header only declares QNetworkAccessManager, which the unique_ptr must
// see whole to delete.
THttpClient::~THttpClient() = default;

void THttpClient::AddCaCertificates(const QList<QSslCertificate>& certificates) { FExtraAuthorities += certificates; }

THttpResult THttpClient::Get(const std::u16string& url, const std::u16string& fileName) {
  const QUrl address = CheckedAddress(url);
  // The event loop in Run can deliver events that call Get again on this client; such a call is
  // refused.
  if (FBusy) Fail(QStringLiteral("A transfer of this client is already running"));

  QNetworkRequest request(address);
  if (!FAccept.empty()) request.setRawHeader("Accept", ToQString(FAccept).toUtf8());
  if (!FUserAgent.empty()) request.setHeader(QNetworkRequest::UserAgentHeader, ToQString(FUserAgent));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setMaximumRedirectsAllowed(MaxRedirects);
  const auto cookies = FAllowCookies ? QNetworkRequest::Automatic : QNetworkRequest::Manual;
  request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, cookies);
  request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, cookies);
  // Verification stays on: the configuration only gains authorities.
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setProtocol(QSsl::TlsV1_2OrLater);
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  if (!FExtraAuthorities.isEmpty()) tls.addCaCertificates(FExtraAuthorities);
  request.setSslConfiguration(tls);

  // Opens the temporary file before the request is sent, so an unusable target fails without
  // network traffic.
  TTransfer transfer(ToQString(fileName), FMaxSize);
  std::unique_ptr<QNetworkReply> reply;
  {
    // The pause ends with this block, so the actions are enabled again before an error is raised
    // or OnWorkEnd runs.
    const TActionsPause pause(OwningForm(this));
    FBusy = true;
    reply.reset(FManager->get(request));
    transfer.Run(*reply, FTimeout);
    FBusy = false;
  }
  // Asked before the reply's own error, which after an abort would only say that the operation was
  // cancelled.
  if (!transfer.Failure().isEmpty()) Fail(transfer.Failure());
  if (reply->error() != QNetworkReply::NoError) FailWithReply(*reply);
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Some answers are no error to Qt and yet bring no file, such as a 304.
  if (status < 200 || status >= 300) FailWithReply(*reply);
  transfer.Commit();
  THttpResult result{status, transfer.Size(), FromQString(transfer.Sha256()), FromQString(reply->url().toString())};
  // The file is in place and the client no longer busy, so the handler may read the one and start
  // another Get on the other.
  if (OnWorkEnd) OnWorkEnd(this);
  return result;
}

}  // namespace ui
