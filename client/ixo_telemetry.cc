/*
 * Queues usage events in memory, filters their properties through a key list per module, and keeps
 * unsent events in a spool file between runs. Init reads the configuration, the id and the old
 * spool, and only then starts the uploader thread; Capture, SetConsent and Stop signal that thread
 * through wake_. lock_ guards the queue, the consent flag and the counters, while file reads and
 * writes take place outside it. Until an endpoint has been accepted, Capture ignores events.
 * Errors are logged or passed over and do not reach the caller as exceptions.
 */
#include "ixo_telemetry.h"

#include "ixo_file_io.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_log_redaction.h"
#include "ixo_logging.h"
#include "ixo_product_version.h"
#include "ixo_system_helpers.h"
#include "ixo_text_conversion.h"

#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace ixo_client {

namespace {

constexpr size_t kReadLimit = 8u * 1024 * 1024;

int64_t SystemNowMs() {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  const int64_t units =
      static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  // FILETIME counts 100 ns units from 1601. Dividing by 10000 gives milliseconds, and the constant
  // is the number of milliseconds from 1601 to 1970, so the result is Unix time.
  return units / 10000 - 11644473600000LL;
}

class SystemClock final : public IxoTelemetry::Clock {
 public:
  int64_t NowMs() override { return SystemNowMs(); }
  // True only when the event was signalled; a timeout gives false.
  bool WaitForWake(HANDLE wake, uint32_t timeout_ms) override {
    return WaitForSingleObject(wake, timeout_ms) == WAIT_OBJECT_0;
  }
};

// The telemetry files are small: reading stops once past the limit, keeping
// the chunk that crossed it.
std::string ReadSmallFile(const std::wstring& path) {
  std::string text;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // Callers cannot tell a missing or locked file from an empty one: each gives an empty string.
  if (file == INVALID_HANDLE_VALUE) return text;
  char chunk[8192];
  DWORD read = 0;
  while (text.size() <= kReadLimit && ReadFile(file, chunk, sizeof(chunk), &read, nullptr) &&
         read > 0) {
    text.append(chunk, read);
  }
  CloseHandle(file);
  return text;
}

bool AllDigits(std::string_view text) {
  // Empty text is refused, which also rules out an empty port after a colon and an empty part
  // between two dots.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Four dot-separated decimal parts of 1-3 digits, each at most 255.
bool IsPrivateIpv4Literal(std::string_view host) {
  int parts[4] = {};
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t dot = host.find('.', start);
    // The first three parts must end at a dot and the fourth must not, so a host with three or
    // five parts is refused.
    if ((i < 3) == (dot == std::string_view::npos)) return false;
    const std::string_view part = host.substr(start, i < 3 ? dot - start : std::string_view::npos);
    // With at most 3 digits the value stays below 1000 and cannot overflow.
    if (part.size() > 3 || !AllDigits(part)) return false;
    int value = 0;
    for (char c : part) value = value * 10 + (c - '0');
    if (value > 255) return false;
    parts[i] = value;
    start = dot + 1;
  }
  // Loopback and the three private ranges; in the 172 range the second part must lie between 16
  // and 31.
  return parts[0] == 10 || parts[0] == 127 ||
         (parts[0] == 172 && parts[1] >= 16 && parts[1] <= 31) ||
         (parts[0] == 192 && parts[1] == 168);
}

// Trims only the end; anything at the front stays.
std::string_view TrimLineEnds(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

// Splits the text into scheme, host, port and path without resolving anything. An http URL with
// the authority localhost:8080 and no slash after it gives host localhost, port 8080 and path "/".
// The scheme must be in lower case.
std::optional<AnalyticsEndpoint> ParseAnalyticsEndpoint(std::string_view url) {
  AnalyticsEndpoint endpoint;
  std::string_view rest;
  if (url.starts_with("https://")) {
    endpoint.secure = true;
    rest = url.substr(8);
  } else if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else {
    return std::nullopt;
  }
  const size_t slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  const std::string_view path = slash == std::string_view::npos ? "/" : rest.substr(slash);
  std::string_view host = authority;
  unsigned port = endpoint.secure ? 443 : 80;
  // The first colon ends the host, so a bracketed IPv6 literal fails the digit test below.
  if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    const std::string_view digits = authority.substr(colon + 1);
    if (!AllDigits(digits)) return std::nullopt;
    port = 0;
    // Held above the range once past it, so that leading zeros still count.
    for (char c : digits) port = std::min(port * 10 + static_cast<unsigned>(c - '0'), 65536u);
    // Port 0 is refused as well. The digits 655360 reach 65536 at the fifth digit, are held there
    // by the min and fail here.
    if (port < 1 || port > 65535) return std::nullopt;
  }
  if (host.empty()) return std::nullopt;
  // Plain http is accepted only for localhost or a literal private address. A name that would
  // resolve to a private address does not pass.
  if (!endpoint.secure && host != "localhost" && !IsPrivateIpv4Literal(host)) return std::nullopt;
  endpoint.host = Utf8ToWide(host);
  endpoint.path = Utf8ToWide(path);
  endpoint.port = static_cast<uint16_t>(port);
  return endpoint;
}

// Every list starts and ends with a bar, so that ScrubProperties can search for "|key|" and a mere
// part of a listed key does not match: "|reason|" is found, "|reas|" is not. A new key needs a bar
// on both sides. A list of just "||" marks a known module none of whose named properties pass.
std::string_view AllowedPropertyKeys(std::string_view module) {
  struct Entry {
    std::string_view module;
    std::string_view keys;
  };
  static constexpr Entry kLists[] = {
      {"app",
       "|from_background|version|build|previous_version|layout_mode|ai_enabled|is_guest_mode|"
       "action|seconds_since_install|"},
      {"peek", "|entry_point|opener_kind|reason|duration_seconds|enabled|"},
      {"oobe",
       "|step|step_index|is_guest|duration_seconds|steps_completed|total_duration_seconds|"
       "last_step|reason|"},
      {"agent",
       "|origin|persistent|agent_name|success|command|incognito|kind|approved|prompted|"
       "approval_type|"},
      {"kiosk", "|total_spaces|"},
      {"spaces", "|total_spaces|non_default_profile|total_profiles|surface|"},
      {"reader", "|entry_point|reason|"},
      {"import",
       "|entry_point|source_browser|types|source_browsers|success|failed_sources|"
       "duration_seconds|error_code|profiles_created|spaces_created|"},
      {"account", "|trigger|"},
      {"feature", "|button|surface|"},
      {"library", "|section|is_standalone_window|"},
      {"settings",
       "|new_tab_behavior|layout_mode|app_language|appearance|is_ixo_default_browser|"
       "peek_view_enabled|always_show_full_url|show_tab_previews|show_open_tab_indicators|"
       "dim_unloaded_tab_icons|restore_last_session_enabled|developer_mode_enabled|"
       "cdp_agent_access_enabled|agent_user_spaces_enabled|always_show_bookmark_bar|"
       "open_kiosk_on_command_option_click|auto_picture_in_picture_mode|auto_tab_groups_enabled|"
       "sidebar_space_switcher_position|kiosk_auto_archive_enabled|site_previews_enabled|"
       "site_previews_dot_enabled|site_previews_gmail_enabled|"
       "site_previews_google_calendar_enabled|site_previews_linear_enabled|"
       "site_previews_notion_enabled|sync_enabled|sync_paired_device_count|"
       "sync_account_profile_count|sync_default_flagged_profile_count|enabled|from|to|"},
      {"profiles", "|total_profiles|"},
      {"bookmarks", "||"},
      {"screenshot", "||"},
      {"memory_saver", "|enabled|aggressiveness|"},
      {"notifications", "|action|"},
      {"renderer_health",
       "|age_bucket|cpu_percent|process_uptime_minutes|zombie_count|renderer_count|"},
  };
  for (const Entry& entry : kLists) {
    if (entry.module == module) return entry.keys;
  }
  // An unknown module gets an empty view, which ScrubProperties takes to mean that no properties
  // are kept.
  return {};
}

base::DictValue BuildSuperProperties() {
  base::DictValue props;
  props.Set("$lib", "ixobrowser-win");
  props.Set("$lib_version", kIxoProductVersion);
  props.Set("$app_version", kIxoProductVersion);
  props.Set("$app_build", kIxoBuildNumber);
  // The stable channel adds nothing, giving the prefix and ".win"; a channel named beta would give
  // the prefix, ".beta" and ".win".
  std::string ns = kIxoReverseDomainPrefix;
  if (std::string_view(kIxoReleaseChannel) != "stable") ns += std::string(".") + kIxoReleaseChannel;
  props.Set("$app_namespace", ns + ".win");
  props.Set("$os", "Windows");
  const OsVersion& os = OsVersionInfo();
  // Three 32-bit numbers, two dots and the terminator need at most 33 characters.
  char version[48];
  std::snprintf(version, sizeof(version), "%u.%u.%u", os.major, os.minor, os.build);
  props.Set("$os_version", version);
  props.Set("$device_type", "Desktop");
  return props;
}

// --- Life cycle -------------------------------------------------------------------

IxoTelemetry& IxoTelemetry::Instance() {
  // Leaked on purpose: an uploader still inside an upload after Stop may use it.
  static std::shared_ptr<IxoTelemetry>* const holder =
      new std::shared_ptr<IxoTelemetry>(Create(std::make_shared<SystemClock>()));
  return **holder;
}

// Init calls shared_from_this, which works only on an object that a shared_ptr already owns.
std::shared_ptr<IxoTelemetry> IxoTelemetry::Create(std::shared_ptr<Clock> clock) {
  return std::make_shared<IxoTelemetry>(Tag{}, std::move(clock));
}

// The event resets itself and starts unset: one wait uses up the signal, and several signals
// before a wait count as one.
IxoTelemetry::IxoTelemetry(Tag, std::shared_ptr<Clock> clock)
    : clock_(std::move(clock)), wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

IxoTelemetry::~IxoTelemetry() {
  // The uploader holds a reference while it runs, so it has ended here.
  if (thread_) CloseHandle(thread_);
  if (wake_) CloseHandle(wake_);
}

// Any early return leaves endpoint_ empty, which keeps Capture off. A missing configuration or
// endpoint is passed over silently, while a malformed one is logged.
void IxoTelemetry::Init(const std::wstring& dir) noexcept {
  try {
    {
      std::lock_guard<std::mutex> hold(lock_);
      // Test and set happen under one lock, so only one call ever gets past this point, even if
      // the first one ended early.
      const bool entered = initialized_;
      initialized_ = true;
      if (entered || dir.empty()) return;
    }
    const std::string text = ReadSmallFile(dir + L"\\ixo_telemetry.json");
    if (text.empty()) return;
    std::optional<base::DictValue> config = ParseJsonDict(text, 0, kJsonDepthLimit);
    if (!config) {
      LOG(ERROR) << "[telemetry] ixo_telemetry.json is not valid JSON; "
                 << "the pipeline stays off.";
      return;
    }
    auto member = [&](std::string_view name) {
      const std::string* value = config->FindString(name);
      return value ? *value : std::string();
    };
    const std::string endpoint = member("analytics_endpoint");
    if (endpoint.empty()) return;
    if (!ParseAnalyticsEndpoint(endpoint)) {
      LOG(ERROR) << "[telemetry] analytics_endpoint must be https, or http to a "
                 << "literal private address; the pipeline stays off.";
      return;
    }
    {
      // Capture tests endpoint_, so from here on events are queued if consent is given. The
      // related fields are set under the same lock to appear together.
      std::lock_guard<std::mutex> hold(lock_);
      endpoint_ = endpoint;
      key_ = member("analytics_key");
      format_ = member("analytics_format");
      spool_path_ = dir + L"\\ixo_telemetry_spool.json";
      super_properties_ = BuildSuperProperties();
    }
    // Both come before the thread starts, so the uploader finds the id and the previous run's
    // events in place.
    LoadDistinctId(dir);
    ReloadSpool();
    // The thread owns a reference, so the object outlives it whatever Stop's
    // bounded wait decides.
    auto* self = new std::shared_ptr<IxoTelemetry>(shared_from_this());
    HANDLE thread = CreateThread(nullptr, 0, &IxoTelemetry::UploaderMain, self, 0, nullptr);
    if (!thread) {
      // No thread took over the reference, so it is released here. The endpoint stays set: events
      // can still queue up to the cap, and Stop can write them to the spool.
      delete self;
      LOG(ERROR) << "[telemetry] uploader thread not started (" << GetLastError() << ")";
      return;
    }
    {
      std::lock_guard<std::mutex> hold(lock_);
      thread_ = thread;
    }
    LOG(INFO) << "[telemetry] uploader started for " << RedactUrlForLog(endpoint);
  } catch (const std::exception& e) {
    LOG(ERROR) << "[telemetry] Init failed: " << e.what();
  }
}

// Keeps one random id per directory, created when the file is missing or blank. A failed write is
// not reported; the id then lasts for this run only. If no GUID can be made, the id stays empty.
void IxoTelemetry::LoadDistinctId(const std::wstring& dir) {
  const std::wstring path = dir + L"\\ixo_telemetry_id";
  std::string id(TrimLineEnds(ReadSmallFile(path)));
  if (id.empty()) {
    GUID guid = {};
    wchar_t text[64] = {};
    if (SUCCEEDED(CoCreateGuid(&guid)) && StringFromGUID2(guid, text, 64) > 0) {
      id = WideToUtf8(text);
      (void)WriteFileAtomic(path, id);
    }
  }
  std::lock_guard<std::mutex> hold(lock_);
  distinct_id_ = std::move(id);
}

// Puts the previous run's events back in the queue. A missing or unreadable spool is passed over
// without a message. Consent is not checked here; a SetConsent(false) that finds consent already
// off discards what was loaded.
void IxoTelemetry::ReloadSpool() {
  const std::string text = ReadSmallFile(spool_path_);
  if (text.empty()) return;
  std::optional<base::DictValue> spool = ParseJsonDict(text, 0, kJsonDepthLimit);
  const base::ListValue* batch = spool ? spool->FindList("batch") : nullptr;
  if (!batch) return;
  size_t queued = 0;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (const base::Value& item : *batch) {
      const base::DictValue* object = item.GetIfDict();
      if (!object) continue;
      TelemetryEvent event;
      if (const std::string* module = object->FindString("module")) event.module = *module;
      if (const std::string* name = object->FindString("event")) event.event = *name;
      // The time is stored as a double, which holds present-day milliseconds exactly. A missing
      // time becomes 0.
      event.ts = static_cast<int64_t>(object->FindDouble("ts").value_or(0));
      event.properties = "{}";
      // Filtered (and counted) before an entry without a name is let go.
      if (const base::DictValue* props = object->FindDict("properties")) {
        std::string json;
        // The text comes from disk and may hold keys that the current lists do not allow, so it is
        // filtered again. lock_ is held here because the filter changes scrubbed_.
        if (WriteJson(*props, &json)) event.properties = ScrubProperties(event.module, json);
      }
      if (event.event.empty()) continue;
      queue_.push_back(std::move(event));
    }
    // Applied once after the whole batch, so the oldest events are the ones to go.
    DropFrontOverCap();
    queued = queue_.size();
  }
  if (queued) {
    LOG(INFO) << "[telemetry] reloaded " << queued << " events left by the previous run.";
  }
}

// Copies the queue under the lock and writes afterwards, so that Capture does not wait for the
// disk.
void IxoTelemetry::WriteSpool() {
  std::wstring path;
  std::deque<TelemetryEvent> snapshot;
  {
    std::lock_guard<std::mutex> hold(lock_);
    path = spool_path_;
    // Without consent the snapshot stays empty, and the existing spool is deleted below instead of
    // rewritten.
    if (consent_) snapshot = queue_;
  }
  // Empty when Init did not accept an endpoint, so there is no spool to touch.
  if (path.empty()) return;
  if (snapshot.empty()) {
    (void)DeleteFileIfPresent(path);
    return;
  }
  base::ListValue batch;
  for (const TelemetryEvent& event : snapshot) {
    base::DictValue item;
    item.Set("module", event.module);
    item.Set("event", event.event);
    item.Set("ts", static_cast<double>(event.ts));
    // Stored as an object rather than as text, because ReloadSpool looks for an object. Text that
    // does not parse becomes an empty one.
    std::optional<base::DictValue> props = ParseJsonDict(event.properties, 0, kJsonDepthLimit);
    item.Set("properties", props ? std::move(*props) : base::DictValue());
    batch.Append(std::move(item));
  }
  base::DictValue spool;
  spool.Set("batch", std::move(batch));
  std::optional<std::string> text = WriteJsonToString(spool, kJsonDepthLimit);
  // If the JSON could not be built, the previous spool stays as it is.
  if (text) (void)WriteFileAtomic(path, *text);
}

// Call with lock_ held, since it changes scrubbed_. For module "account", the keys trigger and
// name leave only trigger and raise scrubbed_ by one. An unknown module or text that does not
// parse gives "{}" and counts nothing. Values of allowed keys pass unchanged.
std::string IxoTelemetry::ScrubProperties(std::string_view module, std::string_view properties) {
  const std::string_view allow = AllowedPropertyKeys(module);
  if (allow.empty()) return "{}";
  std::optional<base::DictValue> parsed = ParseJsonDict(properties, 0, kJsonDepthLimit);
  if (!parsed) return "{}";
  base::DictValue kept;
  for (auto& [key, value] : *parsed) {
    if (allow.find("|" + key + "|") != std::string_view::npos) {
      kept.Set(key, std::move(value));
    } else {
      ++scrubbed_;
    }
  }
  std::string json;
  return WriteJson(kept, &json) ? json : "{}";
}

// Call with lock_ held. The oldest events go first, and each one is counted in dropped_.
void IxoTelemetry::DropFrontOverCap() {
  while (queue_.size() > kMaxQueued) {
    queue_.pop_front();
    ++dropped_;
  }
}

void IxoTelemetry::Capture(const std::string& module, const std::string& event,
                           const std::string& properties_json) noexcept {
  try {
    {
      std::lock_guard<std::mutex> hold(lock_);
      // An event that comes before Init has set the endpoint, or without consent, is let go and
      // not counted as dropped.
      if (endpoint_.empty() || !consent_) return;
      TelemetryEvent item;
      item.module = module;
      item.event = event;
      item.properties = properties_json.empty() ? "{}" : ScrubProperties(module, properties_json);
      // Read under the lock, so events from several threads are queued in the order in which their
      // times were taken.
      item.ts = clock_->NowMs();
      queue_.push_back(std::move(item));
      DropFrontOverCap();
    }
    // Signalled after unlocking, so the woken thread does not run straight into a held lock.
    SetEvent(wake_);
  } catch (const std::exception& e) {
    LOG(ERROR) << "[telemetry] Capture failed: " << e.what();
  }
}

// Turning consent off has two stages. With 5 events queued, the first call stops new ones and
// leaves the 5 to be sent; a second call counts those still queued as dropped, clears the queue
// and removes the spool. A first call at start-up with consent already off acts like that second
// one.
void IxoTelemetry::SetConsent(bool enabled) noexcept {
  try {
    bool was = false;
    size_t discarded = 0;
    bool drain = false;
    {
      std::lock_guard<std::mutex> hold(lock_);
      was = consent_;
      consent_ = enabled;
      if (!enabled && !was) {
        // Off again (or off at start-up): what is queued is discarded.
        discarded = queue_.size();
        dropped_ += discarded;
        queue_.clear();
        draining_ = false;
      } else if (!enabled) {
        // Nothing new is taken; what was queued while consent held still goes.
        drain = !queue_.empty();
        if (drain) draining_ = true;
      }
    }
    if (enabled) {
      if (!was) LOG(INFO) << "[telemetry] analytics " << "enabled" << " by the user";
      return;
    }
    if (was) LOG(INFO) << "[telemetry] analytics " << "disabled" << " by the user";
    if (discarded) {
      LOG(INFO) << "[telemetry] discarded " << discarded << " spooled events unsent; consent is off.";
    }
    // While queued events are still to go out, the spool is left alone.
    if (drain) {
      SetEvent(wake_);
      return;
    }
    // Consent is off by now, so this deletes any spool rather than writing one.
    WriteSpool();
  } catch (const std::exception& e) {
    LOG(ERROR) << "[telemetry] SetConsent failed: " << e.what();
  }
}

std::string IxoTelemetry::StatusJson() noexcept {
  try {
    base::DictValue status;
    {
      // Read under one lock, so the numbers belong to the same moment. The analytics key and the
      // distinct id are not part of the status.
      std::lock_guard<std::mutex> hold(lock_);
      status.Set("configured", !endpoint_.empty());
      status.Set("enabled", consent_);
      // Counters are written as doubles because they may outgrow an int.
      status.Set("scrubbedProperties", static_cast<double>(scrubbed_));
      status.Set("endpoint", endpoint_);
      status.Set("queued", static_cast<int>(queue_.size()));
      status.Set("sent", static_cast<double>(sent_));
      status.Set("dropped", static_cast<double>(dropped_));
      status.Set("failures", static_cast<double>(failures_));
      status.Set("lastStatus", static_cast<int>(last_status_));
      status.Set("lastError", last_error_);
    }
    std::string json;
    return WriteJson(status, &json) ? json : "{}";
  } catch (const std::exception&) {
    return "{}";
  }
}

// Signals the uploader, waits a bounded time and then spools what is left, in that order, so
// events sent during the wait are not written again.
void IxoTelemetry::Stop() noexcept {
  HANDLE thread = nullptr;
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
    // Taking the handle out under the lock means a second Stop neither waits on it nor closes it
    // twice; it only writes the spool again.
    thread = thread_;
    thread_ = nullptr;
  }
  // stopping_ is already set when the thread wakes. The wait below runs without lock_, so a thread
  // that needs the lock can still finish.
  SetEvent(wake_);
  if (thread) {
    // An upload still running after this keeps its own reference and ends
    // on its own; its batch misses the spool written below.
    if (WaitForSingleObject(thread, kStopWaitMs) != WAIT_OBJECT_0) {
      LOG(WARNING) << "[telemetry] uploader still busy at stop";
    }
    // Closes only the handle; a thread that is still running carries on.
    CloseHandle(thread);
  }
  try {
    WriteSpool();
  } catch (const std::exception& e) {
    LOG(ERROR) << "[telemetry] spool not written at stop: " << e.what();
  }
}

size_t IxoTelemetry::QueuedForTesting() {
  std::lock_guard<std::mutex> hold(lock_);
  return queue_.size();
}

}  // namespace ixo_client
