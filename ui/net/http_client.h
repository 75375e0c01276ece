// THttpClient: fetches one http or https address into a file (GET).
//
// The call blocks its caller in a local event loop; meanwhile the actions of
// the form that owns the client are disabled, so no command of that form can
// start while the transfer runs (the form must not be freed meanwhile). The
// body goes to a temporary file beside the target, which replaces the target
// only when the whole body arrived with a 2xx status; on any failure the
// temporary file is removed and the target left as it was. The client only
// stores bytes: it never opens, unpacks or runs what it fetched, and reports
// the SHA-256 of the stored file so that the caller can check it.
//
// HTTPS verifies the server's certificate chain against the system's
// authorities (plus any the owner adds) and the host name; there is no way to
// switch that off. At most five redirects are followed, never from https to
// http. A body larger than the size cap, or a transfer silent for longer than
// the timeout, fails. Failures raise EHttpError. User-interface thread only.
#pragma once

#include <QList>
#include <QSslCertificate>
#include <cstdint>
#include <memory>
#include <string>

#include "rtl/base/exceptions.h"
#include "rtl/component/component.h"
#include "rtl/component/persistent.h"

class QNetworkAccessManager;

namespace ui {

// A failed transfer; StatusCode is the server's HTTP status, 0 when the
// failure was not an HTTP answer (network, TLS, size, timeout, file).
class EHttpError : public rtl::Exception {
public:
  EHttpError(std::u16string message, int statusCode);
  int StatusCode() const noexcept { return FStatusCode; }
  const char* ClassName() const noexcept override { return "EHttpError"; }

private:
  int FStatusCode;
};

struct THttpResult {
  int StatusCode = 0;
  int64_t Size = 0;
  std::u16string Sha256;    // lower-case hex digits of the stored file's digest
  std::u16string FinalUrl;  // the address the body came from, after redirects
};

class THttpClient : public rtl::TComponent {
public:
  static constexpr int MaxRedirects = 5;

  explicit THttpClient(rtl::TComponent* owner);
  ~THttpClient() override;
  const char* ClassName() const override { return "THttpClient"; }

  const std::u16string& Accept() const { return FAccept; }
  void SetAccept(std::u16string accept) { FAccept = std::move(accept); }
  const std::u16string& UserAgent() const { return FUserAgent; }
  void SetUserAgent(std::u16string userAgent) { FUserAgent = std::move(userAgent); }
  // With cookies on, cookies the server sets are kept (in memory, for the
  // client's life) and sent back; with them off none is sent or kept.
  bool AllowCookies() const { return FAllowCookies; }
  void SetAllowCookies(bool allow) { FAllowCookies = allow; }
  int64_t MaxSize() const { return FMaxSize; }
  void SetMaxSize(int64_t bytes) { FMaxSize = bytes; }
  // Milliseconds the transfer may go without receiving anything.
  int Timeout() const { return FTimeout; }
  void SetTimeout(int milliseconds) { FTimeout = milliseconds; }

  // Trusts these authorities too, besides the system's.
  void AddCaCertificates(const QList<QSslCertificate>& certificates);

  // Fetches `url` into the file `fileName` (its folder must exist; an existing
  // file is replaced), then runs OnWorkEnd. Raises EHttpError on failure, and
  // then OnWorkEnd does not run.
  THttpResult Get(const std::u16string& url, const std::u16string& fileName);
  rtl::TNotifyEvent OnWorkEnd;

private:
  std::unique_ptr<QNetworkAccessManager> FManager;
  QList<QSslCertificate> FExtraAuthorities;
  std::u16string FAccept;
  std::u16string FUserAgent;
  bool FAllowCookies = true;
  int64_t FMaxSize = int64_t(256) << 20;
  int FTimeout = 30000;
  bool FBusy = false;
};

}  // namespace ui
