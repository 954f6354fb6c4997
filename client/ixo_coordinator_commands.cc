// Commands the shell windows, the kiosk and the menus ask of the coordinator:
// bring a window to the front, find the window under a point, move tabs
// between windows, hand a value from one window to the next, bookmark the
// active tab, move a kiosk page into a Space and open the URL rules window.
#include "ixo_coordinator.h"
#include "ixo_coordinator_toast_palette.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "ixo_create_space_window.h"
#include "ixo_encoding.h"
#include "ixo_engine_pixels.h"
#include "ixo_i18n.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_window.h"
#include "ixo_space_manager.h"
#include "ixo_space_theme_panel.h"
#include "ixo_space_kinds.h"
#include "ixo_tab_rows.h"
#include "ixo_text_conversion.h"
#include "ixo_toast.h"

namespace ixo_client {

using ixo_framework::TabId;
using ixo_framework::WindowId;

namespace {

constexpr uint64_t kHandOverLifetimeMs = 4000;
constexpr int kBookmarkToastMs = 3000;
std::wstring Localized(const char* key) {
  const wchar_t* text = I18nString(key);
  return text ? std::wstring(text) : std::wstring();
}

}  // namespace

IxoSpaceManagerService& IxoCoordinatorUrlRulesHost::SpaceManager() {
  return coordinator_.services().space_manager();
}

IxoUrlRuleRouterService& IxoCoordinatorUrlRulesHost::UrlRuleRouter() {
  return coordinator_.services().url_rule_router();
}

std::string IxoCoordinatorUrlRulesHost::ProfileNameById(const std::string& id) {
  for (const ProfileEntry& entry : coordinator_.services().profiles().ListProfiles()) {
    if (entry.id == id) return entry.name;
  }
  return std::string();
}

void IxoCoordinator::RevealEngineWindow(WindowId window) {
  IxoHostedShell* shell = shell_table_.FindByKey(window);
  if (!shell) return;
  if (shell->ActiveBrowserId() != window) {
    const std::map<std::string, WindowId> browsers = shell->SpaceBrowsers();
    for (const std::string& space : shell->SpaceOrder()) {
      auto it = browsers.find(space);
      if (it != browsers.end() && it->second == window) {
        shell->PresentSpace(space);
        break;
      }
    }
  }
  // Presenting may have closed the shell window: look it up again.
  if (IxoHostedShell* again = shell_table_.FindByKey(window)) {
    again->BringToFront();
    again->InvalidateModel();
  }
}

int64_t IxoCoordinator::ShellWindowAtPoint(POINT screen_point, int64_t excluded_shell_id) {
  HWND under = WindowFromPoint(screen_point);
  HWND root = under ? GetAncestor(under, GA_ROOT) : nullptr;
  if (!root) return 0;
  for (const auto& [id, entry] : shell_table_.shells()) {
    if (id != excluded_shell_id && entry.shell && entry.shell->window_handle() == root) return id;
  }
  return 0;
}

bool IxoCoordinator::MoveTabsBetweenWindows(int64_t from_shell_id, TabId tab, TabId second_tab,
                                            int64_t to_shell_id) {
  IxoHostedShell* from = shell_table_.Find(from_shell_id);
  IxoHostedShell* to = shell_table_.Find(to_shell_id);
  if (!from || !to || !framework_) return false;
  if (shell_table_.IsIncognito(from_shell_id) != shell_table_.IsIncognito(to_shell_id)) {
    return false;
  }
  const WindowId source = from->ActiveBrowserId();
  const WindowId target = to->ActiveBrowserId();
  std::vector<TabId> tabs = {tab, second_tab};
  if (const ixo_framework::WindowSnapshotTab* known = window_cache_.FindTab(source, tab);
      known && !known->split_id.empty()) {
    for (const ixo_framework::WindowSnapshotTab& other : window_cache_.Find(source)->tabs) {
      if (other.split_id == known->split_id &&
          std::find(tabs.begin(), tabs.end(), other.tab_id) == tabs.end()) {
        tabs.push_back(other.tab_id);
      }
    }
  }
  bool all_moved = true;
  for (TabId id : tabs) {
    if (id <= 0) continue;
    // Each move reports the windows again: ask the cache afresh every time.
    if (!framework_ || !window_cache_.FindTab(source, id) ||
        !framework_->MoveTab(source, id, target)) {
      all_moved = false;
    }
  }
  if (!all_moved) return false;
  // The moved tab lands where the new-tab preference puts arriving tabs; its
  // split partners keep their places beside it.
  if (IxoHostedShell* again = shell_table_.Find(to_shell_id)) again->PlaceArrivingTab(target, tab);
  if (IxoHostedShell* again = shell_table_.Find(from_shell_id)) again->InvalidateModel();
  if (IxoHostedShell* again = shell_table_.Find(to_shell_id)) again->InvalidateModel();
  return true;
}

void IxoCoordinator::StashHandOverValue(int64_t value) {
  hand_over_value_ = value;
  hand_over_tick_ = std::max<uint64_t>(Now(), 1);
}

bool IxoCoordinator::TakeHandOverValue(int64_t* out) {
  if (hand_over_tick_ == 0) return false;
  const uint64_t stored = std::exchange(hand_over_tick_, 0);
  const int64_t value = std::exchange(hand_over_value_, 0);
  if (Now() - stored > kHandOverLifetimeMs) return false;
  if (out) *out = value;
  return true;
}

// A toast speaks for its window and comes in its colours: a dark window gets a
// dark toast.
IxoPalette ShellToastPalette(IxoNeighbourServices& services, IxoPreferences& preferences,
                             const IxoHostedShell& shell) {
  IxoSpaceManager* manager = services.space_manager().manager();
  return manager ? *manager->PaletteForSpace(shell.CurrentSpaceId()) : preferences.Palette();
}

void IxoCoordinator::RequestBookmarkActiveTab(int64_t shell_window_id, WindowId engine_window) {
  if (!framework_) return;
  IxoHostedShell* shell = shell_table_.Resolve(shell_window_id);
  if (!shell || shell_table_.IsIncognito(shell_window_id)) return;
  const std::string space = shell->CurrentSpaceId();
  std::string profile;
  if (space.empty() || IsIncognitoSpaceId(space) ||
      !services_->space_manager().FindSpace(space, &profile)) {
    return;
  }
  const WindowId window = engine_window != 0 ? engine_window : shell->ActiveBrowserId();
  const ixo_framework::WindowSnapshot* snapshot = window_cache_.Find(window);
  if (!snapshot) return;
  const auto active = std::find_if(snapshot->tabs.begin(), snapshot->tabs.end(),
                                   [](const auto& tab) { return tab.active; });
  if (active == snapshot->tabs.end() || active->url.empty()) return;
  const std::string url = active->url;
  const std::string title = active->title;
  const TabId tab = active->tab_id;

  std::string row_id;
  for (const LocalStoreTabRow& row :
       ListSpaceBookmarkRows(local_store_, profile, space, RowFaviconForm::kNone)) {
    if (row.kind == kItemBookmark && row.url == url) {
      row_id = row.id;
      break;
    }
  }
  const bool existed = !row_id.empty();
  if (!existed) {
    std::string favicon;
    int32_t width = 0;
    int32_t height = 0;
    if (tab > 0) {
      const uint32_t* pixels = framework_->GetTabFaviconPixels(window, tab, &width, &height);
      // Sizes are checked (positive, capped, in size_t) before anything is read.
      std::vector<uint8_t> bytes;
      if (CopyEnginePixels(pixels, width, height, &bytes)) {
        favicon = Base64EncodeBytes(bytes);
      } else {
        width = height = 0;
      }
    }
    row_id = AddBookmarkRow(local_store_, profile, space, "", title, url, /*isFolder=*/false,
                            favicon, width, height);
    if (row_id.empty()) return;
    NotifyUnpausedCallbacks(shell_table_.shells());
  }
  IxoHostedShell* owner_shell = shell_table_.FindByKey(window);
  if (!owner_shell) owner_shell = shell_table_.Resolve(shell_window_id);
  HWND owner = owner_shell ? owner_shell->window_handle() : nullptr;
  if (!owner) return;
  const IxoPalette palette = ShellToastPalette(*services_, preferences_, *owner_shell);
  std::weak_ptr<IxoCoordinator*> alive = alive_;
  ShowToastWithAction(
      owner, &palette,
      Localized(existed ? "browser.bookmarkShortcut.alreadySavedToast"
                        : "browser.bookmarkShortcut.savedToast"),
      std::wstring(), kBookmarkToastMs, Localized("browser.bookmarkShortcut.editAction"),
      [alive, owner, row_id] {
        std::shared_ptr<IxoCoordinator*> self = alive.lock();
        if (self && *self) (*self)->EditBookmarkAddress(owner, row_id);
      });
}

void IxoCoordinator::EditBookmarkAddress(HWND owner, const std::string& row_id) {
  std::optional<LocalStoreTabRow> row = GetRow(local_store_, row_id);
  if (!row || row->kind != kItemBookmark || !owner || !IsWindow(owner)) return;
  std::wstring text = Utf8ToWide(row->url);
  std::weak_ptr<IxoCoordinator*> alive = alive_;
  const bool accepted = PromptText(owner, Localized("common.bookmarkEditor.editTitle").c_str(),
                                   Localized("sidebar.address").c_str(), &text, nullptr);
  // The prompt ran a message loop: the coordinator, the window or the row
  // (a sync or another window) may have gone meanwhile.
  if (!accepted || text.empty() || alive.expired() || !*alive.lock()) return;
  row = GetRow(local_store_, row_id);
  if (!row || row->kind != kItemBookmark) {
    LOG(WARNING) << "[IxoClient] bookmark " << row_id << " went while its address was edited";
    return;
  }
  if (SetRowUrl(local_store_, row_id, WideToUtf8(text))) {
    NotifyUnpausedCallbacks(shell_table_.shells());
    NotifyListeners(kEventSavedRows);
  }
}

void IxoCoordinator::MoveKioskPageToSpace(WindowId kiosk, const std::string& space_id,
                                          const std::string& url) {
  std::weak_ptr<IxoCoordinator*> alive = alive_;
  RunAfterRestore("Kiosk move", [alive, kiosk, space_id, url] {
    std::shared_ptr<IxoCoordinator*> self = alive.lock();
    if (!self || !*self) return;
    IxoCoordinator& coordinator = **self;
    if (!coordinator.shell_table().FindKiosk(kiosk)) return;
    coordinator.services().url_rule_router().Route(space_id, url, kiosk, kiosk);
  });
}

void IxoCoordinator::OpenUrlRules(HWND owner) { ShowUrlRulesWindow(url_rules_host_, owner); }

bool IxoCoordinator::ShowSpaceInWindow(int64_t shell_window_id, const std::string& space_id,
                                       bool* joined_request, bool* requested,
                                       const WindowRequest* request) {
  if (joined_request) *joined_request = false;
  if (requested) *requested = false;
  IxoHostedShell* shell = shell_table_.Resolve(shell_window_id);
  int64_t shell_id = 0;
  for (const auto& [id, entry] : shell_table_.shells()) {
    if (entry.shell.get() == shell) shell_id = id;
  }
  std::string profile;
  if (!shell || !services_->space_manager().FindSpace(space_id, &profile) ||
      shell_table_.IsIncognito(shell_id) || shell->closing()) {
    return false;
  }
  if (shell->HostsSpace(space_id)) {
    shell->PresentSpace(space_id);
    // Presenting runs window code: look the shell window up again.
    IxoHostedShell* again = shell_table_.Find(shell_id);
    if (again && !again->closing()) NoteActiveSpace(space_id);
    PublishSpacesAndRules();
    return true;
  }
  if (!framework_) return false;
  WindowRequest browser;
  browser.kind = WindowRequestKind::kSpaceBrowser;
  browser.slot = shell_id;
  browser.space_id = space_id;
  if (request) browser.urls = request->urls;
  if (requested) *requested = true;
  if (joined_request) {
    *joined_request = shell_table_.FindRecord(shell_id, space_id) ||
                      shell_table_.FindTakeover(shell_id, space_id);
  }
  return RequestSpaceBrowser(std::move(browser));
}

// --- Tabs into a Space -----------------------------------------------------------------

namespace {

bool MayMoveInto(const ShellTable& table, int64_t shell_id, const IxoHostedShell& shell,
                 const std::string& space_id) {
  if (space_id == shell.CurrentSpaceId()) return false;
  return !table.IsIncognito(shell_id) || IsIncognitoSpaceId(space_id);
}

}  // namespace

bool IxoCoordinator::MoveTabToSpace(int64_t shell_window_id, TabId tab,
                                    const std::string& space_id, bool move) {
  IxoHostedShell* shell = shell_table_.Find(shell_window_id);
  if (!shell || !framework_ || !MayMoveInto(shell_table_, shell_window_id, *shell, space_id)) {
    return false;
  }
  return TransferTab(shell, shell->ActiveBrowserId(), tab, space_id, move);
}

bool IxoCoordinator::MoveTabsToSpace(int64_t shell_window_id, const std::vector<TabId>& tabs,
                                     const std::string& space_id, bool move) {
  IxoHostedShell* shell = shell_table_.Find(shell_window_id);
  if (!shell || !framework_ || tabs.empty() ||
      !MayMoveInto(shell_table_, shell_window_id, *shell, space_id)) {
    return false;
  }
  std::vector<TabId> order = tabs;
  // Tabs that open at the top arrive in reverse, so reversing keeps their order.
  if (preferences_.NewTabsAtTop() && preferences_.data().layout_mode != 2) {
    std::reverse(order.begin(), order.end());
  }
  const WindowId source = shell->ActiveBrowserId();
  bool any = false;
  for (TabId tab : order) {
    // A transfer may close the source shell window: stop with it.
    IxoHostedShell* still = shell_table_.Find(shell_window_id);
    if (!still) break;
    any |= TransferTab(still, source, tab, space_id, move);
  }
  return any;
}

bool IxoCoordinator::TransferTab(IxoHostedShell* source_shell, WindowId source, TabId tab,
                                 const std::string& space_id, bool move) {
  if (!framework_) return false;
  const ixo_framework::WindowSnapshotTab* cached = window_cache_.FindTab(source, tab);
  const std::string url = cached ? cached->url : std::string();
  WindowId target = 0;
  for (IxoHostedShell* shell : shell_table_.Live()) {
    const std::map<std::string, WindowId> browsers = shell->SpaceBrowsers();
    auto it = browsers.find(space_id);
    if (it != browsers.end() && it->second > 0) {
      target = it->second;
      break;
    }
  }
  // Engine calls report windows and may release shell windows: the source
  // shell window is used only while the table still lists it.
  auto refresh_source = [&] {
    for (IxoHostedShell* shell : shell_table_.All()) {
      if (shell == source_shell) shell->InvalidateModel();
    }
  };
  if (move && target > 0) {
    if (framework_->MoveTab(source, tab, target)) {
      if (IxoHostedShell* shell = shell_table_.FindByKey(target)) shell->PlaceArrivingTab(target, tab);
      RevealEngineWindow(target);
      refresh_source();
      return true;
    }
    if (!IsIncognitoSpaceId(space_id) || url.empty()) return false;
  } else if (url.empty()) {
    return false;
  } else if (target <= 0) {
    services_->url_rule_router().Route(space_id, url, source, 0);
    // The tab closes once the Space's new window has its page: a window
    // request that is refused or never answered leaves the tab where it was.
    if (move) {
      if (WindowRequest* request = shell_table_.FindCarrying(space_id, url)) {
        request->moved_tabs.emplace_back(source, tab);
      }
    }
    refresh_source();
    return true;
  }
  framework_->OpenUrlInWindow(target, url.c_str());
  if (IxoHostedShell* shell = shell_table_.FindByKey(target)) {
    shell->ReselectAfterTabClose(target);
    shell->PlaceActiveTab(target);
  }
  RevealEngineWindow(target);
  if (move && framework_) framework_->CloseTab(source, tab);
  refresh_source();
  return true;
}

IxoHostedShell* IxoCoordinator::FirstWindowedShell() const {
  for (IxoHostedShell* shell : shell_table_.Live()) {
    if (shell->window_handle()) return shell;
  }
  return nullptr;
}

void IxoCoordinator::LinkShellWindow(int64_t shell_window_id, int64_t key) {
  if (key != 0) {
    shell_table_.Link(key, shell_window_id);
  } else if (shell_table_.Find(shell_window_id)) {
    shell_table_.Link(shell_window_id, shell_window_id);
  } else {
    shell_table_.Unlink(shell_window_id);
  }
}

void IxoCoordinator::CreateSpaceNamed(const std::string& name) {
  if (name.empty()) return;
  base::DictValue payload;
  payload.Set("name", name);
  std::string json;
  if (!WriteJson(payload, &json)) return;
  (void)services_->control_dispatcher().RunVerbText("agentSpace.spaces.create", json, 0, 0);
}

// The settings window's Spaces page calls both; it waits for the settings pages.
bool IxoCoordinator::OpenCreateSpacePanel(const std::string& profile_id, HWND owner) {
  auto* shell = dynamic_cast<IxoShellWindow*>(ForegroundShellWindow());
  if (!shell || !shell->window_handle()) return false;
  std::string color;
  IxoSpaceManager* manager = services_->space_manager().manager();
  const std::string space = shell->CurrentSpaceId();
  if (manager && manager->FindSpace(space)) color = manager->SpaceThemeId(space);
  if (color.empty()) color = preferences_.data().current_theme_id;
  OpenCreateSpaceWindow(shell, profile_id, color, preferences_.data().saturation,
                        owner ? owner : shell->window_handle());
  return true;
}

bool IxoCoordinator::OpenSpaceThemePanel(const std::string& space_id, HWND owner,
                                         const RECT& anchor) {
  auto* shell = dynamic_cast<IxoShellWindow*>(ForegroundShellWindow());
  if (!shell || !shell->window_handle()) return false;
  return ::ixo_client::OpenSpaceThemePanel(shell, owner ? owner : shell->window_handle(), anchor,
                                           space_id);
}

std::string IxoCoordinator::CurrentUserSpaceId() {
  if (IxoHostedShell* first = shell_table_.FirstLive()) {
    const std::string space = first->CurrentSpaceId();
    if (!IsIncognitoSpaceId(space)) return space;
  }
  return services_->space_manager().DefaultSpaceId();
}

}  // namespace ixo_client
