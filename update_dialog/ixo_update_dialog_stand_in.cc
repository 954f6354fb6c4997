// Stand-in update library for tests, loaded by the browser as WinSparkle.dll.
// It keeps what the browser hands it and, on an interactive check, reads the
// feed on a thread of its own, reports whether a newer release exists,
// downloads the installer and hands it to the browser's run-installer
// callback; when the browser declines it, the library starts it itself if
// the installer passes its own signature check. Environment:
//   IXO_UPDATE_DIALOG_TRANSCRIPT  file that gets one line per call and step
//   IXO_UPDATE_DIALOG_BEHAVIOUR   comma-separated: "reject_key" (refuse the
//                                 update key), "skip" (the user skips a found
//                                 update), "decline" (found, not installed),
//                                 "no_own_start" (an installer the browser
//                                 declines is not started by the library)
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

#include "ixo_http.h"
#include "ixo_text_conversion.h"
#include "ixo_update_cache.h"

namespace {

using VoidFn = void(__cdecl*)();
using IntFn = int(__cdecl*)();
using RunInstallerFn = int(__cdecl*)(const wchar_t*);

std::mutex g_lock;
std::string g_appcast_url;
std::string g_app_version;
std::string g_key;
VoidFn g_shutdown_request = nullptr;
IntFn g_can_shutdown = nullptr;
VoidFn g_did_find = nullptr;
VoidFn g_did_not_find = nullptr;
VoidFn g_skipped = nullptr;
RunInstallerFn g_run_installer = nullptr;
HANDLE g_worker = nullptr;

std::string Env(const char* name) {
  char buffer[4096];
  const DWORD n = GetEnvironmentVariableA(name, buffer, sizeof(buffer));
  return n > 0 && n < sizeof(buffer) ? std::string(buffer, n) : std::string();
}

bool Behaves(const std::string& word) {
  std::stringstream text(Env("IXO_UPDATE_DIALOG_BEHAVIOUR"));
  std::string item;
  while (std::getline(text, item, ',')) {
    if (item == word) return true;
  }
  return false;
}

void Note(const std::string& line) {
  const std::string path = Env("IXO_UPDATE_DIALOG_TRANSCRIPT");
  if (path.empty()) return;
  std::lock_guard<std::mutex> guard(g_lock);
  if (FILE* f = std::fopen(path.c_str(), "ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

std::wstring DownloadPath(const std::string& url) {
  wchar_t temp[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  std::wstring dir = std::wstring(temp, n) + L"ixo-update-dialog";
  CreateDirectoryW(dir.c_str(), nullptr);
  std::string name = url.substr(url.rfind('/') + 1);
  const size_t query = name.find('?');
  if (query != std::string::npos) name.resize(query);
  if (name.empty()) name = "download";
  if (name.size() < 4 || name.substr(name.size() - 4) != ".exe") name += ".exe";
  return dir + L"\\" + ixo_client::Utf8ToWide(name);
}

void RunCheck() {
  std::string feed;
  std::string version;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    feed = g_appcast_url;
    version = g_app_version;
  }
  const ixo_client::HttpResponse answer =
      ixo_client::HttpRequest(L"GET", feed, L"", "", 16ull * 1024 * 1024);
  if (!answer.ok || answer.status != 200) {
    Note("feed error " + std::to_string(answer.status));
    return;
  }
  const std::optional<ixo_client::UpdateOffer> offer =
      ixo_client::ParseAppcast(answer.body, "windows-x64");
  if (!offer || ixo_client::CompareVersions(offer->version, version) <= 0) {
    Note("no update");
    if (g_did_not_find) g_did_not_find();
    return;
  }
  Note("found " + offer->version);
  if (g_did_find) g_did_find();
  if (Behaves("skip")) {
    Note("skipped");
    if (g_skipped) g_skipped();
    return;
  }
  if (Behaves("decline")) return;
  Note("download " + offer->url);
  const ixo_client::HttpResponse download =
      ixo_client::HttpRequest(L"GET", offer->url, L"", "", 256ull * 1024 * 1024);
  if (!download.ok || download.status != 200) {
    Note("download error " + std::to_string(download.status));
    return;
  }
  const std::wstring path = DownloadPath(offer->url);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  const bool saved = file != INVALID_HANDLE_VALUE &&
                     WriteFile(file, download.body.data(), static_cast<DWORD>(download.body.size()),
                               &written, nullptr) &&
                     written == download.body.size();
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!saved) {
    Note("download not saved");
    return;
  }
  int handled = 0;
  if (g_run_installer) {
    handled = g_run_installer(path.c_str());
    Note("run installer " + std::to_string(handled));
  }
  if (handled < 0) return;
  if (handled > 0) {
    // The browser started it: the library asks it to quit.
    if (g_shutdown_request && (!g_can_shutdown || g_can_shutdown())) g_shutdown_request();
    return;
  }
  if (Behaves("no_own_start")) {
    Note("left alone");
    return;
  }
  // Left to the library: it starts only what its own signature check passes.
  std::string key;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    key = g_key;
  }
  HANDLE verified = ixo_client::OpenVerifiedInstaller(path, download.body.size(),
                                                      offer->ed_signature, key);
  if (verified == INVALID_HANDLE_VALUE) {
    Note("library refused the installer");
    return;
  }
  CloseHandle(verified);
  if (g_can_shutdown && !g_can_shutdown()) return;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOASYNC;
  info.lpFile = path.c_str();
  info.nShow = SW_SHOWDEFAULT;
  if (ShellExecuteExW(&info)) {
    Note("library started the installer");
    if (g_shutdown_request) g_shutdown_request();
  }
}

DWORD WINAPI CheckThread(void*) {
  try {
    RunCheck();
  } catch (...) {
    Note("check failed");
  }
  return 0;
}

void WaitForWorker() {
  HANDLE worker = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    worker = g_worker;
    g_worker = nullptr;
  }
  if (!worker) return;
  WaitForSingleObject(worker, 30000);
  CloseHandle(worker);
}

}  // namespace

extern "C" {

__declspec(dllexport) void __cdecl win_sparkle_set_appcast_url(const char* url) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_appcast_url = url ? url : "";
}

__declspec(dllexport) void __cdecl win_sparkle_set_app_details(const wchar_t* company,
                                                               const wchar_t* app,
                                                               const wchar_t* version) {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_app_version = ixo_client::WideToUtf8(version ? version : L"");
  }
  Note("app details " + ixo_client::WideToUtf8(company ? company : L"") + "|" +
       ixo_client::WideToUtf8(app ? app : L"") + "|" + g_app_version);
}

__declspec(dllexport) int __cdecl win_sparkle_set_eddsa_public_key(const char* key) {
  Note(std::string("key ") + (key ? key : ""));
  if (Behaves("reject_key")) return 0;
  std::lock_guard<std::mutex> guard(g_lock);
  g_key = key ? key : "";
  return 1;
}

__declspec(dllexport) void __cdecl win_sparkle_set_automatic_check_for_updates(int state) {
  Note("automatic " + std::to_string(state));
}

__declspec(dllexport) void __cdecl win_sparkle_set_can_shutdown_callback(IntFn callback) {
  g_can_shutdown = callback;
}

__declspec(dllexport) void __cdecl win_sparkle_set_shutdown_request_callback(VoidFn callback) {
  g_shutdown_request = callback;
}

__declspec(dllexport) void __cdecl win_sparkle_set_did_find_update_callback(VoidFn callback) {
  g_did_find = callback;
}

__declspec(dllexport) void __cdecl win_sparkle_set_did_not_find_update_callback(VoidFn callback) {
  g_did_not_find = callback;
}

__declspec(dllexport) void __cdecl win_sparkle_set_update_skipped_callback(VoidFn callback) {
  g_skipped = callback;
}

__declspec(dllexport) void __cdecl win_sparkle_set_user_run_installer_callback(
    RunInstallerFn callback) {
  g_run_installer = callback;
}

__declspec(dllexport) void __cdecl win_sparkle_init() { Note("init"); }

__declspec(dllexport) void __cdecl win_sparkle_check_update_with_ui() {
  Note("check with ui");
  WaitForWorker();
  HANDLE worker = CreateThread(nullptr, 0, &CheckThread, nullptr, 0, nullptr);
  std::lock_guard<std::mutex> guard(g_lock);
  g_worker = worker;
}

__declspec(dllexport) void __cdecl win_sparkle_cleanup() {
  WaitForWorker();
  Note("cleanup");
}

}  // extern "C"
