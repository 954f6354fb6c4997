// The bookmark shortcut: the active tab becomes a bookmark of its window's
// Space once per address, and a toast offers to edit the address.
#include "ixo_saved_rows_controller.h"

#include <algorithm>
#include <utility>

#include "ixo_coordinator_context.h"
#include "ixo_coordinator_events.h"
#include "ixo_coordinator_toast_palette.h"
#include "ixo_encoding.h"
#include "ixo_engine_pixels.h"
#include "ixo_engine_window_cache.h"
#include "ixo_i18n.h"
#include "ixo_local_store.h"
#include "ixo_logging.h"
#include "ixo_neighbour_services.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_table.h"
#include "ixo_tab_rows.h"
#include "ixo_text_conversion.h"
#include "ixo_toast.h"
#include "ixo_windows_controller.h"

namespace ixo_client {
namespace {

constexpr int kBookmarkToastMs = 3000;

std::wstring Localized(const char* key) {
  const wchar_t* text = I18nString(key);
  return text ? std::wstring(text) : std::wstring();
}

}  // namespace

void IxoSavedRowsController::RequestBookmarkActiveTab(int64_t shell_window_id,
                                                      WindowId engine_window) {
  ixo_framework::IxoFramework* const framework = context_.framework;
  if (!framework) return;
  // A Space the Space manager does not know (an agent's) keeps the bookmark
  // under "Default", as every other saved row of that window.
  std::string profile;
  std::string space;
  if (!windows_.SpaceAndProfileOfWindow(shell_window_id, &profile, &space)) return;
  const WindowId window =
      engine_window != 0 ? engine_window : windows_.EngineWindowOfShell(shell_window_id);
  const ixo_framework::WindowSnapshot* snapshot = context_.window_cache.Find(window);
  if (!snapshot) return;
  const auto active = std::find_if(snapshot->tabs.begin(), snapshot->tabs.end(),
                                   [](const auto& tab) { return tab.active; });
  if (active == snapshot->tabs.end() || active->url.empty()) return;
  const std::string url = active->url;
  const std::string title = active->title;
  const TabId tab = active->tab_id;

  std::string row_id;
  for (const LocalStoreTabRow& row :
       ListSpaceBookmarkRows(context_.local_store, profile, space, RowFaviconForm::kNone)) {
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
      const uint32_t* pixels = framework->GetTabFaviconPixels(window, tab, &width, &height);
      // Sizes are checked (positive, capped, in size_t) before anything is read.
      std::vector<uint8_t> bytes;
      if (CopyEnginePixels(pixels, width, height, &bytes)) {
        favicon = Base64EncodeBytes(bytes);
      } else {
        width = height = 0;
      }
    }
    // The newest bookmark heads the Space's bookmarks.
    row_id = AddBookmarkRow(context_.local_store, profile, space, "", title, url,
                            /*isFolder=*/false, favicon, width, height, /*source=*/0,
                            std::string(), /*index=*/0);
    if (row_id.empty()) return;
    NotifyCallbacks(context_.shell_table.shells());
  }
  IxoHostedShell* owner_shell = context_.shell_table.FindByKey(window);
  if (!owner_shell) owner_shell = context_.shell_table.Resolve(shell_window_id);
  HWND owner = owner_shell ? owner_shell->window_handle() : nullptr;
  if (!owner) return;
  const IxoPalette palette =
      ShellToastPalette(context_.services, context_.preferences, *owner_shell);
  std::weak_ptr<int> alive = alive_;
  ShowToastWithAction(
      owner, &palette,
      Localized(existed ? "browser.bookmarkShortcut.alreadySavedToast"
                        : "browser.bookmarkShortcut.savedToast"),
      std::wstring(), kBookmarkToastMs, Localized("browser.bookmarkShortcut.editAction"),
      [this, alive, owner, row_id] {
        if (!alive.expired()) EditBookmarkAddress(owner, row_id);
      });
}

void IxoSavedRowsController::EditBookmarkAddress(HWND owner, const std::string& row_id) {
  std::optional<LocalStoreTabRow> row = GetRow(context_.local_store, row_id);
  if (!row || row->kind != kItemBookmark || !owner || !IsWindow(owner)) return;
  std::wstring text = Utf8ToWide(row->url);
  std::weak_ptr<int> alive = alive_;
  const bool accepted = PromptText(owner, Localized("common.bookmarkEditor.editTitle").c_str(),
                                   Localized("sidebar.address").c_str(), &text, nullptr);
  // The prompt ran a message loop: this controller, the window or the row
  // (a sync or another window) may have gone meanwhile.
  if (!accepted || text.empty() || alive.expired()) return;
  row = GetRow(context_.local_store, row_id);
  if (!row || row->kind != kItemBookmark) {
    LOG(WARNING) << "[IxoClient] bookmark " << row_id << " went while its address was edited";
    return;
  }
  // As the sidebar's address edit: the tabs showing the bookmark follow.
  (void)SetSavedRowUrl(row_id, WideToUtf8(text));
}

}  // namespace ixo_client
