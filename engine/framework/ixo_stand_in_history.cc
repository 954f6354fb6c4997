// The stand-in engine's history operations over its visit stores: every
// request gets an id at once and its answer through the delegate afterwards,
// followed by a change notice when visits went; the pages' real navigations
// feed the stores.
#include <windows.h>

#include <cstdio>

#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

// Change kinds of the notices: visits removed (lists reload at once), and
// visits added.
constexpr int32_t kHistoryRemoved = 1;
constexpr int32_t kHistoryAdded = 2;

// FILETIME counts 100-nanosecond ticks since 1601, so the 1601-to-1970 offset is taken off and 1e7
// ticks make a second. The fraction is kept: 15,000,000 ticks past the offset give 1.5.
double NowSeconds() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (static_cast<double>(ticks) - 116444736000000000.0) / 1e7;
}

// A profile id names a folder; only plain ones may.
bool PlainProfileId(const std::string& id) {
  // "." and ".." are refused by name because the loop below lets dots through, and either would
  // lead out of the profile's own folder. Separators and colons fail the loop, as does any
  // non-ASCII byte; Visits relies on that when it widens the id one byte at a time.
  if (id.empty() || id.size() > 64 || id == "." || id == "..") return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == ' ' || c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// rfind with position 0 tests only the start of the string. The match is case-sensitive, and an
// empty URL or about:blank is not recorded.
bool Recorded(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 ||
         url.rfind("file://", 0) == 0;
}

}  // namespace

// Gives the profile's store, opening it on first use, or null when the id is not plain, names no
// current profile or the store will not open. visit_stores_ keeps ownership. The checks come
// before the map lookup, so an unknown id leaves no entry behind.
VisitStore* IxoStandInFramework::Visits(const std::string& profile) {
  if (!PlainProfileId(profile) ||
      std::none_of(profiles_.begin(), profiles_.end(),
                   [&](const ProfileModel& p) { return p.id == profile; }))
    return nullptr;
  // A reference to the map's slot, so the assignments below change the map itself.
  std::unique_ptr<VisitStore>& store = visit_stores_[profile];
  if (store && store->is_open()) return store.get();
  store = std::make_unique<VisitStore>();
  // Stays empty without a profile_dir; then no folder is made and Open gets the empty path.
  std::string path;
  if (!options_.profile_dir.empty()) {
    const std::wstring folder = options_.profile_dir + L"\\" +
                                std::wstring(profile.begin(), profile.end());
    // CreateDirectoryW makes one level per call, so the parent has to come first. A folder that
    // already exists is no obstacle.
    CreateDirectoryW(options_.profile_dir.c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    path = Utf8Of(folder + L"\\Visits");
  }
  std::string error;
  if (!store->Open(path, &error)) {
    std::fprintf(stderr, "[engine] the visits of %s cannot be kept: %s\n", profile.c_str(),
                 error.c_str());
    std::fflush(stderr);
    Event("{\"event\":\"historyUnavailable\",\"profile\":" + JsonQuote(profile) +
          ",\"why\":" + JsonQuote(error) + "}");
    // The emptied slot makes the next call try again, and report again if that fails too.
    store.reset();
    return nullptr;
  }
  return store.get();
}

// The common path of query, delete and clear. It returns the id first and calls run later from the
// deferred task; a 0 means the request was refused and no answer will follow.
int64_t IxoStandInFramework::AnswerHistory(
    const char* operation, const std::string& profile,
    std::function<int32_t(VisitStore&, std::string*, int*)> run) {
  if (RefusedForTesting(operation)) return 0;
  const int64_t id = next_history_request_++;
  ++pending_history_;
  // Everything is captured by value, since the caller's arguments are gone when this runs. The
  // store is looked up only then, so a profile removed in between is answered with
  // kHistoryMissingProfile.
  Defer([this, id, profile, run = std::move(run)] {
    --pending_history_;
    std::string answer = "{}";
    int removed = 0;
    int32_t status = kHistoryMissingProfile;
    // erase both tests and uses up the cancel mark. run is skipped altogether, so a cancelled
    // delete or clear removes nothing.
    if (cancelled_history_.erase(id)) {
      status = kHistoryCancelled;
    } else if (VisitStore* store = Visits(profile)) {
      status = run(*store, &answer, &removed);
    }
    // The answer goes out before the change notice. removed stays 0 for a query, which therefore
    // causes no notice.
    if (delegate_) delegate_->OnHistoryQueryResult(id, status, answer.c_str());
    if (removed > 0 && delegate_) delegate_->OnHistoryChanged(profile.c_str(), kHistoryRemoved);
  });
  return id;
}

int64_t IxoStandInFramework::HistoryQuery(const char* profile_id, const char* query_json) {
  const std::string query = query_json ? query_json : "";
  return AnswerHistory("HistoryQuery", profile_id ? profile_id : "",
                       [query](VisitStore& store, std::string* answer, int*) {
                         return store.Query(query, answer);
                       });
}

// Only ids already handed out can be marked: with next_history_request_ at 5, 1 to 4 pass, while
// 0, negatives and 5 are ignored.
void IxoStandInFramework::HistoryCancel(const char* profile_id, int64_t request_id) {
  // Answered with "cancelled" when its turn comes; an answered one is left.
  if (request_id > 0 && request_id < next_history_request_) cancelled_history_.insert(request_id);
}

int64_t IxoStandInFramework::HistoryDelete(const char* profile_id, const char* visit_ids_json) {
  const std::string ids = visit_ids_json ? visit_ids_json : "";
  return AnswerHistory("HistoryDelete", profile_id ? profile_id : "",
                       [ids](VisitStore& store, std::string* answer, int* removed) {
                         return store.Delete(ids, answer, removed);
                       });
}

int64_t IxoStandInFramework::HistoryClear(const char* profile_id, int32_t period,
                                          bool include_site_data) {
  return AnswerHistory(
      "HistoryClear", profile_id ? profile_id : "",
      [this, period, include_site_data](VisitStore& store, std::string* answer, int* removed) {
        std::vector<std::string> origins;
        // The clock is read when the clear runs, not when it was asked for, so the period counts
        // back from that moment. Site data is cleared only for the origins the store reports, and
        // only after it succeeded.
        const int32_t status = store.Clear(period, NowSeconds(), &origins, removed);
        *answer = "{}";
        if (status == kHistoryOk && include_site_data && chromium_)
          for (const std::string& origin : origins) chromium_->ClearOriginData(origin);
        return status;
      });
}

const char* IxoStandInFramework::HistoryNormalizeHost(const char* text) {
  // The returned pointer refers to answer_, which other calls also overwrite, so the caller must
  // copy the text before the next one.
  answer_ = VisitStore::NormalizeHost(text ? text : "");
  if (answer_.empty()) {
    Refused("HistoryNormalizeHost");
    return nullptr;
  }
  return answer_.c_str();
}

// Can run many times for one page. A changed commit count means a new page and adds a visit; the
// same count only updates the title and icon of the visit already held in tab_visits_.
void IxoStandInFramework::RecordVisit(const WindowModel& w, const TabModel& t,
                                      const ChromiumPageState& state) {
  if (w.incognito || !Recorded(state.url)) return;
  // A page the restore brought back was visited in the run that kept it; what
  // the tab commits before it (a blank document) is no visit either.
  if (auto restored = restored_pages_.find(t.id); restored != restored_pages_.end()) {
    const bool same = restored->second == state.url;
    // Dropped whether or not the URL matches, so only the tab's first recordable page is compared.
    // A blank document returned above and leaves the entry waiting.
    restored_pages_.erase(restored);
    if (same) {
      // Visit id 0 marks a commit that has no stored visit, so later title and icon updates for it
      // stop at the id check below.
      tab_visits_[t.id] = {state.commits, 0, w.profile, state.title, "", ""};
      return;
    }
  }
  VisitStore* store = Visits(w.profile);
  if (!store) return;
  TabVisit& visit = tab_visits_[t.id];
  bool added = false;
  // A restored page is one seen before, not a new visit.
  if (state.restored_commits != 0 && state.commits == state.restored_commits &&
      visit.commits != state.commits) {
    visit = {state.commits, 0, w.profile, state.title, "", ""};
    return;
  }
  // Going from commit 3 to 4 adds a visit; another call at 4 does not. The profile is compared
  // too, because a visit id belongs to one profile's store.
  if (visit.commits != state.commits || visit.profile != w.profile) {
    auto transition = pending_transition_.find(t.id);
    const std::string how =
        transition == pending_transition_.end() ? std::string("link") : transition->second;
    // Used up here, so it describes one visit and the next defaults to "link".
    if (transition != pending_transition_.end()) pending_transition_.erase(transition);
    visit = {state.commits, 0, w.profile, state.title, "", ""};
    visit.id = store->Add(state.url, "", NowSeconds(), how, "");
    added = visit.id != 0;
  }
  if (!visit.id) return;
  // The title the page had before its commit is not the new page's, until it
  // has loaded with it.
  const bool title_known = state.title != visit.title_at_commit || !state.loading;
  // Going from page "A" to "B", the tab may still show "A" while loading; that is held back until
  // the title changes or loading ends. A title equal to the URL is not stored.
  if (title_known && state.title != visit.title && state.title != state.url) {
    visit.title = state.title;
    store->SetTitle(visit.id, visit.title);
  }
  if (state.favicon_url != visit.favicon_url && !state.favicon_url.empty()) {
    visit.favicon_url = state.favicon_url;
    store->SetFaviconUrl(visit.id, visit.favicon_url);
  }
  if (added && delegate_) {
    // Copied because w may be gone when the task runs. The notice is deferred, so listeners hear
    // of the visit after its title and icon were written.
    const std::string profile = w.profile;
    Defer([this, profile] {
      if (delegate_) delegate_->OnHistoryChanged(profile.c_str(), kHistoryAdded);
    });
  }
}

}  // namespace ixo_engine
