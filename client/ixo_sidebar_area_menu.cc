/*
 * Builds menu item lists from plain facts, without showing a menu or running a pick. PlainForm
 * makes the full sidebar area menu, and BuildSidebarAreaMenu derives the Space and compact forms
 * by picking from that list by item id, so ids and item order are part of the logic.
 * SidebarAreaContextOf fills the context from the shell's facts. BookmarkBarEntries walks the
 * bookmark source recursively, bounded by depth and by a set of visited folders.
 */
#include "ixo_sidebar_area_menu.h"

#include <set>

#include "ixo_i18n.h"
#include "ixo_space_area_menu.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

constexpr int kMaxBarDepth = 6;

// Choices of one group share an id, and value tells which was picked.
IxoMenuItem Choice(const char* id, const char* value, const char* key, bool checked) {
  IxoMenuItem item = MakeCatalogItem(id, key);
  item.value = value;
  item.checked = checked;
  return item;
}

// The order matters to BuildSidebarAreaMenu: the Space form starts at area.renameSpace and the
// compact form's Space part at area.newSpace, so an item moved across either one enters or leaves
// those forms.
std::vector<IxoMenuItem> PlainForm(const SidebarAreaMenuContext& c) {
  std::vector<IxoMenuItem> items;
  items.push_back(MakeCatalogItem("area.newTab", "contextMenu.newTab"));
  items.push_back(
      MakeCatalogItem("area.reopen", "contextMenu.reopenClosedTab", c.canReopen && !c.incognito));
  items.push_back(IxoMenuItem::InitSeparator());
  items.push_back(MakeCatalogItem("area.newRootFolder", "contextMenu.newFolder", !c.incognito));
  items.push_back(MakeCatalogItem("area.bookmarkAll", "contextMenu.bookmarkAllTabs",
                                  !c.incognito && !c.noTabs));
  items.push_back(IxoMenuItem::InitSeparator());
  items.emplace_back(I18nString("contextMenu.layout"),
                     std::vector<IxoMenuItem>{
                         Choice("area.layout", "balanced", "oobe.layoutSelection.balancedOption",
                                c.layoutMode == 1),
                         Choice("area.layout", "performance",
                                "oobe.layoutSelection.performanceOption", c.layoutMode == 0),
                         Choice("area.layout", "comfortable",
                                "oobe.layoutSelection.comfortableOption", c.layoutMode == 2)});
  // Incognito outside an incognito Space gets no Space items. In an incognito Space they appear,
  // with rename and theme disabled.
  if (!c.incognito || c.incognitoSpace) {
    items.push_back(IxoMenuItem::InitSeparator());
    items.push_back(MakeCatalogItem("area.newSpace", "contextMenu.newSpace"));
    items.push_back(
        MakeCatalogItem("area.renameSpace", "contextMenu.renameSpace", !c.incognitoSpace));
    items.push_back(MakeCatalogItem("area.changeIcon", "app.tabAreaMenu.changeIcon"));
    items.push_back(MakeCatalogItem("area.setTheme", "app.activeSpaceContextMenu.themeSubmenuTitle",
                                    !c.incognitoSpace));
    std::vector<IxoMenuItem> profiles;
    for (const IxoMenuChoice& profile : c.profiles) {
      IxoMenuItem item("area.profile", profile.label);
      item.value = profile.value;
      item.wideValue = profile.label;
      item.checked = profile.value == c.spaceProfileId;
      item.enabled = c.canChangeProfile;
      profiles.push_back(std::move(item));
    }
    if (profiles.empty()) profiles.push_back(MakeCatalogItem("", "menuBar.noProfiles", false));
    items.emplace_back(I18nString("app.activeSpaceContextMenu.profileSubmenuTitle"),
                       std::move(profiles));
    items.push_back(
        MakeCatalogItem("area.deleteSpace", "contextMenu.deleteSpace", c.canDeleteSpace));
    if (c.incognitoSpace) {
      items.push_back(IxoMenuItem::InitSeparator());
      items.push_back(
          MakeCatalogItem("area.closeIncognitoSpace", "app.spacesMenu.closeActiveIncognitoSpace"));
    }
  }
  c.AppendButtonsSubmenu(&items);
  return items;
}

}  // namespace

// The top bar wins: with chatInTopBar set, the bottom buttons are not offered even if
// buttonsSubmenu is true. With neither flag set nothing is added, not even a separator.
void SidebarAreaMenuContext::AppendButtonsSubmenu(std::vector<IxoMenuItem>* items) const {
  constexpr char kBase[] = "common.tabAreaContextMenu.bottomButtons.";
  // The label key is the base plus the value, so "chat" reads
  // common.tabAreaContextMenu.bottomButtons.chat in both submenus. A new value needs a catalog key
  // of the same name.
  auto button = [&](const char* id, const char* value, bool checked) {
    return Choice(id, value, (std::string(kBase) + value).c_str(), checked);
  };
  if (chatInTopBar) {
    items->push_back(IxoMenuItem::InitSeparator());
    items->emplace_back(I18nString("common.tabAreaContextMenu.toolbarButtonsSubmenu"),
                        std::vector<IxoMenuItem>{button("area.toolbarButton", "chat", topBarChat)});
  } else if (buttonsSubmenu) {
    std::vector<IxoMenuItem> buttons = {button("area.bottomButton", "profile", showProfile),
                                        button("area.bottomButton", "downloads", showDownloads),
                                        button("area.bottomButton", "archive", showArchive),
                                        button("area.bottomButton", "feedback", showFeedback)};
    if (chatInBottomBar) buttons.push_back(button("area.bottomButton", "chat", showChat));
    items->push_back(IxoMenuItem::InitSeparator());
    items->emplace_back(I18nString("common.tabAreaContextMenu.bottomButtonsSubmenu"),
                        std::move(buttons));
  }
}

std::vector<IxoMenuItem> BuildSidebarAreaMenu(const SidebarAreaMenuContext& context) {
  if (!context.spaceForm && !context.compactForm) return PlainForm(context);
  // Clearing the two button flags makes AppendButtonsSubmenu add nothing; otherwise its separator
  // and submenu would trail the picked items. With both form flags set, the Space form wins.
  SidebarAreaMenuContext plain = context;
  plain.spaceForm = false;
  plain.compactForm = false;
  plain.buttonsSubmenu = false;
  plain.chatInTopBar = false;
  std::vector<IxoMenuItem> all = PlainForm(plain);
  std::vector<IxoMenuItem> items;
  if (context.spaceForm) {
    // Once area.renameSpace is met, it and everything after it are kept, separators included. When
    // PlainForm left out the Space items, the result is empty.
    bool keep = false;
    for (IxoMenuItem& item : all) {
      keep = keep || item.id == "area.renameSpace";
      if (keep) items.push_back(std::move(item));
    }
    return items;
  }
  bool spacePart = false;
  // Before the Space part only new tab and, outside incognito, new folder survive. area.newSpace
  // then opens that part behind a fresh separator, since the plain form's earlier ones are
  // skipped, and everything from there on is kept but the theme item.
  for (IxoMenuItem& item : all) {
    if (item.id == "area.newSpace" && !spacePart) {
      spacePart = true;
      items.push_back(IxoMenuItem::InitSeparator());
    }
    if (spacePart) {
      if (item.id != "area.setTheme") items.push_back(std::move(item));
    } else if (item.id == "area.newTab" ||
               (item.id == "area.newRootFolder" && !context.incognito)) {
      items.push_back(std::move(item));
    }
  }
  return items;
}

SidebarAreaMenuContext SidebarAreaContextOf(const SpaceAreaMenuContext& c) {
  SidebarAreaMenuContext out;
  out.incognito = c.incognito;
  out.incognitoSpace = c.incognitoSpace;
  out.noTabs = c.noTabs;
  out.canReopen = c.canReopen;
  out.layoutMode = c.layoutMode;
  out.canDeleteSpace = c.canDelete;
  out.canChangeProfile = c.profileChangeable;
  out.spaceProfileId = c.currentProfile;
  for (const auto& [id, name] : c.profiles) {
    IxoMenuChoice profile;
    profile.value = id;
    profile.label = Utf8ToWide(name);
    out.profiles.push_back(std::move(profile));
  }
  out.spaceForm = c.spaceVariant;
  out.compactForm = c.buttonVariant && !c.spaceVariant;
  out.buttonsSubmenu = c.barMenu;
  out.showProfile = c.profileShown;
  out.showDownloads = c.downloadsShown;
  out.showArchive = c.archiveShown;
  out.showFeedback = c.feedbackShown;
  out.chatInBottomBar = c.barChatAvailable;
  out.showChat = c.barChatShown;
  out.chatInTopBar = c.toolbarChatAvailable;
  out.topBarChat = c.toolbarChatShown;
  return out;
}


std::vector<IxoMenuItem> BuildFinishTaskMenu() {
  return {MakeCatalogItem("agent.finish", "contextMenu.finishTask")};
}

// canPaste changes the shape as well as the state: with it, paste-and-go and a separator lead the
// menu; without it, the menu starts at undo and Paste stays visible but disabled.
std::vector<IxoMenuItem> BuildAddressEditMenu(bool hasSelection, bool hasText, bool canPaste,
                                              bool canUndo) {
  std::vector<IxoMenuItem> items;
  if (canPaste) {
    items.push_back(MakeCatalogItem("edit.pasteAndGo", "contextMenu.edit.pasteAndGo"));
    items.push_back(IxoMenuItem::InitSeparator());
  }
  items.push_back(MakeCatalogItem("edit.undo", "contextMenu.edit.undo", canUndo));
  items.push_back(IxoMenuItem::InitSeparator());
  items.push_back(MakeCatalogItem("edit.cut", "contextMenu.edit.cut", hasSelection));
  items.push_back(MakeCatalogItem("edit.copy", "contextMenu.edit.copy", hasSelection));
  items.push_back(MakeCatalogItem("edit.paste", "contextMenu.edit.paste", canPaste));
  items.push_back(MakeCatalogItem("edit.delete", "contextMenu.edit.delete", hasSelection));
  items.push_back(IxoMenuItem::InitSeparator());
  items.push_back(MakeCatalogItem("edit.selectAll", "contextMenu.edit.selectAll", hasText));
  return items;
}

namespace {

// visited covers the whole walk and not only the current path, so a folder reachable through two
// parents shows its children just under the first one reached. Called with depth 0, levels 0 to 5
// are listed; a folder at level 5 still appears, with no children, because the call for depth 6
// returns at once.
std::vector<BookmarkMenuEntry> Entries(IxoMenuBookmarkSource& source, int64_t shellId,
                                      const std::string& parent, int depth,
                                      std::set<std::string>* visited) {
  std::vector<BookmarkMenuEntry> entries;
  if (depth >= kMaxBarDepth) return entries;
  for (const IxoBookmarkRow& row : source.ListBookmarkChildren(shellId, parent)) {
    BookmarkMenuEntry entry;
    entry.id = row.id;
    entry.url = row.url;
    entry.title = Utf8ToWide(row.title.empty() ? row.url : row.title);
    entry.isFolder = row.isFolder;
    // An empty id means the root to the source, so following one would list the root again inside
    // the folder.
    if (row.isFolder && !row.id.empty()) {
      // A folder met again (a cycle in a corrupt store) is shown empty.
      if (visited->insert(row.id).second) {
        entry.children = Entries(source, shellId, row.id, depth + 1, visited);
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

// A higher starting depth leaves fewer levels: 5 lists one, 6 none. A null source gives an empty
// list.
std::vector<BookmarkMenuEntry> BookmarkBarEntries(IxoMenuBookmarkSource* source, int64_t shellId,
                                                 const std::string& parent, int depth) {
  if (!source) return {};
  std::set<std::string> visited;
  // Seeded with the start folder, so a descendant that points back to it does not list it again.
  if (!parent.empty()) visited.insert(parent);
  return Entries(*source, shellId, parent, depth, &visited);
}

}  // namespace ixo_client
