// The account profile against the local test web server standing in for the
// account service: fetch, cache, errors, the avatar download and its pixels.
#include "ixo_account_profile.h"

#include <objbase.h>

#include <memory>

#include <gtest/gtest.h>

#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "common/ixo_threads_started.h"
#include "ixo_account_storage.h"
#include "ixo_account_test_support.h"
#include "ixo_identity.h"
#include "ixo_json_reader.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_account_test::AddSecret;
using ixo_account_test::PumpUntil;
using Listener = ixo_test::TestServer::Listener;

// A 24-bit bottom-up BMP: the outer `band` columns on each side red, the
// rest green.
std::string Bitmap(int width, int height, int band) {
  const int stride = (width * 3 + 3) & ~3;
  const uint32_t pixels = static_cast<uint32_t>(stride * height);
  std::string bmp;
  auto put = [&bmp](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  bmp += "BM";
  put(54 + pixels, 4);
  put(0, 4);
  put(54, 4);
  put(40, 4);
  put(static_cast<uint32_t>(width), 4);
  put(static_cast<uint32_t>(height), 4);
  put(1, 2);
  put(24, 2);
  put(0, 4);
  put(pixels, 4);
  put(2835, 4);
  put(2835, 4);
  put(0, 4);
  put(0, 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool red = x < band || x >= width - band;
      put(red ? 0x0000FF : 0x00FF00, 3);  // B, G, R
    }
    for (int p = width * 3; p < stride; ++p) bmp += '\0';
  }
  return bmp;
}

class AccountProfileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The engine's UI thread has COM; WIC needs it.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ixo_test::TestServer& server = ixo_test::TestServer::Get();
    ASSERT_TRUE(server.TrustTestCa());
    server.Reset();
    host_ = "127.0.0.1:" + std::to_string(server.port(Listener::kHttps));
    IxoServiceHosts hosts = BuiltInServiceHosts();
    hosts.identity = host_;
    hosts.account = host_;
    SetServiceHosts(hosts);
    AddSecret("profile-access-token");
    server.SetRoute("/oauth/token", "", "{\"access_token\":\"profile-access-token\"}");
    ASSERT_TRUE(WriteSessionFile(dir_.Child(L"IxoAuth.dat"), "profile-refresh", false,
                                 AuthUser{"alice", "A", "", ""}));
    auth_.Init(dir_.path(), nullptr, 0);
    window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    profile_.Init(dir_.path(), window_, WM_APP + 3);
  }
  void TearDown() override {
    DestroyWindow(window_);
    SetServiceHosts(BuiltInServiceHosts());
    CoUninitialize();
  }

  std::string ProfileBody(const std::string& auth0_id, const std::string& picture) {
    return "{\"code\":0,\"data\":{\"id\":7,\"auth0_id\":\"" + auth0_id +
           "\",\"email\":\"alice@example.test\",\"name\":\"Alice A\",\"picture\":\"" + picture +
           "\",\"last_login\":\"2026-12-01T10:00:00Z\",\"created_at\":\"2025-01-01\"}}";
  }
  bool Settle() {
    return PumpUntil(
        [&] {
          profile_.DeliverResults();
          return !profile_.busy();
        },
        10000);
  }
  int Requests(const std::string& path) {
    int count = 0;
    for (const auto& r : ixo_test::TestServer::Get().Requests()) count += r.Path() == path;
    return count;
  }

  ixo_test::TempDir dir_;
  std::string host_;
  IxoAuth auth_;
  IxoAccountProfile profile_;
  HWND window_ = nullptr;
};

TEST_F(AccountProfileTest, BindingFetchesCachesAndDrawsTheCroppedCircularAvatar) {
  ixo_test::TestServer& server = ixo_test::TestServer::Get();
  server.SetRoute("/api/auth/profile", "", ProfileBody("alice", "https://" + host_ + "/pic.bmp"));
  server.SetRoute("/pic.bmp", "", Bitmap(400, 300, 50));
  profile_.Bind(auth_, "alice");
  EXPECT_TRUE(profile_.busy());
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(profile_.profile());
  EXPECT_EQ(profile_.profile()->name, "Alice A");
  EXPECT_EQ(profile_.last_error(), "");
  bool authorised = false;
  for (const auto& r : server.Requests()) {
    if (r.Path() == "/api/auth/profile") {
      authorised = r.Header("Authorization") == "Bearer profile-access-token";
      EXPECT_EQ(r.Header("Accept"), "application/json");
    }
    if (r.Path() == "/pic.bmp") {
      EXPECT_EQ(r.Header("Cache-Control"), "no-cache");
    }
  }
  EXPECT_TRUE(authorised);

  const std::vector<uint8_t> one = profile_.Avatar(1);
  EXPECT_EQ(one, (std::vector<uint8_t>{0, 255, 0, 255}));
  const std::vector<uint8_t>& two = profile_.Avatar(2);
  ASSERT_EQ(two.size(), 16u);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(two[p * 4 + 0], 0);
    EXPECT_EQ(two[p * 4 + 1], 202);
    EXPECT_EQ(two[p * 4 + 2], 0);
    EXPECT_EQ(two[p * 4 + 3], 202);
  }
  EXPECT_TRUE(profile_.Avatar(0).empty());
  EXPECT_TRUE(profile_.Avatar(-5).empty());

  // The cache shows at once for the next binding of the same account.
  const std::wstring account_dir = AccountDirectoryPath(dir_.path(), "alice");
  std::optional<base::DictValue> cache =
      ParseJsonDict(ixo_test::ReadFileBytes(account_dir + L"\\IxoAccountProfile.json"), 0, 200);
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache->FindInt("schema"), 1);
  EXPECT_EQ(*cache->FindString("avatarUrl"), "https://" + host_ + "/pic.bmp");
  IxoAccountProfile again;
  again.Init(dir_.path(), nullptr, 0);
  server.SetRoute("/api/auth/profile", "status=503", "");
  again.Bind(auth_, "alice");
  ASSERT_TRUE(again.profile());
  EXPECT_EQ(again.profile()->name, "Alice A");
  EXPECT_EQ(again.Avatar(2), two);

  profile_.Clear();
  EXPECT_FALSE(ixo_test::FileExists(account_dir + L"\\IxoAccountProfile.json"));
  EXPECT_FALSE(ixo_test::FileExists(account_dir + L"\\IxoAvatar.img"));
  PumpUntil([&] { again.DeliverResults(); return !again.busy(); }, 10000);
}

TEST_F(AccountProfileTest, FailedAnswersKeepTheCacheAndSayProfile) {
  ixo_test::TestServer& server = ixo_test::TestServer::Get();
  const struct {
    std::string query;
    std::string body;
    int profile_requests;
  } cases[] = {
      {"", "{\"code\":3,\"data\":{\"auth0_id\":\"alice\"}}", 1},
      {"", "not json", 1},
      {"", "{\"code\":0}", 1},
      {"", ProfileBody("mallory", ""), 1},
      {"status=500", "", 1},
      {"status=401", "", 2},
  };
  for (const auto& c : cases) {
    server.Reset();
    server.SetRoute("/oauth/token", "", "{\"access_token\":\"profile-access-token\"}");
    server.SetRoute("/api/auth/profile", c.query, c.body);
    profile_.Clear();
    profile_.Bind(auth_, "alice");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(profile_.last_error(), "profile") << c.body;
    EXPECT_FALSE(profile_.profile()) << c.body;
    EXPECT_EQ(Requests("/api/auth/profile"), c.profile_requests) << c.body;
  }
}

TEST_F(AccountProfileTest, PlainHttpPicturesAreNeverDownloaded) {
  ixo_test::TestServer& server = ixo_test::TestServer::Get();
  server.SetRoute("/api/auth/profile", "", ProfileBody("alice", server.HttpUrl("/pic.bmp")));
  server.SetRoute("/pic.bmp", "", Bitmap(4, 4, 0));
  profile_.Bind(auth_, "alice");
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(profile_.profile());
  EXPECT_TRUE(profile_.Avatar(4).empty());
  EXPECT_EQ(Requests("/pic.bmp"), 0);
}

TEST_F(AccountProfileTest, RefreshIsThrottledUnlessForcedAndAResultForAnotherSubjectIsDropped) {
  static uint64_t now = 1000;
  profile_.SetTickSourceForTesting([] { return now; });
  ixo_test::TestServer& server = ixo_test::TestServer::Get();
  server.SetRoute("/api/auth/profile", "delay_ms=300", ProfileBody("alice", ""));
  profile_.Bind(auth_, "alice");
  ASSERT_TRUE(Settle());
  now += 30000;
  profile_.Refresh(auth_, false);
  EXPECT_FALSE(profile_.busy());
  profile_.Refresh(auth_, true);
  EXPECT_TRUE(profile_.busy());
  profile_.Bind(auth_, "bob");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(profile_.subject(), "bob");
  EXPECT_FALSE(profile_.profile());
}

// A rename asked for while the fetch of the binding runs is dropped, not sent
// after it; one asked for afterwards is sent as a compact JSON body with its
// type, and the name the service keeps is held and cached.
TEST_F(AccountProfileTest, ARenameDuringAFetchIsDroppedAndOneAfterItIsSentAndCached) {
  ixo_test::TestServer& server = ixo_test::TestServer::Get();
  server.SetRoute("/api/auth/profile", "merge=data&delay_ms=300", ProfileBody("alice", ""));
  profile_.Bind(auth_, "alice");
  ASSERT_TRUE(profile_.busy());
  profile_.Update(auth_, "Dropped Name");
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(profile_.profile());
  EXPECT_EQ(profile_.profile()->name, "Alice A");

  profile_.Update(auth_, "Alice B");
  EXPECT_TRUE(profile_.busy());
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(profile_.profile());
  EXPECT_EQ(profile_.profile()->name, "Alice B");
  EXPECT_EQ(profile_.last_error(), "");
  std::vector<std::string> renames;
  for (const auto& r : server.Requests()) {
    if (r.Path() != "/api/auth/profile" || r.method != "PUT") continue;
    renames.push_back(r.body);
    EXPECT_EQ(r.Header("Content-Type"), "application/json");
    EXPECT_EQ(r.Header("Authorization"), "Bearer profile-access-token");
  }
  EXPECT_EQ(renames, std::vector<std::string>{R"({"name":"Alice B"})"});
  std::optional<base::DictValue> cache = ParseJsonDict(
      ixo_test::ReadFileBytes(AccountDirectoryPath(dir_.path(), "alice") +
                              L"\\IxoAccountProfile.json"),
      0, 200);
  ASSERT_TRUE(cache);
  ASSERT_NE(cache->FindString("name"), nullptr);
  EXPECT_EQ(*cache->FindString("name"), "Alice B");
}

TEST_F(AccountProfileTest, AWorkerOutlivesItsProfileHarmlessly) {
  ixo_test::TestServer::Get().SetRoute("/api/auth/profile", "delay_ms=500", ProfileBody("alice", ""));
  std::unique_ptr<ixo_test::ThreadsStarted> worker;
  {
    IxoAccountProfile short_lived;
    short_lived.Init(dir_.path(), window_, WM_APP + 3);
    worker = std::make_unique<ixo_test::ThreadsStarted>([&] { short_lived.Bind(auth_, "alice"); });
    EXPECT_TRUE(short_lived.busy());
  }
  ASSERT_TRUE(worker->any()) << "the fetch started no worker";
  // Until the worker has handed over its result and ended; the window's
  // messages stay queued meanwhile, to be looked at.
  EXPECT_TRUE(worker->OneEnded(ixo_test::kStateWaitMs)) << "the worker never ended";
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, window_, WM_APP + 3, WM_APP + 3, PM_REMOVE))
      << "the worker told the window of a profile that had gone";
  EXPECT_TRUE(PumpUntil([&] { return Requests("/api/auth/profile") == 1; }, 10000));
}

}  // namespace
}  // namespace ixo_client
