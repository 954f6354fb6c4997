#include "ixo_space_area_menu.h"

#include "ixo_i18n.h"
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
