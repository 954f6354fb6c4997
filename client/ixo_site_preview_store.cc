#include "ixo_site_preview_store.h"

#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_site_preview_messages.h"

namespace ixo_client {
namespace {

constexpr wchar_t kWindowClass[] = L"IxoSitePreviewStore";
constexpr UINT_PTR kPollTimer = 1;
constexpr UINT_PTR kDeadlineTimer = 2;
constexpr UINT kPollMs = 60000;
constexpr ULONG kPollToleranceMs = 20000;
constexpr UINT kDeadlineTickMs = 500;
constexpr uint64_t kDeadlineMs = 8000;
constexpr int64_t kFreshMs = 30000;
constexpr int kQueryLimit = 10;

IxoSitePreviewStore* g_instance = nullptr;

int64_t MinimumAge(SitePreviewServiceKind kind) {
  switch (kind) {
    case SitePreviewServiceKind::kGmail: return 180000;
    case SitePreviewServiceKind::kLinear:
    case SitePreviewServiceKind::kGoogleCalendar: return 600000;
    case SitePreviewServiceKind::kNotion: break;
  }
  return 900000;
}

bool BatterySaverOn() {
  SYSTEM_POWER_STATUS status{};
  // mingw names the battery-saver flag (SystemStatusFlag) Reserved1.
  return GetSystemPowerStatus(&status) && status.Reserved1 == 1;
}

bool SameKey(const std::string& profile, const std::string& url, const SitePreviewKey& key) {
  return profile == key.profile && url == key.url;
}

}  // namespace

IxoSitePreviewStore::IxoSitePreviewStore(SitePreviewSink* sink) : sink_(sink) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &IxoSitePreviewStore::WndProc;
  wc.hInstance = instance;
  wc.lpszClassName = kWindowClass;
  RegisterClassExW(&wc);  // a second registration fails harmlessly
  window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                            nullptr);
  if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  g_instance = this;
}

IxoSitePreviewStore::~IxoSitePreviewStore() {
  if (g_instance == this) g_instance = nullptr;
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

IxoSitePreviewStore* IxoSitePreviewStore::Instance() { return g_instance; }

LRESULT CALLBACK IxoSitePreviewStore::WndProc(HWND hwnd, UINT message, WPARAM wParam,
                                              LPARAM lParam) noexcept {
  if (message == WM_TIMER) {
    if (auto* store = reinterpret_cast<IxoSitePreviewStore*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
      try {
        store->OnTimer(static_cast<UINT_PTR>(wParam));
      } catch (const std::exception& e) {
        LOG(ERROR) << "[SitePreview] timer failed: " << e.what();
      } catch (...) {
        LOG(ERROR) << "[SitePreview] timer failed";
      }
      return 0;
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void IxoSitePreviewStore::OnTimer(UINT_PTR id) {
  if (id == kPollTimer) {
    RefreshWatched();
  } else if (id == kDeadlineTimer) {
    CheckDeadlines();
  }
}

std::string IxoSitePreviewStore::NextRequestId() {
  ++requestCounter_;
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  return "ixo-sp-" + std::to_string(requestCounter_) + "-" + std::to_string(counter.QuadPart);
}

void IxoSitePreviewStore::NotifyChanged() {
  if (sink_) sink_->Changed();
}

const SitePreviewServiceSpec* IxoSitePreviewStore::ServiceOn(const std::string& url) const {
  if (!capabilities_) return nullptr;
  const SitePreviewServiceSpec* spec = MatchSitePreviewService(*capabilities_, url);
  if (!spec || !spec->service || !settings_.enabled ||
      !SitePreviewServiceEnabled(settings_, *spec->service)) {
    return nullptr;
  }
  return spec;
}

const SitePreviewServiceSpec* IxoSitePreviewStore::ServiceFor(const std::string& url,
                                                              int64_t windowId) {
  if (!SitePreviewAnyServiceEnabled(settings_)) return nullptr;
  if (capabilities_) return ServiceOn(url);
  RequestDescribe(windowId);
  return nullptr;
}

void IxoSitePreviewStore::StartDeadlineTimer() {
  if (!deadlineTimerRunning_ && window_) {
    deadlineTimerRunning_ = SetTimer(window_, kDeadlineTimer, kDeadlineTickMs, nullptr) != 0;
  }
}

void IxoSitePreviewStore::RequestDescribe(int64_t windowId) {
  if (windowId < 1 || !describeRequestId_.empty() || !sink_) return;
  describeRequestId_ = NextRequestId();
  base::DictValue request;
  request.Set("requestId", describeRequestId_);
  request.Set("windowId", static_cast<double>(windowId));
  std::string json;
  WriteJson(request, &json);
  if (sink_->Send("sitePreview.describe", json)) {
    describeDeadline_ = GetTickCount64() + kDeadlineMs;
    StartDeadlineTimer();
  } else {
    describeRequestId_.clear();
    LOG(WARNING) << "[SitePreview] describe undelivered windowId=" << windowId;
  }
}

void IxoSitePreviewStore::OnDescribeResult(const std::string& json) {
  SitePreviewDescribeResult result;
  if (!ParseSitePreviewDescribeResult(json, &result)) return;
  if (result.requestId != describeRequestId_) return;
  describeRequestId_.clear();
  capabilities_ = SitePreviewCapabilities{std::move(result.capabilitiesVersion),
                                          std::move(result.services)};
  UpdatePollTimer();
  RefreshWatched();
  NotifyChanged();
}

int64_t IxoSitePreviewStore::ResolveWindowId(const SitePreviewKey& key, int64_t windowId) const {
  if (windowId > 0) return windowId;
  for (const auto& [id, keys] : watched_) {
    if (keys.count(key)) return id;
  }
  return 0;
}

void IxoSitePreviewStore::Query(const SitePreviewKey& key, int64_t windowId, bool force) {
  windowId = ResolveWindowId(key, windowId);
  if (windowId < 1 || !SitePreviewAnyServiceEnabled(settings_)) return;
  if (!capabilities_) {
    RequestDescribe(windowId);
    return;
  }
  const SitePreviewServiceSpec* spec = ServiceOn(key.url);
  if (!spec) return;
  SitePreviewEntry& entry = entries_[key];
  if (entry.loading) return;
  const int64_t now = NowUnixMs();
  if (!force && entry.fetchedAt > 0 && now - entry.fetchedAt < kFreshMs) return;
  const std::string id = NextRequestId();
  entry.loading = true;
  entry.requestedAt = now;
  entry.service = *spec->service;
  entry.requestId = id;
  base::DictValue request;
  request.Set("requestId", id);
  request.Set("windowId", static_cast<double>(windowId));
  request.Set("service", SitePreviewServiceName(*spec->service));
  request.Set("url", key.url);
  base::ListValue sections;
  for (const std::string& s : spec->sections) sections.Append(s);
  request.Set("sections", std::move(sections));
  request.Set("limit", kQueryLimit);
  pendingQueries_[id] = PendingQuery{key.profile, key.url, GetTickCount64() + kDeadlineMs};
  if (sink_) {
    std::string json;
    WriteJson(request, &json);
    if (sink_->Send("sitePreview.query", json)) {
      StartDeadlineTimer();
      NotifyChanged();
      return;
    }
  }
  pendingQueries_.erase(id);
  CompleteQuery(nullptr, id, "undelivered");
}

void IxoSitePreviewStore::OnQueryResult(const std::string& json) {
  SitePreviewQueryResult result;
  if (!ParseSitePreviewQueryResult(json, &result)) {
    LOG(WARNING) << "[SitePreview] undecodable query result";
    return;
  }
  if (pendingQueries_.erase(result.requestId) == 0) return;
  CompleteQuery(&result, result.requestId, nullptr);
}

void IxoSitePreviewStore::CompleteQuery(const SitePreviewQueryResult* result,
                                        const std::string& requestId, const char* reason) {
  if (result && capabilities_ && result->capabilitiesVersion != capabilities_->capabilitiesVersion) {
    capabilities_.reset();
    UpdatePollTimer();
  }
  auto it = entries_.begin();
  while (it != entries_.end() && it->second.requestId != requestId) ++it;
  if (it == entries_.end()) return;
  SitePreviewEntry& entry = it->second;
  entry.loading = false;
  entry.requestId.clear();
  if (result && result->preview) {
    entry.preview = *result->preview;
    entry.fetchedAt = NowUnixMs();
    entry.failed = false;
  } else {
    entry.failed = true;
    std::string why = result ? (result->error.empty() ? "noPreview" : result->error)
                             : (reason ? reason : "unknown");
    LOG(WARNING) << "[SitePreview] query failed url=" << it->first.url << " error=" << why;
  }
  NotifyChanged();
}

void IxoSitePreviewStore::CheckDeadlines() {
  const uint64_t now = GetTickCount64();
  if (!describeRequestId_.empty() && now >= describeDeadline_) {
    describeRequestId_.clear();
    LOG(WARNING) << "[SitePreview] describe timed out";
  }
  std::vector<std::string> expired;
  for (const auto& [id, pending] : pendingQueries_) {
    if (pending.deadline <= now) expired.push_back(id);
  }
  for (const std::string& id : expired) {
    pendingQueries_.erase(id);
    CompleteQuery(nullptr, id, "timeout");
  }
  if (pendingQueries_.empty() && describeRequestId_.empty() && deadlineTimerRunning_) {
    KillTimer(window_, kDeadlineTimer);
    deadlineTimerRunning_ = false;
  }
}

void IxoSitePreviewStore::RefreshIfStale(const SitePreviewKey& key, int64_t windowId) {
  if (!SitePreviewAnyServiceEnabled(settings_)) return;
  if (!capabilities_) {
    RequestDescribe(windowId);
    return;
  }
  const SitePreviewServiceSpec* spec = ServiceOn(key.url);
  if (!spec) return;
  int64_t minimum = MinimumAge(*spec->service);
  if (BatterySaverOn()) minimum *= 3;
  auto it = entries_.find(key);
  if (it != entries_.end() && it->second.requestedAt > 0 &&
      NowUnixMs() - it->second.requestedAt < minimum) {
    return;
  }
  Query(key, windowId, false);
}

void IxoSitePreviewStore::RefreshWatched() {
  if (!sink_ || !sink_->CanSend()) return;
  std::map<SitePreviewKey, int64_t, SitePreviewKeyLess> rows;
  for (const auto& [id, keys] : watched_) {
    for (const SitePreviewKey& key : keys) rows.emplace(key, id);
  }
  for (const auto& [key, id] : rows) RefreshIfStale(key, id);
}

void IxoSitePreviewStore::UpdatePollTimer() {
  if (!window_) return;
  bool needed = false;
  if (SitePreviewAnyServiceEnabled(settings_)) {
    for (const auto& [id, keys] : watched_) {
      for (const SitePreviewKey& key : keys) {
        if (!capabilities_ || ServiceOn(key.url)) {
          needed = true;
          break;
        }
      }
      if (needed) break;
    }
  }
  if (needed && !pollTimerRunning_) {
    pollTimerRunning_ = SetCoalescableTimer(window_, kPollTimer, kPollMs, nullptr, kPollToleranceMs) != 0;
  } else if (!needed && pollTimerRunning_) {
    KillTimer(window_, kPollTimer);
    pollTimerRunning_ = false;
  }
}

void IxoSitePreviewStore::Watch(int64_t windowId, const std::vector<SitePreviewKey>& keys) {
  KeySet next(keys.begin(), keys.end());
  KeySet& current = watched_[windowId];
  if (current == next) {
    if (next.empty()) watched_.erase(windowId);
    return;
  }
  std::vector<SitePreviewKey> added;
  for (const SitePreviewKey& key : next) {
    if (!current.count(key)) added.push_back(key);
  }
  current = std::move(next);
  if (current.empty()) watched_.erase(windowId);
  if (sink_ && sink_->CanSend()) {
    for (const SitePreviewKey& key : added) RefreshIfStale(key, windowId);
  }
  UpdatePollTimer();
}

void IxoSitePreviewStore::Unwatch(int64_t windowId) {
  if (watched_.erase(windowId)) UpdatePollTimer();
}

void IxoSitePreviewStore::RefreshWindow(int64_t windowId) {
  auto it = watched_.find(windowId);
  if (it == watched_.end()) return;
  const KeySet keys = it->second;
  for (const SitePreviewKey& key : keys) Query(key, windowId, false);
}

void IxoSitePreviewStore::RefreshServiceOf(const std::string& url, const std::string& profile) {
  if (!capabilities_) return;
  const SitePreviewServiceSpec* spec = ServiceOn(url);
  if (!spec) return;
  const SitePreviewServiceKind kind = *spec->service;
  std::map<SitePreviewKey, int64_t, SitePreviewKeyLess> rows;
  for (const auto& [id, keys] : watched_) {
    for (const SitePreviewKey& key : keys) {
      if (key.profile != profile) continue;
      const SitePreviewServiceSpec* other = ServiceOn(key.url);
      if (other && *other->service == kind) rows.emplace(key, id);
    }
  }
  for (const auto& [key, id] : rows) Query(key, id, true);
}

void IxoSitePreviewStore::SetSettings(const SitePreviewSettings& settings) {
  if (settings == settings_) return;
  const SitePreviewSettings old = settings_;
  settings_ = settings;
  bool changed[4] = {};
  bool any = false;
  for (int32_t k = 0; k < 4; ++k) {
    const auto kind = static_cast<SitePreviewServiceKind>(k);
    const bool before = old.enabled && SitePreviewServiceEnabled(old, kind);
    const bool after = settings_.enabled && SitePreviewServiceEnabled(settings_, kind);
    changed[k] = before != after;
    any = any || changed[k];
  }
  if (!any) {
    NotifyChanged();
    return;
  }
  for (auto it = entries_.begin(); it != entries_.end();) {
    const std::optional<SitePreviewServiceKind> kind = it->second.service;
    if (kind && !(settings_.enabled && SitePreviewServiceEnabled(settings_, *kind))) {
      for (auto p = pendingQueries_.begin(); p != pendingQueries_.end();) {
        p = SameKey(p->second.profile, p->second.url, it->first) ? pendingQueries_.erase(p)
                                                                 : std::next(p);
      }
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  UpdatePollTimer();
  RefreshWatched();
  NotifyChanged();
}

SitePreviewActivity IxoSitePreviewStore::ActivityFor(const SitePreviewKey& key) {
  auto it = entries_.find(key);
  if (it == entries_.end() || !it->second.preview || !ServiceOn(key.url)) return {};
  return ComputeSiteActivity(&*it->second.preview, NowUnixMs());
}

const SitePreviewEntry* IxoSitePreviewStore::FindEntry(const SitePreviewKey& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &it->second;
}

base::DictValue IxoSitePreviewStore::StateJson() const {
  base::DictValue state;
  state.Set("described", capabilities_.has_value());
  if (capabilities_) {
    state.Set("capabilitiesVersion", capabilities_->capabilitiesVersion);
    base::ListValue services;
    for (const SitePreviewServiceSpec& spec : capabilities_->services) {
      if (spec.service) services.Append(SitePreviewServiceName(*spec.service));
    }
    state.Set("services", std::move(services));
  }
  state.Set("describing", !describeRequestId_.empty());
  state.Set("pollTimer", pollTimerRunning_);
  base::DictValue settings;
  settings.Set("enabled", settings_.enabled);
  settings.Set("gmail", settings_.gmail);
  settings.Set("googleCalendar", settings_.google_calendar);
  settings.Set("linear", settings_.linear);
  settings.Set("notion", settings_.notion);
  settings.Set("showsDot", settings_.shows_dot);
  state.Set("settings", std::move(settings));
  const int64_t now = NowUnixMs();
  base::ListValue entries;
  for (const auto& [key, entry] : entries_) {
    base::DictValue e;
    e.Set("profile", key.profile);
    e.Set("url", key.url);
    e.Set("loading", entry.loading);
    e.Set("failed", entry.failed);
    e.Set("hasPreview", entry.preview.has_value());
    if (entry.service) e.Set("service", SitePreviewServiceName(*entry.service));
    if (entry.preview) {
      const SitePreviewStatusState s = entry.preview->status.state;
      e.Set("status", s == SitePreviewStatusState::kOk          ? "ok"
                      : s == SitePreviewStatusState::kSignedOut ? "signedOut"
                                                                : "error");
      const SitePreviewActivity activity = ComputeSiteActivity(&*entry.preview, now);
      e.Set("activityCount", static_cast<int>(activity.count));
      e.Set("dot", activity.kind == SitePreviewActivityKind::kGmailRecent ||
                       activity.kind == SitePreviewActivityKind::kCalendar);
    }
    e.Set("requestedAt", static_cast<double>(entry.requestedAt));
    e.Set("fetchedAt", static_cast<double>(entry.fetchedAt));
    entries.Append(std::move(e));
  }
  state.Set("entries", std::move(entries));
  base::ListValue watched;
  for (const auto& [id, keys] : watched_) {
    for (const SitePreviewKey& key : keys) {
      base::DictValue w;
      w.Set("windowId", static_cast<double>(id));
      w.Set("url", key.url);
      w.Set("profile", key.profile);
      watched.Append(std::move(w));
    }
  }
  state.Set("watched", std::move(watched));
  return state;
}

bool IxoSitePreviewStore::Inject(const SitePreviewKey& key, const std::string& json) {
  SitePreviewEntry& entry = entries_[key];
  for (auto p = pendingQueries_.begin(); p != pendingQueries_.end();) {
    p = SameKey(p->second.profile, p->second.url, key) ? pendingQueries_.erase(p) : std::next(p);
  }
  entry.loading = false;
  entry.requestId.clear();
  entry.requestedAt = NowUnixMs();
  if (!json.empty()) {
    std::optional<SitePreview> preview = ParseSitePreviewJson(json);
    if (!preview) return false;
    entry.service = preview->service;
    entry.preview = std::move(preview);
    entry.fetchedAt = NowUnixMs();
    entry.failed = false;
    NotifyChanged();
    return true;
  }
  entry.preview.reset();
  entry.fetchedAt = 0;
  entry.failed = true;
  NotifyChanged();
  return true;
}

}  // namespace ixo_client
