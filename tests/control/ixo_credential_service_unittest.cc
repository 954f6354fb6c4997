// The credential service's decisions over time (a test clock, a scripted
// answer in place of the prompt), its audit lines, its lookups through the
// stand-in bridge process, and the host helpers of the fill verb.
#include "ixo_credential_service.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "common/ixo_test_util.h"
#include "ixo_json_writer.h"

namespace ixo_client {
namespace {

class RecordingHost final : public CredentialServiceHost {
 public:
  HWND AnyShellWindowHandle() const override { return window; }
  void NotifyCredentialAccess() override { ++notified; }
  std::vector<std::string>* CredentialAuditLines() override { return &lines; }
  void SaveCredentialAuditSoon() override { ++saves; }

  HWND window = reinterpret_cast<HWND>(static_cast<intptr_t>(0x1234));
  std::vector<std::string> lines;
  int notified = 0;
  int saves = 0;
};

struct Asked {
  std::wstring title;
  std::wstring message;
  std::vector<std::wstring> rows;
  int selected = -1;
};

class IxoCredentialServiceTest : public ::testing::Test {
 protected:
  IxoCredentialServiceTest() : service_(Make()) { service_.Bind(&host_); }

  IxoCredentialService::Options Make() {
    IxoCredentialService::Options options;
    options.clock = [this] { return now_; };
    options.prompt = [this](HWND, const std::wstring& title, const std::wstring& message,
                            const std::vector<std::wstring>& rows, int selected,
                            const std::wstring&, const std::wstring&) {
      asked_.push_back({title, message, rows, selected});
      return answer_;
    };
    options.bridge_path = ixo_test::ExeDir() + L"\\ixo_password_bridge_stand_in.exe";
    return options;
  }

  // The decision text of the newest audit line.
  std::string LastDecision() const {
    if (host_.lines.empty()) return "";
    return host_.lines.front().substr(host_.lines.front().rfind('\t') + 1);
  }

  static CredentialKey Key(const std::string& key) { return {key, key, {}}; }

  bool Ask(const std::string& key, bool once_only = false, CredentialDecision* d = nullptr) {
    return service_.Authorize(L"An agent asks.", CredentialKind::kReveal, Key(key), once_only, d);
  }

  uint64_t now_ = 1000000;
  int answer_ = -1;
  std::vector<Asked> asked_;
  RecordingHost host_;
  IxoCredentialService service_;
};

TEST_F(IxoCredentialServiceTest, ThreeDenialsWithinTwoMinutesPauseEveryPrompt) {
  const struct {
    uint64_t third_at_ms;
    bool pauses;
  } cases[] = {{119000, true}, {121000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.third_at_ms);
    IxoCredentialService service(Make());
    service.Bind(&host_);
    const uint64_t start = now_;
    answer_ = -1;  // Cancel
    for (uint64_t at : {uint64_t{0}, uint64_t{60000}, c.third_at_ms}) {
      now_ = start + at;
      EXPECT_FALSE(service.Authorize(L"m", CredentialKind::kFill,
                                     Key("key@" + std::to_string(at)), false, nullptr));
    }
    EXPECT_EQ(LastDecision(), c.pauses ? "prompts paused for 5 minutes (repeated denials)"
                                       : "denied");
    // A fresh key during the pause is refused without a prompt; then asked.
    answer_ = 0;
    const size_t prompts = asked_.size();
    now_ = start + c.third_at_ms + kCredentialPauseMs - 1;
    const bool during =
        service.Authorize(L"m", CredentialKind::kFill, Key("fresh"), false, nullptr);
    EXPECT_EQ(during, !c.pauses);
    EXPECT_EQ(asked_.size() > prompts, !c.pauses);
    if (c.pauses) {
      EXPECT_EQ(LastDecision(), "denied (prompts paused)");
      now_ += 1;
      EXPECT_TRUE(service.Authorize(L"m", CredentialKind::kFill, Key("fresh"), false, nullptr));
      EXPECT_EQ(LastDecision(), "allowed (once)");
    }
    now_ += 10 * kCredentialPauseMs;
  }
}

TEST_F(IxoCredentialServiceTest, ABurstOfRequestsAfterRepeatedDenialsNeverReachesTheUser) {
  answer_ = 2;  // "Deny" chosen
  for (int i = 0; i < 1000; ++i) {
    now_ += 1;
    CredentialDecision decision;
    EXPECT_FALSE(Ask("burst-" + std::to_string(i), false, &decision));
    EXPECT_FALSE(decision.allowed);
    if (i >= 3) {
      ASSERT_FALSE(decision.prompted) << i;
    }
    // Even an approving answer would not be asked for now.
    if (i == 500) answer_ = 0;
  }
  EXPECT_EQ(LastDecision(), "denied (prompts paused)");
}

TEST_F(IxoCredentialServiceTest, ADenialIsRememberedForFiveMinutesWithoutCountingAgain) {
  const uint64_t t = now_;
  answer_ = 2;
  EXPECT_FALSE(Ask("bank"));
  EXPECT_EQ(LastDecision(), "denied");
  answer_ = 0;
  for (uint64_t later : {uint64_t{1}, kCredentialDenialMs - 1}) {
    now_ = t + later;
    CredentialDecision decision;
    EXPECT_FALSE(Ask("bank", false, &decision));
    EXPECT_FALSE(decision.prompted);
    EXPECT_EQ(LastDecision(), "denied (remembered)");
  }
  // The remembered refusals did not count: one more denial does not pause.
  answer_ = -1;
  EXPECT_FALSE(Ask("other"));
  EXPECT_EQ(LastDecision(), "denied");
  now_ = t + kCredentialDenialMs;
  answer_ = 0;
  CredentialDecision decision;
  EXPECT_TRUE(Ask("bank", false, &decision));
  EXPECT_TRUE(decision.prompted);
  EXPECT_STREQ(decision.scope, "once");
}

TEST_F(IxoCredentialServiceTest, ATenMinuteGrantCoversTheKeyButNeverAOnceOnlyRequest) {
  const uint64_t t = now_;
  answer_ = 1;
  CredentialDecision decision;
  EXPECT_TRUE(Ask("mail", false, &decision));
  EXPECT_STREQ(decision.scope, "ten_minutes");
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].title, L"Credential request");
  EXPECT_EQ(asked_[0].rows,
            (std::vector<std::wstring>{L"Allow once", L"Allow for 10 minutes", L"Deny"}));
  EXPECT_EQ(asked_[0].selected, 2);
  EXPECT_NE(asked_[0].message.find(L"An agent asks.\n\nThe secret will be GIVEN TO THE AGENT."),
            std::wstring::npos);

  now_ = t + kCredentialGrantMs - 1;
  EXPECT_TRUE(Ask("mail", false, &decision));
  EXPECT_FALSE(decision.prompted);
  EXPECT_STREQ(decision.scope, "existing_grant");
  EXPECT_EQ(LastDecision(), "allowed (10-minute grant)");
  EXPECT_EQ(asked_.size(), 1u);

  // Once-only: asked, without the ten-minute row; the first row is "Allow once".
  answer_ = 1;  // the second row is "Deny" here
  EXPECT_FALSE(Ask("mail", true, &decision));
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_EQ(asked_[1].rows, (std::vector<std::wstring>{L"Allow once", L"Deny"}));
  EXPECT_EQ(LastDecision(), "denied");

  // The grant ran out (and the denial above is remembered for its key only).
  now_ = t + kCredentialGrantMs;
  answer_ = 0;
  EXPECT_TRUE(service_.Authorize(L"m", CredentialKind::kFill, Key("mail2"), true, &decision));
  EXPECT_EQ(LastDecision(), "allowed (once, cross-origin)");
  service_.RevokeAllGrants();
}

// A denial is about the item, for whoever its key names: any later request
// under that denial key that names a refused field is refused unasked.
TEST_F(IxoCredentialServiceTest, ADenialRefusesEveryLaterRequestNamingARefusedField) {
  const struct {
    const char* grant;
    const char* denial;
    std::vector<std::string> fields;
    bool asked;
  } cases[] = {
      {"item|password|agent", "item|cap", {"password"}, false},
      {"item|password,username|agent", "item|cap", {"password", "username"}, false},
      {"item|password|another agent", "item|cap", {"password"}, false},
      {"item|username|agent", "item|cap", {"username"}, true},
      {"other item|password|agent", "other item|cap", {"password"}, true},
      {"item|password|agent", "item|other cap", {"password"}, true},
  };
  answer_ = -1;
  ASSERT_FALSE(service_.Authorize(L"m", CredentialKind::kReveal,
                                  {"item|password|agent", "item|cap", {"password"}}, false,
                                  nullptr));
  ASSERT_EQ(asked_.size(), 1u);
  answer_ = 0;  // "Allow once" wherever the user is asked
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grant + std::string(" / ") + c.denial);
    const size_t before = asked_.size();
    EXPECT_EQ(service_.Authorize(L"m", CredentialKind::kReveal, {c.grant, c.denial, c.fields},
                                 false, nullptr),
              c.asked);
    EXPECT_EQ(asked_.size() > before, c.asked);
    EXPECT_EQ(LastDecision(), c.asked ? "allowed (once)" : "denied (remembered)");
    now_ += 1000;
  }
  // After five minutes the user is asked again.
  now_ += kCredentialDenialMs;
  const size_t before = asked_.size();
  EXPECT_TRUE(service_.Authorize(L"m", CredentialKind::kReveal,
                                 {"item|password,uri|agent", "item|cap", {"password", "uri"}},
                                 false, nullptr));
  EXPECT_EQ(asked_.size(), before + 1);
}

TEST_F(IxoCredentialServiceTest, NoChoiceOrNoWindowRefuses) {
  answer_ = -1;
  CredentialDecision decision;
  EXPECT_FALSE(Ask("a", false, &decision));
  EXPECT_TRUE(decision.prompted);
  EXPECT_EQ(decision.scope, nullptr);
  EXPECT_EQ(LastDecision(), "denied");

  host_.window = nullptr;
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(Ask("w" + std::to_string(i), false, &decision));
    EXPECT_FALSE(decision.prompted);
    EXPECT_EQ(LastDecision(), "denied (no window to ask in)");
  }
  // Those refusals did not feed the throttle: one more denial does not pause.
  host_.window = reinterpret_cast<HWND>(static_cast<intptr_t>(0x1234));
  EXPECT_FALSE(Ask("b"));
  EXPECT_EQ(LastDecision(), "denied");
}

TEST_F(IxoCredentialServiceTest, TheAuditKeepsTheFiftyNewestLinesAndTellsTheHost) {
  for (int i = 0; i < 60; ++i) service_.Audit("k" + std::to_string(i), CredentialKind::kFill,
                                              "allowed (once)");
  ASSERT_EQ(host_.lines.size(), kCredentialAuditLines);
  const std::regex line(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}\tfill\tk59\tallowed \(once\))");
  EXPECT_TRUE(std::regex_match(host_.lines.front(), line)) << host_.lines.front();
  EXPECT_NE(host_.lines.back().find("\tk10\t"), std::string::npos);
  EXPECT_EQ(host_.saves, 60);
  EXPECT_EQ(host_.notified, 60);
  SYSTEMTIME time{};
  time.wYear = 2026;
  time.wMonth = 3;
  time.wDay = 4;
  time.wHour = 5;
  time.wMinute = 6;
  EXPECT_EQ(FormatAuditLine(time, CredentialKind::kReveal, "Bank", "denied"),
            "2026-03-04 05:06\treveal\tBank\tdenied");
}

TEST_F(IxoCredentialServiceTest, PickingListsTheCandidatesAndCountsNoChoiceAsADenial) {
  base::ListValue candidates;
  base::DictValue a, b;
  a.Set("credentialId", "id-a");
  a.Set("name", "Work");
  a.Set("username", "ann");
  b.Set("credentialId", "id-b");
  b.Set("uri", "https://b.test/");
  candidates.Append(std::move(a));
  candidates.Append(std::move(b));
  std::string chosen;
  answer_ = 1;
  EXPECT_EQ(service_.PickCredential(L"Prefix", candidates, CredentialKind::kFill, "work.test",
                                    &chosen),
            0);
  EXPECT_EQ(chosen, "id-b");
  ASSERT_EQ(asked_.size(), 1u);
  ASSERT_EQ(asked_[0].rows.size(), 3u);
  EXPECT_EQ(asked_[0].rows[0], L"Work  (ann)");
  EXPECT_EQ(asked_[0].rows[1], L"https://b.test/");
  EXPECT_EQ(asked_[0].selected, 2);
  EXPECT_EQ(asked_[0].message.rfind(L"Prefix\n\n", 0), 0u);

  for (int answer : {2, -1}) {
    answer_ = answer;
    EXPECT_EQ(service_.PickCredential(L"P", candidates, CredentialKind::kFill, "work.test",
                                      &chosen),
              1);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(LastDecision(), "denied (no item chosen)");
  }
  base::ListValue broken = candidates.Clone();
  broken.Append(base::DictValue());
  const size_t asked = asked_.size();
  EXPECT_EQ(service_.PickCredential(L"P", broken, CredentialKind::kFill, "x", &chosen), 2);
  EXPECT_EQ(asked_.size(), asked);
}

TEST_F(IxoCredentialServiceTest, LookupsThroughTheBridgeReadEveryOutcome) {
  ixo_test::TempDir dir;
  ixo_test::ScopedEnv env;
  ixo_test::WriteFileBytes(dir.Child(L"vault.json"), R"({"status": "locked", "items": [
    {"id": "i-1", "type": "login", "name": "Example", "domain": "example.test",
     "username": "ada", "password": "pw-1"},
    {"id": "i-2", "name": "Work A", "domain": "work.test", "username": "a", "password": "p"},
    {"id": "i-3", "name": "Work B", "domain": "work.test", "username": "b", "password": "q"}]})");
  env.Set(L"IXO_PASSWORD_BRIDGE_VAULT", dir.Child(L"vault.json"));
  env.Set(L"IXO_PASSWORD_BRIDGE_TRANSCRIPT", dir.Child(L"transcript.txt"));

  base::DictValue item, status;
  // Before any start: not installed.
  EXPECT_FALSE(service_.Lookup("example.test", "", "", "", &item, &status));
  EXPECT_EQ(WriteJsonToString(status, 200).value(), R"({"error":"not_installed","ok":false})");
  EXPECT_EQ(service_.VaultStatus(), "");

  service_.StartVaultHelper();
  ASSERT_TRUE(service_.EnsureVaultHelper());
  EXPECT_TRUE(service_.Lookup("www.example.test", "", "", "", &item, &status));
  EXPECT_EQ(*item.FindString("password"), "pw-1");
  EXPECT_TRUE(service_.Lookup("", "i-2", "", "", &item, &status));
  EXPECT_EQ(*item.FindString("name"), "Work A");
  EXPECT_TRUE(service_.Lookup("work.test", "", "", "b", &item, &status));
  EXPECT_EQ(*item.FindString("name"), "Work B");
  EXPECT_FALSE(service_.Lookup("work.test", "", "", "", &item, &status));
  EXPECT_EQ(*status.FindString("error"), "ambiguous");
  EXPECT_EQ(status.FindInt("matches"), 2);
  ASSERT_TRUE(status.FindList("candidates"));
  EXPECT_EQ(*status.FindList("candidates")->front().GetDict().FindString("credentialId"), "i-2");
  EXPECT_FALSE(service_.Lookup("", "", "nothing", "", &item, &status));
  EXPECT_EQ(WriteJsonToString(status, 200).value(), R"({"error":"not_found","ok":false})");

  // The status is asked at most once per two seconds.
  EXPECT_EQ(service_.VaultStatus(), "locked");
  now_ += kVaultStatusCacheMs - 1;
  EXPECT_EQ(service_.VaultStatus(), "locked");
  now_ += 1;
  EXPECT_EQ(service_.VaultStatus(), "locked");
  int status_requests = 0;
  std::stringstream transcript(ixo_test::ReadIfThere(dir.Child(L"transcript.txt")));
  for (std::string line; std::getline(transcript, line);) {
    if (line.find(R"("method":"status")") != std::string::npos) ++status_requests;
  }
  EXPECT_EQ(status_requests, 2);
  // The bridge's lookup text never carries a query the agent did not give.
  EXPECT_NE(ixo_test::ReadIfThere(dir.Child(L"transcript.txt"))
                .find(R"({"method":"lookup","params":{"query":{"domain":"work.test","username":"b"}})"),
            std::string::npos);
}

TEST_F(IxoCredentialServiceTest, AFailingBridgeIsAProviderErrorAndItsMessageStaysHere) {
  ixo_test::ScopedEnv env;
  env.Set(L"IXO_PASSWORD_BRIDGE_BEHAVIOUR", L"error-message");
  service_.StartVaultHelper();
  base::DictValue item, status;
  EXPECT_FALSE(service_.Lookup("example.test", "", "", "", &item, &status));
  EXPECT_EQ(WriteJsonToString(status, 200).value(), R"({"error":"provider_error","ok":false})");
}

TEST(IxoCredentialHostsTest, HostsOfUrlsAndSameSiteMatches) {
  const struct {
    const char* url;
    const char* host;
  } hosts[] = {
      {"  https://User:pw@WWW.Example.TEST:8443/a/b?q=1#f  ", "www.example.test"},
      {"http://[::1]:8080/x", "[::1]"},
      {"https://[::1/x", ""},
      {"Example.Test", "example.test"},
      {"a@b@host.test/x", "host.test"},
      {"", ""},
  };
  for (const auto& c : hosts) EXPECT_EQ(HostOfUrl(c.url), c.host) << c.url;
  const struct {
    const char* a;
    const char* b;
    bool match;
  } pairs[] = {
      {"login.example.test", "example.test", true},
      {"EXAMPLE.test", "Login.Example.Test", true},
      {"example.test", "example.test", true},
      {"host.test", "test", false},
      {"a.example.test", "b.example.test", false},
      {"", "example.test", false},
      {"example.test", "", false},
      {"badexample.test", "example.test", false},
  };
  for (const auto& c : pairs) EXPECT_EQ(HostsMatch(c.a, c.b), c.match) << c.a << " " << c.b;
}

}  // namespace
}  // namespace ixo_client
