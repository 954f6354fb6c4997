#include "ixo_shell_window_popovers.h"
#include "ixo_shell_window_space_commands.h"

#include <optional>
#include <string>
#include <vector>

#include "ixo_icon_picker.h"
#include "ixo_incognito_close.h"
#include "ixo_menu_commands.h"
#include "ixo_shell_popovers_access.h"
#include "ixo_shell_window.h"
#include "ixo_shell_app_menu_host.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_row_commands.h"
#include "ixo_shell_window_press.h"
#include "ixo_space_area_menu.h"
#include "ixo_space_manager.h"
#include "ixo_spaces_strip.h"
#include "ixo_tab_menu_commands.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

// The window's Space-area menu over the coordinator's Space operations and
// preferences; made only when the window has the Space operations.
class IxoShellWindowSpaceCommands::AreaServices final : public IxoSpaceAreaMenuServices,
                                                public IxoIncognitoCloseServices {
 public:
  AreaServices(IxoShellWindowMenus& menus, SpaceOperationsHost& operations)
      : menus_(menus), operations_(operations) {}

  std::vector<SpaceListEntry> ListSpaces() override {
    std::vector<SpaceListEntry> out;
    for (const SpaceSummary& s : menus_.SpaceList()) {
      out.push_back({s.id, s.name, s.profile_id, s.icon, s.icon_text, s.incognito});
    }
    return out;
  }
  std::vector<std::string> ListProfiles() override { return operations_.ProfileLines(); }
  // The Space whose profile stays as it is, as the application menu has it.
  std::string CurrentSpaceId() override { return operations_.DefaultSpaceId(); }
  bool CanDeleteSpace(const std::string& spaceId) override {
    return operations_.CanDeleteSpace(spaceId);
  }
  void SetSpaceProfile(const std::string& spaceId, const std::string& profileId) override {
    operations_.RebindSpaceToProfile(spaceId, profileId);
  }
  bool HasPreferences() override { return menus_.StoredPreferences() != nullptr; }
  bool BarButtonShown(int index) override {
    ShellPreferencesHost* preferences = menus_.StoredPreferences();
    return !preferences || preferences->BottomBarShows(index);
  }
  void SetBarButtonShown(int index, bool shown) override {
    if (ShellPreferencesHost* preferences = menus_.StoredPreferences()) {
      preferences->SetBottomBarShows(index, shown);
      menus_.shell().RefreshLayout();
    }
  }
  void SetLayoutMode(int mode) override { menus_.app_menu_host().SetLayoutMode(mode); }
  void NewTab() override { menus_.app_menu_host().NewTab(); }

  bool SuppressIncognitoCloseWarning() override {
    ShellPreferencesHost* preferences = menus_.StoredPreferences();
    return preferences && preferences->SuppressCloseIncognitoWarning();
  }
  void SetSuppressIncognitoCloseWarning(bool suppress) override {
    if (ShellPreferencesHost* preferences = menus_.StoredPreferences()) {
      preferences->SetSuppressCloseIncognitoWarning(suppress);
    }
  }
  void CloseIncognitoSpace(const std::string& spaceId) override {
    operations_.CloseIncognitoSpace(spaceId);
  }

 private:
  IxoShellWindowMenus& menus_;
  SpaceOperationsHost& operations_;
};

IxoShellWindowSpaceCommands::IxoShellWindowSpaceCommands(IxoShellWindowMenus& menus)
    : menus_(menus), shell_(menus.shell()) {
  if (SpaceOperationsHost* operations = menus_.Operations()) {
    area_services_ = std::make_unique<AreaServices>(menus_, *operations);
  }
}

IxoShellWindowSpaceCommands::~IxoShellWindowSpaceCommands() {
  IxoShellWindowHosts* hosts = shell_.hosts();
  if (hosts && area_services_) hosts->SetMenuServices(nullptr, nullptr);
}

void IxoShellWindowSpaceCommands::Attach() {
  if (IxoShellWindowHosts* hosts = shell_.hosts(); hosts && area_services_) {
    hosts->SetMenuServices(area_services_.get(), area_services_.get());
  }
}

void IxoShellWindowSpaceCommands::NewSpace() {
  IxoShellWindowHosts* hosts = shell_.hosts();
  if (IxoSpacesStrip* strip = hosts ? hosts->strip() : nullptr) strip->OpenCreateSpaceFlyout();
}

void IxoShellWindowSpaceCommands::EditSpaceTheme() { shell_.ShowCurrentSpaceTheme(); }

// --- What the Space and profile menus' picks run

void IxoShellWindowSpaceCommands::OpenCreateSpaceFlyout() { NewSpace(); }

void IxoShellWindowSpaceCommands::WatchAgentTask(const std::string& taskId) {
  ShellPresentationServices* presentation = shell_.params().services.presentation;
  if (!presentation || taskId.empty()) return;
  std::vector<AgentSpaceSummary> summaries;
  presentation->AgentSummaries(&summaries, 0);
  for (const AgentSpaceSummary& summary : summaries) {
    if (summary.taskId == taskId) {
      presentation->WatchAgentSpace(summary, shell_.shell_id());
      return;
    }
  }
}

void IxoShellWindowSpaceCommands::SwitchSpace(const std::string& spaceId) {
  menus_.app_menu_host().SwitchSpace(spaceId);
}

void IxoShellWindowSpaceCommands::NewSpaceWithNewProfile() {
  if (SpaceOperationsHost* operations = menus_.Operations()) {
    operations->CreateNumberedSpace(shell_.shell_id(), true);
  }
}

void IxoShellWindowSpaceCommands::RequestSignIn() {
  if (ShellCommandsHost* commands = shell_.commands()) commands->RequestSignIn();
}

void IxoShellWindowSpaceCommands::ShowLibraryDownloads() {
  menus_.popovers().access().ShowLibraryDownloads(shell_.window_handle());
}

bool IxoShellWindowSpaceCommands::RunAppCommand(int command) {
  return menus_.commands().Execute(command);
}

// --- The Space-area picks

bool IxoShellWindowSpaceCommands::RunAreaMenuCommand(const SpaceAreaMenuItem& pick,
                                                     const std::string& spaceId, POINT screen) {
  static constexpr struct {
    const char* id;
    IxoCommand command;
  } kCommands[] = {{"area.reopen", IxoCommand::kReopenClosedTab},
                   {"area.newSpace", IxoCommand::kNewSpace},
                   {"area.bookmarkAll", IxoCommand::kBookmarkAllTabs}};
  for (const auto& c : kCommands) {
    if (pick.id != c.id) continue;
    menus_.commands().Execute(c.command);
    return true;
  }
  if (pick.id == "area.renameSpace") {
    menus_.commands().RenameSpaceDialog(spaceId);
    return true;
  }
  if (pick.id == "area.deleteSpace") {
    menus_.commands().ConfirmDeleteSpace(spaceId);
    return true;
  }
  if (pick.id == "area.changeIcon") {
    // Over the Space's pip when the strip shows it, else where the menu opened.
    RECT anchor{};
    const bool fromPip = SpacePipScreenRect(spaceId, &anchor);
    if (!fromPip) anchor = RECT{screen.x, screen.y, screen.x + 1, screen.y + 1};
    PickSpaceIcon(spaceId, anchor, fromPip);
    return true;
  }
  if (pick.id == "area.newRootFolder") {
    NewRootFolder();
    return true;
  }
  return false;
}

// The screen rectangle of the Space's pip where the strip shows it in its row.
bool IxoShellWindowSpaceCommands::SpacePipScreenRect(const std::string& spaceId, RECT* out) {
  HWND hwnd = shell_.window_handle();
  IxoShellWindowHosts* hosts = shell_.hosts();
  if (!hwnd || !hosts) return false;
  IxoFloatingSidebar& floating = hosts->floating();
  const bool floatingOpen = floating.window() && floating.revealed();
  if (shell_.sidebar_hidden() && !floatingOpen) return false;
  IxoSpacesStrip* strip = hosts->strip();
  if (!strip) return false;
  strip->Rebuild();
  if (strip->pips().empty()) return false;
  IxoShellLayout layout;
  shell_.ComputeLayout(&layout, true);
  for (const SpacePip& pip : strip->pips()) {
    RECT shown{};
    if (pip.id != spaceId || !IntersectRect(&shown, &pip.rect, &layout.stripRow)) continue;
    // Through the floating panel while it routes input, as the strip was laid out.
    *out = menus_.ToScreen(shown);
    return true;
  }
  return false;
}

void IxoShellWindowSpaceCommands::PickSpaceIcon(const std::string& spaceId, const RECT& anchor,
                                                bool fromPip) {
  SpaceOperationsHost* operations = menus_.Operations();
  HWND owner = shell_.window_handle();
  if (!operations || !owner || spaceId.empty()) return;
  std::string current;
  bool found = false;
  // The strip's list: an incognito Space takes an icon too, unsaved.
  for (const SpaceSummary& s : menus_.SpaceList()) {
    if (s.id != spaceId) continue;
    current = s.icon;
    found = true;
  }
  if (!found) return;
  IxoPalette palette;
  shell_.CurrentPalette(&palette);
  const std::string icon = IxoPickSpaceIcon(owner, palette, anchor, current, fromPip);
  // The picker ran a nested loop: the window may have gone meanwhile.
  if (icon.empty() || !shell_.window_handle()) return;
  operations->SetSpaceIcon(spaceId, icon);
}

void IxoShellWindowSpaceCommands::NewRootFolder() {
  if (!menus_.row_commands().HasBookmarkServices() || menus_.IsIncognito()) return;
  const std::optional<std::string> name = PromptNewFolderName(menus_.row_commands());
  if (!name || name->empty() || !shell_.window_handle()) return;
  MenuUndoStep undo(menus_.row_commands(), "spaceUndo.action.addFolder");
  menus_.row_commands().CreateBookmarkFolder(std::string(), *name);
}

// --- The Space and profile menus

void IxoShellWindowSpaceCommands::ShowSpaceMenu(POINT client, bool fromSpacesButton) {
  SpaceOperationsHost* operations = menus_.Operations();
  if (!operations || !shell_.window_handle()) return;
  std::vector<SpaceMenuRecord> records;
  for (const SpaceSummary& s : menus_.SpaceList()) {
    records.push_back({s.id, s.name, s.profile_id, s.icon_text, s.incognito});
  }
  IxoShellWindowHosts* hosts = shell_.hosts();
  auto tabCount = [hosts](const std::string& spaceId) {
    return hosts ? static_cast<int>(hosts->strip_host().SpaceTabCount(spaceId)) : 0;
  };
  const std::vector<IxoMenuChoice> spaces =
      SpaceMenuChoices(records, operations->ProfileLines(), tabCount);
  std::vector<IxoMenuChoice> agents;
  std::string selected;
  ShellPresentationServices* presentation = shell_.params().services.presentation;
  if (presentation && !shell_.IsAgentDriven()) {
    std::vector<AgentSpaceSummary> summaries;
    presentation->AgentSummaries(&summaries, shell_.shell_id());
    std::vector<AgentTaskSummary> tasks;
    for (const AgentSpaceSummary& s : summaries) {
      tasks.push_back({s.taskId, s.spaceId, WideToUtf8(s.agentName), WideToUtf8(s.detail),
                       s.iconText, s.number, s.state, s.presented});
    }
    agents = AgentTaskChoices(tasks, spaces.size(), tabCount, &selected);
  }
  const std::vector<IxoMenuItem> items = BuildSpaceMenu(
      spaces, agents, selected, shell_.CurrentSpaceId(), true, fromSpacesButton);
  const IxoMenuPick pick = menus_.ShowItems(items, client, 0);
  if (pick.id.empty() || !shell_.window_handle()) return;
  RunSpaceMenuPick(*this, pick);
}

void IxoShellWindowSpaceCommands::ShowProfileMenu() {
  HWND hwnd = shell_.window_handle();
  const IxoShellLayout layout = menus_.Layout();
  const RECT button = layout.profile;
  if (!hwnd || button.left >= button.right) return;
  if (GetForegroundWindow() != hwnd) SetForegroundWindow(hwnd);
  bool signedIn = false;
  if (ShellCommandsHost* commands = shell_.commands()) {
    std::string name, email;
    signedIn = commands->DisplayIdentity(&name, &email) == 1;
  }
  const std::vector<IxoMenuItem> items = BuildProfileMenu(ProfileMenuContextOf(menus_.app_menu_host(), signedIn));
  const IxoMenuPick pick =
      menus_.ShowItems(items, POINT{button.left, button.top - shell_.Scale(5)}, TPM_BOTTOMALIGN);
  menus_.ArmPressGuard(button);
  if (pick.id.empty() || !shell_.window_handle()) return;
  RunProfileMenuPick(*this, pick);
}

}  // namespace ixo_client
