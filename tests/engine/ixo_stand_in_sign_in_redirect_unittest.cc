// The stand-in engine notices by itself when a page goes to the sign-in
// redirect the client awaits (the redirect_uri of the authorization request
// the page opened): the address is handed to the client's sign-in slot and
// the page stays where it was; every other address loads as before, and an
// address the client does not take loads too. The watch's comparisons on
// their own, then real pages of the area's Chromium at the local web server
// playing the identity service, with a real click on its login button.
#include "ixo_chromium_test_fixture.h"
#include "ixo_stand_in_sign_in_watch.h"

namespace ixo_engine {
namespace {

constexpr char kAppCallback[] = "ixo.Mac://127.0.0.1:40123/macos/ixo.Mac/callback";

std::string Authorization(const std::string& provider, const std::string& callback,
                          const std::string& state) {
  return provider + "/authorize?response_type=code&client_id=ixo&redirect_uri=" +
         ixo_test::QueryEscape(callback) + "&state=" + state;
}

TEST(SignInRedirectWatchTest, SplitsAddressesTheWayTheyAreCompared) {
  struct Case {
    const char* url;
    bool ok;
    const char* scheme;
    const char* host;
    const char* port;
    const char* path;
  } cases[] = {
      {"HTTPS://Example.COM:443/a?x=1#f", true, "https", "example.com", "", "/a"},
      {"http://127.0.0.1:8080", true, "http", "127.0.0.1", "8080", "/"},
      {"ixo.Mac://127.0.0.1:40123/macos/ixo.Mac/callback?code=1", true, "ixo.mac", "127.0.0.1",
       "40123", "/macos/ixo.Mac/callback"},
      {"http://[::1]:9/p", true, "http", "[::1]", "9", "/p"},
      {"http://user@host/", false, "", "", "", ""},
      {"relative/path", false, "", "", "", ""},
      {"http://host:12x/", false, "", "", "", ""},
      {"http:///no-host", false, "", "", "", ""},
      {"1http://host/", false, "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    SignInRedirectWatch::Address a;
    ASSERT_EQ(SignInRedirectWatch::Split(c.url, &a), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(a.scheme, c.scheme);
    EXPECT_EQ(a.host, c.host);
    EXPECT_EQ(a.port, c.port);
    EXPECT_EQ(a.path, c.path);
  }
}

TEST(SignInRedirectWatchTest, AwaitsOnlyTheRegisteredAddress) {
  SignInRedirectWatch watch;
  EXPECT_FALSE(watch.active());
  EXPECT_EQ(watch.FetchPatterns(), "[]");
  ASSERT_TRUE(watch.NoteNavigation(Authorization("https://id.test", kAppCallback, "s1")));
  // The same request again changes nothing.
  EXPECT_FALSE(watch.NoteNavigation(Authorization("https://id.test", kAppCallback, "s2")));
  struct Case {
    const char* url;
    bool awaited;
  } cases[] = {
      {"ixo.mac://127.0.0.1:40123/macos/ixo.Mac/callback?code=a&state=s1", true},
      {"IXO.MAC://127.0.0.1:40123/macos/ixo.Mac/callback", true},
      {"ixo.Mac://127.0.0.1:40123/macos/ixo.Mac/callback/more", true},
      {"ixo.mac://127.0.0.1:40124/macos/ixo.Mac/callback?code=a", false},
      {"ixo.mac://127.0.0.2:40123/macos/ixo.Mac/callback?code=a", false},
      {"ixo.mac://127.0.0.1:40123/macos/ixo.mac/callback?code=a", false},
      {"ixo.mac://127.0.0.1:40123/macos/ixo.Mac/callbackx?code=a", false},
      {"ixo.mac://127.0.0.1:40123/macos/ixo.Mac", false},
      {"other://127.0.0.1:40123/macos/ixo.Mac/callback", false},
      {"https://id.test/macos/ixo.Mac/callback", false},
      {"ixo.mac://user@127.0.0.1:40123/macos/ixo.Mac/callback", false},
  };
  for (const Case& c : cases) EXPECT_EQ(watch.Awaits(c.url), c.awaited) << c.url;
  // The identity service's documents are paused at their answers; an address
  // of another scheme never reaches the network, so it has no pattern.
  EXPECT_EQ(watch.FetchPatterns(),
            "[{\"urlPattern\":\"https://id.test/*\",\"resourceType\":\"Document\","
            "\"requestStage\":\"Response\"}]");
  // Taken once, it is awaited no more.
  EXPECT_FALSE(watch.Taken("ixo.mac://127.0.0.1:40123/macos/other"));
  EXPECT_TRUE(watch.Taken("ixo.mac://127.0.0.1:40123/macos/ixo.Mac/callback?code=a"));
  EXPECT_FALSE(watch.Awaits("ixo.mac://127.0.0.1:40123/macos/ixo.Mac/callback?code=a"));
  EXPECT_FALSE(watch.active());
  EXPECT_EQ(watch.FetchPatterns(), "[]");
}

TEST(SignInRedirectWatchTest, LearnsOnlyFromAuthorizationRequests) {
  struct Case {
    std::string url;
    bool learned;
  } cases[] = {
      {Authorization("https://id.test", "http://127.0.0.1:8080/cb", "s"), true},
      {"https://id.test/authorize?client_id=ixo&redirect_uri=" +
           ixo_test::QueryEscape(kAppCallback), false},  // no response_type
      {"https://id.test/authorize?response_type=code", false},  // no redirect_uri
      {Authorization("https://id.test", "javascript:alert(1)", "s"), false},
      {Authorization("https://id.test", "data:text/html,x", "s"), false},
      {Authorization("https://id.test", "not an address", "s"), false},
      {Authorization("file:///C:/login.html", kAppCallback, "s"), false},
      // The parameter's name must be the whole name.
      {"https://id.test/a?response_type=code&my_redirect_uri=" +
           ixo_test::QueryEscape(kAppCallback), false},
  };
  for (const Case& c : cases) {
    SignInRedirectWatch watch;
    EXPECT_EQ(watch.NoteNavigation(c.url), c.learned) << c.url;
    EXPECT_EQ(watch.active(), c.learned) << c.url;
  }
  // A web callback is also paused before it is asked for.
  SignInRedirectWatch watch;
  watch.NoteNavigation(Authorization("http://127.0.0.1:7/x", "http://127.0.0.1:8080/c*b", "s"));
  EXPECT_EQ(watch.FetchPatterns(),
            "[{\"urlPattern\":\"http://127.0.0.1:7/*\",\"resourceType\":\"Document\","
            "\"requestStage\":\"Response\"},{\"urlPattern\":\"http://127.0.0.1:8080/c\\\\*b*\","
            "\"resourceType\":\"Document\",\"requestStage\":\"Request\"}]");
}

TEST(SignInRedirectWatchTest, KeepsAFewAddressesAtMost) {
  SignInRedirectWatch watch;
  for (int i = 0; i < 20; ++i)
    watch.NoteNavigation(
        Authorization("https://id.test", "app://h/cb" + std::to_string(i), "s"));
  EXPECT_FALSE(watch.Awaits("app://h/cb0"));
  EXPECT_TRUE(watch.Awaits("app://h/cb19"));
}

TEST(SignInRedirectWatchTest, ResolvesWhereARedirectGoes) {
  struct Case {
    const char* request;
    int status;
    const char* location;
    const char* target;
  } cases[] = {
      {"https://id.test/auth/1", 303, "ixo.Mac://h:1/cb?code=c", "ixo.Mac://h:1/cb?code=c"},
      {"https://id.test:8443/auth/1", 302, "/next?a=1", "https://id.test:8443/next?a=1"},
      {"https://id.test/auth/1", 307, "//other.test/p", "https://other.test/p"},
      {"https://id.test/auth/1", 200, "ixo.Mac://h/cb", ""},
      {"https://id.test/auth/1", 303, "", ""},
      {"https://id.test/auth/1", 303, "relative", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SignInRedirectWatch::RedirectTarget(c.request, c.status, c.location), c.target)
        << c.request << " " << c.location;
}

// The local web server as the identity service: a login page whose button
// posts to /login, which redirects to /resume, which redirects to the
// application's callback with the code.
class SignInRedirectTest : public ChromiumPagesTest {
 protected:
  std::string ServeLogin(const std::string& callback, const std::string& code) {
    Page("/authorize",
         "<!doctype html><title>Sign in here</title><style>body{margin:0}"
         "button{position:absolute;left:20px;top:20px;width:240px;height:80px}</style>"
         "<form method=post action=/login><button>Log in</button></form>");
    server_->SetRoute("/login", "status=303&location=/resume", "");
    const std::string target = callback + "?code=" + code + "&state=s1";
    server_->SetRoute("/resume", "status=303&location=" + ixo_test::QueryEscape(target), "");
    Page("/app/callback", "<!doctype html><title>Callback page</title>");
    Page("/app/callbackish", "<!doctype html><title>Not the callback</title>");
    return target;
  }

  // Opens the authorization request in a window, as the client does, and
  // logs in with a real click.
  WindowId LogIn(const std::string& callback) {
    const std::string authorize = Authorization(server_->HttpUrl(""), callback, "s1");
    WindowId w = OpenWindow(authorize);
    EXPECT_TRUE(WaitForTitle(w, "Sign in here")) << LastSnapshot(w).title;
    PumpMessagesUntil([] { return false; }, 300);
    Click(w, 140, 60);
    return w;
  }

  bool ServerSaw(const std::string& path) {
    for (const ixo_test::RecordedRequest& r : server_->Requests())
      if (r.Path() == path) return true;
    return false;
  }
};

TEST_F(SignInRedirectTest, TheRedirectToTheApplicationReachesTheClientAndThePageStays) {
  delegate_.take_sign_in_callbacks = true;
  const std::string redirect = ServeLogin(kAppCallback, "c1");
  WindowId w = LogIn(kAppCallback);
  ASSERT_TRUE(PumpMessagesUntil([&] { return !delegate_.sign_in_callbacks.empty(); },
                                kPageTimeoutMs))
      << "the redirect never reached the client; the page shows " << LastSnapshot(w).url;
  EXPECT_EQ(delegate_.sign_in_callbacks, std::vector<std::string>{redirect});
  EXPECT_TRUE(ServerSaw("/resume"));
  SaveScreenshot("sign-in-redirect-taken.png");
  // The login page is still what the window shows.
  PumpMessagesUntil([&] { return !LastSnapshot(w).loading; }, kPageTimeoutMs);
  EXPECT_EQ(LastSnapshot(w).title, "Sign in here");
  // Taken once, the address is no longer awaited: the page's own second
  // try is left to the browser.
  Evaluate(Tab(w, 0).id, "location.href = 'ixo.Mac://127.0.0.1:40123/macos/ixo.Mac/callback?code=x'");
  PumpMessagesUntil([] { return false; }, 1500);
  EXPECT_EQ(delegate_.sign_in_callbacks.size(), 1u);
}

TEST_F(SignInRedirectTest, APageScriptGoingToTheApplicationIsNoticedToo) {
  delegate_.take_sign_in_callbacks = true;
  ServeLogin(kAppCallback, "c2");
  const std::string authorize = Authorization(server_->HttpUrl(""), kAppCallback, "s1");
  WindowId w = OpenWindow(authorize);
  ASSERT_TRUE(WaitForTitle(w, "Sign in here"));
  // Another address of the same scheme and host is not the callback.
  Evaluate(Tab(w, 0).id, "location.href = 'ixo.Mac://127.0.0.1:40123/macos/ixo.Mac/other'");
  PumpMessagesUntil([] { return false; }, 1000);
  EXPECT_TRUE(delegate_.sign_in_callbacks.empty());
  Evaluate(Tab(w, 0).id,
           "location.href = 'ixo.Mac://127.0.0.1:40123/macos/ixo.Mac/callback?code=c2&state=s1'");
  ASSERT_TRUE(PumpMessagesUntil([&] { return !delegate_.sign_in_callbacks.empty(); },
                                kPageTimeoutMs));
  // The browser spells the scheme in lower case; the client compares it so.
  EXPECT_EQ(delegate_.sign_in_callbacks,
            std::vector<std::string>{
                "ixo.mac://127.0.0.1:40123/macos/ixo.Mac/callback?code=c2&state=s1"});
}

TEST_F(SignInRedirectTest, AWebCallbackIsNeverAskedForWhenTakenAndLoadsWhenNot) {
  const std::string callback = server_->HttpUrl("/app/callback");
  for (const bool take : {true, false}) {
    SCOPED_TRACE(take ? "taken" : "left");
    server_->Reset();
    delegate_.sign_in_callbacks.clear();
    delegate_.take_sign_in_callbacks = take;
    const std::string redirect = ServeLogin(callback, take ? "c3" : "c4");
    WindowId w = LogIn(callback);
    ASSERT_TRUE(PumpMessagesUntil([&] { return !delegate_.sign_in_callbacks.empty(); },
                                  kPageTimeoutMs))
        << LastSnapshot(w).url;
    EXPECT_EQ(delegate_.sign_in_callbacks, std::vector<std::string>{redirect});
    if (take) {
      PumpMessagesUntil([] { return false; }, 1500);
      EXPECT_FALSE(ServerSaw("/app/callback"));
      EXPECT_EQ(LastSnapshot(w).title, "Sign in here");
      // Other addresses of the server load as they always did.
      fw_->NavigateWindow(w, server_->HttpUrl("/app/callbackish").c_str());
      EXPECT_TRUE(WaitForTitle(w, "Not the callback"));
    } else {
      // Not the client's: the browser loads it.
      EXPECT_TRUE(WaitForTitle(w, "Callback page")) << LastSnapshot(w).title;
      EXPECT_TRUE(ServerSaw("/app/callback"));
    }
    // Offered once, though both the answer and the request were paused.
    EXPECT_EQ(delegate_.sign_in_callbacks.size(), 1u);
  }
}

}  // namespace
}  // namespace ixo_engine
