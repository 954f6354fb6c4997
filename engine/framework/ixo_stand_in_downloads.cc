// The stand-in engine's downloads: its Chromium saves what the pages download
// into the profile folder's "Downloads", and the engine keeps each download's
// progress, speed and end for the client's lists and commands. Pausing is not
// in the browser's protocol, so pause and resume go through the browser's own
// downloads page; a download the browser gives up (a folder it cannot write,
// a lost browser) is reported as interrupted. A finished file is opened or
// shown through the desktop shell. The list outlives the run: it is kept in
// the profile folder and read back at the next start, when a file no longer
// on disk shows as gone.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdio>

#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"
#include "ixo_stand_in_visits.h"

namespace ixo_engine {
namespace {

double NowSeconds() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (static_cast<double>(ticks) - 116444736000000000.0) / 1e7;
}

constexpr wchar_t kDownloadsFile[] = L"\\StandInDownloads.jsonl";
// A corrupt or foreign file is read no further than this.
constexpr size_t kMaxDownloadsFileBytes = 4 << 20;

std::string ReadListFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string text;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0 &&
      static_cast<uint64_t>(size.QuadPart) <= kMaxDownloadsFileBytes) {
    text.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr)) read = 0;
    text.resize(read);
  }
  CloseHandle(file);
  return text;
}

// Written beside and moved over the old file, so that a cut-off write
// leaves the last whole list.
bool ReplaceListFile(const std::wstring& path, const std::string& text) {
  const std::wstring temp = path + L".new";
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written,
                            nullptr) &&
                  written == text.size();
  CloseHandle(file);
  if (!ok || !MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(temp.c_str());
    return false;
  }
  return true;
}

std::string Whole(double value) { return std::to_string(static_cast<int64_t>(value)); }

}  // namespace

// Wine maps the Unix file system; the browser runs on the Unix side.
std::string HostPath(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  auto to_unix = reinterpret_cast<ToUnix>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  if (!to_unix) return {};
  char* unix_path = to_unix(path.c_str());
  if (!unix_path) return {};
  std::string out = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return out;
}

void IxoStandInFramework::PageEvents::OnDownload(const ChromiumDownload& download) {
  framework_->ApplyDownload(download);
}

void IxoStandInFramework::AllowDownloads() {
  if (!chromium_ || options_.profile_dir.empty()) return;
  download_dir_ = options_.profile_dir + L"\\Downloads";
  CreateDirectoryW(options_.profile_dir.c_str(), nullptr);
  CreateDirectoryW(download_dir_.c_str(), nullptr);
  const std::string host = HostPath(download_dir_);
  if (host.empty() || !chromium_->AllowDownloads(host)) {
    std::fprintf(stderr, "[engine] downloads are not allowed into %s\n", Utf8Of(download_dir_).c_str());
    std::fflush(stderr);
    download_dir_.clear();
    return;
  }
  LoadDownloads();
}

void IxoStandInFramework::LoadDownloads() {
  if (downloads_loaded_ || options_.profile_dir.empty()) return;
  downloads_loaded_ = true;
  const std::string text = ReadListFile(options_.profile_dir + kDownloadsFile);
  downloads_written_ = text;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string error;
    const std::optional<FlatJsonObject> line =
        ParseFlatJsonObject(std::string_view(text).substr(start, end - start), &error);
    start = end + 1;
    if (!line) continue;
    auto str = [&](const char* name) {
      auto it = line->find(name);
      return it != line->end() && it->second.type == FlatJsonValue::Type::kString
                 ? it->second.text
                 : std::string();
    };
    auto num = [&](const char* name) {
      auto it = line->find(name);
      return it != line->end() && it->second.type == FlatJsonValue::Type::kNumber
                 ? it->second.number
                 : 0.0;
    };
    DownloadModel d;
    d.guid = str("guid");
    d.state = str("state");
    // A download the last run left running was cut off when it ended.
    if (d.state == "in_progress") d.state = "interrupted";
    if (d.guid.empty() || FindDownload(d.guid) ||
        (d.state != "complete" && d.state != "cancelled" && d.state != "interrupted")) {
      continue;
    }
    d.id = next_download_++;
    d.url = str("url");
    d.name = str("name");
    d.profile = str("profile");
    const double window = num("window");
    d.window = window >= 1 && window <= 9007199254740992.0 ? static_cast<WindowId>(window) : 0;
    d.received = std::max(num("received"), 0.0);
    d.total = std::max(num("total"), 0.0);
    d.end_time = std::max(num("endTime"), 0.0);
    downloads_.push_back(std::move(d));
  }
}

void IxoStandInFramework::SaveDownloads() {
  if (!downloads_loaded_ || options_.profile_dir.empty()) return;
  std::string text;
  for (const DownloadModel& d : downloads_) {
    if (d.incognito) continue;
    text += "{\"guid\":" + JsonQuote(d.guid) + ",\"url\":" + JsonQuote(d.url) +
            ",\"name\":" + JsonQuote(d.name) + ",\"profile\":" + JsonQuote(d.profile) +
            ",\"window\":" + std::to_string(d.window) + ",\"state\":" + JsonQuote(d.state) +
            ",\"received\":" + Whole(d.received) + ",\"total\":" + Whole(d.total) +
            ",\"endTime\":" + Whole(d.end_time) + "}\n";
  }
  if (text == downloads_written_) return;
  if (ReplaceListFile(options_.profile_dir + kDownloadsFile, text)) downloads_written_ = text;
}

IxoStandInFramework::DownloadModel* IxoStandInFramework::FindDownload(const std::string& guid) {
  for (DownloadModel& d : downloads_)
    if (d.guid == guid) return &d;
  return nullptr;
}

void IxoStandInFramework::ApplyDownload(const ChromiumDownload& event) {
  DownloadModel* d = FindDownload(event.guid);
  const DWORD now = GetTickCount();
  if (!d) {
    DownloadModel made;
    made.id = next_download_++;
    made.guid = event.guid;
    made.url = event.url;
    made.name = event.name;
    if (WindowModel* w = event.tab ? WindowOfTab(event.tab) : nullptr) {
      made.window = w->id;
      made.profile = w->profile;
      made.incognito = w->incognito;
    }
    made.state = "in_progress";
    made.last_tick = now;
    downloads_.push_back(std::move(made));
    d = &downloads_.back();
    Event("{\"event\":\"download\",\"guid\":" + JsonQuote(d->guid) + ",\"state\":\"in_progress\"}");
    SaveDownloads();
  }
  if (event.state == "inProgress") {
    if (event.received > d->received && now > d->last_tick)
      d->speed = (event.received - d->received) * 1000.0 / (now - d->last_tick);
    if (event.received > 0 || event.total > 0) {
      if (d->progress_events > 0) d->longest_gap_ms = std::max(d->longest_gap_ms, now - d->last_tick);
      d->received = event.received;
      d->total = event.total;
      d->last_tick = now;
      ++d->progress_events;
    }
    return;
  }
  if (d->state != "in_progress") return;
  d->speed = 0;
  d->paused = false;
  d->end_time = NowSeconds();
  if (event.state == "completed") {
    d->received = event.received;
    d->total = event.total;
    d->state = "complete";
  } else {
    // Given up without our asking: the file could not be written.
    d->state = d->cancel_asked ? "cancelled" : "interrupted";
  }
  Event("{\"event\":\"download\",\"guid\":" + JsonQuote(d->guid) + ",\"state\":\"" + d->state +
        "\"}");
  SaveDownloads();
}

void IxoStandInFramework::InterruptDownloads(const std::string& why) {
  int interrupted = 0;
  for (DownloadModel& d : downloads_) {
    if (d.state != "in_progress") continue;
    d.state = "interrupted";
    d.speed = 0;
    d.paused = false;
    d.end_time = NowSeconds();
    ++interrupted;
  }
  if (interrupted) {
    std::fprintf(stderr, "[engine] %d download(s) interrupted: %s\n", interrupted, why.c_str());
    std::fflush(stderr);
    SaveDownloads();
  }
}

std::wstring IxoStandInFramework::DownloadPath(const DownloadModel& d) const {
  // The browser saves under the suggested name, which never holds a separator.
  if (download_dir_.empty() || d.name.empty() || d.name.find_first_of("/\\") != std::string::npos ||
      d.name == "." || d.name == "..") {
    return {};
  }
  return download_dir_ + L"\\" + WideOf(d.name);
}

bool IxoStandInFramework::OpenDownloadInShell(const std::string& verb, const DownloadModel& d) {
  const std::wstring path = DownloadPath(d);
  if (d.state != "complete" || path.empty() ||
      GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return false;
  }
  bool taken = false;
  if (shell_open_) {
    taken = shell_open_(verb, path);
  } else if (verb == "open") {
    taken = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", path.c_str(), nullptr,
                                                    nullptr, SW_SHOWNORMAL)) > 32;
  } else {
    const std::wstring select = L"/select,\"" + path + L"\"";
    taken = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", L"explorer.exe",
                                                    select.c_str(), nullptr, SW_SHOWNORMAL)) > 32;
  }
  Event("{\"event\":\"downloadShell\",\"verb\":" + JsonQuote(verb) +
        ",\"path\":" + JsonQuote(Utf8Of(path)) + ",\"taken\":" + (taken ? "true" : "false") +
        "}");
  return taken;
}

std::string IxoStandInFramework::DownloadListJson(WindowId window, bool window_only) {
  const WindowModel* w = FindWindow(window);
  std::string out = "[";
  if (!w) return "[]";
  bool moved = false;
  for (DownloadModel& d : downloads_) {
    // The last run's downloads belong to the window restored from theirs.
    if (window_only && d.window != window && w->restored_from != 0 &&
        d.window == w->restored_from && d.profile == w->profile) {
      d.window = window;
      moved = true;
    }
    // An incognito window's downloads stay off the profile's regular list;
    // the incognito side sees both, as the engine's own downloads page does.
    if (window_only ? d.window != window
                    : d.profile != w->profile || (d.incognito && !w->incognito)) {
      continue;
    }
    const std::wstring path = DownloadPath(d);
    const bool exists = !path.empty() && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (out.size() > 1) out += ",";
    out += "{\"id\":" + std::to_string(d.id) + ",\"guid\":" + JsonQuote(d.guid) +
           ",\"name\":" + JsonQuote(d.name) + ",\"host\":" + JsonQuote(VisitStore::HostOf(d.url)) +
           ",\"path\":" + JsonQuote(Utf8Of(path)) + ",\"url\":" + JsonQuote(d.url) +
           ",\"state\":\"" + d.state + "\",\"paused\":" +
           (d.paused ? "true" : "false") + ",\"exists\":" +
           (d.state != "complete" || exists ? "true" : "false") +
           ",\"received\":" + std::to_string(static_cast<int64_t>(d.received)) +
           ",\"total\":" + std::to_string(static_cast<int64_t>(d.total)) +
           ",\"speed\":" + std::to_string(static_cast<int64_t>(d.speed)) +
           ",\"endTime\":" + std::to_string(static_cast<int64_t>(d.end_time)) +
           ",\"danger\":\"normal\",\"progressEvents\":" + std::to_string(d.progress_events) + "}";
  }
  if (moved) SaveDownloads();
  return out + "]";
}

const char* IxoStandInFramework::ListDownloadsJson(WindowId window) {
  answer_ = DownloadListJson(window, false);
  return answer_.c_str();
}

const char* IxoStandInFramework::ListWindowDownloadsJson(WindowId window) {
  answer_ = DownloadListJson(window, true);
  return answer_.c_str();
}

bool IxoStandInFramework::ControlDownloadModel(const char* operation, DownloadModel* d,
                                               const std::string& action) {
  if (Refusing(operation, !d)) return false;
  if (action == "cancel" && d->state == "in_progress") {
    d->cancel_asked = true;
    if (chromium_) chromium_->CancelDownload(d->guid);
    return true;
  }
  if (action == "remove" && d->state != "in_progress") {
    const std::string guid = d->guid;
    downloads_.erase(std::remove_if(downloads_.begin(), downloads_.end(),
                                    [&](const DownloadModel& m) { return m.guid == guid; }),
                     downloads_.end());
    SaveDownloads();
    return true;
  }
  if ((action == "open" || action == "show") && OpenDownloadInShell(action, *d)) return true;
  if ((action == "pause" || action == "resume") && d->state == "in_progress" &&
      d->paused != (action == "pause") && chromium_ &&
      chromium_->SetDownloadPaused(d->url, d->name, action == "pause")) {
    d->paused = action == "pause";
    d->speed = 0;
    Event("{\"event\":\"download\",\"guid\":" + JsonQuote(d->guid) + ",\"state\":\"" +
          (d->paused ? "paused" : "in_progress") + "\"}");
    return true;
  }
  return Refuse(operation);
}

bool IxoStandInFramework::ControlDownload(WindowId window, const char* guid, const char* action) {
  DownloadModel* d = guid ? FindDownload(guid) : nullptr;
  const WindowModel* w = FindWindow(window);
  if (d && (!w || d->profile != w->profile)) d = nullptr;
  return ControlDownloadModel("ControlDownload", d, action ? action : "");
}

void IxoStandInFramework::RunDownloadCommand(int64_t window, int32_t download_id,
                                             const char* command) {
  RunDownloadAction(static_cast<WindowId>(window), download_id, command);
}

void IxoStandInFramework::RunDownloadAction(WindowId window, int32_t download_id,
                                            const char* action) {
  DownloadModel* d = nullptr;
  for (DownloadModel& m : downloads_)
    if (m.id == download_id) d = &m;
  const WindowModel* w = FindWindow(window);
  if (d && (!w || d->profile != w->profile)) d = nullptr;
  ControlDownloadModel("RunDownloadAction", d, action ? action : "");
}

}  // namespace ixo_engine
