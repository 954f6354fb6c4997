// How long an Arc migration of a large sidebar takes, run on demand: 100
// Spaces holding 20,000 items (links, folders of links, splits) in a
// "StorableSidebar.json" of Arc's shape, read, planned and landed into a
// LocalStore opened from a temporary folder, with the journal saved to its
// file at every step (here on the migration's own thread, which the
// coordinator's writer thread spares the UI). The delegate answers at once
// and the engine's data import is left out. Prints each phase in ms.
// Run: wine out/x64/bench/ixo_arc_migration_bench.exe
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ixo_arc_migration.h"
#include "ixo_local_store.h"

namespace {

using namespace ixo_client;

// Every comma is placed by hand, as the document is joined as plain text. With 100 Spaces and
// 20,000 items each Space gets 200: i = 0, 20, ... 180 make 10 folders, each holding the 9 links
// after it, and 100 links stay at the Space's top level. That is 190 links a Space and 19,000 in
// all. spaces must not be zero.
std::string SidebarText(int spaces, int items) {
  std::string text = R"({"sidebar": {"containers": [{"global": {}}, {"items": [)";
  const int perSpace = items / spaces;
  int made = 0;
  std::string spaceRecords;
  for (int s = 0; s < spaces; ++s) {
    const std::string sid = "space-" + std::to_string(s);
    std::string children;
    for (int i = 0; i < perSpace; ++i, ++made) {
      const std::string id = sid + "-item-" + std::to_string(i);
      if (i % 20 == 0) {
        // A folder that holds the next links of the Space.
        text += R"({"id": ")" + id + R"(", "title": "Folder )" + std::to_string(i) +
                R"(", "data": {"list": {}}, "childrenIds": [)";
        // A folder names its children before their records are written, so the ids must be formed
        // here just as id is above. The second bound keeps a last folder from naming items past
        // the end of the Space; with 200 items the last folder, i = 180, stops at 189 anyway.
        for (int k = 1; k < 10 && i + k < perSpace; ++k) {
          text += std::string(k > 1 ? ", " : "") + "\"" + sid + "-item-" + std::to_string(i + k) + "\"";
        }
        text += "]}, ";
        children += std::string(children.empty() ? "" : ", ") + "\"" + id + "\"";
      } else {
        text += R"({"id": ")" + id + R"(", "data": {"tab": {"savedURL": "https://example.com/)" +
                id + R"(", "savedTitle": "Page )" + std::to_string(i) + R"("}}}, )";
        // Links with i % 20 from 1 to 9 are listed by their folder and so left out here. The
        // leading comma is right because i = 0 is a folder, so children already holds an entry.
        if (i % 20 >= 10) children += ", \"" + id + "\"";
      }
    }
    text += R"({"id": "pin-)" + sid + R"(", "data": {"itemContainer": {"containerType": {"spaceItems": {"_0": ")" +
            sid + R"("}}}}, "childrenIds": [)" + children + "]}";
    text += s + 1 < spaces ? ", " : "";
    // Gathered apart because the Space records go into their own array after the items array is
    // closed. s % 4 spreads the Spaces over four profile names, so Space 5 shares "Profile 1" with
    // Space 1.
    spaceRecords += std::string(s ? ", " : "") + R"({"id": ")" + sid + R"(", "title": "Space )" +
                    std::to_string(s) + R"(", "containerIDs": ["pinned", "pin-)" + sid + R"("],
      "profile": {"custom": {"_0": {"directoryBasename": "Profile )" + std::to_string(s % 4) + R"("}}}})";
  }
  text += R"(], "spaces": [)" + spaceRecords + "]}]}}";
  return text;
}

// A request that has an answer only queues a closure, and Drive runs it after the migration's own
// call has returned. So the migration is not re-entered from inside a request.
class Delegate : public IxoArcMigration::Delegate {
 public:
  Delegate(LocalStore& store, std::wstring journal) : store_(store), journal_(std::move(journal)) {}
  void ArcMigrationRequestProfile(const std::string& name) override {
    // USER already fills the first place, so the first profile made is PROFILE-1.
    const std::string id = "PROFILE-" + std::to_string(profiles_.size());
    profiles_.emplace_back(id, name);
    answers_.push_back([this, name, id] { migration->OnProfileCreated(name, id); });
  }
  std::vector<std::pair<std::string, std::string>> ArcMigrationProfiles() override { return profiles_; }
  bool ArcMigrationCreateSpace(const std::string& id, const std::string& name, const std::string& profile,
                               const std::string&, const std::string&) override {
    spaces_[id] = profile;
    return store_.AddSpace(id, profile, name, "#000000", "default", std::nullopt);
  }
  bool ArcMigrationSpaceExists(const std::string& id, const std::string& profile) override {
    const auto it = spaces_.find(id);
    return it != spaces_.end() && it->second == profile;
  }
  std::vector<std::string> ArcMigrationProfileSpaces(const std::string&) override { return {}; }
  std::set<std::string> ArcMigrationProfileIds() override { return {"USER"}; }
  bool ArcMigrationProfileInUse(const std::string&) override { return false; }
  bool ArcMigrationProfilePersisted(const std::string&) override { return true; }
  void ArcMigrationAwaitPersisted(const std::string& id) override {
    answers_.push_back([this, id] { migration->OnProfilePersisted(id, true); });
  }
  // The write happens here, inside the timed run; only its result is queued, with seq handed back
  // unchanged. The return value is true even when the write fails, as ok carries that. With
  // skipJournal set no file is written, yet the save is counted and reported as done.
  bool ArcMigrationSaveJournal(const IxoArcJournal& journal, uint64_t seq) override {
    ++saves;
    const bool ok = skipJournal || SaveArcJournal(journal_, journal);
    answers_.push_back([this, seq, ok] { migration->OnJournalWritten(seq, ok); });
    return true;
  }
  LocalStore* ArcMigrationLocalStore() override { return &store_; }
  void ArcMigrationOpenWindow(const std::string&, const std::string& space) override {
    answers_.push_back([this, space] { migration->OnWindowOpened(space, 1); });
  }
  void ArcMigrationImportData(int64_t, const std::string&, const std::string&, const std::string&, bool,
                              bool) override {
    answers_.push_back([this] { migration->OnDataImported(true, true, false); });
  }
  void ArcMigrationProbeHistory(const std::string&, double) override {}
  void ArcMigrationReleaseWindow(int64_t) override {}
  void ArcMigrationProgress(const IxoArcMigration::Progress&) override {}
  void ArcMigrationFinished(IxoArcMigration::Report r) override { report = std::move(r); }
  // Each answer is taken off the queue before it runs, as it may lead to further ones. The loop
  // ends once no answer is left.
  void Drive() {
    while (!answers_.empty()) {
      auto next = std::move(answers_.front());
      answers_.pop_front();
      next();
    }
  }

  // Must be set before Drive, because the queued closures go through it. The migration takes the
  // delegate in its constructor, so the link back can only be made afterwards.
  IxoArcMigration* migration = nullptr;
  IxoArcMigration::Report report;
  int saves = 0;
  bool skipJournal = false;

 private:
  LocalStore& store_;
  std::wstring journal_;
  std::vector<std::pair<std::string, std::string>> profiles_ = {{"USER", "Person"}};
  std::map<std::string, std::string> spaces_;
  std::deque<std::function<void()>> answers_;
};

double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring dir = std::wstring(temp) + L"ixo-arc-bench-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(dir.c_str(), nullptr);
  std::string dirUtf8(dir.begin(), dir.end());

  const std::string text = SidebarText(/*spaces=*/100, /*items=*/20000);
  auto start = std::chrono::steady_clock::now();
  std::optional<ArcSidebar> sidebar = ParseArcSidebar(text, "Untitled");
  const double parseMs = Ms(start);
  if (!sidebar) {
    std::printf("the generated sidebar was refused\n");
    return 1;
  }
  int tabs = 0;
  for (const ArcSpace& space : sidebar->spaces) tabs += CountImportTabs(space.root);

  start = std::chrono::steady_clock::now();
  IxoArcMigrationPlan plan = BuildFullArcMigrationPlan(sidebar->spaces, sidebar->topApps, {}, {"Person"});
  const double planMs = Ms(start);

  LocalStore store(LocalStoreDefaultHooks());
  if (store.Open(dirUtf8) != 0) {
    std::printf("the store did not open\n");
    return 1;
  }
  Delegate delegate(store, ArcJournalPath(dir));
  // With no buffer the call returns the size the value needs, or 0 when the variable is absent, so
  // any value, even 0, turns the journal off.
  delegate.skipJournal = GetEnvironmentVariableW(L"IXO_BENCH_NO_JOURNAL", nullptr, 0) > 0;
  IxoArcMigration migration(delegate);
  delegate.migration = &migration;
  start = std::chrono::steady_clock::now();
  if (!migration.Start(std::move(plan), {})) return 1;
  delegate.Drive();
  // Read before Close, so the run covers Start and the whole queue but not the closing of the
  // store.
  const double runMs = Ms(start);
  store.Close();

  std::printf("sidebar %zu bytes, %zu Spaces, %d tabs\n", text.size(), sidebar->spaces.size(), tabs);
  std::printf("parse %.1f ms, plan %.1f ms, run %.1f ms (%d journal saves), total %.1f ms\n", parseMs,
              planMs, runMs, delegate.saves, parseMs + planMs + runMs);
  std::printf("profiles %d, Spaces %d, problems %d\n", delegate.report.profilesCreated,
              delegate.report.spacesCreated, delegate.report.problems);
  return 0;
}
