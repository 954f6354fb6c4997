// The thin hosts the coordinator gives the side surfaces, the notification
// cards and Folio: lookups in its own tables and calls on the engine, no state
// of their own.
// The engine window of a shell window is the one it presents, else the first
// of its Spaces' windows (IxoHostedShell::ActiveBrowserId).
#include "ixo_coordinator.h"
#include "ixo_coordinator_toast_palette.h"

#include <set>
#include <utility>

#include "ixo_agent_spaces_access.h"
#include "ixo_analytics_properties.h"
#include "ixo_json_reader.h"
#include "ixo_space_kinds.h"
#include "ixo_toast.h"

namespace ixo_client {

using ixo_framework::TabId;
using ixo_framework::WindowId;

// --- Side surfaces ---------------------------------------------------------------------

IxoHostedShell* IxoCoordinatorSurfaceHost::ShellForTab(TabId tab) {
  return coordinator_.windows().ShellForTab(tab);
}

void IxoCoordinatorSurfaceHost::InvalidateShellForTab(TabId tab) {
  // A tab without a shell window is skipped quietly.
  if (IxoHostedShell* shell = ShellForTab(tab)) shell->InvalidateModel();
}

int64_t IxoCoordinatorSurfaceHost::ShellIdForWindow(int64_t engine_window) {
  // 0 stands for "no shell window has this engine window".
  return coordinator_.shell_table().IdForKey(engine_window).value_or(0);
}

ReaderSettings IxoCoordinatorSurfaceHost::SetReaderSettings(const ReaderSettings& settings) {
  IxoPreferences& preferences = coordinator_.preferences();
  preferences.SetReaderSettings(settings);
  // Returns the settings as the preferences now hold them, so the caller continues from the stored
  // values and not from its own argument.
  return preferences.data().reader;
}

bool IxoCoordinatorSurfaceHost::PendingCallFlags(int64_t call_id, bool* first, bool* second) {
  return coordinator_.services().control_dispatcher().PendingCallFlags(call_id, first, second);
}

void IxoCoordinatorSurfaceHost::CompletePendingReply(int64_t call_id, std::string reply) {
  coordinator_.services().control_dispatcher().CompletePendingReply(call_id, reply);
}

void IxoCoordinatorSurfaceHost::Track(const std::string& module, const std::string& event,
                                      base::DictValue&& properties) {
  // A named rvalue reference is an lvalue, so the move is needed to pass the dictionary on without
  // a copy.
  coordinator_.TrackDict(module, event, std::move(properties));
}

void IxoCoordinatorSurfaceHost::Post(UINT message, WPARAM wparam) {
  // PostMessageW queues the message and returns at once. Without a control window the request is
  // dropped.
  if (HWND control = coordinator_.control_window()) PostMessageW(control, message, wparam, 0);
}

void IxoCoordinatorSurfaceHost::PostRunDeferredForTab(int32_t tab) {
  // The tab id travels in the WPARAM; the handler has to narrow it back to 32 bits.
  Post(kMsgSurfaceDeferredForTab, static_cast<WPARAM>(tab));
}

void IxoCoordinatorSurfaceHost::PostRefreshTabSurface(int32_t tab) {
  Post(kMsgSurfaceRefreshTab, static_cast<WPARAM>(tab));
}

void IxoCoordinatorSurfaceHost::PostRunDeferredCloses() { Post(kMsgSurfaceDeferredCloses, 0); }

// --- Notification cards ----------------------------------------------------------------

NotificationCardCallbacks IxoCoordinatorCardsHost::Callbacks() {
  // The callbacks capture this, so the cards must not call them after this host is gone. Anchor
  // and palette are looked up at the time of each call, so a card gets the current ones and not
  // those from its creation.
  NotificationCardCallbacks cards;
  cards.response = [this](const std::string& agent, const std::string& payload) {
    coordinator_.agents().RelayCardResponse(agent, payload);
  };
  cards.anchor = [this] { return coordinator_.windows().CardAnchor(); };
  cards.palette = [this] { return coordinator_.preferences().Palette(); };
  cards.action = [this](const std::string& action) { OnCardAction(action); };
  return cards;
}

void IxoCoordinatorCardsHost::OnCardAction(const std::string& action) {
  coordinator_.TrackDict("notifications", "notification_card_action",
                         AnalyticsActionProps(action));
}

// --- Folio -----------------------------------------------------------------------------

void IxoCoordinatorFolioHost::Reply(int64_t reply_handle, const std::string& json) {
  ixo_framework::IxoFramework* framework = coordinator_.framework();
  // Handle 0 means that no one waits for a reply.
  if (framework && reply_handle != 0) framework->ReplyToExtension(reply_handle, json.c_str());
}

bool IxoCoordinatorFolioHost::Send(const std::string& type, const std::string& json) {
  ixo_framework::IxoFramework* framework = coordinator_.framework();
  return framework && framework->SendToExtension(type.c_str(), json.c_str());
}

std::optional<IxoFolioHost::TabRecord> IxoCoordinatorFolioHost::TabInfo(TabId tab) {
  EngineWindowCache& cache = coordinator_.window_cache();
  // Two steps, both answered from the cache: which window has the tab, then the tab's entry in it.
  // A miss in either gives nullopt, and the engine is not asked.
  const std::optional<WindowId> window = cache.WindowOfTab(tab);
  const ixo_framework::WindowSnapshotTab* cached = window ? cache.FindTab(*window, tab) : nullptr;
  if (!cached) return std::nullopt;
  return TabRecord{*window, cached->url, cached->title};
}

// Prefers the shell window in the foreground, else the first one that has an engine window, else
// 0. A foreground shell without an engine window is passed over, so the result may belong to a
// window behind it.
WindowId IxoCoordinatorFolioHost::ActiveWindowId() {
  HWND foreground = GetForegroundWindow();
  WindowId first = 0;
  for (IxoHostedShell* shell : coordinator_.shell_table().All()) {
    const WindowId window = shell->ActiveBrowserId();
    if (window <= 0) continue;
    if (foreground && shell->window_handle() == foreground) return window;
    if (first == 0) first = window;
  }
  return first;
}

std::string IxoCoordinatorFolioHost::WindowProfileId(WindowId window) {
  ixo_framework::IxoFramework* framework = coordinator_.framework();
  if (window == 0 || !framework) return std::string();
  const char* info = framework->WindowInfoJson(window);
  // The info string may be null, and a string_view must not be built from a null pointer, so an
  // empty view stands in. Text that does not parse, or has no "id", gives an empty profile id.
  std::optional<base::DictValue> dict =
      ParseJsonDict(info ? std::string_view(info) : std::string_view(), 0, 200);
  const std::string* id = dict ? dict->FindString("id") : nullptr;
  return id ? *id : std::string();
}

bool IxoCoordinatorFolioHost::IsIncognitoWindow(WindowId window) {
  const ixo_framework::WindowSnapshot* cached = coordinator_.window_cache().Find(window);
  // The cached flag can answer yes by itself; a missing or unset flag is not a no, and the shell
  // window is consulted next.
  if (cached && cached->incognito) return true;
  ShellTable& table = coordinator_.shell_table();
  const std::optional<int64_t> shell_id = table.IdForKey(window);
  IxoHostedShell* shell = shell_id ? table.Find(*shell_id) : nullptr;
  if (!shell) return false;
  if (table.IsIncognito(*shell_id)) return true;
  // A shell window not marked incognito may still hold an incognito Space, so the Space presented
  // by this very engine window decides.
  for (const auto& [space, browser] : shell->SpaceBrowsers()) {
    if (browser == window && IsIncognitoSpaceId(space)) return true;
  }
  return false;
}

std::vector<WindowId> IxoCoordinatorFolioHost::WindowsPerProfile() {
  std::vector<WindowId> out;
  std::set<std::string> seen;
  for (IxoHostedShell* shell : coordinator_.shell_table().All()) {
    const WindowId window = shell->ActiveBrowserId();
    if (window <= 0) continue;
    const std::string profile = WindowProfileId(window);
    // insert() reports whether the profile is new, so the first window of a profile represents it.
    // Windows 4, 7 and 9 with profiles A, A and B give 4 and 9. A window whose profile is unknown
    // is left out.
    if (!profile.empty() && seen.insert(profile).second) out.push_back(window);
  }
  return out;
}

HWND IxoCoordinatorFolioHost::ShellHwndForWindow(WindowId window) {
  if (IxoHostedShell* shell = coordinator_.shell_table().FindByKey(window)) {
    return shell->window_handle();
  }
  // When the engine window has no shell, the keyboard focus decides. GetFocus sees only windows of
  // the calling thread's queue, and the root is accepted only if it is one of the shell windows.
  HWND focus = GetFocus();
  HWND root = focus ? GetAncestor(focus, GA_ROOT) : nullptr;
  if (!root) return nullptr;
  for (IxoHostedShell* shell : coordinator_.shell_table().All()) {
    if (shell->window_handle() == root) return root;
  }
  return nullptr;
}

void IxoCoordinatorFolioHost::ShowToast(WindowId window, const std::wstring& title,
                                        const std::wstring& message, int duration_ms,
                                        const std::wstring& action_label,
                                        std::function<void()> action) {
  ShellTable& table = coordinator_.shell_table();
  IxoHostedShell* shell = table.FindByKey(window);
  // A window that has gone since the save falls back to the active one, so the toast can still be
  // shown.
  if (!shell) shell = table.FindByKey(ActiveWindowId());
  HWND owner = shell ? shell->window_handle() : nullptr;
  // A save landing once the window went behind the sign-in gate tells no
  // one: the topmost toast would stand over the gate, its note or undo acting
  // on the signed-out session.
  if (!owner || !IsWindowVisible(owner)) return;
  // Dereferencing shell is sound here: owner is non-null only when a shell was found.
  const IxoPalette palette =
      ShellToastPalette(coordinator_.services(), coordinator_.preferences(), *shell);
  ShowToastWithAction(owner, &palette, title, message, duration_ms, action_label,
                      std::move(action));
}

void IxoCoordinatorFolioHost::OpenTab(const std::string& url) {
  ixo_framework::IxoFramework* framework = coordinator_.framework();
  WindowId window = ActiveWindowId();
  if (!framework || window == 0) return;
  // Folio's pages are the person's: in the browser lent to a window watching
  // an agent's task they would open in the task. The watch ends first.
  if (IxoHostedShell* shell = coordinator_.shell_table().FindByKey(window);
      shell && EndWatchShownIn(coordinator_.services().agent_spaces(), *shell)) {
    // Ending the watch can change which engine window the shell presents, so the earlier id must
    // not be used; the window is looked up again and may now be 0.
    window = ActiveWindowId();
    if (window == 0) return;
  }
  // OpenTab reports the new tab through this argument; nothing here needs it.
  TabId ignored = 0;
  framework->OpenTab(&ignored, window, url.c_str());
}

IxoPreferences& IxoCoordinatorFolioHost::Preferences() { return coordinator_.preferences(); }

}  // namespace ixo_client
