// The small stores' writes killed at each step: a child program loads or
// edits one store over a folder and ends itself before one of its changes to
// that folder; the next start then reads what it left and must find the state
// from before the write or the one after it, whole, and be able to save again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/ixo_kill_at_step.h"
#include "common/ixo_test_util.h"
#include "ixo_account_storage.h"
#include "ixo_encoding.h"
#include "ixo_file_io.h"
#include "ixo_preferences.h"
#include "ixo_restore_record.h"
#include "ixo_store.h"
#include "ixo_windows.h"

namespace ixo_client {
namespace {

using ixo_test::TempDir;
using ixo_test::WriteFileBytes;

constexpr wchar_t kCaseVariable[] = L"IXO_STORE_KILL_CASE";

// What the next start finds, as text: one load of the store over `dir`,
// "(load N)" when it was corrupt or unreadable.
template <typename Store, typename Describe>
std::string ReadStore(const std::wstring& dir, Describe describe) {
  Store store;
  store.SetPath(dir);
  typename Store::Record record;
  const JsonFileLoadResult result = store.Load(record);
  if (result == JsonFileLoadResult::kCorrupt || result == JsonFileLoadResult::kUnreadable) {
    return "(load " + std::to_string(static_cast<int>(result)) + ")";
  }
  return describe(store, record);
}

std::string ReadRestore(const std::wstring& dir) {
  return ReadStore<IxoRestoreStore>(dir, [](const IxoRestoreStore&, const IxoRestoreData& data) {
    std::string text = "last=";
    text += data.last_active_space_id;
    for (const WindowGroup& group : data.groups) {
      for (const SavedWindow& window : group.windows) {
        text += ' ';
        text += std::to_string(window.window_id);
      }
    }
    return text;
  });
}

std::string ReadConsent(const std::wstring& dir) {
  return ReadStore<IxoConsentStore>(dir, [](const IxoConsentStore&, const IxoCredentialAudit& audit) {
    std::string text = "audit=";
    for (const std::string& line : audit) text += line + ";";
    return text;
  });
}

std::string ReadPreferences(const std::wstring& dir) {
  return ReadStore<IxoPreferencesStore>(
      dir, [](const IxoPreferencesStore& store, const IxoPreferencesData& data) {
        const std::string* kept = store.document().FindString("futureMember");
        return "pane=" + std::to_string(data.sidecar_pane_width) + " future=" +
               (kept ? *kept : "-");
      });
}

std::wstring AccountDir(const std::wstring& dir) { return dir + L"\\account"; }

std::string ReadAccountScoped(const std::wstring& dir) {
  IxoAccountStorage storage;
  storage.Load(AccountDir(dir));
  IxoPreferences preferences(nullptr);
  preferences.LoadAccountScoped(&storage);
  std::string text = "width=" + std::to_string(preferences.LastKnownSidebarWidth()) + " newTab=";
  const auto& shortcuts = preferences.data().custom_shortcuts;
  auto it = shortcuts.find("newTab");
  if (it != shortcuts.end()) text += std::to_string(it->second.vk);
  return text;
}

struct KillCase {
  const char* name;
  std::function<void(const std::wstring& dir)> prepare;
  // The write the child is killed in, run after the kill is armed.
  std::function<void(const std::wstring& dir)> write;
  std::function<std::string(const std::wstring& dir)> read;
  // What a start may find: the state before, any between two separate
  // writes, and the state after (last).
  std::vector<std::string> wholes;
};

const std::vector<KillCase>& KillCases() {
  static const std::vector<KillCase> cases = {
      {"restore built from the legacy ghost file",
       [](const std::wstring& dir) {
         WriteFileBytes(dir + L"\\IxoGhostSpaces.json",
                        R"({"spaces":[{"spaceId":"a","profile":"P","windowId":4},)"
                        R"({"spaceId":"b","profile":"P","windowId":9}]})");
         WriteFileBytes(dir + L"\\IxoPrefs.json", R"({"lastActiveSpaceId":"b"})");
       },
       [](const std::wstring& dir) { (void)ReadRestore(dir); }, ReadRestore, {"last=b 4 9"}},
      {"restore saved over an older record",
       [](const std::wstring& dir) {
         WriteFileBytes(dir + L"\\IxoRestore.json",
                        R"({"groups":[{"activeSpaceId":"a","windows":)"
                        R"([{"spaceId":"a","profile":"P","windowId":4}]}],)"
                        R"("lastActiveSpaceId":"a","schema":2})");
       },
       [](const std::wstring& dir) {
         IxoRestoreStore store;
         store.SetPath(dir);
         IxoRestoreData data;
         (void)store.Load(data);
         data.groups = {WindowGroup{"c", {SavedWindow{"c", "P", 12}, SavedWindow{"a", "P", 4}}}};
         data.last_active_space_id = "c";
         EXPECT_TRUE(store.Save(data));
       },
       ReadRestore, {"last=a 4", "last=c 12 4"}},
      {"consent sealed for the first time from the legacy grants",
       [](const std::wstring& dir) {
         WriteFileBytes(dir + L"\\IxoCredentialGrants.json", R"({"audit":["a","b"]})");
       },
       [](const std::wstring& dir) { (void)ReadConsent(dir); }, ReadConsent, {"audit=a;b;"}},
      {"restore migrated from its first schema",
       [](const std::wstring& dir) {
         WriteFileBytes(dir + L"\\IxoRestore.json",
                        R"({"remembered":[{"spaceId":"s1","profile":"P","windowId":4},)"
                        R"({"spaceId":"s2","profile":"P","windowId":5}],)"
                        R"("landingSpaceIds":["s2"],"lastActiveSpaceId":"s1","schema":1})");
       },
       [](const std::wstring& dir) { (void)ReadRestore(dir); }, ReadRestore, {"last=s1 4 5"}},
      {"consent body without a schema migrated with the legacy grants",
       [](const std::wstring& dir) {
         IxoConsentStore store;
         store.SetPath(dir);
         const std::string body = R"({"credentialAudit":["a"]})";
         std::optional<std::string> key = IxoStoreLoadOrCreateSealKey(store.key_path(), true);
         ASSERT_TRUE(key.has_value());
         std::string mac;
         std::string blob;
         ASSERT_TRUE(IxoStoreHmacSha256(*key, body, &mac));
         ASSERT_TRUE(IxoDataProtection::System().Protect(body, L"IxoConsent.json", &blob));
         base::DictValue envelope;
         envelope.Set("sealed", "dpapi+hmac-sha256");
         envelope.Set("blob", Base64Encode(blob));
         envelope.Set("mac", Base64Encode(mac));
         ASSERT_TRUE(SaveJsonFile(store.path(), std::move(envelope), 1));
         WriteFileBytes(dir + L"\\IxoCredentialGrants.json", R"({"audit":["b"]})");
       },
       [](const std::wstring& dir) { (void)ReadConsent(dir); }, ReadConsent, {"audit=a;b;"}},
      {"preferences migrated from a file without a schema",
       [](const std::wstring& dir) {
         WriteFileBytes(dir + L"\\IxoPreferences.json",
                        R"({"futureMember":"kept","sidecarPaneWidth":450})");
       },
       [](const std::wstring& dir) { (void)ReadPreferences(dir); }, ReadPreferences,
       {"pane=450 future=kept"}},
      {"consent sealed again with a new line",
       [](const std::wstring& dir) {
         IxoConsentStore store;
         store.SetPath(dir);
         IxoCredentialAudit audit;
         (void)store.Load(audit);
         EXPECT_TRUE(store.Save(IxoCredentialAudit{"a"}));
       },
       [](const std::wstring& dir) {
         IxoConsentStore store;
         store.SetPath(dir);
         IxoCredentialAudit audit;
         (void)store.Load(audit);
         EXPECT_TRUE(store.Save(IxoCredentialAudit{"b", "a"}));
       },
       ReadConsent, {"audit=a;", "audit=b;a;"}},
      {"preferences saved with a member of a newer build",
       [](const std::wstring& dir) {
         WriteFileBytes(dir + L"\\IxoPreferences.json",
                        R"({"futureMember":"kept","schema":1,"sidecarPaneWidth":450})");
       },
       [](const std::wstring& dir) {
         IxoPreferences preferences(nullptr);
         preferences.Load(dir);
         preferences.SetSidecarPaneWidth(520);
         EXPECT_TRUE(preferences.Save());
       },
       ReadPreferences, {"pane=450 future=kept", "pane=520 future=kept"}},
      {"account width and custom shortcuts",
       [](const std::wstring& dir) {
         CreateDirectoryW(AccountDir(dir).c_str(), nullptr);
         CreateDirectoryW((AccountDir(dir) + L"\\defaults").c_str(), nullptr);
         WriteFileBytes(AccountDir(dir) + L"\\defaults\\account_defaults.json",
                        R"({"lastKnownSidebarWidth":300.0})");
         WriteFileBytes(AccountDir(dir) + L"\\CustomShortcuts.json",
                        R"([{"alt":false,"ctrl":true,"name":"newTab","shift":false,"vk":89}])");
       },
       [](const std::wstring& dir) {
         IxoAccountStorage storage;
         storage.Load(AccountDir(dir));
         IxoPreferences preferences(nullptr);
         preferences.LoadAccountScoped(&storage);
         preferences.SetLastKnownSidebarWidth(400);
         preferences.SetCustomShortcut("newTab", 0x4D, true, false, false);
       },
       ReadAccountScoped, {"width=300 newTab=89", "width=400 newTab=89", "width=400 newTab=77"}},
  };
  return cases;
}

const KillCase* CaseNamed(const std::string& name) {
  for (const KillCase& c : KillCases()) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

std::string CaseOfThisChild() {
  wchar_t buffer[256] = {};
  const DWORD n = GetEnvironmentVariableW(kCaseVariable, buffer, 256);
  std::string name;
  for (DWORD i = 0; i < n && i < 256; ++i) name += static_cast<char>(buffer[i]);
  return name;
}

// Not a test of its own: the child of the test below. It prepares the folder,
// then makes the write of its case, killed where it was told. (Reading a
// store with a legacy file writes, so the state before is checked by the
// parent only.)
TEST(IxoStoreKillChild, DISABLED_WritesUntilKilled) {
  if (ixo_test::KillStepOfThisChild() < 0) GTEST_SKIP() << "runs only as the kill test's child";
  const KillCase* c = CaseNamed(CaseOfThisChild());
  ASSERT_NE(c, nullptr) << CaseOfThisChild();
  const std::wstring dir = ixo_test::KillFolderOfThisChild();
  c->prepare(dir);
  ixo_test::ArmKillAtStep(dir);
  c->write(dir);
  ixo_test::EndChildRun();
}

TEST(IxoStoreKillTest, AWriteKilledAtEachStepLeavesTheStateBeforeOrAfterIt) {
  for (const KillCase& c : KillCases()) {
    SCOPED_TRACE(c.name);
    std::wstring env = std::wstring(kCaseVariable) + L"=";
    for (const char* p = c.name; *p; ++p) env += static_cast<wchar_t>(*p);
    std::set<std::string> seen;
    int steps = -1;
    for (int step = 1; step < 100 && steps < 0; ++step) {
      SCOPED_TRACE("killed before change " + std::to_string(step));
      TempDir base;
      const ixo_test::KilledChild child = ixo_test::RunChildKilledAt(
          L"IxoStoreKillChild.DISABLED_WritesUntilKilled", step, base.path(), {env});
      ASSERT_TRUE(child.started);
      steps = ixo_test::StepsOfFinishedChild(child);
      // The next start reads the folder, and its own edit is kept after it.
      const std::string found = c.read(base.path());
      EXPECT_NE(std::find(c.wholes.begin(), c.wholes.end(), found), c.wholes.end()) << found;
      if (!child.killed) {
        EXPECT_EQ(found, c.wholes.back());
      }
      seen.insert(found);
      c.write(base.path());
      EXPECT_EQ(c.read(base.path()), c.wholes.back());
    }
    EXPECT_GT(steps, 0) << "the child never ran to the end";
    EXPECT_EQ(seen.count(c.wholes.front()), 1u) << "no kill left the state before the write";
  }
}

}  // namespace
}  // namespace ixo_client
