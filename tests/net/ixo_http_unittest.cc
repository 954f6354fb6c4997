/*
 * Checks URL splitting and proxy choice against tables, then sends real requests over loopback to
 * a scripted test server. A request's query string, or a script attached to a path with SetRoute,
 * tells the server what to answer and where to stall or drop the connection. The tests then look
 * at both ends: the HttpResponse the client returned and the requests the server recorded. That
 * server is shared by the whole run, so the fixture has its CA trusted once and resets it before
 * each test.
 */
#include "ixo_http.h"

#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_test::QueryEscape;
using ixo_test::TestServer;

// Rows for refused URLs stop after ok, which leaves host and path null. They may be compared with
// a std::wstring only when ok is true.
struct UrlCase {
  const char* url;
  bool ok;
  const wchar_t* host;
  const wchar_t* path;
  unsigned port;
  bool secure;
};

// Schemes match in lower case only, and https without a port gives 443. Ports from 1 to 65535
// pass, so 0 and 65536 are refused. Query and fragment stay in the path, and a missing path
// becomes a slash.
TEST(IxoParseHttpUrlTest, SplitsOrRefusesAsTabled) {
  const UrlCase kCases[] = {
      {"https://example.com", true, L"example.com", L"/", 443, true},
      {"https://example.com/", true, L"example.com", L"/", 443, true},
      {"http://example.com:8080/a/b?q=1#frag", true, L"example.com", L"/a/b?q=1#frag", 8080, false},
      {"http://h:65535/", true, L"h", L"/", 65535, false},
      {"http://h:1", true, L"h", L"/", 1, false},
      {"https://h:0/", false},
      {"https://h:65536/", false},
      {"https://h:-1/", false},
      {"https://h:-80/", false},
      {"https://h:/", false},
      {"https://h:abc/", false},
      {"https://h:99999999999/", false},
      // The port reads as atoi reads it: white space, a sign, then the
      // digits up to the first non-digit.
      {"https://h:+80/", true, L"h", L"/", 80, true},
      {"https://h: 80/", true, L"h", L"/", 80, true},
      {"https://h:80abc/", true, L"h", L"/", 80, true},
      {"https://h:443x", true, L"h", L"/", 443, true},
      {"https://h:0000443/", true, L"h", L"/", 443, true},
      // The host is passed on as it is, user information included.
      {"https://user@h/", true, L"user@h", L"/", 443, true},
      // The port is read after the first colon, here the user's.
      {"https://user:pw@h:443/", false},
      {"https://:443/", false},
      {"https://", false},
      {"http://", false},
      {"ftp://h/", false},
      {"HTTPS://h/", false},
      {"Http://h/", false},
      {"https:/h/", false},
      {"", false},
  };
  for (const UrlCase& c : kCases) {
    SCOPED_TRACE(c.url);
    // The marker text shows that a refusal leaves host and path as the caller had them. Port and
    // secure are not checked after a refusal, so nothing here promises the same for them.
    std::wstring host = L"unset", path = L"unset";
    unsigned port = 0;
    bool secure = false;
    const bool ok = ParseHttpUrl(c.url, &host, &path, &port, &secure);
    ASSERT_EQ(ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(host, c.host);
      EXPECT_EQ(path, c.path);
      EXPECT_EQ(port, c.port);
      EXPECT_EQ(secure, c.secure);
    } else {
      EXPECT_EQ(host, L"unset");
      EXPECT_EQ(path, L"unset");
    }
  }
}

// An entry for the matching scheme beats a general one even when it stands later: any:3;https=b:2
// gives b:2. A list that names just other schemes gives an empty string, meaning no proxy. Bypass
// patterns must cover the whole host, so icons.example does not match icons.example.org, nor
// *.example the bare example.
TEST(IxoChooseHttpProxyTest, ListAndBypassChooseAsTabled) {
  struct Case {
    const wchar_t* list;
    const wchar_t* bypass;
    const wchar_t* host;
    bool secure;
    const wchar_t* proxy;
  } const kCases[] = {
      {L"", L"", L"icons.example", true, L""},
      {L"10.0.0.1:8080", L"", L"icons.example", true, L"10.0.0.1:8080"},
      {L"http://proxy.corp:3128", L"", L"icons.example", true, L"proxy.corp:3128"},
      {L"http=a:1;https=b:2", L"", L"icons.example", true, L"b:2"},
      {L"http=a:1 https=b:2", L"", L"icons.example", false, L"a:1"},
      {L"HTTPS=b:2;any:3", L"", L"icons.example", true, L"b:2"},
      {L"any:3;https=b:2", L"", L"icons.example", true, L"b:2"},
      {L"http=a:1;any:3", L"", L"icons.example", true, L"any:3"},
      {L"http=a:1", L"", L"icons.example", true, L""},
      {L"socks=s:1080", L"", L"icons.example", true, L""},
      {L"p:1", L"*.example", L"icons.example", true, L""},
      {L"p:1", L"*.EXAMPLE", L"Icons.Example", true, L""},
      {L"p:1", L"*.example", L"example", true, L"p:1"},
      {L"p:1", L"other.test; icons.example", L"icons.example", true, L""},
      {L"p:1", L"https://icons.example", L"icons.example", true, L""},
      {L"p:1", L"icons.*.example", L"icons.cdn.example", true, L""},
      {L"p:1", L"icons.example", L"icons.example.org", true, L"p:1"},
      {L"p:1", L"<local>", L"intranet", true, L""},
      {L"p:1", L"<local>", L"icons.example", true, L"p:1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "list '" << std::string(c.list, c.list + wcslen(c.list))
                                    << "' bypass '"
                                    << std::string(c.bypass, c.bypass + wcslen(c.bypass)) << "'");
    EXPECT_EQ(ChooseHttpProxy(c.list, c.bypass, c.host, c.secure), c.proxy);
  }
}

TEST(IxoParseHttpUrlTest, ConvertsUtf8HostAndPath) {
  std::wstring host, path;
  unsigned port = 0;
  bool secure = false;
  // The literal is split after \xBC because a hex escape swallows all hex digits that follow, and
  // the c of cher is one. The bytes C3 BC become U+00FC, so the host stays Unicode and is not
  // turned into punycode.
  ASSERT_TRUE(ParseHttpUrl("https://b\xC3\xBC" "cher.example/\xE2\x82\xAC", &host, &path, &port,
                           &secure));
  EXPECT_EQ(host, L"b\u00FCcher.example");
  EXPECT_EQ(path, L"/\u20AC");
}

class IxoHttpTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(TestServer::Get().TrustTestCa()); }
  // The assertion stops a test whose server did not come up. The reset clears the recorded
  // requests, which the tests that expect exactly one request to a path depend on.
  void SetUp() override {
    ASSERT_TRUE(server().ok());
    server().Reset();
  }
  static TestServer& server() { return TestServer::Get(); }
  // Matches without the query, so /fixed?status=201 is found under /fixed. The result holds
  // copies, which a later Reset leaves alone.
  std::vector<ixo_test::RecordedRequest> RequestsTo(const std::string& path) {
    std::vector<ixo_test::RecordedRequest> out;
    for (auto& r : server().Requests()) {
      if (r.Path() == path) out.push_back(r);
    }
    return out;
  }
};

TEST_F(IxoHttpTest, HttpsAnswerCarriesStatusBodyAndDate) {
  const HttpResponse r = HttpRequest(
      L"GET",
      server().HttpsUrl("/fixed?status=201&body=hello&date=" +
                        QueryEscape("Sun, 06 Nov 1994 08:49:37 GMT")),
      L"Accept: application/json\r\n", "", kHttpJsonBodyLimit);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.status, 201);
  EXPECT_EQ(r.body, "hello");
  ASSERT_TRUE(r.has_date);
  // Milliseconds since 1970 in UTC. HTTP dates carry whole seconds, here 784111777, hence the
  // three zeros.
  EXPECT_EQ(r.date_ms, 784111777000LL);
  EXPECT_FALSE(r.truncated);
  const auto seen = RequestsTo("/fixed");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].listener, "https");
  EXPECT_EQ(seen[0].Header("User-Agent"), "IxoBrowser-Win");
  EXPECT_EQ(seen[0].Header("Accept"), "application/json");
}

// Only the missing header: Wine reads any Date text as some date.
TEST_F(IxoHttpTest, MissingDateLeavesHasDateFalse) {
  const HttpResponse r =
      HttpRequest(L"GET", server().HttpsUrl("/fixed?date=none"), L"", "", kHttpJsonBodyLimit);
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.has_date);
}

TEST_F(IxoHttpTest, PostSendsBodyWithItsLengthAndHeaders) {
  // The explicit length keeps the zero byte: 7 bytes of JSON, the zero and raw make 11. Built from
  // the bare literal, the string would end after 7.
  const std::string body("{\"a\":1}\0raw", 11);
  const HttpResponse r = HttpRequest(L"POST", server().HttpsUrl("/post?echo=1"),
                                     L"Content-Type: application/json\r\nX-Extra: 1\r\n", body,
                                     kHttpJsonBodyLimit);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.body, body);
  const auto seen = RequestsTo("/post");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].body, body);
  EXPECT_EQ(seen[0].Header("Content-Length"), "11");
  EXPECT_EQ(seen[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(seen[0].Header("X-Extra"), "1");
}

TEST_F(IxoHttpTest, PlainHttpWorksToo) {
  const HttpResponse r =
      HttpRequest(L"GET", server().HttpUrl("/fixed?body=plain"), L"", "", kHttpJsonBodyLimit);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.body, "plain");
}

TEST_F(IxoHttpTest, UntrustedCertificateGivesNoAnswer) {
  const HttpResponse r = HttpRequest(
      L"GET", server().Url(TestServer::Listener::kUntrusted, "/fixed?body=x"), L"", "",
      kHttpJsonBodyLimit);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.body.empty());
}

TEST_F(IxoHttpTest, ClosedPortGivesNoAnswer) {
  // Port 1 on loopback has no listener.
  const HttpResponse r = HttpRequest(L"GET", "http://127.0.0.1:1/", L"", "", kHttpJsonBodyLimit);
  // Status 0 means that no answer came. A request that fails later, inside the body, keeps the
  // status already read.
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.status, 0);
}

// A chunked answer does not announce its length, so an oversized one shows up only by counting the
// bytes received.
struct LimitCase {
  uint64_t length;
  uint64_t limit;
  bool chunked;
  bool ok;
};

// The limit itself is still allowed: 10 bytes pass a limit of 10, and 11 do not. An oversized body
// is dropped whole, not cut to the limit, while its status is still reported.
TEST_F(IxoHttpTest, BodyLimitAcceptsExactlyTheLimitAndRefusesOneMore) {
  const LimitCase kCases[] = {
      {10, 10, false, true},
      {11, 10, false, false},
      {10, 10, true, true},
      {11, 10, true, false},
      {0, 0, false, true},
      {65536, kHttpFaviconBodyLimit, false, true},
      {65537, kHttpFaviconBodyLimit, false, false},
      {65537, kHttpFaviconBodyLimit, true, false},
      {kHttpJsonBodyLimit, kHttpJsonBodyLimit, false, true},
      {kHttpJsonBodyLimit + 1, kHttpJsonBodyLimit, true, false},
      {kHttpFeedBodyLimit, kHttpFeedBodyLimit, true, true},
      {kHttpFeedBodyLimit + 1, kHttpFeedBodyLimit, false, false},
      {kHttpSyncBodyLimit + 1, kHttpSyncBodyLimit, false, false},
  };
  for (const LimitCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.length << " of " << c.limit << " chunked " << c.chunked);
    const std::string url = server().HttpsUrl("/fixed?status=203&len=" + std::to_string(c.length) +
                                              (c.chunked ? "&chunked=1&piece=4000" : "&piece=65536"));
    const HttpResponse r = HttpRequest(L"GET", url, L"", "", c.limit);
    EXPECT_EQ(r.ok, c.ok);
    EXPECT_EQ(r.status, 203);
    // Going over the limit is not truncation; that flag marks a body that ended early.
    EXPECT_FALSE(r.truncated);
    if (c.ok) {
      ASSERT_EQ(r.body.size(), c.length);
      // The server fills bodies with repeating digits, so the eleventh byte is 0 again. For a
      // 10-byte body both sides are cut to 0123456789.
      EXPECT_EQ(r.body.substr(0, 12).substr(0, std::min<size_t>(12, c.length)),
                std::string("012345678901").substr(0, std::min<size_t>(12, c.length)));
    } else {
      EXPECT_TRUE(r.body.empty());
    }
  }
}

TEST_F(IxoHttpTest, BodyShorterThanContentLengthIsNotASuccess) {
  // Sends 50 bytes under a Content-Length of 100. The partial body is withheld, and truncated
  // tells this failure from a body over the limit.
  const HttpResponse r = HttpRequest(
      L"GET", server().HttpsUrl("/fixed?len=50&content_length=100"), L"", "", kHttpJsonBodyLimit);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.truncated);
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.body.empty());
}

// Length-delimited only: Wine ends a chunked body cut by the server quietly,
// with no error for the product to see.
TEST_F(IxoHttpTest, ConnectionDroppedInsideTheBodyIsNotASuccess) {
  for (const char* query : {"/fixed?len=4000&drop=body", "/fixed?len=40000&drop=body&piece=1000"}) {
    SCOPED_TRACE(query);
    const HttpResponse r = HttpRequest(L"GET", server().HttpsUrl(query), L"", "",
                                       kHttpJsonBodyLimit);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.body.empty());
  }
}

TEST_F(IxoHttpTest, ConnectionDroppedBeforeTheAnswerGivesNoAnswer) {
  const HttpResponse r =
      HttpRequest(L"GET", server().HttpsUrl("/fixed?drop=head"), L"", "", kHttpJsonBodyLimit);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.status, 0);
}

TEST_F(IxoHttpTest, SlowBodyInSmallPiecesArrivesWhole) {
  // Six chunks of 50 bytes, 60 ms apart: a read that returns little data must not be taken for the
  // end of the body.
  const HttpResponse r = HttpRequest(
      L"GET", server().HttpsUrl("/fixed?len=300&piece=50&drip_ms=60&chunked=1"), L"", "",
      kHttpJsonBodyLimit);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.body.size(), 300u);
}

TEST_F(IxoHttpTest, RedirectIsFollowedWithoutAuthorization) {
  server().SetRoute("/moved", "status=302&location=" + QueryEscape("/target"), "");
  server().SetRoute("/target", "status=200&body=arrived", "");
  // X-Authorization contains the credential header's name but is a different header. A plain
  // substring search would stop this redirect and fail the second round.
  for (const wchar_t* headers : {L"", L"Accept: */*\r\nX-Authorization: no\r\n"}) {
    // Without this reset the second round would count two requests to /target, its own and the one
    // before.
    server().Reset();
    server().SetRoute("/moved", "status=302&location=" + QueryEscape("/target"), "");
    server().SetRoute("/target", "status=200&body=arrived", "");
    const HttpResponse r =
        HttpRequest(L"GET", server().HttpsUrl("/moved"), headers, "", kHttpJsonBodyLimit);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "arrived");
    EXPECT_EQ(RequestsTo("/target").size(), 1u);
  }
}

// Following a redirect could carry the credential to whatever address the server names, so the
// client stops at the 302. The header is recognised in any letter case, and on a later line too.
TEST_F(IxoHttpTest, RedirectIsNotFollowedWithAuthorizationInAnyCase) {
  for (const wchar_t* headers :
       {L"Authorization: Bearer secret\r\n", L"Accept: */*\r\naUtHoRiZaTiOn: Bearer secret\r\n"}) {
    server().Reset();
    server().SetRoute("/moved", "status=302&location=" + QueryEscape("/target") + "&body=stay",
                      "");
    server().SetRoute("/target", "status=200&body=arrived", "");
    const HttpResponse r =
        HttpRequest(L"GET", server().HttpsUrl("/moved"), headers, "", kHttpJsonBodyLimit);
    // ok stands for a complete answer, not for a 2xx status, so a caller has to look at status to
    // notice the redirect.
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.status, 302);
    EXPECT_TRUE(RequestsTo("/target").empty());
    const auto first = RequestsTo("/moved");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].Header("Authorization"), "Bearer secret");
  }
}

TEST_F(IxoHttpTest, HttpsRedirectToHttpIsNotFollowed) {
  server().SetRoute("/down", "status=302&location=" + QueryEscape(server().HttpUrl("/plain")), "");
  const HttpResponse r =
      HttpRequest(L"GET", server().HttpsUrl("/down"), L"", "", kHttpJsonBodyLimit);
  // Windows hands back the 302; Wine fails the request. Neither goes on.
  EXPECT_TRUE(r.status == 302 || (r.status == 0 && !r.ok)) << r.status;
  EXPECT_TRUE(RequestsTo("/plain").empty());
}

TEST_F(IxoHttpTest, NoRedirectReportsTheTargetAndSkipsTheBody) {
  server().SetRoute("/moved", "status=302&location=" + QueryEscape("https://elsewhere.example/x") +
                                  "&body=ignored",
                    "");
  // The number before the body limit is a time-out in milliseconds. When the answer has a
  // Location, the target is handed over as text and the body is left out.
  const HttpResponse r =
      HttpRequestNoRedirect(L"GET", server().HttpsUrl("/moved"), L"Accept: image/*\r\n", 5000,
                            kHttpFaviconBodyLimit);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.status, 302);
  EXPECT_EQ(r.location, "https://elsewhere.example/x");
  EXPECT_TRUE(r.body.empty());
  EXPECT_FALSE(r.has_date);
  const auto seen = RequestsTo("/moved");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Header("User-Agent"), "IxoBrowser-Win");
  EXPECT_EQ(seen[0].Header("Accept"), "image/*");
}

TEST_F(IxoHttpTest, NoRedirectNeverFollowsEvenARelativeTarget) {
  server().SetRoute("/moved", "status=301&location=" + QueryEscape("/target"), "");
  const HttpResponse r = HttpRequestNoRedirect(L"GET", server().HttpsUrl("/moved"), L"", 5000,
                                               kHttpFaviconBodyLimit);
  EXPECT_EQ(r.status, 301);
  // The target is passed on as the server wrote it, not resolved against the request's URL; a
  // caller that goes on has to do that.
  EXPECT_EQ(r.location, "/target");
  EXPECT_TRUE(RequestsTo("/target").empty());
}

TEST_F(IxoHttpTest, NoRedirectWithoutOrWithHugeLocationReadsTheBody) {
  server().SetRoute("/nowhere", "status=302&body=here", "");
  HttpResponse r = HttpRequestNoRedirect(L"GET", server().HttpsUrl("/nowhere"), L"", 5000,
                                         kHttpFaviconBodyLimit);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.location.empty());
  EXPECT_EQ(r.body, "here");

  // A long target arrives whole. (Wine cuts header lines near 1,450 bytes,
  // so the 8191-byte cap cannot be reached here.)
  const std::string long_target = "https://a.example/" + std::string(1000, 'x');
  server().SetRoute("/long", "status=302&location=" + QueryEscape(long_target), "");
  r = HttpRequestNoRedirect(L"GET", server().HttpsUrl("/long"), L"", 5000, kHttpFaviconBodyLimit);
  EXPECT_EQ(r.location, long_target);
}

// The receive time-out while the body stalls. (Wine does not apply it while
// waiting for the status line, so a delayed head cannot be tested here.)
TEST_F(IxoHttpTest, NoRedirectTimesOutOnABodyThatStalls) {
  const ULONGLONG start = GetTickCount64();
  // Two pieces of 100 bytes come 3000 ms apart, and the 700 ms time-out runs out in the gap.
  // Returning before 2500 ms proves that the call did not wait for the second piece. The status is
  // kept, but the first 100 bytes are not handed out.
  const HttpResponse r = HttpRequestNoRedirect(
      L"GET", server().HttpsUrl("/fixed?len=200&piece=100&drip_ms=3000"), L"", 700,
      kHttpFaviconBodyLimit);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.body.empty());
  EXPECT_LT(GetTickCount64() - start, 2500u);
}

TEST_F(IxoHttpTest, PeerCheckSeesTheConnectedAddressAndCanDropTheAnswer) {
  std::string seen_address;
  // Family and length are checked before the cast, since a generic sockaddr may hold another
  // address type; the text would then stay empty and fail the comparison below. The lambda writes
  // to a local by reference, so it must run before the request returns.
  const HttpPeerCheck accept = [&](const sockaddr* a, size_t len) {
    if (a->sa_family == AF_INET && len >= sizeof(sockaddr_in)) {
      char text[INET_ADDRSTRLEN] = {};
      InetNtopA(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof(text));
      seen_address = text;
    }
    return true;
  };
  HttpResponse r = HttpRequestNoRedirectCheckingPeer(
      L"GET", server().HttpsUrl("/fixed?body=ok"), L"", 5000, kHttpFaviconBodyLimit, accept);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.body, "ok");
  EXPECT_EQ(seen_address, "127.0.0.1");

  // To the caller a refused peer looks like a connection that never answered: status 0 and no
  // body.
  const HttpPeerCheck refuse = [](const sockaddr*, size_t) { return false; };
  r = HttpRequestNoRedirectCheckingPeer(L"GET", server().HttpsUrl("/fixed?body=ok"), L"", 5000,
                                        kHttpFaviconBodyLimit, refuse);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.body.empty());
}

}  // namespace
}  // namespace ixo_client
