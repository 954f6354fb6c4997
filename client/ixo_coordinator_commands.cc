// Commands the shell windows and the menus ask of the coordinator: bookmark
// the active tab, open the URL rules window, and create a Space or open its
// theme panel.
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

void IxoCoordinator::OpenUrlRules(HWND owner) { ShowUrlRulesWindow(url_rules_host_, owner); }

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
  auto* shell = dynamic_cast<IxoShellWindow*>(windows_.ForegroundShellWindow());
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
  auto* shell = dynamic_cast<IxoShellWindow*>(windows_.ForegroundShellWindow());
  if (!shell || !shell->window_handle()) return false;
  return ::ixo_client::OpenSpaceThemePanel(shell, owner ? owner : shell->window_handle(), anchor,
                                           space_id);
}

}  // namespace ixo_client
