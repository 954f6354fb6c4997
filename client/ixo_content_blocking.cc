#include "ixo_content_blocking.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ixo_file_io.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"

namespace ixo_client {
namespace {

constexpr char kUnavailable[] = "unavailable";
constexpr wchar_t kMetricsFileName[] = L"\\IxoContentBlockingMetrics.json";

bool InCategory(const IxoContentBlockingListInfo& list, IxoContentBlockingCategory category) {
  if (list.custom) return true;
  switch (category) {
    case IxoContentBlockingCategory::kAds:
      return list.category == "ads" || list.category == "regional";
    case IxoContentBlockingCategory::kCookieBanners:
      return list.category == "cookies";
    case IxoContentBlockingCategory::kTrackers:
      return list.category == "trackers";
  }
  return false;
}

std::string StringOr(const base::DictValue& dict, const char* key, std::string fallback) {
  const std::string* s = dict.FindString(key);
  return s ? *s : fallback;
}

bool BoolOr(const base::DictValue& dict, const char* key, bool fallback) {
  return dict.FindBool(key).value_or(fallback);
}

// Numbers the engine sends as bytes; a number out of range saturates.
int64_t TruncatedInt(const base::DictValue& dict, const char* key, int64_t fallback) {
  const base::Value* v = dict.Find(key);
  if (!v) return fallback;
  const std::optional<double> d = v->GetIfDouble();
  if (!d || std::isnan(*d)) return fallback;
  const double t = std::trunc(*d);
  if (t >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (t <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(t);
}

double DoubleOr(const base::DictValue& dict, const char* key, double fallback) {
  const base::Value* v = dict.Find(key);
  const std::optional<double> d = v ? v->GetIfDouble() : std::nullopt;
  return d ? *d : fallback;
}

std::map<std::string, bool> SwitchesOf(const IxoContentBlockingState& state) {
  return {{"ads", state.blockAds},
          {"cookie_banners", state.blockCookieBanners},
          {"trackers", state.blockTrackers}};
}

void Answer(const IxoContentBlocking::Done& done, bool ok, const std::string& message) {
  if (done) done(ok, message);
}

}  // namespace

bool IxoContentBlockingState::CategoryEnabled(IxoContentBlockingCategory category) const {
  switch (category) {
    case IxoContentBlockingCategory::kAds:
      return blockAds;
    case IxoContentBlockingCategory::kCookieBanners:
      return blockCookieBanners;
    case IxoContentBlockingCategory::kTrackers:
      return blockTrackers;
  }
  return false;
}

bool ParseContentBlockingState(std::string_view text, IxoContentBlockingState* out) {
  std::optional<base::DictValue> root = ParseJsonDict(text, 0, kJsonDepthLimit);
  if (!root) return false;
  IxoContentBlockingState state;
  state.blockAds = BoolOr(*root, "blockAds", false);
  state.blockCookieBanners = BoolOr(*root, "blockCookieBanners", false);
  state.blockTrackers = BoolOr(*root, "blockTrackers", false);
  state.status = StringOr(*root, "status", "");
  if (state.status.empty()) state.status = "disabled";
  state.statusDetail = StringOr(*root, "statusDetail", "");
  state.sessionBlockedCount = DoubleOr(*root, "sessionBlockedCount", 0);
  state.lastBuildLog = StringOr(*root, "lastBuildLog", "");
  if (const base::ListValue* sites = root->FindList("siteExceptions")) {
    for (const base::Value& site : *sites) {
      if (const std::string* s = site.GetIfString()) state.siteExceptions.push_back(*s);
    }
  }
  if (const base::ListValue* lists = root->FindList("lists")) {
    for (const base::Value& element : *lists) {
      const base::DictValue* l = element.GetIfDict();
      const std::string* id = l ? l->FindString("id") : nullptr;
      if (!id || id->empty()) continue;
      IxoContentBlockingListInfo info;
      info.id = *id;
      info.category = StringOr(*l, "category", "");
      info.name = StringOr(*l, "name", "");
      info.custom = BoolOr(*l, "custom", false);
      info.homepage = StringOr(*l, "homepage", "");
      info.license = StringOr(*l, "license", "");
      info.sourceUrl = StringOr(*l, "sourceUrl", "");
      info.checked = BoolOr(*l, "checked", false);
      info.defaultChecked = BoolOr(*l, "defaultChecked", false);
      info.available = BoolOr(*l, "available", false);
      info.downloading = BoolOr(*l, "downloading", false);
      info.downloadedBytes = TruncatedInt(*l, "downloadedBytes", 0);
      info.totalBytes = TruncatedInt(*l, "totalBytes", -1);
      info.fetchedAt = DoubleOr(*l, "fetchedAt", 0);
      info.lastError = StringOr(*l, "lastError", "");
      state.lists.push_back(std::move(info));
    }
  }
  *out = std::move(state);
  return true;
}

IxoContentBlocking::IxoContentBlocking() = default;
IxoContentBlocking::~IxoContentBlocking() = default;

// --- Queries ----------------------------------------------------------------------

IxoContentBlocking::ListPointers IxoContentBlocking::BuiltInListsFor(
    IxoContentBlockingCategory category, const IxoContentBlockingState& state) {
  ListPointers out;
  for (const IxoContentBlockingListInfo& l : state.lists) {
    if (!l.custom && InCategory(l, category)) out.push_back(&l);
  }
  return out;
}

IxoContentBlocking::ListPointers IxoContentBlocking::CustomLists(
    const IxoContentBlockingState& state) {
  ListPointers out;
  for (const IxoContentBlockingListInfo& l : state.lists) {
    if (l.custom) out.push_back(&l);
  }
  return out;
}

IxoContentBlocking::ListPointers IxoContentBlocking::ListsForCategory(
    IxoContentBlockingCategory category, const IxoContentBlockingState& state) {
  ListPointers out = BuiltInListsFor(category, state);
  const ListPointers custom = CustomLists(state);
  out.insert(out.end(), custom.begin(), custom.end());
  return out;
}

bool IxoContentBlocking::CategoryHasNoReadyList(IxoContentBlockingCategory category,
                                                const IxoContentBlockingState& state) {
  for (const IxoContentBlockingListInfo* l : ListsForCategory(category, state)) {
    if (l->checked && l->available) return false;
  }
  return true;
}

std::vector<IxoContentBlockingCategory> IxoContentBlocking::CategoriesNeedingDownload(
    const IxoContentBlockingState& state) {
  std::vector<IxoContentBlockingCategory> out;
  for (IxoContentBlockingCategory c :
       {IxoContentBlockingCategory::kAds, IxoContentBlockingCategory::kCookieBanners,
        IxoContentBlockingCategory::kTrackers}) {
    if (state.CategoryEnabled(c) && CategoryHasNoReadyList(c, state)) out.push_back(c);
  }
  return out;
}

std::vector<std::string> IxoContentBlocking::ListsToDownload(IxoContentBlockingCategory category,
                                                             const IxoContentBlockingState& state) {
  std::vector<std::string> out;
  for (const IxoContentBlockingListInfo* l : ListsForCategory(category, state)) {
    if (l->checked && !l->available && !l->downloading) out.push_back(l->id);
  }
  return out;
}

bool IxoContentBlocking::CategoryDownloading(IxoContentBlockingCategory category,
                                             const IxoContentBlockingState& state) {
  for (const IxoContentBlockingListInfo* l : ListsForCategory(category, state)) {
    if (l->downloading) return true;
  }
  return false;
}

std::vector<std::string> IxoContentBlocking::ListsToRefresh(IxoContentBlockingCategory category,
                                                            const IxoContentBlockingState& state) {
  std::vector<std::string> out;
  for (const IxoContentBlockingListInfo* l : ListsForCategory(category, state)) {
    if (l->available && !l->downloading && (!l->custom || !l->sourceUrl.empty())) {
      out.push_back(l->id);
    }
  }
  return out;
}

// --- Reads ------------------------------------------------------------------------

const IxoContentBlockingState* IxoContentBlocking::FindProfile(
    const std::string& profile_id) const {
  auto it = profiles_.find(profile_id);
  return it == profiles_.end() ? nullptr : &it->second;
}

bool IxoContentBlocking::IsUnavailable(const std::string& profile_id) const {
  return unavailable_.count(profile_id) != 0;
}

void IxoContentBlocking::EnsureProfile(const std::string& profile_id) {
  if (!framework_ || profile_id.empty()) return;
  if (reading_.count(profile_id)) {
    rereadAfter_.insert(profile_id);
    return;
  }
  const int64_t id = framework_->ContentBlockingGet(profile_id.c_str());
  if (id == 0) {
    unavailable_.insert(profile_id);
    NotifyObservers(profile_id);
    return;
  }
  reading_.insert(profile_id);
  IxoContentBlockingRequest request;
  request.profileId = profile_id;
  request.kind = IxoContentBlockingRequest::Read;
  TrackRequest(id, std::move(request));
}

void IxoContentBlocking::AddObserver(Observer* observer) {
  if (!observer) return;
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
    observers_.push_back(observer);
  }
}

void IxoContentBlocking::RemoveObserver(Observer* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void IxoContentBlocking::NotifyObservers(const std::string& profile_id) {
  // Observers may come and go, and change the service, from inside the call.
  const std::vector<Observer*> copy = observers_;
  const std::string id = profile_id;
  for (Observer* o : copy) {
    if (std::find(observers_.begin(), observers_.end(), o) != observers_.end()) {
      o->OnContentBlockingChanged(id);
    }
  }
}

void IxoContentBlocking::OnListsChanged(const char* profile_id) noexcept {
  try {
    if (profile_id && *profile_id) EnsureProfile(profile_id);
  } catch (const std::exception& e) {
    LOG(ERROR) << "[ContentBlocking] lists change not followed: " << e.what();
  }
}

// --- Changes ----------------------------------------------------------------------

void IxoContentBlocking::StartChange(const std::string& profile_id, Change change, Done done,
                                     const std::function<bool(IxoContentBlockingState&)>& apply,
                                     const std::function<int64_t()>& call) {
  auto it = framework_ ? profiles_.find(profile_id) : profiles_.end();
  if (it == profiles_.end()) {
    Answer(done, false, kUnavailable);
    return;
  }
  IxoContentBlockingRequest request;
  request.profileId = profile_id;
  request.kind = IxoContentBlockingRequest::Write;
  request.snapshot = it->second;
  const bool applied = apply(it->second);
  RememberSwitches(profile_id, it->second);
  NotifyObservers(profile_id);
  if (change == Change::kList && !applied) {
    Answer(done, false, kUnavailable);
    return;
  }
  request.done = std::move(done);
  TrackRequest(call(), std::move(request));
}

void IxoContentBlocking::SetCategory(const std::string& profile_id,
                                     IxoContentBlockingCategory category, bool enabled,
                                     Done done) {
  StartChange(
      profile_id, Change::kCategory, std::move(done),
      [&](IxoContentBlockingState& s) {
        switch (category) {
          case IxoContentBlockingCategory::kAds:
            s.blockAds = enabled;
            break;
          case IxoContentBlockingCategory::kCookieBanners:
            s.blockCookieBanners = enabled;
            break;
          case IxoContentBlockingCategory::kTrackers:
            s.blockTrackers = enabled;
            break;
        }
        return true;
      },
      [&] {
        return framework_->ContentBlockingSetMode(profile_id.c_str(),
                                                  static_cast<int32_t>(category), enabled);
      });
}

void IxoContentBlocking::SetList(const std::string& profile_id, const std::string& list_id,
                                 bool checked, Done done) {
  StartChange(
      profile_id, Change::kList, std::move(done),
      [&](IxoContentBlockingState& s) {
        for (IxoContentBlockingListInfo& l : s.lists) {
          if (l.id == list_id) {
            l.checked = checked;
            return true;
          }
        }
        return false;
      },
      [&] {
        return framework_->ContentBlockingSetRule(profile_id.c_str(), list_id.c_str(), checked);
      });
}

void IxoContentBlocking::RemoveCustomList(const std::string& profile_id,
                                          const std::string& list_id, Done done) {
  StartChange(
      profile_id, Change::kRemove, std::move(done),
      [&](IxoContentBlockingState& s) {
        s.lists.erase(std::remove_if(s.lists.begin(), s.lists.end(),
                                     [&](const IxoContentBlockingListInfo& l) {
                                       return l.custom && l.id == list_id;
                                     }),
                      s.lists.end());
        return true;
      },
      [&] { return framework_->ContentBlockingOp152(profile_id.c_str(), list_id.c_str()); });
}

void IxoContentBlocking::DownloadLists(const std::string& profile_id,
                                       const std::vector<std::string>& list_ids, Done done) {
  if (list_ids.empty()) {
    Answer(done, false, kUnavailable);
    return;
  }
  base::ListValue ids;
  for (const std::string& id : list_ids) ids.Append(id);
  std::string json;
  if (!WriteJson(base::ValueView(ids), &json)) {
    Answer(done, false, kUnavailable);
    return;
  }
  StartChange(
      profile_id, Change::kDownload, std::move(done),
      [&](IxoContentBlockingState& s) {
        for (const std::string& id : list_ids) {
          for (IxoContentBlockingListInfo& l : s.lists) {
            if (l.id != id) continue;
            l.downloading = true;
            l.lastError.clear();
            break;
          }
        }
        return true;
      },
      [&] { return framework_->ContentBlockingOp153(profile_id.c_str(), json.c_str()); });
}

void IxoContentBlocking::AddCustomList(const std::string& profile_id, const std::string& name,
                                       const std::string& url, const std::string& rules,
                                       Done done) {
  if (!framework_) {
    Answer(done, false, kUnavailable);
    return;
  }
  IxoContentBlockingRequest request;
  request.profileId = profile_id;
  request.kind = IxoContentBlockingRequest::AddList;
  request.done = std::move(done);
  TrackRequest(framework_->ContentBlockingOp151(profile_id.c_str(), name.c_str(), url.c_str(),
                                                rules.c_str()),
               std::move(request));
}

void IxoContentBlocking::RefreshLists(const std::string& profile_id, Done done) {
  if (!framework_) {
    Answer(done, false, kUnavailable);
    return;
  }
  IxoContentBlockingRequest request;
  request.profileId = profile_id;
  request.kind = IxoContentBlockingRequest::Write;
  request.done = std::move(done);
  TrackRequest(framework_->ContentBlockingOp154(profile_id.c_str()), std::move(request));
}

void IxoContentBlocking::TrackRequest(int64_t id, IxoContentBlockingRequest request) {
  if (id != 0) {
    // A request under a reused id replaces the old one, whose answer is lost.
    requests_[id] = std::move(request);
    return;
  }
  if (request.kind == IxoContentBlockingRequest::Read) reading_.erase(request.profileId);
  if (request.snapshot) RestoreSnapshot(request.profileId, std::move(*request.snapshot));
  Answer(request.done, false, kUnavailable);
}

void IxoContentBlocking::RestoreSnapshot(const std::string& profile_id,
                                         IxoContentBlockingState snapshot) {
  RememberSwitches(profile_id, snapshot);
  profiles_[profile_id] = std::move(snapshot);
  NotifyObservers(profile_id);
}

bool IxoContentBlocking::HasPendingWrite(const std::string& profile_id) const {
  for (const auto& [id, r] : requests_) {
    if (r.kind != IxoContentBlockingRequest::Read && r.profileId == profile_id) return true;
  }
  return false;
}

void IxoContentBlocking::OnRequestDone(int64_t request_id, bool ok, const char* text) noexcept {
  try {
    auto it = requests_.find(request_id);
    if (it == requests_.end()) return;
    IxoContentBlockingRequest request = std::move(it->second);
    requests_.erase(it);
    const std::string message = text ? text : "";
    const std::string profile = request.profileId;
    if (request.kind != IxoContentBlockingRequest::Read) {
      if (!ok) {
        LOG(WARNING) << "[ContentBlocking] write refused: " << message;
        if (request.snapshot) RestoreSnapshot(profile, std::move(*request.snapshot));
      }
      EnsureProfile(profile);
      Answer(request.done, ok, message);
      return;
    }
    reading_.erase(profile);
    const bool asked_again = rereadAfter_.erase(profile) != 0;
    if (ok && (asked_again || HasPendingWrite(profile))) {
      // Older than what was asked for, or missing a change still on its way.
      EnsureProfile(profile);
      return;
    }
    IxoContentBlockingState state;
    if (ok && ParseContentBlockingState(message, &state)) {
      unavailable_.erase(profile);
      RememberSwitches(profile, state);
      profiles_[profile] = std::move(state);
    } else {
      LOG(WARNING) << "[ContentBlocking] read failed for a profile: " << message;
      unavailable_.insert(profile);
    }
    NotifyObservers(profile);
    Answer(request.done, ok, message);
  } catch (const std::exception& e) {
    LOG(ERROR) << "[ContentBlocking] answer not taken: " << e.what();
  }
}

// --- Remembered switches ----------------------------------------------------------

void IxoContentBlocking::Attach(ixo_framework::IxoFramework* framework,
                                const std::wstring& user_data_dir) {
  framework_ = framework;
  if (user_data_dir.empty() || !metricsPath_.empty()) return;
  metricsPath_ = user_data_dir + kMetricsFileName;
  std::string text;
  if (!TryReadFileToString(metricsPath_, &text)) return;
  std::optional<base::DictValue> root = ParseJsonDict(text, 0, kJsonDepthLimit);
  if (!root) {
    // Only a telemetry cache: the next change writes it whole again.
    LOG(WARNING) << "[ContentBlocking] the remembered switches are not a JSON object; "
                    "starting without them";
    return;
  }
  const base::DictValue* profiles = root->FindDict("profiles");
  if (!profiles) return;
  for (const auto& [id, value] : *profiles) {
    const base::DictValue* entry = value.GetIfDict();
    if (!entry) continue;
    switches_[id] = {{"ads", BoolOr(*entry, "ads", false)},
                     {"cookie_banners", BoolOr(*entry, "cookie_banners", false)},
                     {"trackers", BoolOr(*entry, "trackers", false)}};
  }
}

void IxoContentBlocking::SetProfileLister(ProfileLister lister) {
  profileLister_ = std::move(lister);
}

void IxoContentBlocking::RememberSwitches(const std::string& profile_id,
                                          const IxoContentBlockingState& state) {
  std::map<std::string, bool> entries = SwitchesOf(state);
  auto it = switches_.find(profile_id);
  if (it != switches_.end() && it->second == entries) return;
  switches_[profile_id] = std::move(entries);
  std::set<std::string> live = profileLister_ ? profileLister_() : std::set<std::string>();
  if (!live.empty()) {
    live.insert(profile_id);
    for (auto s = switches_.begin(); s != switches_.end();) {
      s = live.count(s->first) ? std::next(s) : switches_.erase(s);
    }
  }
  SaveMetrics();
}

void IxoContentBlocking::SaveMetrics() {
  if (metricsPath_.empty()) return;
  base::DictValue profiles;
  for (const auto& [id, entries] : switches_) {
    base::DictValue entry;
    for (const auto& [name, on] : entries) entry.Set(name, on);
    profiles.Set(id, std::move(entry));
  }
  base::DictValue root;
  root.Set("profiles", std::move(profiles));
  std::string text;
  if (!WriteJson(base::ValueView(root), &text)) return;
  // A failed write has the file routine's own line; the next change tries again.
  (void)WriteFileAtomic(metricsPath_, text);
}

bool IxoContentBlocking::AnyProfileEnabled(const std::string& name) const {
  for (const auto& [id, entries] : switches_) {
    auto it = entries.find(name);
    if (it != entries.end() && it->second) return true;
  }
  return false;
}

void IxoContentBlocking::AddSnapshotProperties(base::DictValue& properties) {
  properties.Set("block_ads_enabled", AnyProfileEnabled("ads"));
  properties.Set("block_cookie_banners_enabled", AnyProfileEnabled("cookie_banners"));
  properties.Set("block_trackers_enabled", AnyProfileEnabled("trackers"));
}

}  // namespace ixo_client
