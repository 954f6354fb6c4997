// The account's data synced by the key service's own worker, wired as the
// coordinator wires it: devices with their own account folders, real local
// databases, Space managers and preferences, against the tests' sync
// server. Rows without an icon get the site's icon in small batches.
#include "ixo_sync_key_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <map>
#include <mutex>

#include "ixo_encoding.h"
#include "ixo_sync_key_service_data_device.h"
#include "ixo_sync_launch_metrics.h"

namespace ixo_sync_test {
namespace {

using ixo_client::LocalStore;
using ixo_client::LocalStoreItem;

// Site icons by page URL, as the fetch would answer them; the web cannot be
// reached from here. Records every download; may be held at one URL.
struct IconSites {
  // Counts the download before it can block or fail, so held and iconless URLs show up in the
  // counts too. The wait gives up the mutex while it sleeps, which lets the test call Downloads
  // and Release during a held download.
  bool Fetch(const std::string& url, int32_t size, std::string* bitmap) {
    std::unique_lock<std::mutex> lock(mutex);
    downloads[url] += 1;
    sizes.push_back(size);
    if (url == hold_at) {
      // Set under the mutex but atomic, because the test polls it without taking the lock.
      held = true;
      released_cv.wait(lock, [&] { return released; });
    }
    // A URL containing "noicon" is a counted download that yields no bitmap. Any other gets four
    // bytes per pixel, each holding the URL's length: size 32 gives 32 * 32 * 4 = 4096 bytes.
    if (url.find("noicon") != std::string::npos) return false;
    *bitmap = std::string(static_cast<size_t>(size) * size * 4, static_cast<char>(url.size()));
    return true;
  }
  // Lets the held download go on. The flag changes under the mutex so that a waiter cannot miss it
  // between testing the predicate and going to sleep; it stays true, so later fetches of the held
  // URL pass straight through.
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      released = true;
    }
    released_cv.notify_all();
  }
  int Downloads(const std::string& url) {
    std::lock_guard<std::mutex> lock(mutex);
    // Looks the URL up with count first, because operator[] would insert a zero entry for a URL
    // never fetched and so raise DistinctDownloads.
    return downloads.count(url) ? downloads[url] : 0;
  }
  size_t DistinctDownloads() {
    std::lock_guard<std::mutex> lock(mutex);
    return downloads.size();
  }
  std::mutex mutex;
  std::condition_variable released_cv;
  std::map<std::string, int> downloads;
  std::vector<int32_t> sizes;
  std::string hold_at;
  std::atomic<bool> held{false};
  bool released = false;
};

// Adds the fake icon fetch on top of the device's existing wiring. The earlier configure function
// is copied out first and called from the new one; without that call the config would lose the
// hooks DataDevice sets for the store, the Spaces and the settings. The shared pointer keeps the
// sites alive for as long as the fetch hook exists.
void UseSites(DataDevice& device, const std::shared_ptr<IconSites>& sites) {
  auto wire = device.configure;
  device.configure = [wire, sites](ixo_client::NativeSyncConfig& config) {
    wire(config);
    config.fetch_favicon = [sites](const std::string& url, int32_t size, std::string* bitmap) {
      return sites->Fetch(url, size, bitmap);
    };
  };
}

// Goes through the store's own AddBookmark and saves at once. The tests look rows up by guid
// afterwards, so it also checks that the store kept the guid it was given.
std::string AddBookmark(DataDevice& device, const std::string& guid, const std::string& title,
                        const std::string& url) {
  ixo_client::BookmarkAddRequest request;
  request.profileId = "Default";
  request.spaceId = ixo_client::kDefaultSpaceId;
  request.guid = guid;
  request.title = title;
  request.url = url;
  std::string made;
  EXPECT_TRUE(device.Change([&](LocalStore& store) { made = store.AddBookmark(request); }));
  EXPECT_EQ(made, guid);
  return made;
}

// Puts a row straight into the store, for the types and the dormant state that AddBookmark's
// request does not set here. An empty title falls back to the guid.
void AddRow(DataDevice& device, const std::string& guid, int32_t type, const std::string& url,
            bool dormant = false, const std::string& title = "") {
  LocalStoreItem item;
  item.guid = guid;
  item.type = type;
  item.title = title.empty() ? guid : title;
  item.url = url;
  item.profileId = "Default";
  item.spaceId = ixo_client::kDefaultSpaceId;
  item.isPinnedTabDormant = dormant;
  item.createdDate = 10;
  EXPECT_TRUE(device.Change([&](LocalStore& store) { store.PutItem(item); }));
}

// Moves on by one character after each match, so overlapping matches count: "aa" occurs twice in
// "aaa".
size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Every identifier the system's generator could have made while it was
// watched: each 16-byte draw, formatted as a version-4 uuid.
struct UuidDraws {
  // Rebuilds the uuid that a 16-byte draw would turn into; draws of other sizes are ignored. Byte
  // 6 keeps its low four bits under version 4 and byte 8 its low six under the variant bits, so
  // 0xFF becomes 0x4F and 0xBF respectively. The text takes 36 characters and a terminator, within
  // the 40 bytes.
  static void Note(const uint8_t* bytes, size_t size) {
    if (size != 16) return;
    uint8_t b[16];
    std::memcpy(b, bytes, 16);
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);
    char text[40];
    std::snprintf(text, sizeof(text),
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12],
                  b[13], b[14], b[15]);
    std::lock_guard<std::mutex> lock(mutex);
    seen.insert(text);
  }
  static bool Has(const std::string& uuid) {
    std::lock_guard<std::mutex> lock(mutex);
    return seen.count(uuid) > 0;
  }
  // Note is handed over as a plain function with no object behind it, so what it records has to be
  // static. The set is not cleared between uses.
  static inline std::mutex mutex;
  static inline std::set<std::string> seen;
};

class IxoSyncKeyServiceDataTest : public KeyServiceTest {};

// Follows one backfill from the rows it chooses to the icons it stores, then checks that an idle
// round does not start another. The expected numbers depend on the guids' sort order, so a change
// to a guid here can change which rows fall into the batch.
TEST_F(IxoSyncKeyServiceDataTest, SyncedRowsWithoutAnIconGetTheSitesIconInBatches) {
  ServiceLogCapture log;
  auto sites = std::make_shared<IconSites>();
  DataDevice first;
  ASSERT_EQ(first.open_result, 0);
  UseSites(first, sites);
  // Rows that never get an icon from the backfill sort first, so a wrong
  // choice would take a place in the batch.
  AddRow(first, "0-dormant", ixo_client::kItemPinnedTab, "https://dormant.example.org/", true);
  AddRow(first, "0-open", 0, "https://open.example.org/");
  AddRow(first, "0-folder", ixo_client::kItemFolder, "https://folder.example.org/");
  AddBookmark(first, "0-local", "local", "http://localhost:8080/");
  AddBookmark(first, "0-numeric", "numeric", "https://192.168.1.10/");
  // 25 bookmarks lacking icons; two of them share one URL.
  for (int i = 0; i < 25; ++i) {
    // The digits after "b-" also name the site: "b-07" gets site-07. Only "b-01" differs and takes
    // site-00, the same URL as "b-00".
    char guid[16];
    std::snprintf(guid, sizeof(guid), "b-%02d", i);
    const std::string url = i == 1 ? std::string("https://site-00.example.org/")
                                   : "https://site-" + std::string(guid + 2) + ".example.org/";
    AddBookmark(first, guid, guid, url);
  }
  AddBookmark(first, "b-05x", "no icon", "https://noicon.example.org/");  // 21st in order

  std::string code;
  SetUpFirstDevice(first, &code);
  // Waits for the log line itself, since it carries the fetched count and so comes after the
  // downloads.
  ASSERT_TRUE(PumpUntil([&] { return log.Text().find("favicon backfill") != std::string::npos; },
                        20000));
  // By guid the batch holds b-00 to b-18, which is 19 rows, plus b-05x, which sorts right after
  // b-05. That makes 20 queued, and 19 fetched because b-05x has no icon.
  EXPECT_NE(log.Text().find("favicon backfill: queued=20 fetched=19"), std::string::npos)
      << log.Text();
  EXPECT_EQ(sites->Downloads("https://site-00.example.org/"), 1) << "one download per URL";
  // The 19 numbered rows have 18 URLs between them, as b-00 and b-01 share one; the failed noicon
  // URL makes 19. A download for one of the "0-" rows would push the count higher.
  EXPECT_EQ(sites->DistinctDownloads(), 19u);
  for (int32_t size : sites->sizes) EXPECT_EQ(size, 32);
  for (const char* guid : {"0-dormant", "0-open", "0-folder", "0-local", "0-numeric"}) {
    EXPECT_TRUE(first.store->items().at(guid).favicon.empty()) << guid;
  }
  for (const char* guid : {"b-00", "b-01", "b-18"}) {
    const LocalStoreItem& item = first.store->items().at(guid);
    EXPECT_EQ(item.favicon.size(), 32u * 32u * 4u) << guid;
    EXPECT_EQ(item.faviconWidth, 32) << guid;
    EXPECT_EQ(item.faviconHeight, 32) << guid;
  }
  EXPECT_EQ(first.store->items().at("b-00").favicon, first.store->items().at("b-01").favicon);
  EXPECT_TRUE(first.store->items().at("b-05x").favicon.empty()) << "no icon, stays without";
  EXPECT_TRUE(first.store->items().at("b-19").favicon.empty()) << "beyond the first batch";
  EXPECT_GT(first.items_changed, 0) << "the coordinator heard of the new icons";
  // Kept so that the idle round below can be compared with it.
  const int items_changed = first.items_changed;

  // A round that brings nothing: no second backfill.
  SyncAndWait(first);
  // The log covers both rounds, so a count of one means the second added no line, even though b-19
  // to b-24 still lack icons.
  EXPECT_EQ(CountOf(log.Text(), "favicon backfill:"), 1u);
  EXPECT_EQ(first.items_changed, items_changed);

  EXPECT_EQ(first.off_thread_completions, 0);
}

// Blocks the second of three downloads, stops the service and only then lets the download finish.
// That shows both that the third is never begun and that the icon already fetched for b-00 is not
// stored.
TEST_F(IxoSyncKeyServiceDataTest, StoppingDuringTheDownloadsStoresNothing) {
  ServiceLogCapture log;
  auto sites = std::make_shared<IconSites>();
  // The first URL is left free, so one finished icon exists by the time the service stops.
  sites->hold_at = "https://site-01.example.org/";
  DataDevice device;
  UseSites(device, sites);
  AddBookmark(device, "b-00", "zero", "https://site-00.example.org/");
  AddBookmark(device, "b-01", "one", "https://site-01.example.org/");
  AddBookmark(device, "b-02", "two", "https://site-02.example.org/");
  // Set up as a first device; the pairing's task runs the first round, so
  // its completion is not waited for.
  device.Start();
  ASSERT_EQ(device.BeginSetup(), ServiceDevice::Route::kIntroduction);
  std::string code;
  ASSERT_TRUE(device.Bootstrap(&code).ok());
  ASSERT_TRUE(device.JoinWithCode(code).ok());
  ASSERT_EQ(device.BeginSetup(), ServiceDevice::Route::kReadyToPair);
  ixo_client::keys::PairingCandidates candidates;
  ASSERT_TRUE(device.StartPairing(&candidates).ok());
  std::vector<ixo_client::keys::PairingDecision> decisions;
  // No decision names a remote profile, because this device has just created the account and there
  // is none to adopt.
  for (const auto& local : candidates.locals) {
    ixo_client::keys::PairingDecision decision;
    decision.localProfileId = local.id;
    decision.displayName = local.name;
    decisions.push_back(decision);
  }
  device.service->ApplyDecisions(std::move(decisions), [](ixo_client::keys::KeyStatus) {});
  ASSERT_TRUE(PumpUntil([&] { return sites->held.load(); }, 20000)) << "a download began";
  // Stop has to come before Release: the other way round, the backfill could run on to site-02
  // before it heard of the stop. Stop therefore returns while the download is still blocked.
  device.Stop();
  sites->Release();
  // The checks below expect things not to happen, so the freed download first gets time to return
  // and do any further work.
  PumpFor(1500);
  EXPECT_EQ(sites->Downloads("https://site-02.example.org/"), 0) << "the backfill stopped";
  EXPECT_EQ(log.Text().find("favicon backfill"), std::string::npos);
  for (const auto& [guid, item] : device.store->items()) {
    EXPECT_TRUE(item.favicon.empty()) << guid;
  }
}

TEST_F(IxoSyncKeyServiceDataTest, ANewBookmarksSyncIdComesFromTheSystemsGenerator) {
  DataDevice first;
  ASSERT_EQ(first.open_result, 0);
  AddBookmark(first, "local-1", "one", "https://one.example.org/");
  AddBookmark(first, "local-2", "two", "https://two.example.org/");
  // Watching starts after the rows are added and before setup, so the draws made while the
  // bookmarks get their sync ids are recorded.
  ixo_client::SetRandomDrawObserverForTesting(&UuidDraws::Note);
  std::string code;
  SetUpFirstDevice(first, &code);
  // The result is kept rather than asserted on the spot, because a failed ASSERT returns from the
  // test and would leave the observer installed for later ones.
  const bool bound = PumpUntil(
      [&] {
        return first.store->items().at("local-1").syncId &&
               first.store->items().at("local-2").syncId;
      },
      20000);
  ixo_client::SetRandomDrawObserverForTesting(nullptr);
  ASSERT_TRUE(bound) << "the committed bookmarks keep their sync ids";
  const std::string one = *first.store->items().at("local-1").syncId;
  const std::string two = *first.store->items().at("local-2").syncId;
  EXPECT_NE(one, two);
  // Drawn whole from the system's generator, not from a seeded sequence.
  EXPECT_TRUE(UuidDraws::Has(one)) << one;
  EXPECT_TRUE(UuidDraws::Has(two)) << two;
}

TEST_F(IxoSyncKeyServiceDataTest, TheStatusCarriesEachRoundsSpaceCountersAndSettingsResult) {
  using ixo_client::SyncServiceStatus;
  // Gathers what the statuses showed over time. It keeps the highest counters and every settings
  // result, so a later status with lower numbers cannot hide what an earlier round reported.
  struct Seen {
    bool enabled = false;
    int32_t pulled = 0, applied = 0, pushed = 0;
    std::set<std::string> settings_results;
    void Note(const SyncServiceStatus& s) {
      enabled = enabled || s.enabled;
      pulled = std::max(pulled, s.pulled);
      applied = std::max(applied, s.applied);
      pushed = std::max(pushed, s.pushed);
      settings_results.insert(s.settingsResult);
    }
  };
  // Declared before the devices, whose status callbacks refer to them: locals are destroyed in
  // reverse order, so these outlive both devices.
  Seen first_seen, second_seen;
  DataDevice first;
  ASSERT_EQ(first.open_result, 0);
  first.on_status = [&](const SyncServiceStatus& s) { first_seen.Note(s); };
  // With a way to make profiles the rounds refresh the account's profiles.
  auto wire = first.configure;
  first.configure = [wire](ixo_client::NativeSyncConfig& config) {
    wire(config);
    config.create_profile = [](const std::string&, std::function<void(const std::string&)> done) {
      // Answers at once with an empty id, so no profile is made; the hook only has to be present.
      done(std::string());
    };
  };
  std::string code;
  SetUpFirstDevice(first, &code);
  ASSERT_TRUE(PumpUntil([&] { return first_seen.enabled && first_seen.pushed > 0; }, 20000))
      << "the first device's rounds switch Space sync on and push its Space";
  // One round with the result "ok" is enough, whatever the other rounds reported.
  EXPECT_TRUE(first_seen.settings_results.count("ok")) << "its profile refresh ran";

  DataDevice second("Laptop");
  ASSERT_EQ(second.open_result, 0);
  second.on_status = [&](const SyncServiceStatus& s) { second_seen.Note(s); };
  JoinByCodeAndPair(second, code);
  ASSERT_TRUE(PumpUntil([&] { return second_seen.pulled > 0 && second_seen.applied > 0; }, 20000))
      << "the joining device pulls and applies the account's Space";
  EXPECT_TRUE(second_seen.enabled);
}

TEST_F(IxoSyncKeyServiceDataTest, AProfilePairedDuringARoundIsResolvedAtOnce) {
  // The account gets two profiles from the first device.
  DataDevice first;
  ASSERT_EQ(first.open_result, 0);
  first.more_profiles.push_back({"work-id", "Work", false});
  std::string code;
  SetUpFirstDevice(first, &code);
  ASSERT_TRUE(first.WaitForStatus([](const auto& s) { return s.paired && !s.needsPairing; }));

  // The second device has only its default profile and pairs it alone; the
  // account's Work profile is left to the rounds, which make it here.
  DataDevice second;
  ASSERT_EQ(second.open_result, 0);
  ixo_client::SyncLaunchMetrics metrics;
  metrics.SetEnabled(true);
  second.metrics = &metrics;
  std::vector<std::string> made;
  auto wire = second.configure;
  // Takes the earlier wiring by value and the rest by reference, so the test can read from "made"
  // what the hook was asked for.
  second.configure = [&, wire](ixo_client::NativeSyncConfig& config) {
    wire(config);
    config.create_profile = [&](const std::string& name,
                                std::function<void(const std::string&)> done) {
      const std::string id = "made-" + std::to_string(made.size() + 1);
      made.push_back(name);
      // The new profile joins the device's list before done is called, so it can already be found
      // when the service acts on the id. The first one is "made-1", as the id is built before the
      // name is pushed.
      second.more_profiles.push_back({id, name, false});
      done(id);
    };
  };
  second.Start();
  ASSERT_EQ(second.BeginSetup(), ServiceDevice::Route::kChooseJoin);
  ASSERT_TRUE(second.JoinWithCode(code).ok());
  ASSERT_EQ(second.BeginSetup(), ServiceDevice::Route::kReadyToPair);
  ixo_client::keys::PairingCandidates candidates;
  ASSERT_TRUE(second.StartPairing(&candidates).ok());
  std::vector<ixo_client::keys::PairingDecision> decisions;
  for (const auto& local : candidates.locals) {
    ixo_client::keys::PairingDecision decision;
    decision.localProfileId = local.id;
    decision.displayName = local.name;
    decision.kind = ixo_client::keys::PairingDecisionKind::kAdopt;
    // Adopts the account profile with the same name. Both devices call their default profile
    // "Person 1", so that one matches, while Work has no local counterpart and stays unpaired.
    for (const auto& remote : candidates.remotes) {
      if (remote.name == local.name) decision.remoteUuid = remote.uuid;
    }
    ASSERT_FALSE(decision.remoteUuid.empty()) << local.name;
    decisions.push_back(decision);
  }
  ASSERT_TRUE(second.Apply(std::move(decisions)).ok());
  ASSERT_TRUE(PumpUntil([&] { return !made.empty(); }, 20000)) << "a round made the profile";
  // Compares the whole list, so a second request for Work would fail here as well.
  EXPECT_EQ(made, (std::vector<std::string>{"Work"}));

  // Its pairing is taken up by the same round: nothing is left to pair.
  EXPECT_TRUE(second.WaitForStatus(
      [](const auto& s) { return s.paired && !s.needsPairing && !s.needsPairingActionable; },
      20000))
      << "needsPairing=" << second.status().needsPairing;
  // The round only resolved the profiles: the launch facts wait for the
  // next unlock.
  base::DictValue facts;
  metrics.AddTelemetryProperties(facts);
  // FindInt gives an empty optional for a missing key, so this checks that the fact is absent; a
  // stored zero would fail.
  EXPECT_FALSE(facts.FindInt("sync_paired_device_count"));
}

TEST_F(IxoSyncKeyServiceDataTest, AProfileUnmadeWhenTheDeviceLeftIsAskedForAgainOnceItRejoins) {
  DataDevice first;
  ASSERT_EQ(first.open_result, 0);
  first.more_profiles.push_back({"work-id", "Work", false});
  std::string code;
  SetUpFirstDevice(first, &code);
  ASSERT_TRUE(first.WaitForStatus([](const auto& s) { return s.paired && !s.needsPairing; }));

  // The second device's first request for the account's Work profile is
  // never answered; a later one is at once.
  DataDevice second;
  ASSERT_EQ(second.open_result, 0);
  // Keeps the wait for a profile short, since the first request is deliberately left without an
  // answer.
  second.timing.profileCreationWaitMs = 50;
  std::vector<std::string> asked;
  std::function<void(const std::string&)> unanswered;
  auto wire = second.configure;
  second.configure = [&, wire](ixo_client::NativeSyncConfig& config) {
    wire(config);
    config.create_profile = [&](const std::string& name,
                                std::function<void(const std::string&)> done) {
      asked.push_back(name);
      if (asked.size() == 1) {
        // Holds on to the callback without calling it, so the request stays open instead of being
        // answered or destroyed.
        unanswered = std::move(done);
        return;
      }
      second.more_profiles.push_back({"made-2", name, false});
      done("made-2");
    };
  };
  // Run twice with the same recovery code, before and after the device leaves. Each run expects
  // the route of a device that has yet to join, so the second also shows that the removal put the
  // device back to that state.
  auto join_and_pair_default = [&] {
    ASSERT_EQ(second.BeginSetup(), ServiceDevice::Route::kChooseJoin);
    ASSERT_TRUE(second.JoinWithCode(code).ok());
    ASSERT_EQ(second.BeginSetup(), ServiceDevice::Route::kReadyToPair);
    ixo_client::keys::PairingCandidates candidates;
    ASSERT_TRUE(second.StartPairing(&candidates).ok());
    std::vector<ixo_client::keys::PairingDecision> decisions;
    for (const auto& local : candidates.locals) {
      ixo_client::keys::PairingDecision decision;
      decision.localProfileId = local.id;
      decision.displayName = local.name;
      decision.kind = ixo_client::keys::PairingDecisionKind::kAdopt;
      for (const auto& remote : candidates.remotes) {
        if (remote.name == local.name) decision.remoteUuid = remote.uuid;
      }
      ASSERT_FALSE(decision.remoteUuid.empty()) << local.name;
      decisions.push_back(decision);
    }
    ASSERT_TRUE(second.Apply(std::move(decisions)).ok());
  };
  second.Start();
  join_and_pair_default();
  ASSERT_TRUE(PumpUntil([&] { return !asked.empty(); }, 20000)) << "a round asked for Work";
  // Forces one more full round while the request is open, which gives the service a real chance to
  // repeat it.
  SyncAndWait(second);
  EXPECT_EQ(asked.size(), 1u) << "an unanswered request is waited for, not repeated";

  // The device leaves the account's sync and joins it again.
  const auto removed = Await<ixo_client::keys::KeyStatus>(
      [&](auto keep) { second.service->RemoveThisDevice(keep); }, "no answer to the removal");
  // The removal must have been answered, and with success, before the device joins again. The
  // first half of the check covers an answer that never came.
  ASSERT_TRUE(removed && removed->ok());
  join_and_pair_default();
  ASSERT_TRUE(PumpUntil([&] { return asked.size() >= 2; }, 20000))
      << "nothing of the request made before the device left holds the profile back";
  // Exactly two requests: the one left open before the removal and the one answered after the
  // device rejoined.
  EXPECT_EQ(asked, (std::vector<std::string>{"Work", "Work"}));
  EXPECT_TRUE(second.WaitForStatus(
      [](const auto& s) { return s.paired && !s.needsPairing && !s.needsPairingActionable; },
      20000))
      << "needsPairing=" << second.status().needsPairing;
}

}  // namespace
}  // namespace ixo_sync_test
