// Folio: pages saved for later into a folder of the user's, captured by the
// companion extension, whose only access to that folder is this service's
// file broker. One object, owned by the coordinator's neighbour set; UI
// thread except the jobs of its one worker thread. A service whose window or
// worker could not be made refuses saves and answers file requests with
// their failure codes.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "ixo_folio_access.h"
#include "ixo_folio_host.h"

namespace ixo_client {

// folder + "\" + name; nothing is normalised.
std::wstring FolioPath(const std::wstring& folder, const std::string& name);
// The path with its extension replaced by ".md" (appended when it has none).
std::wstring MarkdownPathFor(const std::wstring& path);
// A name the extension may use for a file directly in the Folio folder: a
// plain file name ending in ".md" or ".mhtml", never a path, a stream or a
// device.
bool IsFolioItemName(std::string_view name);
// The leading "---\n" ... "\n---\n" block, or "".
std::string FrontMatterOf(std::string_view text);
// Without a UTF-8 sequence cut off at its end.
std::string TrimToUtf8Boundary(std::string_view bytes);
// base, else "base 2", "base 3", ... : the first that `taken` refuses.
std::string UniqueName(const std::string& base, const std::function<bool(const std::string&)>& taken);
bool HasHighlights(std::string_view text);
bool IsWebUrl(std::string_view url);
// Moves a webpage copy after its renamed note, unless something took its
// place; worker thread.
void FollowArchiveRename(const std::wstring& from, const std::wstring& to);
// {"error":"<code>"}
std::string FolioErrorJson(std::string_view code);

class IxoFolio final : public IxoFolioAccess {
 public:
  using TickClock = std::function<uint64_t()>;
  // `clock` (tick milliseconds) defaults to GetTickCount64.
  explicit IxoFolio(IxoFolioHost& host, TickClock clock = nullptr);
  ~IxoFolio() override;
  IxoFolio(const IxoFolio&) = delete;
  IxoFolio& operator=(const IxoFolio&) = delete;

  // IxoFolioAccess.
  void RebroadcastArmedState() override { BroadcastArmed(); }
  void OpenTriggersPage() override { OpenTriggers(); }
  bool HandleMessage(int64_t reply_handle, const std::string& sender, const std::string& type,
                     const std::string& payload) override;
  bool CanSave(ixo_framework::TabId tab) override;
  void SaveTab(ixo_framework::TabId tab) override;
  void OpenLibrary() override;

  void BroadcastArmed();
  void OpenTriggers();

  // Runs `job` on the worker thread / `done` on the UI thread, in posting
  // order; both are dropped once the service stops.
  void PostJob(std::function<void()> job);
  void PostToUi(std::function<void()> done);

  // The Folio folder that applies to a tab (the one of its last save within
  // the hour, else its window's profile's), or to the active window.
  std::wstring FolderForTab(std::optional<int> tab);
  ixo_framework::WindowId WindowForTab(std::optional<int> tab);

  // Runs the once-a-second work now (tests drive the budget with their clock).
  void TickForTesting() { OnTick(); }
  bool worker_running() const { return worker_ != nullptr; }

 private:
  struct PendingSave {
    int tab_id = 0;
    ixo_framework::WindowId window_id = 0;
    std::string profile_id;
    uint64_t deadline_ms = 0;
  };
  struct TabFolder {
    std::wstring folder;
    uint64_t stamp_ms = 0;
  };
  struct BrokerWrite {
    HANDLE file = INVALID_HANDLE_VALUE;
    std::wstring temp_path;
    std::wstring target_path;
    uint64_t last_touch_ms = 0;
  };
  struct Rename {
    std::wstring to_path;
    uint64_t stamp_ms = 0;
  };

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam,
                                     LPARAM lparam) noexcept;
  static DWORD WINAPI WorkerMain(void* self) noexcept;
  void WorkerLoop();
  void RunPosted();
  void UpdateTick();
  void OnTick();
  uint64_t Now() const;
  void Reply(int64_t reply_handle, const std::string& json);

  void RememberTabFolder(int tab, const std::string& profile_id);
  std::wstring ResolveRenameChain(const std::wstring& path);
  void RecordArchiveRename(const std::wstring& from, const std::wstring& to);

  // Save protocol (ixo_folio_save.cc).
  void StartSave(int tab, const IxoFolioHost::TabRecord& info, bool automatic,
                 const std::string& trigger);
  void FinishSave(const std::string& request_id, bool accepted);
  void OnTrigger(int64_t reply, const std::string& payload);
  void OnSaveResult(int64_t reply, const std::string& payload);
  void OnGetArmed(int64_t reply);
  // Toasts, notes and undo (ixo_folio_save.cc).
  void OnToast(int64_t reply, const std::string& payload);
  void OnHighlight(int64_t reply);
  void PromptAddNote(ixo_framework::WindowId window, const std::string& basename,
                     const std::string& block, std::optional<int> tab);
  // File broker and items on disk (ixo_folio_broker.cc).
  void OnList(int64_t reply, const std::string& payload);
  void OnRead(int64_t reply, const std::string& payload);
  void OnWriteText(int64_t reply, const std::string& payload);
  void OnWriteBegin(int64_t reply, const std::string& payload);
  void OnWriteChunk(int64_t reply, const std::string& payload);
  void OnWriteEnd(int64_t reply, const std::string& payload);
  void OnRename(int64_t reply, const std::string& payload);
  void OnDelete(int64_t reply, const std::string& payload);
  void OnReveal(int64_t reply, const std::string& payload);
  // Closes the part file and deletes it, on the worker.
  void DiscardWrite(const BrokerWrite& write);

  IxoFolioHost& host_;  // Not owned; outlives this.
  TickClock clock_;
  // Cleared first at destruction: toast actions may outlive the service.
  std::shared_ptr<IxoFolio*> alive_;
  HWND window_ = nullptr;
  bool tick_armed_ = false;
  std::set<int> saving_tabs_;
  std::map<std::string, PendingSave> pending_saves_;
  std::map<int, TabFolder> tab_folders_;
  std::map<std::string, uint64_t> recent_triggers_;
  std::map<std::string, BrokerWrite> writes_;
  std::map<std::wstring, Rename> renames_;
  std::set<std::wstring> finishing_writes_;
  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
  std::deque<std::function<void()>> replies_;
  bool stopping_ = false;
  HANDLE wake_event_ = nullptr;
  HANDLE worker_ = nullptr;
};

}  // namespace ixo_client
