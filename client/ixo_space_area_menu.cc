#include "ixo_space_area_menu.h"

#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_space_kinds.h"
#include "ixo_space_manager.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

bool SplitProfileEntry(const std::string& text, std::pair<std::string, std::string>* out) {
  const size_t tab = text.find('\t');
  std::string id = tab == std::string::npos ? text : text.substr(0, tab);
  if (id.empty()) return false;
  std::string name = tab == std::string::npos ? text : text.substr(tab + 1);
  *out = {std::move(id), std::move(name)};
  return true;
}

SpaceAreaMenuContext FillSpaceAreaMenuContext(IxoSpaceAreaMenuServices& services,
                                              const SpaceAreaWindowFacts& facts,
                                              const std::string& spaceId, bool spaceVariant,
                                              bool buttonVariant) {
  SpaceAreaMenuContext c;
  const bool incognitoSpace = IsIncognitoSpaceId(spaceId);
  c.incognito = facts.incognitoWindow || incognitoSpace;
  c.incognitoSpace = !facts.incognitoWindow && incognitoSpace;
  c.noTabs = facts.noTabs;
  c.canReopen = facts.canReopen;
  c.layoutMode = facts.layoutMode;
  c.spaceVariant = spaceVariant;
  c.buttonVariant = buttonVariant;
  if (!facts.incognitoWindow) {
    c.canDelete = services.CanDeleteSpace(spaceId);
    c.profileChangeable = spaceId != services.CurrentSpaceId() && !incognitoSpace;
    for (const SpaceListEntry& e : services.ListSpaces()) {
      if (e.id == spaceId) {
        c.currentProfile = e.profileId;
        break;
      }
    }
    for (const std::string& text : services.ListProfiles()) {
      std::pair<std::string, std::string> profile;
      if (SplitProfileEntry(text, &profile)) c.profiles.push_back(std::move(profile));
    }
  }
  if (services.HasPreferences()) {
    c.barMenu = facts.layoutMode != kIxoShellLayoutComfortable;
    c.profileShown = services.BarButtonShown(kBarProfile);
    c.downloadsShown = services.BarButtonShown(kBarDownloads);
    c.archiveShown = services.BarButtonShown(kBarArchive);
    c.feedbackShown = services.BarButtonShown(kBarFeedback);
    c.barChatAvailable = facts.layoutMode == kIxoShellLayoutPerformance && facts.sidebarExtension &&
                         !facts.incognitoWindow;
    c.barChatShown = services.BarButtonShown(kBarChat);
    c.toolbarChatAvailable = facts.layoutMode == kIxoShellLayoutComfortable &&
                             facts.sidebarExtension && !facts.incognitoWindow;
    c.toolbarChatShown = services.BarButtonShown(kBarToolbarChat);
  }
  return c;
}

std::wstring ProfileChangeTitle(const std::string& label) {
  return I18nFormat("app.changeSpaceProfileConfirmation.title", {Utf8ToWide(label)});
}

std::vector<SpaceAreaMenuItem> SpaceAreaMenuItems(const SpaceAreaMenuContext& c) {
  std::vector<SpaceAreaMenuItem> items;
  auto add = [&](const char* id, const char* key, std::string value = {}, bool checked = false) {
    items.push_back({id, std::move(value), I18nString(key), checked});
  };
  auto separator = [&] {
    if (!items.empty() && !items.back().id.empty()) items.push_back({});
  };
  if (!c.spaceVariant) {
    add("area.newTab", "area.menu.newTab");
    if (c.canReopen) add("area.reopen", "area.menu.reopen");
    if (!c.incognito) {
      add("area.newRootFolder", "area.menu.newRootFolder");
      if (!c.noTabs) add("area.bookmarkAll", "area.menu.bookmarkAll");
    }
    separator();
    for (int mode : {kIxoShellLayoutPerformance, kIxoShellLayoutBalanced, kIxoShellLayoutComfortable}) {
      const char* name = ShellLayoutModeName(static_cast<IxoShellLayoutMode>(mode));
      items.push_back({"area.layout", name,
                       I18nString((std::string("area.menu.layout.") + name).c_str()),
                       c.layoutMode == mode});
    }
  }
  if (c.incognitoSpace) {
    separator();
    add("area.closeIncognitoSpace", "area.menu.closeIncognitoSpace");
  } else if (!c.incognito) {
    separator();
    for (const auto& [id, name] : c.profiles) {
      items.push_back({"area.profile", id, Utf8ToWide(name), id == c.currentProfile});
    }
    separator();
    add("area.newSpace", "area.menu.newSpace");
    add("area.renameSpace", "area.menu.renameSpace");
    add("area.changeIcon", "area.menu.changeIcon");
    add("area.setTheme", "area.menu.setTheme");
    if (c.canDelete) add("area.deleteSpace", "area.menu.deleteSpace");
  }
  if (!c.spaceVariant && c.barMenu) {
    separator();
    add("area.bottomButton", "area.menu.bar.profile", "profile", c.profileShown);
    add("area.bottomButton", "area.menu.bar.downloads", "downloads", c.downloadsShown);
    add("area.bottomButton", "area.menu.bar.archive", "archive", c.archiveShown);
    add("area.bottomButton", "area.menu.bar.feedback", "feedback", c.feedbackShown);
    if (c.barChatAvailable) add("area.bottomButton", "area.menu.bar.chat", "chat", c.barChatShown);
  }
  if (!c.spaceVariant && c.toolbarChatAvailable) {
    add("area.toolbarButton", "area.menu.toolbar.chat", "chat", c.toolbarChatShown);
  }
  if (!items.empty() && items.back().id.empty()) items.pop_back();
  return items;
}

bool RunSpaceAreaCommand(IxoSpaceAreaMenuServices& services, const SpaceAreaMenuItem& pick) {
  if (pick.id == "area.newTab") {
    services.NewTab();
    return true;
  }
  if (pick.id == "area.layout") {
    IxoShellLayoutMode mode{};
    if (ParseShellLayoutMode(pick.value, &mode)) services.SetLayoutMode(mode);
    return true;
  }
  if (pick.id == "area.bottomButton" || pick.id == "area.toolbarButton") {
    if (!services.HasPreferences()) return true;
    int index = kBarFeedback;
    if (pick.id == "area.toolbarButton") {
      index = kBarToolbarChat;
    } else if (pick.value == "profile") {
      index = kBarProfile;
    } else if (pick.value == "downloads") {
      index = kBarDownloads;
    } else if (pick.value == "archive") {
      index = kBarArchive;
    } else if (pick.value == "chat") {
      index = kBarChat;
    }
    services.SetBarButtonShown(index, !services.BarButtonShown(index));
    return true;
  }
  return false;
}

}  // namespace ixo_client
