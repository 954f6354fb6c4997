// The settings window's developer page: the local agent endpoint, the agent
// skill for coding agents, agents' reach into the user's Spaces and profiles,
// and Manifest V2 extensions; and the commands of its items.
#include <set>
#include <string>
#include <vector>

#include "ixo_agent_identity.h"
#include "ixo_agent_skill_installer.h"
#include "ixo_builtin_icons.h"
#include "ixo_engine_profiles_service.h"
#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_preferences.h"
#include "ixo_prompt_variants.h"
#include "ixo_settings_window.h"
#include "ixo_text_conversion.h"
#include "ixo_themed_menu.h"

namespace ixo_client {
namespace {

bool ConfirmSkillOverwrite(HWND owner, const std::wstring& path) {
  return ConfirmPrompt(owner, I18nString("settings.developer.skillInstall.overwriteConfirmation.title"),
                       I18nFormat("settings.developer.skillInstall.overwriteConfirmation.message",
                                  {path})
                           .c_str(),
                       I18nString("settings.developer.skillInstall.overwriteConfirmation.replaceButton"),
                       false);
}

std::wstring Joined(const std::vector<std::wstring>& parts, const wchar_t* separator) {
  std::wstring out;
  for (const std::wstring& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

void InstallSkillForAllAgents(HWND owner) {
  std::vector<std::wstring> installed;
  std::vector<std::wstring> failed;
  for (const IxoSkillTarget& target : SkillTargets()) {
    const SkillInstallResult result = InstallSkill(
        target, [owner](const std::wstring& path) { return ConfirmSkillOverwrite(owner, path); });
    if (result.status == 0) {
      installed.push_back(target.displayName);
    } else if (result.status == 2) {
      failed.push_back(target.displayName + L": " + result.message);
    }
  }
  if (installed.empty() && failed.empty()) return;
  if (failed.empty()) {
    ShowMessagePrompt(owner, I18nString("settings.developer.skillInstall.all.successTitle"),
                      I18nFormat("settings.developer.skillInstall.all.successMessage",
                                 {Joined(installed, L", ")})
                          .c_str());
    return;
  }
  ShowMessagePrompt(owner, I18nString("settings.developer.skillInstall.all.failureTitle"),
                    Joined(failed, L"\n").c_str());
}

void InstallSkillFor(HWND owner, const IxoSkillTarget& target) {
  const SkillInstallResult result = InstallSkill(
      target, [owner](const std::wstring& path) { return ConfirmSkillOverwrite(owner, path); });
  if (result.status == 2) {
    ShowMessagePrompt(owner, I18nString("settings.developer.skillInstall.single.failureTitle"),
                      result.message.c_str());
  } else if (result.status == 0) {
    ShowMessagePrompt(owner, I18nString("settings.developer.skillInstall.single.successTitle"),
                      I18nFormat("settings.developer.skillInstall.single.successMessage",
                                 {target.displayName})
                          .c_str());
  }
}

}  // namespace

void IxoSettingsWindow::BuildDeveloperSection(int* y) {
  IxoPreferences* prefs = host_ ? host_->Preferences() : nullptr;
  if (!prefs) return;
  const IxoPreferencesData& data = prefs->data();
  const std::wstring controlDesc = I18nString("settings.developer.agentControl.descriptionWindows");
  BeginGroup(y, I18nString("settings.developer.agentControl.sectionTitle"));
  AddToggleRow(y, I18nString("settings.developer.agentControl.enableToggle"),
               data.cdp_agent_access_enabled, true, "agentcontrol", &controlDesc, 36, 0xE735, -1);
  if (data.cdp_agent_access_enabled) {
    AddDivider(y);
    const std::wstring skillDesc = I18nString("settings.developer.skillInstall.description");
    AddDropdownRow(y, I18nString("settings.developer.skillInstall.sectionTitle"),
                   I18nString("settings.developer.skillInstall.targetMenuButton"), "installskill",
                   &skillDesc, 36, 0xEA86);
  }
  EndGroup(y);

  BeginGroup(y, nullptr);
  const std::wstring spacesDesc =
      I18nString("settings.developer.agentBrowsingDataAccess.descriptionWindows");
  AddToggleRow(y, I18nString("settings.developer.agentBrowsingDataAccess.enableToggle"),
               data.agent_user_space_operations_enabled, true, "agentuserspaces", &spacesDesc, 36,
               0xE8A9, -1);
  AddDivider(y);
  const std::wstring profilesDesc =
      I18nString("settings.developer.agentProfileAccess.descriptionWindows");
  AddRow(y, I18nString("settings.developer.agentProfileAccess.title"), 19, 0, &profilesDesc, 36,
         0xE716);
  IxoEngineProfilesService* profiles = host_->ProfileService();
  const std::vector<ProfileEntry> visible =
      profiles ? profiles->ListVisibleProfiles() : std::vector<ProfileEntry>();
  if (visible.empty()) {
    AddCardNote(y, I18nString("settings.developer.agentProfileAccess.emptyMessage"));
  }
  for (const ProfileEntry& profile : visible) {
    const size_t first = items_.size();
    AddToggleRow(y, Utf8ToWide(profile.name), prefs->IsAgentAllowedProfile(profile.id), true,
                 "agentprofile", nullptr, 36, 0, 6);
    for (size_t i = first; i < items_.size(); ++i) {
      if (items_[i].kind == Toggle) items_[i].arg = profile.id;
    }
  }
  EndGroup(y);

  BeginGroup(y, nullptr);
  const std::wstring mv2Desc = I18nString("settings.advanced.mv2Support.description");
  const bool mv2 = host_->Mv2Support();
  AddToggleRow(y, I18nString("settings.advanced.mv2Support.toggle"), mv2, true, "mv2support",
               &mv2Desc, 36, 0xEA86, -1);
  if (mv2 != host_->Mv2SupportAtLaunch()) {
    AddCardNote(y, I18nString("settings.advanced.mv2Support.relaunchHint"));
  }
  EndGroup(y);
}

void IxoSettingsWindow::RunSkillMenu(const Item& item) {
  const std::vector<IxoSkillTarget>& targets = SkillTargets();
  const std::set<std::string> linked = InstalledSkillTargets();
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenuW(menu, MF_STRING, 1,
              EscapeMenuText(I18nString("settings.developer.skillInstall.allAgentsAction")).c_str());
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  std::vector<HBITMAP> bitmaps;
  for (size_t i = 0; i < targets.size(); ++i) {
    const bool installed = linked.count(targets[i].id) != 0;
    std::wstring label = targets[i].displayName + L"    " + SkillDisplayPath(targets[i]);
    if (installed) label += L"    \u2713";
    const UINT id = static_cast<UINT>(i) + 2;
    AppendMenuW(menu, MF_STRING | (installed ? MF_CHECKED : 0), id, EscapeMenuText(label).c_str());
    // Each tool is recognised by its own mark beside its name.
    if (HBITMAP bitmap = RenderGlyphBitmapWithAlpha(AgentMarkForId(targets[i].markId), Scale(14),
                                                    GetSysColor(COLOR_MENUTEXT))) {
      SetMenuItemBitmap(menu, id, bitmap);
      bitmaps.push_back(bitmap);
    }
  }
  POINT at{item.rect.left, item.rect.bottom};
  ClientToScreen(Hwnd(), &at);
  const int choice =
      static_cast<int>(TrackThemedPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, Hwnd(), nullptr));
  DestroyMenu(menu);
  for (HBITMAP bitmap : bitmaps) DeleteObject(bitmap);
  if (choice == 1) {
    InstallSkillForAllAgents(Hwnd());
  } else if (choice >= 2 && static_cast<size_t>(choice - 2) < targets.size()) {
    InstallSkillFor(Hwnd(), targets[choice - 2]);
  }
}

void IxoSettingsWindow::ToggleMv2Support(bool was_on) {
  std::weak_ptr<bool> alive = alive_;
  host_->SetMv2Support(!was_on);
  if (host_->Mv2Support() != host_->Mv2SupportAtLaunch()) {
    const std::vector<IxoPromptButton> buttons = {
        {I18nString("settings.advanced.mv2Support.restartPrompt.restartLaterButton")},
        {I18nString("settings.advanced.mv2Support.restartPrompt.cancelButton"),
         kPromptButtonSecondary}};
    const char* title = was_on ? "settings.advanced.mv2Support.restartPrompt.turnOffTitle"
                               : "settings.advanced.mv2Support.restartPrompt.turnOnTitle";
    const char* message = was_on ? "settings.advanced.mv2Support.restartPrompt.turnOffMessage"
                                 : "settings.advanced.mv2Support.restartPrompt.turnOnMessage";
    const int chosen = ShowPrompt(Hwnd(), I18nString(title), I18nString(message), buttons, 0, 1);
    if (alive.expired()) return;
    if (chosen == 1) host_->SetMv2Support(host_->Mv2SupportAtLaunch());
  }
  RebuildAndRepaint();
}

bool IxoSettingsWindow::ApplyDeveloperCommand(const Item& item) {
  if (!host_) return false;
  const std::string& c = item.command;
  if (c == "agentcontrol") {
    host_->SetAgentControlEnabled(!item.checked);
  } else if (c == "agentuserspaces") {
    host_->SetAgentUserSpaceOperations(!item.checked);
  } else if (c == "agentprofile") {
    IxoPreferences* prefs = host_->Preferences();
    if (prefs && !item.arg.empty()) {
      host_->SetAgentAllowedForProfile(item.arg, !prefs->IsAgentAllowedProfile(item.arg));
    }
  } else if (c == "installskill") {
    RunSkillMenu(item);
  } else if (c == "mv2support") {
    ToggleMv2Support(item.checked);
  } else {
    return false;
  }
  return true;
}

}  // namespace ixo_client
