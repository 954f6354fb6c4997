// The settings window's search results: every searchable page built in turn
// under its title, its rows filtered by the rail's search text, and only the
// pages with a matching row kept.
#include "ixo_i18n.h"
#include "ixo_preferences.h"
#include "ixo_settings_window.h"

namespace ixo_client {
namespace {

struct SearchableSection {
  const char* id;
  void (IxoSettingsWindow::*build)(int* y);
};

}  // namespace

void IxoSettingsWindow::BuildSearchResults(int* y) {
  // In the rail's order; sync and shortcuts are not searched, and of the
  // account page only the default-browser panel is.
  static constexpr SearchableSection kSearchable[] = {
      {"account", &IxoSettingsWindow::BuildDefaultBrowserPanel},
      {"general", &IxoSettingsWindow::BuildGeneralSection},
      {"appearance", &IxoSettingsWindow::BuildAppearanceSection},
      {"spaces", &IxoSettingsWindow::BuildSpacesSection},
      {"profiles", &IxoSettingsWindow::BuildProfilesSection},
      {"navigation", &IxoSettingsWindow::BuildNavigationSection},
      {"advanced", &IxoSettingsWindow::BuildAdvancedSection},
      {"developer", &IxoSettingsWindow::BuildDeveloperSection},
      {"about", &IxoSettingsWindow::BuildAboutSection},
  };
  IxoPreferences* prefs = host_ ? host_->Preferences() : nullptr;
  const bool developerMode = prefs && prefs->data().developer_mode_enabled;
  int total = 0;
  for (const SearchableSection& section : kSearchable) {
    if (IsSectionHidden(developerMode, section.id)) continue;
    const size_t firstItem = items_.size();
    const int top = *y;
    Item heading;
    heading.kind = GroupHeading;
    heading.text = SectionTitle(section.id);
    heading.rect = RECT{contentLeft_, *y, contentRight_, *y + Scale(24)};
    Append(std::move(heading));
    *y += Scale(24) + Scale(6);
    matchedRows_ = 0;
    (this->*section.build)(y);
    if (matchedRows_ > 0) {
      total += matchedRows_;
    } else {
      items_.resize(firstItem);
      *y = top;
    }
  }
  if (total == 0) {
    Item none;
    none.kind = Description;
    none.text = I18nFormat("settings.search.noResults", {searchText_});
    none.rect = RECT{contentLeft_, *y, contentRight_, *y + Scale(16)};
    Append(std::move(none));
    *y += Scale(16);
  }
}

}  // namespace ixo_client
