/*
 * Runs the updater on top of WinSparkle.dll and a cache holding one verified installer.
 * StartUpdater loads and configures the library, then a worker checks the cache for an installer
 * left by an earlier run. When the library has downloaded an installer, RunInstaller files it in
 * the cache, checks it against the feed and starts it. A later CheckForUpdates prefers the cached
 * installer and falls back to the library's own check. Workers and library callbacks reach the UI
 * only by posting messages, and share the function table, two atomic flags and the cache
 * directory.
 */
#include "ixo_updater.h"

#include <shellapi.h>

#include <atomic>
#include <mutex>

#include "ixo_http.h"
#include "ixo_identity.h"
#include "ixo_logging.h"
#include "ixo_text_conversion.h"
#include "ixo_window_boundary.h"

#ifndef IXO_UPDATE_KEY
#error "IXO_UPDATE_KEY names the update key of the build"
#endif

namespace ixo_client {

namespace {

constexpr UINT kMsgLibraryCheck = WM_APP + 1;
constexpr wchar_t kMessageWindowClass[] = L"IxoUpdaterMessages";

using SetAppcastUrlFn = void(__cdecl*)(const char*);
using SetAppDetailsFn = void(__cdecl*)(const wchar_t*, const wchar_t*, const wchar_t*);
using SetKeyFn = int(__cdecl*)(const char*);
using SetIntFn = void(__cdecl*)(int);
using CanShutdownFn = int(__cdecl*)();
using VoidFn = void(__cdecl*)();
using SetCanShutdownFn = void(__cdecl*)(CanShutdownFn);
using SetVoidCallbackFn = void(__cdecl*)(VoidFn);
using RunInstallerFn = int(__cdecl*)(const wchar_t*);
using SetRunInstallerFn = void(__cdecl*)(RunInstallerFn);

// A non-null module means the library is loaded and its required exports are bound, because
// LoadUpdateLibrary assigns the global copy only after that check. The automatic-check, find,
// not-found, skipped and run-installer pointers may still be null and are tested before use.
struct Library {
  HMODULE module = nullptr;
  SetAppcastUrlFn set_appcast_url = nullptr;
  SetAppDetailsFn set_app_details = nullptr;
  SetKeyFn set_eddsa_public_key = nullptr;
  SetIntFn set_automatic_check = nullptr;
  SetCanShutdownFn set_can_shutdown_callback = nullptr;
  SetVoidCallbackFn set_shutdown_request_callback = nullptr;
  VoidFn init = nullptr;
  VoidFn check_update_with_ui = nullptr;
  VoidFn cleanup = nullptr;
  SetVoidCallbackFn set_did_find_update_callback = nullptr;
  SetVoidCallbackFn set_did_not_find_update_callback = nullptr;
  SetVoidCallbackFn set_update_skipped_callback = nullptr;
  SetRunInstallerFn set_user_run_installer_callback = nullptr;
};

// Written on the UI thread before the library starts and before either
// worker starts; only read afterwards.
Library g_library;
bool g_started = false;
HWND g_notify_window = nullptr;
UINT g_quit_message = 0;
UINT g_availability_message = 0;
HWND g_message_window = nullptr;
// Atomic because library callbacks and the start-up worker write it while IsUpdateAvailable reads
// it.
std::atomic<bool> g_update_available{false};
// Claimed by CheckForUpdates before it starts the install worker and released when that worker
// ends, so two cache installs cannot overlap.
std::atomic<bool> g_install_busy{false};

// The mutex is allocated once and never freed, so a thread still running during process exit
// cannot lock a destroyed object.
std::mutex& TestingLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}
std::string* g_key_for_testing = nullptr;       // guarded by TestingLock
std::wstring* g_library_dir_for_testing = nullptr;  // guarded by TestingLock

const wchar_t kCompany[] = L"Quenlar Inc.";
const wchar_t kApplication[] = L"Ixo Browser";

// A null window or a zero message number turns that notification off.
void PostNotify(UINT message) {
  if (g_notify_window && message) PostMessageW(g_notify_window, message, 0, 0);
}

// The exchange returns the old value, so the window hears only of changes: two true reports in a
// row post one message, and a false after them posts a second.
void SetUpdateAvailable(bool value) {
  if (g_update_available.exchange(value) == value) return;
  LOG(INFO) << "[IxoUpdater] update available=" << (value ? 1 : 0);
  PostNotify(g_availability_message);
}

// Builds a full path next to the executable, so the DLL is not looked up by bare name along the
// search path. Empty means the path could not be determined.
std::wstring LibraryPath() {
  {
    std::lock_guard<std::mutex> guard(TestingLock());
    if (g_library_dir_for_testing) return *g_library_dir_for_testing + L"\\WinSparkle.dll";
  }
  wchar_t path[MAX_PATH + 1];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
  // GetModuleFileNameW returns 0 on failure and the buffer size, 261 here, when the path was cut
  // short. The limit of 259 rejects a truncated path as well as an overlong one.
  if (n == 0 || n > 259) return {};
  std::wstring text(path, n);
  const size_t slash = text.rfind(L'\\');
  if (slash == std::wstring::npos) return {};
  return text.substr(0, slash + 1) + L"WinSparkle.dll";
}

// A missing export leaves a null pointer; the caller decides which ones it can do without.
template <typename T>
void Bind(HMODULE module, const char* name, T* out) {
  *out = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Safe to repeat, since a loaded module returns at once. A failed attempt leaves g_library
// untouched, so a later call tries again.
bool LoadUpdateLibrary() {
  if (g_library.module) return true;
  const std::wstring path = LibraryPath();
  if (path.empty()) return false;
  // With this flag the DLL's own dependencies are searched from its directory instead of the
  // executable's; it needs an absolute path.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) {
    LOG(INFO) << "[IxoUpdater] WinSparkle.dll not present; updater off";
    return false;
  }
  Library lib;
  lib.module = module;
  Bind(module, "win_sparkle_set_appcast_url", &lib.set_appcast_url);
  Bind(module, "win_sparkle_set_app_details", &lib.set_app_details);
  Bind(module, "win_sparkle_set_eddsa_public_key", &lib.set_eddsa_public_key);
  Bind(module, "win_sparkle_set_automatic_check_for_updates", &lib.set_automatic_check);
  Bind(module, "win_sparkle_set_can_shutdown_callback", &lib.set_can_shutdown_callback);
  Bind(module, "win_sparkle_set_shutdown_request_callback", &lib.set_shutdown_request_callback);
  Bind(module, "win_sparkle_init", &lib.init);
  Bind(module, "win_sparkle_check_update_with_ui", &lib.check_update_with_ui);
  Bind(module, "win_sparkle_cleanup", &lib.cleanup);
  Bind(module, "win_sparkle_set_did_find_update_callback", &lib.set_did_find_update_callback);
  Bind(module, "win_sparkle_set_did_not_find_update_callback",
       &lib.set_did_not_find_update_callback);
  Bind(module, "win_sparkle_set_update_skipped_callback", &lib.set_update_skipped_callback);
  Bind(module, "win_sparkle_set_user_run_installer_callback",
       &lib.set_user_run_installer_callback);
  if (!lib.set_appcast_url || !lib.set_app_details || !lib.set_eddsa_public_key ||
      !lib.set_can_shutdown_callback || !lib.set_shutdown_request_callback || !lib.init ||
      !lib.check_update_with_ui || !lib.cleanup) {
    LOG(ERROR) << "[IxoUpdater] WinSparkle.dll is missing exports; ignored";
    FreeLibrary(module);
    return false;
  }
  g_library = lib;
  return true;
}

int __cdecl CanShutdown() { return 1; }

void __cdecl OnShutdownRequest() {
  LOG(INFO) << "[IxoUpdater] installer launched; requesting quit";
  PostNotify(g_quit_message);
}

void __cdecl OnUpdateFound() { SetUpdateAvailable(true); }

// Also registered for a skipped update, so skipping a version drops its cached installer along
// with the availability flag.
void __cdecl OnNoUpdate() {
  IxoUpdateCache::Locate().Clear();
  SetUpdateAvailable(false);
}

// The result tells the library what happened: 0 means not handled here, so it runs the download
// itself; 1 means the installer was started; -1 means an error. Every problem before the launch
// therefore yields 0, and only a failed launch yields -1.
int RunInstaller(const wchar_t* path) {
  const std::wstring download = path ? path : L"";
  // The length test comes first because the pointer arithmetic would otherwise start before the
  // string. A null path has become empty and stops here; "Setup.EXE" passes, as case is ignored.
  if (download.size() < 4 || _wcsicmp(download.c_str() + download.size() - 4, L".exe") != 0) {
    return 0;
  }
  // The callback supplies only a path, so the feed is read again for the version, length and
  // signature to file the download under.
  const std::optional<UpdateOffer> offer = FetchUpdateOffer();
  if (!offer || offer->ed_signature.empty()) {
    LOG(INFO) << "[IxoUpdater] no signed offer to cache the download under";
    return 0;
  }
  const IxoUpdateCache cache = IxoUpdateCache::Locate();
  if (!cache.Store(download, *offer)) return 0;
  const std::optional<CachedInstaller> record = cache.Read();
  if (!record) {
    cache.Clear();
    return 0;
  }
  // Store files the download under whatever the feed offers now. If the feed moved on after the
  // download, say from 1.2.9 to 1.2.10, the signature no longer fits the bytes and the entry is
  // dropped.
  HANDLE verified = OpenVerifiedInstaller(record->installer_path, record->length,
                                          record->signature, UpdateKey());
  if (verified == INVALID_HANDLE_VALUE) {
    LOG(INFO) << "[IxoUpdater] download does not match the feed now; not cached";
    cache.Clear();
    return 0;
  }
  LOG(INFO) << "[IxoUpdater] installer " << record->version << " cached";
  return LaunchCachedInstaller(record->installer_path, verified, GetForegroundWindow()) ? 1 : -1;
}

// Keeps C++ exceptions from crossing into the library's C code; a failure counts as not handled.
int __cdecl OnRunInstaller(const wchar_t* path) {
  try {
    return RunInstaller(path);
  } catch (...) {
    LOG(ERROR) << "[IxoUpdater] run-installer callback failed";
    return 0;
  }
}

// Raises the availability flag without a network request when an earlier run left a usable
// installer. Without a valid record it clears the directory, which removes leftover files.
DWORD WINAPI StartupCacheCheck(void*) {
  try {
    const IxoUpdateCache cache = IxoUpdateCache::Locate();
    const std::optional<CachedInstaller> record = cache.Read();
    if (!record) {
      cache.Clear();
      return 0;
    }
    HANDLE verified = cache.ValidateForInstall(*record);
    if (verified == INVALID_HANDLE_VALUE) return 0;
    // Only the verdict matters here; CheckForUpdates leads to a fresh verification before anything
    // is started.
    CloseHandle(verified);
    LOG(INFO) << "[IxoUpdater] installer " << record->version << " is cached and verified";
    SetUpdateAvailable(true);
  } catch (...) {
    LOG(ERROR) << "[IxoUpdater] start-up check failed";
  }
  return 0;
}

void PostLibraryCheck() {
  if (g_message_window) PostMessageW(g_message_window, kMsgLibraryCheck, 0, 0);
}

// Runs on a worker because it reads the feed and verifies a whole file. Whenever the cache proves
// unusable it hands over to the library's check through the message window. A failed launch does
// not, so a cancelled UAC prompt leaves the installer for the next attempt.
void InstallFromCache(HWND owner) {
  const IxoUpdateCache cache = IxoUpdateCache::Locate();
  std::optional<CachedInstaller> record = cache.Read();
  if (!record) {
    PostLibraryCheck();
    return;
  }
  // A feed that cannot be read leaves the cached installer standing.
  if (const std::optional<UpdateOffer> offer = FetchUpdateOffer()) {
    // Both must match, so a release reissued under the same version with a new signature also
    // replaces the cached one.
    if (offer->version != record->version || offer->ed_signature != record->signature) {
      LOG(INFO) << "[IxoUpdater] cached installer " << record->version << " superseded by "
                << offer->version << "; removed";
      cache.Clear();
      PostLibraryCheck();
      return;
    }
  }
  HANDLE verified = cache.ValidateForInstall(*record);
  if (verified == INVALID_HANDLE_VALUE) {
    PostLibraryCheck();
    return;
  }
  LOG(INFO) << "[IxoUpdater] installing cached " << record->version << " (no download)";
  if (LaunchCachedInstaller(record->installer_path, verified, owner)) {
    LOG(INFO) << "[IxoUpdater] installer launched; requesting quit";
    // The library took no part in this launch and will not call OnShutdownRequest, so the quit is
    // requested here.
    PostNotify(g_quit_message);
  }
}

DWORD WINAPI InstallFromCacheThread(void* owner) {
  try {
    InstallFromCache(static_cast<HWND>(owner));
  } catch (...) {
    LOG(ERROR) << "[IxoUpdater] install from the cache failed";
  }
  // Placed after the catch so that an exception also releases the flag; otherwise later checks
  // would return without doing anything while a cached record exists.
  g_install_busy.store(false);
  return 0;
}

// Turns a worker's request into a library call on the thread that created the window.
LRESULT CALLBACK UpdaterMessageProc(HWND hwnd, UINT message, WPARAM wparam,
                                    LPARAM lparam) noexcept {
  return CatchAtWindowBoundary(
      "IxoUpdater", message,
      [&]() -> LRESULT {
        if (message == kMsgLibraryCheck) {
          if (g_started && g_library.check_update_with_ui) g_library.check_update_with_ui();
          return 0;
        }
        return DefWindowProcW(hwnd, message, wparam, lparam);
      },
      [&] { return DefWindowProcW(hwnd, message, wparam, lparam); });
}

}  // namespace

std::string UpdateFeedUrl() { return "https://" + ServiceHosts().update + kUpdateFeedPath; }

// Returns a copy made under the lock, so a test replacing the key cannot invalidate a string in
// use.
std::string UpdateKey() {
  std::lock_guard<std::mutex> guard(TestingLock());
  return g_key_for_testing ? *g_key_for_testing : std::string(IXO_UPDATE_KEY);
}

// Empty both when the request fails and when the feed holds no release for this platform; callers
// cannot tell these apart.
std::optional<UpdateOffer> FetchUpdateOffer() {
  const HttpResponse response =
      HttpRequest(L"GET", UpdateFeedUrl(), L"", "", kHttpFeedBodyLimit);
  if (response.ok && response.status == 200) return ParseAppcast(response.body, kUpdaterPlatform);
  LOG(INFO) << "[IxoUpdater] feed not read (status " << response.status << ")";
  return std::nullopt;
}

HANDLE IxoUpdateCache::ValidateForInstall(const CachedInstaller& record) const {
  // Equal counts as installed: with 1.2.9 running, a 1.2.9 record is removed and 1.2.10 goes on to
  // verification.
  if (CompareVersions(record.version, kUpdaterRunningVersion) <= 0) {
    LOG(INFO) << "[IxoUpdater] cached installer " << record.version
              << " is installed or older; removed";
    Clear();
    return INVALID_HANDLE_VALUE;
  }
  HANDLE verified =
      OpenVerifiedInstaller(record.installer_path, record.length, record.signature, UpdateKey());
  if (verified == INVALID_HANDLE_VALUE) {
    LOG(ERROR) << "[IxoUpdater] cached installer " << record.version
               << " failed verification; removed";
    Clear();
  }
  return verified;
}

// Takes ownership of `verified` and closes it on success and failure alike. Holding it open across
// the start keeps writers away from the file between verification and execution.
bool LaunchCachedInstaller(const std::wstring& path, HANDLE verified, HWND owner) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  // NOASYNC makes the call finish its work before returning, which matters on a worker thread that
  // may end right afterwards; NO_UI suppresses the system's error box.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.hwnd = owner;
  info.lpFile = path.c_str();
  info.nShow = SW_SHOWDEFAULT;
  const BOOL started = ShellExecuteExW(&info);
  // Read before CloseHandle, which could overwrite the thread's last error.
  const DWORD error = started ? 0 : GetLastError();
  if (verified != INVALID_HANDLE_VALUE && verified) CloseHandle(verified);
  if (started) {
    LOG(INFO) << "[IxoUpdater] cached installer started";
    return true;
  }
  LOG(INFO) << "[IxoUpdater] cached installer not started (error " << error
            << (error == ERROR_CANCELLED ? ", UAC cancelled" : "") << "); it stays cached";
  return false;
}

// The settings must be in place before init, which starts the library's work. A missing DLL or
// rejected key returns with g_started false, so CheckForUpdates answers false and a later call may
// try again.
void StartUpdater(HWND notify_window, UINT quit_message, UINT availability_message) {
  if (g_started) return;
  g_notify_window = notify_window;
  g_quit_message = quit_message;
  g_availability_message = availability_message;
  if (!LoadUpdateLibrary()) return;
  const std::string key = UpdateKey();
  if (g_library.set_eddsa_public_key(key.c_str()) == 0) {
    LOG(ERROR) << "[IxoUpdater] EdDSA public key rejected; updater off";
    return;
  }
  const std::string feed = UpdateFeedUrl();
  g_library.set_appcast_url(feed.c_str());
  const std::wstring version = Utf8ToWide(kUpdaterRunningVersion);
  g_library.set_app_details(kCompany, kApplication, version.c_str());
  if (g_library.set_automatic_check) g_library.set_automatic_check(1);
  g_library.set_can_shutdown_callback(&CanShutdown);
  g_library.set_shutdown_request_callback(&OnShutdownRequest);
  // Installed as a set, so that a flag raised by a found update can also be lowered again.
  if (g_library.set_did_find_update_callback && g_library.set_did_not_find_update_callback &&
      g_library.set_update_skipped_callback) {
    g_library.set_did_find_update_callback(&OnUpdateFound);
    g_library.set_did_not_find_update_callback(&OnNoUpdate);
    g_library.set_update_skipped_callback(&OnNoUpdate);
  }
  if (g_library.set_user_run_installer_callback) {
    g_library.set_user_run_installer_callback(&OnRunInstaller);
  }
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &UpdaterMessageProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = kMessageWindowClass;
  RegisterClassExW(&window_class);  // already registered by an earlier start: fine
  g_message_window = CreateWindowExW(0, kMessageWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                     nullptr, instance, nullptr);
  g_library.init();
  g_started = true;
  // Without the run-installer callback nothing here fills or uses the cache, so there is nothing
  // to check.
  if (g_library.set_user_run_installer_callback) {
    if (HANDLE thread = CreateThread(nullptr, 0, &StartupCacheCheck, nullptr, 0, nullptr)) {
      CloseHandle(thread);
    }
  }
  LOG(INFO) << "[IxoUpdater] init v" << kUpdaterRunningVersion << " appcast=" << feed;
}

// Must run on the thread that called StartUpdater, since a window can be destroyed only by its
// creator. The library stays loaded, so a later start reuses it.
void StopUpdater() {
  if (g_started && g_library.cleanup) g_library.cleanup();
  g_started = false;
  if (g_message_window) {
    DestroyWindow(g_message_window);
    g_message_window = nullptr;
  }
}

// True means a check or install is under way, including one begun by an earlier call; false means
// the updater is not running.
bool CheckForUpdates() {
  if (!g_started) return false;
  if (g_library.set_user_run_installer_callback && IxoUpdateCache::Locate().Read()) {
    if (g_install_busy.exchange(true)) return true;
    HANDLE thread = CreateThread(nullptr, 0, &InstallFromCacheThread,
                                 static_cast<void*>(GetForegroundWindow()), 0, nullptr);
    if (thread) {
      CloseHandle(thread);
      return true;
    }
    // No worker was created to release the flag, so it is released here before falling back to the
    // library.
    g_install_busy.store(false);
  }
  g_library.check_update_with_ui();
  return true;
}

// Loads the library as a side effect if needed, without starting it.
bool IsUpdaterAvailable() { return g_library.module != nullptr || LoadUpdateLibrary(); }

bool IsUpdateAvailable() { return g_update_available.load(); }

void SetUpdateKeyForTesting(const std::string& key) {
  std::lock_guard<std::mutex> guard(TestingLock());
  delete g_key_for_testing;
  g_key_for_testing = key.empty() ? nullptr : new std::string(key);
}

void SetUpdateLibraryDirForTesting(const std::wstring& dir) {
  std::lock_guard<std::mutex> guard(TestingLock());
  delete g_library_dir_for_testing;
  g_library_dir_for_testing = dir.empty() ? nullptr : new std::wstring(dir);
}

// Cleanup must come before FreeLibrary, as its code lives in the module. The test key and
// directory stay set.
void ResetUpdaterForTesting() {
  StopUpdater();
  if (g_library.module) FreeLibrary(g_library.module);
  g_library = Library{};
  g_notify_window = nullptr;
  g_quit_message = 0;
  g_availability_message = 0;
  g_update_available.store(false);
}

}  // namespace ixo_client
