/*
 * Runs the HTTP client against loopback servers and checks what is sent, what lands on disk and
 * which transfers are refused. Tests script the answers in a server's Respond, which is called
 * while Get is under way; Get returns a result or raises EHttpError. Refusals go through one
 * helper that plants an older target and demands that it survive unchanged and alone. A server
 * made with a certificate name speaks HTTPS, and the client trusts it only once the fixture
 * authority has been added.
 */
#include "ui/net/http_client.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSslSocket>
#include <string>

#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "ui/actions/action.h"
#include "ui/base/qt_text.h"
#include "ui/forms/form.h"

namespace {

using ui::EHttpError;
using ui::THttpClient;
using ui::test::Answer;
using ui::test::TLoopbackServer;
using ui::test::TRecordedRequest;

// A file that cannot be opened reads as empty, which then fails the comparison with the expected
// text.
QString ReadAll(const QString& path) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return QString::fromLatin1(file.readAll());
}

// A client on a form, fetching into a fresh folder.
class HttpClientTest : public ::testing::Test {
protected:
  // A fatal failure in SetUp keeps the test body from running, so a machine without TLS gets this
  // one message instead of a string of odd transfer errors.
  void SetUp() override {
    ASSERT_TRUE(QSslSocket::supportsSsl())
        << "No TLS: Qt's OpenSSL TLS backend (plugins/tls/libqopensslbackend.so) or libssl3 is missing; backends: "
        << QSslSocket::availableBackends().join(u", ").toStdString();
    Client->OnWorkEnd = [this](rtl::TPersistent*) { ++WorkEnds; };
  }

  QString Target() const { return QString::fromStdString(Folder.Path() + "/update.zip"); }
  std::u16string TargetName() const { return ui::FromQString(Target()); }
  // Hidden files are listed too, so a partial download under a dotted name would be noticed.
  QStringList FolderEntries() const {
    return QDir(QString::fromStdString(Folder.Path())).entryList(QDir::Files | QDir::Hidden);
  }

  // Fetches and expects a failure that leaves the earlier target as it was
  // and no other file; returns the failure's status.
  int ExpectRefused(const QString& url) {
    // Written anew on each call, so a test can call this in a loop and still see whether a failed
    // transfer truncated or replaced the target.
    WriteFileBytes(TargetName(), "old");
    try {
      Client->Get(ui::FromQString(url), TargetName());
      ADD_FAILURE() << "no failure for " << url.toStdString();
      return -1;
    } catch (const EHttpError& error) {
      EXPECT_EQ(FolderEntries(), QStringList{"update.zip"}) << error.what();
      EXPECT_EQ(ReadAll(Target()), "old") << error.what();
      // A failed transfer must not report its end. A test that has already fetched something with
      // success has to reset the counter first.
      EXPECT_EQ(WorkEnds, 0);
      return error.StatusCode();
    }
  }

  // The order matters: Client is created with Form as its owner and so needs it built first, and
  // Folder, destroyed last, outlives both.
  TempDir Folder;
  ui::TForm Form{nullptr};
  THttpClient* Client = rtl::TComponent::Create<THttpClient>(&Form);
  int WorkEnds = 0;
};

TEST_F(HttpClientTest, HttpsBodyLandsInTheFileWithItsDigestWhileTheFormsActionsWait) {
  TLoopbackServer server("server");
  ASSERT_TRUE(server.Listening());
  auto* busy = rtl::TComponent::Create<ui::TAction>(&Form);
  auto* off = rtl::TComponent::Create<ui::TAction>(&Form);
  // Disabled beforehand, so that the client must restore each action's earlier state after the
  // transfer and not simply enable them all.
  off->SetEnabled(false);
  QByteArray body;
  // The pattern repeats every 251 bytes, which divides no power of two: a lost block of 4096 bytes
  // shifts it by 80 and shows in the comparison.
  for (int i = 0; i < 300000; ++i) body += char(i * 7 % 251);
  bool enabledDuringTransfer = true;
  // Looks at the action in the middle of the transfer, the one moment at which it should be
  // disabled.
  server.Respond = [&](const TRecordedRequest&, QTcpSocket& socket) {
    enabledDuringTransfer = busy->Enabled();
    Answer(socket, 200, body);
  };
  Client->AddCaCertificates(ui::test::FixtureAuthority());
  Client->SetAccept(u"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
  Client->SetUserAgent(u"TalvoWQ-Test/1.0");

  const ui::THttpResult result = Client->Get(ui::FromQString(server.Url("/upd/archive.zip")), TargetName());

  ASSERT_EQ(server.Requests.size(), 1u);
  const TRecordedRequest& request = server.Requests[0];
  EXPECT_EQ(request.Method, "GET");
  EXPECT_EQ(request.Path, "/upd/archive.zip");
  EXPECT_EQ(request.Headers.value("accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
  EXPECT_EQ(request.Headers.value("user-agent"), "TalvoWQ-Test/1.0");
  QFile stored(Target());
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  const QByteArray bytes = stored.readAll();
  EXPECT_EQ(bytes, body);
  EXPECT_EQ(result.StatusCode, 200);
  EXPECT_EQ(result.Size, body.size());
  EXPECT_EQ(ui::ToQString(result.Sha256), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
  EXPECT_EQ(FolderEntries(), QStringList{"update.zip"});
  EXPECT_EQ(QSslSocket::activeBackend(), "openssl");
  EXPECT_EQ(WorkEnds, 1);
  EXPECT_FALSE(enabledDuringTransfer);
  EXPECT_TRUE(busy->Enabled());
  EXPECT_FALSE(off->Enabled());
}

TEST_F(HttpClientTest, TheDigestIsTheFilesSha256) {
  TLoopbackServer server;
  server.Respond = [](const TRecordedRequest&, QTcpSocket& socket) { Answer(socket, 200, "abc"); };
  const ui::THttpResult result = Client->Get(ui::FromQString(server.Url("/a")), TargetName());
  // The published SHA-256 of "abc", so this check does not lean on Qt's own hash as the one above
  // does.
  EXPECT_EQ(result.Sha256, u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(HttpClientTest, FailedTransfersRaiseAndLeaveNoFile) {
  // Status is the server's code only when that code is the failure. The two oversized bodies and
  // the cut connection come with a 200 and still give 0. The announced body is 1001 bytes against
  // a limit of 1000, one byte too many.
  const struct {
    const char* Name;
    int64_t MaxSize;
    TLoopbackServer::TResponder Respond;
    int Status;
  } cases[] = {
      {"not found", 1 << 20, [](const TRecordedRequest&, QTcpSocket& socket) { Answer(socket, 404, "missing"); }, 404},
      {"cut connection", 1 << 20,
       [](const TRecordedRequest&, QTcpSocket& socket) {
         // Promises 5000 bytes and closes after 1000, so the end of the connection must not pass
         // for the end of the body.
         socket.write("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + QByteArray(1000, 'x'));
         socket.disconnectFromHost();
       },
       0},
      {"announced too large", 1000,
       [](const TRecordedRequest&, QTcpSocket& socket) { Answer(socket, 200, QByteArray(1001, 'x')); }, 0},
      {"too large without a length", 1000,
       [](const TRecordedRequest&, QTcpSocket& socket) {
         // Without a length the body ends when the connection closes, so the limit can be noticed
         // only by counting the bytes as they arrive.
         socket.write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(5000, 'x'));
         socket.disconnectFromHost();
       },
       0},
      {"silent server", 1 << 20, [](const TRecordedRequest&, QTcpSocket&) {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TLoopbackServer server;
    server.Respond = c.Respond;
    Client->SetMaxSize(c.MaxSize);
    // The silent server never answers, so the timeout alone ends that case.
    Client->SetTimeout(300);
    EXPECT_EQ(ExpectRefused(server.Url("/upd/archive.zip")), c.Status);
  }
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAddressesAreFetched) {
  for (const char* url :
       {"file:///etc/hostname", "ftp://127.0.0.1/x", "data:text/plain,abc", "http:///nohost", "no address"}) {
    SCOPED_TRACE(url);
    EXPECT_EQ(ExpectRefused(QString::fromLatin1(url)), 0);
  }
}

TEST_F(HttpClientTest, FollowsAtMostFiveRedirects) {
  TLoopbackServer server("server");
  server.Respond = [&](const TRecordedRequest& request, QTcpSocket& socket) {
    // The path holds the number of redirects still to come: /5 leads over /4, /3, /2 and /1 to /0,
    // which answers.
    const int left = request.Path.mid(1).toInt();
    if (left == 0) return Answer(socket, 200, "arrived");
    Answer(socket, 302, {}, "Location: " + server.Url("/" + QString::number(left - 1)).toLatin1() + "\r\n");
  };
  Client->AddCaCertificates(ui::test::FixtureAuthority());

  const ui::THttpResult result = Client->Get(ui::FromQString(server.Url("/5")), TargetName());
  EXPECT_EQ(ReadAll(Target()), "arrived");
  EXPECT_EQ(ui::ToQString(result.FinalUrl), server.Url("/0"));

  // The successful fetch left its requests and one WorkEnd behind, and ExpectRefused demands a
  // count of 0.
  server.Requests.clear();
  WorkEnds = 0;
  ExpectRefused(server.Url("/6"));
  // Qt may send a request again on a fresh connection; the sixth redirect
  // (to /0) is never followed.
  QByteArrayList paths;
  // Neighbouring equal paths count once, so a repeated request does not look like another
  // redirect.
  for (const TRecordedRequest& request : server.Requests)
    if (paths.isEmpty() || paths.back() != request.Path) paths << request.Path;
  EXPECT_EQ(paths.join(' '), "/6 /5 /4 /3 /2 /1");
}

TEST_F(HttpClientTest, NeverFollowsARedirectToALessSafeAddress) {
  TLoopbackServer plain;
  TLoopbackServer secure("server");
  Client->AddCaCertificates(ui::test::FixtureAuthority());
  for (const QString& location : {plain.Url("/upd/archive.zip"), QStringLiteral("file:///etc/hostname"),
                                  QStringLiteral("ftp://127.0.0.1/archive.zip")}) {
    SCOPED_TRACE(location.toStdString());
    // The secure server serves all three passes, so its list is emptied to make the count of 1
    // belong to this pass: the first address is asked, the redirect is not followed.
    secure.Requests.clear();
    secure.Respond = [&](const TRecordedRequest&, QTcpSocket& socket) {
      Answer(socket, 302, {}, "Location: " + location.toLatin1() + "\r\n");
    };
    ExpectRefused(secure.Url("/upd/archive.zip"));
    EXPECT_EQ(secure.Requests.size(), 1u);
    EXPECT_TRUE(plain.Requests.empty());
  }
}

TEST_F(HttpClientTest, UntrustedCertificatesAndWrongHostNamesAreRefused) {
  const struct {
    const char* Certificate;
    bool AddAuthority;
  } cases[] = {{"server", false}, {"other_host", true}};  // the authority, once added, stays
  // The order matters: the first case needs a client that does not know the authority yet. In the
  // second the authority is known, so the refusal comes from the host name alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Certificate);
    if (c.AddAuthority) Client->AddCaCertificates(ui::test::FixtureAuthority());
    TLoopbackServer server(c.Certificate);
    EXPECT_EQ(ExpectRefused(server.Url("/upd/archive.zip")), 0);
    // The handshake fails before a request is sent.
    EXPECT_TRUE(server.Requests.empty());
  }
}

TEST_F(HttpClientTest, CookiesAreSentBackOnlyWhenAllowed) {
  for (const bool allow : {true, false}) {
    SCOPED_TRACE(allow);
    // A new client for each pass, so a cookie kept in the first cannot turn up in the second.
    THttpClient* client = rtl::TComponent::Create<THttpClient>(&Form);
    client->SetAllowCookies(allow);
    TLoopbackServer server;
    server.Respond = [](const TRecordedRequest&, QTcpSocket& socket) {
      Answer(socket, 200, "x", "Set-Cookie: session=42\r\n");
    };
    client->Get(ui::FromQString(server.Url("/first")), TargetName());
    client->Get(ui::FromQString(server.Url("/second")), TargetName());
    const TRecordedRequest& second = server.Requests.back();
    ASSERT_EQ(second.Path, "/second");
    EXPECT_EQ(second.Headers.contains("cookie"), allow);
    if (allow) {
      EXPECT_EQ(second.Headers.value("cookie"), "session=42");
    }
  }
}

}  // namespace
