// The Folio service: its message window and timer, the worker thread and the
// two queues, the routing of the companion extension's "saveForLater."
// messages, the folder of a tab, the rename memory and the shared helpers.
// The save protocol and toasts live in ixo_folio_save.cc, the file broker in
// ixo_folio_broker.cc.
#include "ixo_folio.h"

#include <utility>

#include "ixo_json_value.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_preferences.h"
#include "ixo_reader_bridge.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

namespace {

constexpr wchar_t kWindowClass[] = L"IxoFolioMessages";
constexpr UINT kRunPostedMessage = WM_APP + 1;
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMs = 1000;
// The freshness checks compare with ">" against this and the next two limits, so an age exactly
// equal to a limit still counts as fresh.
constexpr uint64_t kTabFolderFreshMs = 3599999;
constexpr uint64_t kRenameFreshMs = 599999;
constexpr uint64_t kWriteIdleMs = 179999;
constexpr size_t kPrefixLength = 13;  // "saveForLater."

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Names Windows opens as devices whatever folder or extension they are given.
bool IsDeviceStem(std::string_view name) {
  // The stem ends at the first dot, not the last, because Windows ignores everything after it:
  // "con.tar.md" gives "con", then "CON". Trailing spaces go too, so "nul .md" is caught as "NUL".
  // Without a dot, find returns npos and substr keeps the whole name.
  const size_t dot = name.find('.');
  std::string stem(name.substr(0, dot));
  while (!stem.empty() && (stem.back() == ' ' || stem.back() == '.')) stem.pop_back();
  for (char& c : stem) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  static constexpr const char* kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kDevices) {
    if (stem == device) return true;
  }
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
         stem[3] >= '0' && stem[3] <= '9';
}

}  // namespace

std::wstring FolioPath(const std::wstring& folder, const std::string& name) {
  return folder + L"\\" + Utf8ToWide(name);
}

std::wstring MarkdownPathFor(const std::wstring& path) {
  const size_t dot = path.rfind(L'.');
  // A dot counts as an extension only when it follows the last backslash. "C:\a\page.mhtml"
  // becomes "C:\a\page.md", while "C:\a.b\page" keeps its folder intact and becomes
  // "C:\a.b\page.md".
  const size_t slash = path.rfind(L'\\');
  std::wstring base = path;
  if (dot != std::wstring::npos && (slash == std::wstring::npos || slash < dot)) {
    base = path.substr(0, dot);
  }
  return base + L".md";
}

// Accepts a bare file name only: separators would lead out of the folder, a colon can name a drive
// or an alternate stream, and a null would cut the path short in the Windows calls. The extension
// match is case sensitive, so "Page.MD" is refused.
bool IsFolioItemName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  for (char c : name) {
    if (c == '/' || c == ':' || c == '\\' || c == '\0') return false;
  }
  const bool md = name.size() >= 3 && EndsWith(name, ".md");
  const bool mhtml = name.size() >= 6 && EndsWith(name, ".mhtml");
  if (!md && !mhtml) return false;
  // "CON.md" and "COM1.mhtml" would reach a device instead of the folder.
  return !IsDeviceStem(name);
}

std::string FrontMatterOf(std::string_view text) {
  if (text.size() <= 7 || text.substr(0, 4) != "---\n") return std::string();
  // The search starts at 3, the newline that ends the opening fence, so an empty block is found
  // too: in "---\n---\n" the match is at 3 and all 8 bytes are returned. The result includes both
  // fences. An unclosed block or CRLF line ends give an empty string.
  const size_t end = text.find("\n---\n", 3);
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 5));
}

// Drops a character cut off at the end of a byte chunk. For "a" E2 82, one continuation byte is
// stepped over, the lead E2 expects 3 bytes and only 2 are present, so "a" is returned. With E2 82
// AC all 3 are present and nothing is cut.
std::string TrimToUtf8Boundary(std::string_view bytes) {
  size_t i = bytes.size();
  int continuation = 0;
  while (i > 0 && continuation < 4) {
    const unsigned char c = static_cast<unsigned char>(bytes[i - 1]);
    if (c < 0x80 || c > 0xBF) break;
    --i;
    ++continuation;
  }
  // Four continuation bytes in a row, or no byte before them, cannot be the start of a cut
  // character, so the input is returned unchanged rather than trimmed by guesswork.
  if (continuation == 4 || i == 0) return std::string(bytes);
  const unsigned char lead = static_cast<unsigned char>(bytes[i - 1]);
  const size_t expected = lead >= 0xC0 && lead <= 0xDF   ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF7 ? 4
                                                         : 1;
  const size_t present = bytes.size() - (i - 1);
  if (present < expected) return std::string(bytes.substr(0, i - 1));
  return std::string(bytes);
}

std::string UniqueName(const std::string& base,
                       const std::function<bool(const std::string&)>& taken) {
  if (!taken(base)) return base;
  // Numbering starts at 2: with "Note" and "Note 2" taken, the result is "Note 3". The loop has no
  // upper bound, so the predicate must turn false for some candidate.
  for (uint64_t n = 2;; ++n) {
    std::string candidate = base + " " + std::to_string(n);
    if (!taken(candidate)) return candidate;
  }
}

bool HasHighlights(std::string_view text) {
  constexpr std::string_view kHeading = "\n## Highlights\n";
  const size_t at = text.find(kHeading);
  // An entry counts only after the section heading, so a "### Highlight" earlier in the text does
  // not make this true, and neither does an empty section.
  return at != std::string_view::npos &&
         text.find("### Highlight", at + kHeading.size()) != std::string_view::npos;
}

bool IsWebUrl(std::string_view url) {
  auto starts = [&](std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
      char c = url[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != scheme[i]) return false;
    }
    return true;
  };
  return starts("http://") || starts("https://");
}

std::string FolioErrorJson(std::string_view code) {
  base::DictValue dict;
  dict.Set("error", code);
  std::string out;
  WriteJson(dict, &out);
  return out;
}

// --- Lifecycle -------------------------------------------------------------------------

IxoFolio::IxoFolio(IxoFolioHost& host, TickClock clock)
    : host_(host), clock_(std::move(clock)), alive_(std::make_shared<IxoFolio*>(this)) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &IxoFolio::WindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kWindowClass;
  RegisterClassExW(&wc);  // Already registered by an earlier service: fine.
  window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  // The pointer is stored only after creation, so messages sent while the window is being created
  // find null in WindowProc and take the default path.
  if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Auto-reset and initially unsignalled: a signal stays set until one wait consumes it, which
  // WorkerLoop relies on.
  wake_event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (wake_event_) worker_ = CreateThread(nullptr, 0, &IxoFolio::WorkerMain, this, 0, nullptr);
  if (!window_ || !worker_) LOG(ERROR) << "[Folio] service could not start; saves are refused";
}

IxoFolio::~IxoFolio() {
  *alive_ = nullptr;
  {
    // Setting the flag and emptying the queue under one lock means that at most the job already
    // running is waited for. The event then wakes a worker that is asleep so it can see the flag.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  if (wake_event_) SetEvent(wake_event_);
  if (worker_) {
    // A running job holds `this` to post its completion: it must end first,
    // however slow the disk it lists, reads or moves to the Recycle Bin.
    if (WaitForSingleObject(worker_, 5000) == WAIT_TIMEOUT) {
      LOG(WARNING) << "[Folio] shutdown waits for a running job";
      WaitForSingleObject(worker_, INFINITE);
    }
    CloseHandle(worker_);
  }
  if (wake_event_) CloseHandle(wake_event_);
  // Writes never finished leave temporary files behind. The worker has ended by now, and the
  // handle is closed first because an open one can make the delete fail.
  for (auto& [token, write] : writes_) {
    if (write.file != INVALID_HANDLE_VALUE) CloseHandle(write.file);
    DeleteFileW(write.temp_path.c_str());
  }
  if (window_) {
    KillTimer(window_, kTickTimer);
    // Clearing the pointer before DestroyWindow sends the messages of the destruction to the
    // default handler instead of a half-destroyed object.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

// Ages are unsigned differences of this clock, so it must not run backwards: a stamp later than
// now would wrap to a huge age and count as expired.
uint64_t IxoFolio::Now() const { return clock_ ? clock_() : GetTickCount64(); }

void IxoFolio::Reply(int64_t reply_handle, const std::string& json) {
  host_.Reply(reply_handle, json);
}

// --- Window, timer and queues ----------------------------------------------------------

LRESULT CALLBACK IxoFolio::WindowProc(HWND window, UINT message, WPARAM wparam,
                                      LPARAM lparam) noexcept {
  auto* self = reinterpret_cast<IxoFolio*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self || (message != kRunPostedMessage && message != WM_TIMER)) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  if (message == WM_TIMER && wparam != kTickTimer) return DefWindowProcW(window, message, wparam, lparam);
  // An exception must not leave a noexcept window procedure, as that would end the process.
  try {
    if (message == kRunPostedMessage) {
      self->RunPosted();
    } else {
      self->OnTick();
    }
  } catch (const std::exception& e) {
    LOG(ERROR) << "[Folio] " << e.what();
  }
  return 0;
}

DWORD WINAPI IxoFolio::WorkerMain(void* self) noexcept {
  try {
    static_cast<IxoFolio*>(self)->WorkerLoop();
  } catch (const std::exception& e) {
    LOG(ERROR) << "[Folio] worker: " << e.what();
  }
  return 0;
}

void IxoFolio::WorkerLoop() {
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      if (!jobs_.empty()) {
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
    }
    // The job runs with the mutex released. PostJob and PostToUi take the same non-recursive
    // mutex, so a job calling either would deadlock otherwise.
    if (job) {
      job();
    } else {
      // No wake-up is lost between the empty check and this wait: a SetEvent in that gap leaves
      // the event signalled and the wait returns at once. Several posts may merge into one signal,
      // which is enough because the loop empties the queue before waiting again.
      WaitForSingleObject(wake_event_, INFINITE);
    }
  }
}

void IxoFolio::PostJob(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  if (wake_event_) SetEvent(wake_event_);
}

void IxoFolio::PostToUi(std::function<void()> done) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Once shutdown has begun, completions are dropped, so no new callback is queued for a service
    // that is going away.
    if (stopping_) return;
    replies_.push_back(std::move(done));
  }
  if (window_) PostMessageW(window_, kRunPostedMessage, 0, 0);
}

void IxoFolio::RunPosted() {
  // One message drains the whole queue, so the messages of later completions may find it empty and
  // return. Each callback runs unlocked and may therefore post again.
  for (;;) {
    std::function<void()> done;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (replies_.empty()) return;
      done = std::move(replies_.front());
      replies_.pop_front();
    }
    done();
  }
}

void IxoFolio::UpdateTick() {
  // The timer runs only while a pending save or an open write could expire. Calling this with
  // nothing changed does nothing, so it can follow any change to either map.
  const bool active = !pending_saves_.empty() || !writes_.empty();
  if (active == tick_armed_ || !window_) return;
  tick_armed_ = active;
  if (active) {
    SetTimer(window_, kTickTimer, kTickMs, nullptr);
  } else {
    KillTimer(window_, kTickTimer);
  }
}

void IxoFolio::OnTick() {
  const uint64_t now = Now();
  // The expired ids are copied out first, so that finishing a save cannot disturb the map while it
  // is being walked.
  std::vector<std::string> expired;
  for (const auto& [id, save] : pending_saves_) {
    if (save.deadline_ms <= now) expired.push_back(id);
  }
  for (const std::string& id : expired) FinishSave(id, false);
  for (auto it = writes_.begin(); it != writes_.end();) {
    if (now - it->second.last_touch_ms > kWriteIdleMs) {
      LOG(INFO) << "[Folio] broker write swept";
      DiscardWrite(it->second);
      it = writes_.erase(it);
    } else {
      ++it;
    }
  }
  UpdateTick();
}

// --- Folders ---------------------------------------------------------------------------

void IxoFolio::RememberTabFolder(int tab, const std::string& profile_id) {
  const uint64_t now = Now();
  for (auto it = tab_folders_.begin(); it != tab_folders_.end();) {
    it = now - it->second.stamp_ms > kTabFolderFreshMs ? tab_folders_.erase(it) : std::next(it);
  }
  tab_folders_[tab] =
      TabFolder{Utf8ToWide(host_.Preferences().EffectiveSaveForLaterFolder(profile_id)), now};
}

// A fresh remembered folder wins, even if the preference has changed since or the tab is gone.
// Next comes the profile of the tab's window, then that of the active window.
std::wstring IxoFolio::FolderForTab(std::optional<int> tab) {
  IxoPreferences& preferences = host_.Preferences();
  if (tab) {
    auto it = tab_folders_.find(*tab);
    if (it != tab_folders_.end() && Now() - it->second.stamp_ms <= kTabFolderFreshMs) {
      return it->second.folder;
    }
    if (std::optional<IxoFolioHost::TabRecord> info = host_.TabInfo(*tab)) {
      return Utf8ToWide(
          preferences.EffectiveSaveForLaterFolder(host_.WindowProfileId(info->window)));
    }
  }
  return Utf8ToWide(
      preferences.EffectiveSaveForLaterFolder(host_.WindowProfileId(host_.ActiveWindowId())));
}

ixo_framework::WindowId IxoFolio::WindowForTab(std::optional<int> tab) {
  if (tab) {
    if (std::optional<IxoFolioHost::TabRecord> info = host_.TabInfo(*tab)) return info->window;
  }
  return host_.ActiveWindowId();
}

// --- Rename memory ---------------------------------------------------------------------

void IxoFolio::RecordArchiveRename(const std::wstring& from, const std::wstring& to) {
  const uint64_t now = Now();
  for (auto it = renames_.begin(); it != renames_.end();) {
    it = now - it->second.stamp_ms > kRenameFreshMs ? renames_.erase(it) : std::next(it);
  }
  renames_[from] = Rename{to, now};
  // Writes still open are redirected at once, so that they end at the new name instead of
  // recreating the old one.
  for (auto& [token, write] : writes_) {
    if (write.target_path == from) write.target_path = to;
  }
  if (finishing_writes_.count(from)) return;
  PostJob([from, to] { FollowArchiveRename(from, to); });
}

std::wstring IxoFolio::ResolveRenameChain(const std::wstring& path) {
  const uint64_t now = Now();
  std::wstring result = path;
  // With a renamed to b and b to c, a resolves to c. The limit of four hops also ends a cycle such
  // as a to b and back to a.
  for (int hop = 0; hop < 4; ++hop) {
    auto it = renames_.find(result);
    if (it == renames_.end() || now - it->second.stamp_ms > kRenameFreshMs) break;
    // A Markdown file at this name means the name is in use, perhaps by a newer page, so an older
    // rename must not lead away from it.
    if (Exists(MarkdownPathFor(result))) break;
    result = it->second.to_path;
  }
  return result;
}

// --- Routing ---------------------------------------------------------------------------

bool IxoFolio::HandleMessage(int64_t reply, const std::string& sender, const std::string& type,
                             const std::string& payload) {
  // False tells the caller that the message belongs to someone else; once the prefix matches, the
  // result is true even for a refused sender or an unknown type.
  if (type.size() < kPrefixLength || type.compare(0, kPrefixLength, "saveForLater.") != 0) {
    return false;
  }
  const std::string suffix = type.substr(kPrefixLength);
  if (sender != kCompanionExtensionId) {
    LOG(WARNING) << "[Folio] " << type << " refused: sender=" << sender << " enabled=1";
    // A refusal keeps the reply shape of the message type, so the sender reads a plain "no" where
    // it expects a flag and an error elsewhere.
    if (suffix == "saveResult") {
      Reply(reply, R"({"accepted":false})");
    } else if (suffix == "getArmed") {
      Reply(reply, R"({"armed":false,"enabled":false})");
    } else if (suffix == "videoArticles") {
      Reply(reply, R"({"available":false})");
    } else {
      Reply(reply, FolioErrorJson("unavailable"));
    }
    return true;
  }
  using Handler = void (IxoFolio::*)(int64_t, const std::string&);
  static const std::map<std::string, Handler> kHandlers = {
      {"toast", &IxoFolio::OnToast},
      {"trigger", &IxoFolio::OnTrigger},
      {"saveResult", &IxoFolio::OnSaveResult},
      {"fs.list", &IxoFolio::OnList},
      {"fs.read", &IxoFolio::OnRead},
      {"fs.writeText", &IxoFolio::OnWriteText},
      {"fs.writeBegin", &IxoFolio::OnWriteBegin},
      {"fs.writeChunk", &IxoFolio::OnWriteChunk},
      {"fs.writeEnd", &IxoFolio::OnWriteEnd},
      {"fs.rename", &IxoFolio::OnRename},
      {"delete", &IxoFolio::OnDelete},
      {"reveal", &IxoFolio::OnReveal},
  };
  if (auto it = kHandlers.find(suffix); it != kHandlers.end()) {
    (this->*(it->second))(reply, payload);
  } else if (suffix == "getArmed") {
    OnGetArmed(reply);
  } else if (suffix == "highlight") {
    OnHighlight(reply);
  } else if (suffix == "videoArticles") {
    Reply(reply, R"({"available":false})");
  } else if (suffix == "videoGist") {
    Reply(reply, FolioErrorJson("unavailable"));
  } else {
    LOG(WARNING) << "[Folio] unknown message " << type;
    Reply(reply, FolioErrorJson("unknown_type"));
  }
  return true;
}

// --- Extension pages -------------------------------------------------------------------

void IxoFolio::OpenLibrary() {
  // Window id 0 stands for no active window; then, as in an incognito window, nothing opens.
  const ixo_framework::WindowId window = host_.ActiveWindowId();
  if (window == 0 || host_.IsIncognitoWindow(window)) return;
  host_.OpenTab("chrome-extension://" + std::string(kCompanionExtensionId) + "/library.html");
}

void IxoFolio::OpenTriggers() {
  host_.OpenTab("chrome-extension://" + std::string(kCompanionExtensionId) + "/triggers.html");
}

}  // namespace ixo_client
