#include "ixo_pinned_menu.h"

#include <cwctype>

#include "ixo_i18n.h"
#include "ixo_tab_menu_commands.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using ixo_framework::IxoFramework;
using ixo_framework::TabId;
using ixo_framework::WindowId;

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring TrimSpaces(const std::wstring& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
  const size_t n = wcslen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::towlower(text[i]) != prefix[i]) return false;
  }
  return true;
}

std::wstring AddressCandidate(const std::wstring& url) {
  std::wstring candidate = url;
  if (StartsWithNoCase(url, L"https://")) {
    candidate = url.substr(8);
  } else if (StartsWithNoCase(url, L"http://")) {
    candidate = url.substr(7);
  }
  size_t stop = candidate.find_first_of(L"/?#");
  const size_t at = candidate.substr(0, stop).find(L'@');
  if (at != std::wstring::npos) {
    candidate.erase(0, at + 1);
    stop = candidate.find_first_of(L"/?#");
  }
  if (!candidate.empty() && candidate.back() == L'/' && stop == candidate.size() - 1) {
    candidate.pop_back();
  }
  return candidate;
}

void DuplicateSaved(IxoFramework* framework, WindowId window, const TabSelectionEntry& row) {
  TabId first = 0;
  framework->OpenTab(&first, window, row.url.c_str());
  if (row.secondUrl.empty() || first <= 0) return;
  TabId second = 0;
  framework->OpenTab(&second, window, row.secondUrl.c_str());
  framework->ActivateTab(window, first);
  if (second > 0) {
    framework->CreateSplit(window, first, second,
                           row.layout == "horizontal" ? "horizontal" : "vertical");
  }
}

}  // namespace

bool EditSavedRowUrl(IxoMenuCommands& host, const TabSelectionEntry& row, const char* titleKey) {
  std::wstring text = Utf8ToWide(row.url);
  if (!host.PromptAddress(I18nString(titleKey), I18nString("sidebar.address"), &text)) {
    return false;
  }
  if (text.empty()) return false;
  MenuUndoStep undo(host, "spaceUndo.action.editBookmark");
  return host.SetItemUrl(row.guid, WideToUtf8(text));
}

void ReplaceSavedUrl(IxoMenuCommands& host, const TabSelectionEntry& row,
                     const std::string& liveUrl, const std::wstring& proposedTitle,
                     bool withTitle) {
  const bool titled = withTitle && !proposedTitle.empty();
  MenuUndoStep undo(host, titled ? "spaceUndo.action.replaceSavedURLAndTitle"
                                 : "spaceUndo.action.replaceSavedURL");
  host.SetItemUrl(row.guid, liveUrl);
  if (titled) host.RenameItem(row.guid, WideToUtf8(proposedTitle));
}

PinnedMenuState PinnedMenuStateOf(const TabSelectionEntry& row, bool canReplaceUrl,
                                  bool hasProposedTitle, int32_t mediaState) {
  PinnedMenuState state;
  state.isSplit = !row.secondUrl.empty();
  state.paneCount = static_cast<int32_t>(row.paneUrls.size()) + 2;
  state.horizontal = row.layout == "horizontal";
  state.hasLiveTabs = row.hasLiveTabs;
  state.canReplaceUrl = canReplaceUrl;
  state.hasProposedTitle = hasProposedTitle;
  state.hasCustomIcon = !row.customIcon.empty();
  state.mediaState = mediaState;
  return state;
}

void AppendPaneCopyItems(const char* prefix, int32_t paneCount, std::vector<IxoMenuItem>* items) {
  const std::string base(prefix);
  if (paneCount > 2) {
    for (int32_t pane = 0; pane < paneCount; ++pane) {
      IxoMenuItem copy(
          base + ".copyPane",
          I18nFormat("sidebar.tabContextMenu.copyPaneURLAtPosition", {std::to_wstring(pane + 1)}));
      copy.value = std::to_string(pane);
      items->push_back(std::move(copy));
    }
    return;
  }
  items->emplace_back(base + ".copyLeft", I18nString("contextMenu.copyLeftURL"));
  items->emplace_back(base + ".copyRight", I18nString("contextMenu.copyRightURL"));
}

void AppendSavedRowCopyAndMediaItems(const char* prefix, bool isSplit, int32_t paneCount,
                                     int32_t mediaState, std::vector<IxoMenuItem>* items) {
  if (isSplit) {
    AppendPaneCopyItems(prefix, paneCount, items);
  } else {
    items->push_back(
        MakeCatalogItem((std::string(prefix) + ".copyUrl").c_str(), "contextMenu.copyLink"));
  }
  if (mediaState == 1 || mediaState == 2) AppendMediaToggleItem(prefix, mediaState, items);
}

IxoMenuItem MakeEditAddressSubmenu(const char* prefix, const char* keyBase, bool canReplaceUrl,
                                   bool hasProposedTitle) {
  const std::string id(prefix);
  const std::string key(keyBase);
  std::vector<IxoMenuItem> edit;
  edit.push_back(MakeCatalogItem((id + ".editUrl").c_str(), "contextMenu.editURL"));
  edit.push_back(MakeCatalogItem((id + ".replaceUrl").c_str(), (key + ".replaceSavedURL").c_str(),
                                 canReplaceUrl));
  if (canReplaceUrl && hasProposedTitle) {
    edit.push_back(MakeCatalogItem((id + ".replaceUrlTitle").c_str(),
                                   (key + ".replaceSavedURLAndTitle").c_str()));
  }
  return IxoMenuItem(I18nString((key + ".editSubmenu").c_str()), std::move(edit));
}

std::vector<IxoMenuItem> BuildPinnedMenu(const PinnedMenuState& state) {
  std::vector<IxoMenuItem> items;
  items.push_back(MakeCatalogItem("pin.open", "contextMenu.open"));
  items.push_back(MakeCatalogItem(
      "pin.duplicate", state.isSplit ? "contextMenu.duplicateSplit" : "contextMenu.duplicate"));
  AppendSavedRowCopyAndMediaItems("pin", state.isSplit, state.paneCount, state.mediaState, &items);
  items.push_back(MakeCatalogItem("pin.rename", "contextMenu.rename"));
  if (!state.isSplit) {
    items.push_back(MakeCatalogItem("pin.changeIcon", "sidebar.pinnedTabContextMenu.changeIcon"));
    if (state.hasCustomIcon)
      items.push_back(MakeCatalogItem("pin.resetIcon", "common.iconPicker.reset"));
    items.push_back(MakeEditAddressSubmenu("pin", "sidebar.pinnedTabContextMenu",
                                           state.canReplaceUrl, state.hasProposedTitle));
  } else {
    items.push_back(MakeCatalogItem("pin.editSplit", "contextMenu.editURL"));
    items.push_back(IxoMenuItem::InitSeparator());
    items.push_back(MakeCatalogItem("pin.convertSplit",
                                    state.horizontal ? "contextMenu.convertToHorizontalSplit"
                                                     : "contextMenu.convertToVerticalSplit"));
  }
  items.push_back(IxoMenuItem::InitSeparator());
  items.push_back(
      MakeCatalogItem("pin.unpin", state.isSplit ? "contextMenu.unpinSplit" : "contextMenu.unpin"));
  items.push_back(IxoMenuItem::InitSeparator());
  items.push_back(MakeCatalogItem("pin.close", "contextMenu.close", state.hasLiveTabs));
  return items;
}

bool TitleMatchesCandidate(const std::wstring& title, std::wstring candidate) {
  if (candidate == title) return true;
  if (candidate.size() <= 2) return false;
  std::wstring spaced;
  for (size_t i = 0; i < candidate.size();) {
    if (candidate.compare(i, 3, L"%20") == 0) {
      spaced.push_back(L' ');
      i += 3;
    } else {
      spaced.push_back(candidate[i++]);
    }
  }
  return spaced == title;
}

std::wstring ProposedTitleForReplace(const std::wstring& tabTitle, const std::wstring& savedTitle,
                                     const std::wstring& tabUrl) {
  const std::wstring title = TrimSpaces(tabTitle);
  if (title.empty() || title == savedTitle || title == tabUrl) return std::wstring();
  const std::wstring candidate = AddressCandidate(tabUrl);
  if (candidate.empty()) return title;
  if (TitleMatchesCandidate(title, candidate)) return std::wstring();
  if (candidate.rfind(L"www.", 0) == 0 && TitleMatchesCandidate(title, candidate.substr(4))) {
    return std::wstring();
  }
  return title;
}

std::string LiveUrlForReplace(const TabSelectionEntry& row,
                              const ixo_framework::WindowSnapshot* cached, bool incognito,
                              std::wstring* proposedTitle) {
  if (proposedTitle) proposedTitle->clear();
  if (incognito || row.isFolder || row.guid.empty() || !row.secondUrl.empty() || !cached) {
    return std::string();
  }
  for (const ixo_framework::WindowSnapshotTab& tab : cached->tabs) {
    if (tab.tag != row.guid) continue;
    if (!tab.split_id.empty() || tab.url.empty() || tab.url == row.url || tab.reader_surface) {
      return std::string();
    }
    if (proposedTitle) {
      *proposedTitle =
          ProposedTitleForReplace(Utf8ToWide(tab.title), row.title, Utf8ToWide(tab.url));
    }
    return tab.url;
  }
  return std::string();
}

bool EditSplitPanes(IxoMenuCommands& host, const std::string& guid, bool pinned) {
  if (guid.empty() || !host.HasBookmarkServices()) return false;
  const std::vector<IxoMenuCommands::SplitPane> panes = host.SplitPanes(guid);
  if (panes.size() < 2) return false;
  std::vector<IxoMenuCommands::PaneField> fields;
  for (size_t i = 0; i < panes.size(); ++i) {
    IxoMenuCommands::PaneField field;
    if (panes.size() == 2) {
      field.nameLabel = I18nString(i == 0 ? "common.bookmarkEditor.primaryNameField.label"
                                          : "common.bookmarkEditor.secondaryNameField.label");
      field.urlLabel = I18nString(i == 0 ? "common.bookmarkEditor.primaryURLField.label"
                                         : "common.bookmarkEditor.secondaryURLField.label");
    } else {
      const std::wstring number = std::to_wstring(i + 1);
      field.nameLabel = I18nFormat("common.bookmarkEditor.paneNameField.label", {number});
      field.urlLabel = I18nFormat("common.bookmarkEditor.paneURLField.label", {number});
    }
    field.name = Utf8ToWide(panes[i].title);
    field.url = Utf8ToWide(panes[i].url);
    fields.push_back(std::move(field));
  }
  const bool two = panes.size() == 2;
  const wchar_t* title = I18nString(pinned ? "common.pinnedTabEditor.editSplitTitle"
                                           : "common.bookmarkEditor.editSplitTitle");
  const wchar_t* subtitle =
      pinned ? I18nString(two ? "common.pinnedTabEditor.editSplitSubtitle"
                              : "common.pinnedTabEditor.editMultiPaneSplitSubtitle")
             : I18nString(two ? "common.bookmarkEditor.editSplitSubtitle"
                              : "common.bookmarkEditor.editMultiPaneSplitSubtitle");
  if (!host.PromptPaneFields(title, subtitle, &fields)) return false;
  std::vector<IxoMenuCommands::SplitPane> edited;
  for (const IxoMenuCommands::PaneField& field : fields) {
    const std::wstring url = TrimSpaces(field.url);
    if (url.empty()) return false;
    edited.push_back({WideToUtf8(TrimSpaces(field.name)), WideToUtf8(url)});
  }
  return host.SetSplitPanes(guid, edited);
}

bool RunPinnedMenuCommand(IxoMenuCommands& host, WindowId window, const TabSelectionEntry& row,
                          const std::string& liveUrl, const std::wstring& proposedTitle,
                          const IxoMenuPick& pick) {
  const std::string& id = pick.id;
  if (window <= 0 || id.empty() || !host.HostsBrowser(window)) return false;
  IxoFramework* framework = host.Framework();
  const bool coordinator = host.HasBookmarkServices();
  const std::string cell = "cell:" + row.guid;
  const bool isSplit = !row.secondUrl.empty();

  if (id == "pin.open") {
    if (row.url.empty()) return false;
    host.OpenItem(row.guid, row.url);
    return true;
  }
  if (id == "pin.duplicate") {
    if (!framework || row.url.empty()) return false;
    DuplicateSaved(framework, window, row);
    return true;
  }
  if (std::optional<bool> ran =
          RunSavedRowCopyOrMute(host, window, row, id.substr(id.find('.') + 1), pick.value)) {
    return *ran;
  }
  if (id == "pin.rename") {
    if (!coordinator) return false;
    MenuUndoStep undo(host, "spaceUndo.action.renameBookmark");
    std::wstring text = row.title;
    if (host.PromptName(I18nString("sidebar.renamePinnedTab"),
                        I18nString("sidebar.enterANewNameFor"), &text)) {
      host.RenameItem(row.guid, WideToUtf8(text));
    }
    return true;
  }
  if (id == "pin.changeIcon" || id == "pin.resetIcon") {
    if (!coordinator || row.guid.empty() || (isSplit && id == "pin.changeIcon")) return false;
    const std::string icon = id == "pin.resetIcon"
                                 ? std::string()
                                 : host.ChooseIcon(row.rowRect, row.customIcon, /*folder=*/false);
    if (id == "pin.changeIcon" && icon.empty()) return true;
    MenuUndoStep undo(host, "spaceUndo.action.changeFolderIcon");
    host.SetItemIcon(row.guid, icon);
    return true;
  }
  if (id == "pin.editUrl") {
    if (!coordinator || row.guid.empty()) return false;
    EditSavedRowUrl(host, row, "common.pinnedTabEditor.editTitle");
    return true;
  }
  if (id == "pin.replaceUrl" || id == "pin.replaceUrlTitle") {
    if (!coordinator || liveUrl.empty()) return false;
    ReplaceSavedUrl(host, row, liveUrl, proposedTitle, id == "pin.replaceUrlTitle");
    return true;
  }
  if (id == "pin.editSplit") {
    EditSplitPanes(host, row.guid, /*pinned=*/true);
    return true;
  }
  if (id == "pin.convertSplit") {
    return host.SetSplitLayout(cell, row.layout == "horizontal" ? "vertical" : "horizontal");
  }
  if (id == "pin.unpin") {
    if (row.guid.empty()) return false;
    const std::vector<int32_t> live = row.liveTabIds;
    MenuUndoStep undo(host, "spaceUndo.action.unpinTab");
    host.DeleteRow(cell);
    if (!live.empty()) host.PickSuccessorTab(window, live.front());
    return true;
  }
  if (id == "pin.close") return host.ClosePaneTabs(cell);
  return false;
}

}  // namespace ixo_client
