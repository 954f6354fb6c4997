// The about page of the settings window: the product's name and version
// with the update check, the release notes and how to report a problem.
#include <string>

#include "ixo_i18n.h"
#include "ixo_prompt_variants.h"
#include "ixo_settings_window.h"
#include "ixo_text_conversion.h"
#include "ixo_updater.h"

namespace ixo_client {
namespace {

// The page the application menu's "What's New" opens as well.
constexpr char kReleaseNotesUrl[] = "https://ixobrowser.com/release-notes";

}  // namespace

void IxoSettingsWindow::BuildAboutSection(int* y) {
  BeginGroup(y, nullptr);
  const std::wstring version = I18nFormat("settings.about.version", {Utf8ToWide(kUpdaterRunningVersion)});
  RECT control = AddRow(y, I18nString("app.ixoBrowser"), 48, 160, &version, 64, 0, -1);
  if (control.left < control.right) {
    Item icon;
    icon.kind = AppIcon;
    icon.rect = RECT{contentLeft_ + Scale(16), control.top, contentLeft_ + Scale(16) + Scale(48),
                     control.top + Scale(48)};
    Append(std::move(icon));
    control.top = (control.top + control.bottom) / 2 - Scale(32) / 2;
    control.bottom = control.top + Scale(32);
    AddButton(control, I18nString("settings.about.checkForUpdate"), "checkupdate", false, false,
              IsUpdaterAvailable(), {});
  }
  EndGroup(y);

  BeginGroup(y, nullptr);
  const size_t link = items_.size();
  Item rowLink;
  rowLink.kind = RowLink;
  rowLink.command = "openpage";
  rowLink.arg = kReleaseNotesUrl;
  Append(std::move(rowLink));
  const RECT chevron = AddRow(y, I18nString("appMenu.whatsNew"), 19, 20, nullptr, 0, 0, -1);
  Item glyph;
  glyph.kind = Glyph;
  glyph.text = std::wstring(1, static_cast<wchar_t>(0xE76C));
  glyph.value = 12;
  glyph.rect = chevron;
  Append(std::move(glyph));
  // A row the search filtered out leaves its link without a place.
  items_[link].rect = rowFiltered_ ? RECT{}
                                   : RECT{contentLeft_ + Scale(4), chevron.top - Scale(6),
                                          contentRight_ - Scale(4), chevron.bottom + Scale(6)};
  EndGroup(y);
  AddParagraph(y, I18nString("settings.about.reportIssueHint"));
}

bool IxoSettingsWindow::ApplyAboutCommand(const Item& item) {
  if (item.command == "checkupdate") {
    if (!CheckForUpdates()) {
      ShowMessagePrompt(Hwnd(), I18nString("menuBar.checkForUpdate"),
                        I18nString("menuBar.updaterUnavailableBody"));
    }
    return true;
  }
  return false;
}

}  // namespace ixo_client
