// Folio's renames and deletes killed at each step: the service renames one
// item and deletes another through its file broker, the process ends itself
// before one of its changes to the folder, and the next service's first
// listing finds each item's note and webpage copy together, under one name.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/ixo_kill_at_step.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "ixo_folio.h"
#include "ixo_folio_host.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_preferences.h"
#include "ixo_reader_bridge.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// The host of a service that only answers file requests: the folder comes
// from the preferences, the answers are kept by reply handle.
class BrokerHost final : public IxoFolioHost {
 public:
  explicit BrokerHost(const std::wstring& folder) : preferences_(nullptr) {
    preferences_.SetSaveForLaterFolder(WideToUtf8(folder));
  }
  void Reply(int64_t reply_handle, const std::string& json) override { replies[reply_handle] = json; }
  bool Send(const std::string&, const std::string&) override { return false; }
  std::optional<TabRecord> TabInfo(ixo_framework::TabId) override { return std::nullopt; }
  ixo_framework::WindowId ActiveWindowId() override { return 0; }
  std::string WindowProfileId(ixo_framework::WindowId) override { return ""; }
  bool IsIncognitoWindow(ixo_framework::WindowId) override { return false; }
  std::vector<ixo_framework::WindowId> WindowsPerProfile() override { return {}; }
  HWND ShellHwndForWindow(ixo_framework::WindowId) override { return nullptr; }
  void ShowToast(ixo_framework::WindowId, const std::wstring&, const std::wstring&, int,
                 const std::wstring&, std::function<void()>) override {}
  void OpenTab(const std::string&) override {}
  IxoPreferences& Preferences() override { return preferences_; }

  std::map<int64_t, std::string> replies;

 private:
  IxoPreferences preferences_;
};

// Sends the broker request and waits for its answer.
std::string Ask(IxoFolio& folio, BrokerHost& host, int64_t handle, const std::string& type,
                const std::string& payload) {
  EXPECT_TRUE(folio.HandleMessage(handle, std::string(kCompanionExtensionId),
                                  "saveForLater." + type, payload));
  const ULONGLONG until = GetTickCount64() + 30000;
  while (!host.replies.count(handle) && GetTickCount64() < until) ixo_test::PumpMessagesFor(10);
  return host.replies.count(handle) ? host.replies[handle] : std::string("<no answer>");
}

void LayOutItems(const std::wstring& folder) {
  CreateDirectoryW(folder.c_str(), nullptr);
  for (const char* base : {"Trip", "Old"}) {
    ixo_test::WriteFileBytes(folder + L"\\" + Utf8ToWide(base) + L".md", std::string("note of ") + base);
    ixo_test::WriteFileBytes(folder + L"\\" + Utf8ToWide(base) + L".mhtml",
                             std::string("copy of ") + base);
  }
}

// Not a test of its own: the child of the test below. It renames "Trip" to
// "Journey" and deletes "Old", killed where it was told.
TEST(IxoFolioKillChild, DISABLED_RenamesAndDeletesUntilKilled) {
  if (ixo_test::KillStepOfThisChild() < 0) GTEST_SKIP() << "runs only as the kill test's child";
  const std::wstring folder = ixo_test::KillFolderOfThisChild() + L"\\Saved pages";
  LayOutItems(folder);
  BrokerHost host(folder);
  IxoFolio folio(host);
  ASSERT_TRUE(folio.worker_running());
  ixo_test::ArmKillAtStep(folder);
  EXPECT_EQ(Ask(folio, host, 1, "fs.rename", R"({"from":"Trip","to":"Journey"})"),
            R"({"basename":"Journey"})");
  EXPECT_EQ(Ask(folio, host, 2, "delete", R"({"basename":"Old"})"), R"({"ok":true})");
  ixo_test::EndChildRun();
}

// The listing's names, and what each file holds.
std::map<std::string, std::string> Listed(const std::string& answer, const std::wstring& folder) {
  std::map<std::string, std::string> out;
  std::optional<base::DictValue> listing = ParseJsonDict(answer, 0, 200);
  const base::ListValue* entries = listing ? listing->FindList("entries") : nullptr;
  if (!entries) return {{"<not a listing>", answer}};
  for (const base::Value& entry : *entries) {
    const std::string name = JsonStringMember(entry.GetDict(), "name");
    out[name] = ixo_test::ReadFileBytes(folder + L"\\" + Utf8ToWide(name));
  }
  return out;
}

TEST(IxoFolioKillTest, ARenameAndADeleteKilledAtEachStepKeepEveryItemsFilesTogether) {
  using Items = std::map<std::string, std::string>;
  const Items trip = {{"Trip.md", "note of Trip"}, {"Trip.mhtml", "copy of Trip"}};
  const Items journey = {{"Journey.md", "note of Trip"}, {"Journey.mhtml", "copy of Trip"}};
  const Items old = {{"Old.md", "note of Old"}, {"Old.mhtml", "copy of Old"}};
  auto with = [](Items a, const Items& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  // Before the rename, renamed, renamed and deleted.
  const std::vector<Items> wholes = {with(trip, old), with(journey, old), journey};
  std::set<size_t> seen;
  int steps = -1;
  for (int step = 1; step < 200 && steps < 0; ++step) {
    SCOPED_TRACE("killed before change " + std::to_string(step));
    ixo_test::TempDir base;
    const ixo_test::KilledChild child = ixo_test::RunChildKilledAt(
        L"IxoFolioKillChild.DISABLED_RenamesAndDeletesUntilKilled", step, base.path());
    ASSERT_TRUE(child.started);
    if (!child.killed) {
      ASSERT_EQ(child.exit_code, 0u) << child.output;
      ASSERT_GT(child.steps, 0) << child.output;
      ASSERT_FALSE(child.failed) << child.output;
      steps = child.steps;
    }
    // The next start: the service's first job on the folder lists it.
    const std::wstring folder = base.Child(L"Saved pages");
    BrokerHost host(folder);
    {
      IxoFolio folio(host);
      const Items listed = Listed(Ask(folio, host, 1, "fs.list", "{}"), folder);
      size_t which = wholes.size();
      for (size_t i = 0; i < wholes.size(); ++i) {
        if (listed == wholes[i]) which = i;
      }
      EXPECT_LT(which, wholes.size()) << testing::PrintToString(listed);
      seen.insert(which);
      if (!child.killed) {
        EXPECT_EQ(which, 2u) << "the whole run renamed and deleted";
      }
    }
  }
  ASSERT_GT(steps, 0) << "the child ran to the end";
  EXPECT_EQ(seen, (std::set<size_t>{0, 1, 2})) << "kills fell before, between and after the changes";
}

}  // namespace
}  // namespace ixo_client
