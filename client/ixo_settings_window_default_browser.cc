// Which sections the settings window withholds, and the default-browser
// panel that search results show under the account heading: whether this
// program handles web links, with a button to make it do so.
#include <shellapi.h>
#include <shlwapi.h>

#include <cstring>
#include <string>

#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_settings_window.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

bool IxoSettingsWindow::IsSectionHidden(bool developerMode, const char* sectionId) {
  if (!sectionId) return false;
  if (std::strcmp(sectionId, "ai") == 0) return true;
  return !developerMode && std::strcmp(sectionId, "developer") == 0;
}

bool IxoSettingsWindow::IsDefaultBrowser() {
  wchar_t handler[520] = {};
  DWORD size = 520;
  if (FAILED(AssocQueryStringW(ASSOCF_IS_PROTOCOL | ASSOCF_INIT_IGNOREUNKNOWN,
                               ASSOCSTR_EXECUTABLE, L"http", nullptr, handler, &size))) {
    return false;
  }
  wchar_t self[520] = {};
  if (GetModuleFileNameW(nullptr, self, 520) == 0) return false;
  const bool ours = CompareStringOrdinal(handler, -1, self, -1, TRUE) == CSTR_EQUAL;
  LOG(INFO) << "[IxoClient] http handler: " << WideToUtf8(handler)
            << (ours ? " (ours)" : " (not ours)");
  return ours;
}

// Waits for the settings search results, which show it under the account
// heading.
void IxoSettingsWindow::BuildDefaultBrowserPanel(int* y) {
  if (!defaultBrowserCache_.valid) {
    defaultBrowserCache_.isDefault = IsDefaultBrowser();
    defaultBrowserCache_.valid = true;
  }
  const bool isDefault = defaultBrowserCache_.isDefault;
  const std::wstring title =
      I18nString(isDefault ? "settings.account.defaultBrowser.defaultStatus"
                           : "settings.account.defaultBrowser.notDefaultStatus");
  const std::wstring label = I18nString("settings.account.defaultBrowser.setDefaultButton");
  if (!searchQuery_.empty() && !MatchesSearch(title) && !MatchesSearch(label)) return;
  BeginGroup(y, nullptr);
  // The row itself is never filtered: a match on the button keeps it.
  const std::wstring query = std::move(searchQuery_);
  searchQuery_.clear();
  const RECT button = AddRow(y, title, 24, 116, nullptr, 0, 0, -1);
  searchQuery_ = query;
  AddButton(button, label, "defaultbrowser", false, false, !isDefault, {});
  EndGroup(y);
}

bool IxoSettingsWindow::ApplyDefaultBrowserCommand(const Item& item) {
  if (item.command != "defaultbrowser") return false;
  if (host_) {
    host_->MakeDefaultBrowser();
  } else {
    ShellExecuteW(nullptr, L"open", L"ms-settings:defaultapps", nullptr, nullptr, SW_SHOWNORMAL);
  }
  return true;
}

}  // namespace ixo_client
