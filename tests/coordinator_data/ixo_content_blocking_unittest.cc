// Content blocking through the coordinator's own neighbour set over the
// stand-in engine: a real page of the tests' web server in Chromium loses its
// ad while the list and the switch are on and loads it with either off; a
// change the engine refuses is put back; the engine's state text is read as
// the engine writes it; the switches are remembered in the user-data
// directory for the start-up snapshot, and a damaged or hostile file there
// costs nothing but itself.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_content_blocking.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_json_reader.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using Category = IxoContentBlockingCategory;

// Upper bound in milliseconds for waits that hang on Chromium loading or counting something; waits
// on the service alone use 5000. A wait returns as soon as its condition holds, so the full time
// is spent only on a failure.
constexpr int kPageTimeoutMs = 40000;

// Answers of the engine come back through the message loop, so waiting has to pump messages rather
// than sleep. The condition is called again after every 20 ms slice and must bear being repeated.
bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  // Asked once more after the loop, so a condition that came true during the last slice still
  // counts although the time is up.
  return done();
}

// The address is read when the options are built, so Chromium must already be running before a
// fixture that uses them is constructed.
ixo_engine::IxoStandInFramework::Options ChromiumEngine() {
  ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
  options.chromium_address = AreaChromiumAddress();
  return options;
}

// One completion, as a change reports it.
struct Outcome {
  // Stays false until the answer comes, which lets a test tell "not answered yet" from "answered
  // with a refusal", where ok is false as well.
  bool called = false;
  bool ok = false;
  std::string message;
  // The callback holds a bare pointer to this object. The Outcome must therefore stay where it is
  // and outlive the answer, and one Outcome serves one change only, since a second answer fails
  // the test.
  IxoContentBlocking::Done Callback() {
    return [this](bool o, const std::string& m) {
      EXPECT_FALSE(called) << "answered twice";
      called = true;
      ok = o;
      message = m;
    };
  }
};

// Reads the service's state from inside each notification, so the recorded sequence shows values
// that last only until the next change, such as a change and its undoing.
class Recorder final : public IxoContentBlocking::Observer {
 public:
  explicit Recorder(IxoContentBlocking* service) : service_(service) {}
  void OnContentBlockingChanged(const std::string& profile_id) override {
    const IxoContentBlockingState* s = service_->FindProfile(profile_id);
    // A profile with no stored state is recorded as false, the same as a switch that is off.
    seen.push_back(s ? s->blockTrackers : false);
  }
  std::vector<bool> seen;  // blockTrackers at every notification

 private:
  // Not owned. The service also keeps a pointer back to the recorder once it is added, so the
  // recorder has to be removed before it goes out of scope.
  IxoContentBlocking* service_;
};

// May be null, which is why the callers assert on the result before they use it.
IxoContentBlocking* ServiceOf(BuiltInCoordinator& built) {
  return built.coordinator().services().content_blocking().Service();
}

// Reads the profile once and waits for the state.
const IxoContentBlockingState* ReadProfile(IxoContentBlocking* service, const std::string& id) {
  // This only starts the read; the state is stored when the answer has been pumped in. The result
  // is null if that takes longer than five seconds, and the object it points to belongs to the
  // service.
  service->EnsureProfile(id);
  PumpUntil([&] { return service->FindProfile(id) != nullptr; }, 5000);
  return service->FindProfile(id);
}

// True means only that an answer came. Whether the change was accepted is in outcome.ok, which the
// caller checks for itself.
bool WaitFor(Outcome& outcome) { return PumpUntil([&] { return outcome.called; }, 5000); }

// --- Real pages ---------------------------------------------------------------------

class ContentBlockingPagesTest : public ::testing::Test {
 protected:
  // The assertions run from the widest condition to the narrowest, so the first failure names the
  // real cause. A fatal failure here also keeps the test body from running on null pointers.
  void SetUp() override {
    ASSERT_FALSE(AreaChromiumAddress().empty()) << "the area's Chromium is not running";
    ASSERT_TRUE(built_.started());
    ASSERT_TRUE(PassSignInGate(built_.coordinator()));
    ASSERT_NE(built_.engine().chromium(), nullptr) << built_.engine().plain_pages_reason();
    server_ = &ixo_test::TestServer::Get();
    ASSERT_TRUE(server_->ok());
    // The server is reached through a static accessor and not owned by the fixture, so requests
    // recorded earlier must be dropped before anything is counted.
    server_->Reset();
    service_ = ServiceOf(built_);
    ASSERT_NE(service_, nullptr) << "the neighbour set has no content-blocking service";
  }

  // Only the page itself gets a route. The two images and the final fetch matter as recorded
  // requests, so it makes no difference what the server answers to them.
  std::string ServePage() {
    server_->SetRoute("/cb/page",
                      "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                      "<!doctype html><title>Blocking page</title>"
                      "<img src='/cb/ads/banner.png'><img src='/cb/ok/photo.png'>"
                      "<script>onload = () => fetch('/cb/loaded');</script>");
    return server_->HttpUrl("/cb/page");
  }
  int Requested(const std::string& prefix) {
    int n = 0;
    for (const ixo_test::RecordedRequest& r : server_->Requests()) {
      // rfind with position 0 can match only at the start, and the resulting bool adds 0 or 1.
      // "/cb/ads/" counts "/cb/ads/banner.png" but not "/cb/page".
      n += r.target.rfind(prefix, 0) == 0;
    }
    return n;
  }
  // Loads the page again and answers whether its ad reached the server.
  bool AdLoads(ixo_framework::WindowId window) {
    // Without clearing, the requests of the previous load would satisfy the waits below at once.
    // The route is set again straight after, before the reload asks for the page.
    server_->Reset();
    ServePage();
    EXPECT_TRUE(built_.engine().Reload(window, true));
    // The image no rule matches proves that the reload happened; a missing ad would otherwise also
    // fit a page that never loaded.
    EXPECT_TRUE(PumpUntil([&] { return Requested("/cb/ok/") >= 1; }, kPageTimeoutMs));
    // A blocked request never comes: the page's load ends after both images
    // have come or failed, and it tells the server so.
    EXPECT_TRUE(PumpUntil([&] { return Requested("/cb/loaded") >= 1; }, kPageTimeoutMs))
        << "the page's load never ended";
    // Read only after the page reported the end of its load. Any earlier, an ad request still on
    // its way would look like a blocked one.
    return Requested("/cb/ads/") > 0;
  }

  // Constructed anew for every test, so no list or switch carries over from one test to the next.
  BuiltInCoordinator built_{ChromiumEngine()};
  ixo_test::TestServer* server_ = nullptr;
  // Points into built_ and is valid only as long as the fixture is.
  IxoContentBlocking* service_ = nullptr;
};

// Walks through the combinations one change at a time: list on and switch off loads the ad, both
// on blocks it, list off loads it, both on blocks it again, switch off loads it. Each result can
// then be put down to the one thing that changed.
TEST_F(ContentBlockingPagesTest, AListedAdIsBlockedOnARealPageOnlyWhileTheListAndSwitchAreOn) {
  const std::string url = ServePage();
  ASSERT_NE(ReadProfile(service_, "Default"), nullptr);
  Outcome added;
  // The text holds a comment line and one rule, which matches the banner's path and leaves the
  // photo's path alone. The address is empty because the rules are given as text.
  service_->AddCustomList("Default", "Page ads", "", "! test\n/cb/ads/\n", added.Callback());
  ASSERT_TRUE(WaitFor(added));
  ASSERT_TRUE(added.ok) << added.message;
  std::string list_id;
  // The completion carries only ok and a message, so the new list's id has to be found in the
  // state once a later read brings it. It is copied into a string because that state changes with
  // further reads.
  ASSERT_TRUE(PumpUntil([&] {
    const auto custom = IxoContentBlocking::CustomLists(*service_->FindProfile("Default"));
    if (!custom.empty()) list_id = custom.front()->id;
    return !list_id.empty();
  }, 5000)) << "the added list never arrived with a read";

  const ixo_framework::WindowId window =
      built_.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "", url);
  ASSERT_GT(window, 0);
  // The photo is awaited first, so that a failure of the next check concerns the ad and not the
  // page.
  ASSERT_TRUE(PumpUntil([&] { return Requested("/cb/ok/") >= 1; }, kPageTimeoutMs));
  EXPECT_TRUE(PumpUntil([&] { return Requested("/cb/ads/") > 0; }, kPageTimeoutMs))
      << "every switch is off: nothing is blocked";

  // The switch takes effect here at once, before the engine has answered.
  Outcome on;
  service_->SetCategory("Default", Category::kAds, true, on.Callback());
  // No message is pumped between the call and this line, so the value cannot come from the
  // engine's answer.
  EXPECT_TRUE(service_->FindProfile("Default")->blockAds);
  ASSERT_TRUE(WaitFor(on));
  EXPECT_TRUE(on.ok) << on.message;
  EXPECT_FALSE(AdLoads(window)) << "the ad was blocked";
  // The count grows in the engine, not in the service's copy, so the loop asks for a new read on
  // each turn. The 100 ms of pumping let that answer arrive before the count is looked at.
  ASSERT_TRUE(PumpUntil([&] {
    service_->EnsureProfile("Default");
    ixo_test::PumpMessagesFor(100);
    return service_->FindProfile("Default")->sessionBlockedCount >= 1;
  }, kPageTimeoutMs)) << "the engine counts the blocked request";

  // The list unchecked: the ad loads again.
  Outcome unchecked;
  // The ads switch stays on here, so the list alone decides the next load.
  service_->SetList("Default", list_id, false, unchecked.Callback());
  ASSERT_TRUE(WaitFor(unchecked));
  EXPECT_TRUE(unchecked.ok) << unchecked.message;
  EXPECT_TRUE(AdLoads(window)) << "the list is off";

  // Checked again but the switch off: it loads too.
  Outcome checked;
  service_->SetList("Default", list_id, true, checked.Callback());
  ASSERT_TRUE(WaitFor(checked));
  // Blocked once more with both on. This shows the list really is active again; without it, the ad
  // loading in the next step could be explained by the list instead of the switch.
  EXPECT_FALSE(AdLoads(window));
  Outcome off;
  service_->SetCategory("Default", Category::kAds, false, off.Callback());
  ASSERT_TRUE(WaitFor(off));
  EXPECT_TRUE(AdLoads(window)) << "the switch is off";
}

// --- Refusals -----------------------------------------------------------------------

TEST(ContentBlockingServiceTest, ARefusedChangeIsPutBackAndTheStateReadAgain) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoContentBlocking* service = ServiceOf(built);
  ASSERT_NE(service, nullptr) << "the neighbour set has no content-blocking service";
  ASSERT_NE(ReadProfile(service, "Default"), nullptr);
  Recorder recorder(service);
  // Added after the first read, so that the notification of that read is not among the recorded
  // values.
  service->AddObserver(&recorder);

  // Refused at once (request id 0): back at once, "unavailable".
  built.engine().RefuseOperationForTesting("ContentBlockingSetMode", 1);
  Outcome at_once;
  service->SetCategory("Default", Category::kTrackers, true, at_once.Callback());
  // Checked without pumping: the refusal is answered inside SetCategory itself, so a caller must
  // be ready for its callback to run before the call returns.
  EXPECT_TRUE(at_once.called);
  EXPECT_FALSE(at_once.ok);
  EXPECT_EQ(at_once.message, "unavailable");
  EXPECT_FALSE(service->FindProfile("Default")->blockTrackers);
  // Both notifications come during the one call. The local change is announced as true before the
  // refusal is known, and putting it back announces false.
  EXPECT_EQ(recorder.seen, (std::vector<bool>{true, false})) << "the change, then its undoing";
  // The engine's modes are indexed by category: 0 is ads, 1 is cookie banners and 2 is trackers.
  EXPECT_FALSE(built.engine().Blocking("Default")->modes[2]);

  // Refused in the answer: the engine's own text; the list comes back checked.
  recorder.seen.clear();
  // Added straight to the engine, so the service learns of the list only through the read that
  // follows. The returned request id is above 0 when the operation was accepted.
  ASSERT_TRUE(built.engine().ContentBlockingOp151("Default", "Gone", "", "/x/\n") > 0);
  service->EnsureProfile("Default");
  std::string id;
  ASSERT_TRUE(PumpUntil([&] {
    const auto custom = IxoContentBlocking::CustomLists(*service->FindProfile("Default"));
    if (!custom.empty()) id = custom.front()->id;
    return !id.empty();
  }, 5000));
  // The engine drops it behind the service's back; unchecking it is refused.
  ASSERT_TRUE(built.engine().ContentBlockingOp152("Default", id.c_str()) > 0);
  Outcome answered;
  service->SetList("Default", id, false, answered.Callback());
  // The custom list stands behind the built-in ones, hence back().
  EXPECT_FALSE(service->FindProfile("Default")->lists.back().checked) << "local effect at once";
  const IxoContentBlockingState* kept = service->FindProfile("Default");
  // Latched inside the notifications, because the restored check mark is short-lived: the read
  // that follows the refusal removes the list altogether, and looking at the state afterwards
  // would find nothing.
  bool restored_checked = false;
  struct Watch final : IxoContentBlocking::Observer {
    std::function<void()> on;
    void OnContentBlockingChanged(const std::string&) override { on(); }
  } watch;
  // Set before the observer is added, since calling an empty std::function throws.
  watch.on = [&] {
    for (const auto& l : kept->lists) restored_checked = restored_checked || (l.id == id && l.checked);
  };
  service->AddObserver(&watch);
  ASSERT_TRUE(WaitFor(answered));
  EXPECT_FALSE(answered.ok);
  EXPECT_EQ(answered.message, "no list " + id) << "the engine's text, unchanged";
  EXPECT_TRUE(restored_checked) << "the refused change was put back";
  // Then the fresh read shows what the engine has.
  ASSERT_TRUE(PumpUntil([&] { return service->pending_requests_for_testing() == 0; }, 5000));
  EXPECT_TRUE(IxoContentBlocking::CustomLists(*service->FindProfile("Default")).empty());
  // Both observers are locals declared after the coordinator and are destroyed before it. They are
  // removed here so that the service is not left with pointers to them during shutdown.
  service->RemoveObserver(&watch);
  service->RemoveObserver(&recorder);
}

TEST(ContentBlockingServiceTest, ChangesThatCannotStartAnswerUnavailableAndTouchNothing) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoContentBlocking* service = ServiceOf(built);
  ASSERT_NE(service, nullptr);
  // Never read: no engine call.
  Outcome never_read;
  // The service has no state for the profile yet, so there is nothing to change locally or to put
  // back, and the change is turned down before any call.
  service->SetCategory("Default", Category::kAds, true, never_read.Callback());
  EXPECT_TRUE(never_read.called);
  EXPECT_EQ(never_read.message, "unavailable");
  EXPECT_FALSE(built.engine().Blocking("Default")->modes[0]);
  ASSERT_NE(ReadProfile(service, "Default"), nullptr);
  // Each case is stopped by a different check: an id that is not in the profile's lists, an empty
  // set of ids, and a profile that was never read.
  const struct {
    const char* name;
    std::function<void(IxoContentBlocking::Done)> change;
  } cases[] = {
      {"unknown list", [&](auto d) { service->SetList("Default", "no-such", true, std::move(d)); }},
      {"no ids", [&](auto d) { service->DownloadLists("Default", {}, std::move(d)); }},
      {"unknown profile", [&](auto d) { service->RemoveCustomList("Nobody", "x", std::move(d)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh Outcome per case, as a reused one would report the second answer as a duplicate.
    Outcome o;
    c.change(o.Callback());
    EXPECT_TRUE(o.called);
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.message, "unavailable");
  }
  // Nothing was left in flight either, so the refusals came from the service and not from an
  // engine call still to be answered.
  EXPECT_EQ(service->pending_requests_for_testing(), 0u);
  // A profile the engine does not have: unavailable, nothing stored.
  service->EnsureProfile("Nobody");
  // Known without pumping. The service remembers the profile as unavailable apart from its states,
  // so FindProfile still gives null rather than an empty state.
  EXPECT_TRUE(service->IsUnavailable("Nobody"));
  EXPECT_EQ(service->FindProfile("Nobody"), nullptr);
}

TEST(ContentBlockingServiceTest, TwoReadsInFlightMakeOneEngineReadAndKeepTheLaterAnswer) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  IxoContentBlocking* service = ServiceOf(built);
  ASSERT_NE(service, nullptr);
  service->EnsureProfile("Default");
  // No message is pumped between the two calls, so the first read cannot have been answered yet.
  // The second request has to be remembered instead of sent.
  service->EnsureProfile("Default");
  EXPECT_EQ(service->pending_requests_for_testing(), 1u) << "one read at a time";
  // The first answer is older than the second ask: dropped, read again.
  built.engine().Blocking("Default")->modes[1] = true;
  ASSERT_TRUE(PumpUntil([&] { return service->FindProfile("Default") != nullptr; }, 5000));
  // The engine's flag was set after both requests were made. Finding it in the first state that is
  // stored shows that the earlier answer was not the one kept.
  EXPECT_TRUE(service->FindProfile("Default")->blockCookieBanners);
}

// --- The engine's state text --------------------------------------------------------

TEST(ContentBlockingStateTest, TheStateTextIsReadMemberByMemberWithTheDefaultsOfAbsentOnes) {
  IxoContentBlockingState s;
  // An empty object is a valid state and not a failure: every member simply takes its default.
  ASSERT_TRUE(ParseContentBlockingState("{}", &s));
  EXPECT_FALSE(s.blockAds || s.blockCookieBanners || s.blockTrackers);
  EXPECT_EQ(s.status, "disabled");
  EXPECT_EQ(s.sessionBlockedCount, 0);
  EXPECT_TRUE(s.lists.empty() && s.siteExceptions.empty());

  // The same object is filled again, with wrong types mixed in on purpose. A member of the wrong
  // type falls back to its default without spoiling the members around it.
  ASSERT_TRUE(ParseContentBlockingState(
      R"({"blockAds":true,"blockTrackers":1,"status":"","sessionBlockedCount":7,)"
      R"("siteExceptions":["a.test",3,"b.test"],"lists":[{"id":"x"},{"name":"no id"},)"
      R"({"id":""},5,{"id":"y","downloadedBytes":12.9,"totalBytes":-3.7,"custom":true,)"
      R"("checked":true,"fetchedAt":1.5e12,"lastError":"boom","category":"ads"}],"extra":1})",
      &s));
  EXPECT_TRUE(s.blockAds);
  EXPECT_FALSE(s.blockTrackers) << "a number is not a boolean";
  // An empty status text counts as absent and gives the same default as "{}".
  EXPECT_EQ(s.status, "disabled");
  EXPECT_EQ(s.sessionBlockedCount, 7.0);
  // The number between the two names is dropped and the order of the rest is kept.
  EXPECT_EQ(s.siteExceptions, (std::vector<std::string>{"a.test", "b.test"}));
  // Of the five entries only "x" and "y" have a non-empty text id. The id is what every change to
  // a list refers to, so an entry without one is left out.
  ASSERT_EQ(s.lists.size(), 2u);
  EXPECT_EQ(s.lists[0].id, "x");
  // An absent total is -1, meaning unknown, while an absent downloaded count is 0. The two
  // defaults must stay different, because 0 would be a real size.
  EXPECT_EQ(s.lists[0].totalBytes, -1);
  EXPECT_EQ(s.lists[0].downloadedBytes, 0);
  EXPECT_FALSE(s.lists[0].checked || s.lists[0].available || s.lists[0].custom);
  // Fractions are cut toward zero: 12.9 becomes 12 and -3.7 becomes -3, where rounding down would
  // give -4.
  EXPECT_EQ(s.lists[1].downloadedBytes, 12);
  EXPECT_EQ(s.lists[1].totalBytes, -3);
  EXPECT_EQ(s.lists[1].fetchedAt, 1.5e12);
  EXPECT_EQ(s.lists[1].lastError, "boom");
  EXPECT_TRUE(s.lists[1].custom && s.lists[1].checked);

  // Not an object: false, the state kept whole.
  for (const char* bad : {"[]", "", "{", "{\"a\":1,}", "null", "\"text\""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseContentBlockingState(bad, &s));
    // The two lists are still those of the last good text, so a failed parse leaves nothing half
    // written.
    EXPECT_EQ(s.lists.size(), 2u);
  }
}

// --- Remembered switches ------------------------------------------------------------

std::string MetricsFile(BuiltInCoordinator& built) {
  // The raw bytes are returned, so comparisons with it also fix the order of the members and the
  // absence of spaces.
  return ixo_test::ReadFileBytes(built.user_data() + L"\\IxoContentBlockingMetrics.json");
}

TEST(ContentBlockingMetricsTest, TheSwitchesAreRememberedForTheNextStartsSnapshot) {
  std::wstring kept_dir;
  {
    BuiltInCoordinator built;
    ASSERT_TRUE(built.started());
    IxoContentBlocking* service = ServiceOf(built);
    ASSERT_NE(service, nullptr);
    ASSERT_NE(ReadProfile(service, "Default"), nullptr);
    // Reading the profile is enough to write the file; no switch has to change first.
    EXPECT_EQ(MetricsFile(built),
              R"({"profiles":{"Default":{"ads":false,"cookie_banners":false,"trackers":false}}})");
    Outcome on;
    service->SetCategory("Default", Category::kTrackers, true, on.Callback());
    // Read before any pumping, so the file already holds the new value while the engine's answer
    // is still outstanding.
    EXPECT_EQ(MetricsFile(built),
              R"({"profiles":{"Default":{"ads":false,"cookie_banners":false,"trackers":true}}})")
        << "written with the local change";
    ASSERT_TRUE(WaitFor(on));
    base::DictValue properties;
    service->AddSnapshotProperties(properties);
    // The snapshot uses its own names: "trackers" in the file becomes "block_trackers_enabled"
    // here.
    EXPECT_EQ(properties.FindBool("block_trackers_enabled"), true);
    EXPECT_EQ(properties.FindBool("block_ads_enabled"), false);
    EXPECT_EQ(properties.FindBool("block_cookie_banners_enabled"), false);
  }
}

TEST(ContentBlockingMetricsTest, TheStartUpSnapshotReportsTheLastRunsSwitches) {
  // The function receives the user-data directory and puts the file there before start-up, since
  // the snapshot is made while the coordinator starts.
  BuiltInCoordinator built([](const std::wstring& dir) {
    ixo_test::WriteFileBytes(
        dir + L"\\IxoContentBlockingMetrics.json",
        R"({"profiles":{"Default":{"ads":false,"cookie_banners":true,"trackers":false},)"
        R"("Profile 1":{"ads":true,"cookie_banners":false,"trackers":false}}})");
  });
  ASSERT_TRUE(built.started());
  std::string snapshot;
  for (const std::string& e : TrackedEventLines(built.coordinator().recent_events())) {
    // The space and brace belong to the prefix, so a longer event name cannot match. With several
    // matches the last one is kept.
    if (e.rfind("settings/user_defaults_snapshot {", 0) == 0) snapshot = e;
  }
  ASSERT_FALSE(snapshot.empty()) << "no start-up snapshot";
  // Everything from the first brace on is the JSON part of the event line.
  const auto properties = ParseJsonDict(snapshot.substr(snapshot.find('{')), 0, 200);
  ASSERT_TRUE(properties) << snapshot;
  // A switch is reported on if any profile has it on: ads only in "Profile 1", cookie banners only
  // in "Default", trackers in neither.
  EXPECT_EQ(properties->FindBool("block_ads_enabled"), true);
  EXPECT_EQ(properties->FindBool("block_cookie_banners_enabled"), true);
  EXPECT_EQ(properties->FindBool("block_trackers_enabled"), false);
}

TEST(ContentBlockingMetricsTest, ADamagedOrHostileFileIsSkippedAndTheRestKept) {
  // The last two values are what the snapshot must report. In "wrong entries" the Default entry is
  // skipped whole, while P1 loses only its text-valued "ads" and still contributes trackers.
  const struct {
    const char* name;
    std::string text;
    bool ads;
    bool trackers;
  } cases[] = {
      {"missing", "", false, false},
      {"not JSON", "{\"profiles\":", false, false},
      {"an array", "[1,2]", false, false},
      {"deep", std::string(5000, '[') + std::string(5000, ']'), false, false},
      {"wrong entries", R"({"profiles":{"Default":true,"P1":{"ads":"yes","trackers":true}}})",
       false, true},
      {"profiles not an object", R"({"profiles":[{"ads":true}]})", false, false},
      {"good", R"({"profiles":{"Old":{"ads":true,"cookie_banners":false,"trackers":false}}})", true,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BuiltInCoordinator built([&](const std::wstring& dir) {
      // Only the case named "missing" goes without a file. The test looks at the first letter
      // alone, so a new case whose name begins with m would silently get no file.
      if (*c.name != 'm') {
        ixo_test::WriteFileBytes(dir + L"\\IxoContentBlockingMetrics.json", c.text);
      }
    });
    ASSERT_TRUE(built.started());
    IxoContentBlocking* service = ServiceOf(built);
    ASSERT_NE(service, nullptr);
    base::DictValue properties;
    // Taken before any profile is read, so the values can come only from the file.
    service->AddSnapshotProperties(properties);
    EXPECT_EQ(properties.FindBool("block_ads_enabled"), c.ads);
    EXPECT_EQ(properties.FindBool("block_trackers_enabled"), c.trackers);
    // The first read rewrites the file whole; profiles the engine no longer
    // has go, the one read stays.
    ASSERT_NE(ReadProfile(service, "Default"), nullptr);
    // The rewritten file must parse whatever was there before, so a damaged file lasts only until
    // the first read.
    const auto written = ParseJsonDict(MetricsFile(built), 0, 200);
    ASSERT_TRUE(written);
    const base::DictValue* profiles = written->FindDict("profiles");
    ASSERT_NE(profiles, nullptr);
    EXPECT_NE(profiles->FindDict("Default"), nullptr);
    // Meaningful in the "good" case, whose only profile is "Old"; it was counted in the snapshot
    // above and disappears with the rewrite.
    EXPECT_EQ(profiles->FindDict("Old"), nullptr);
  }
}

}  // namespace
}  // namespace ixo_client
