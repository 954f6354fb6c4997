// The profiles page: the engine's visible profiles, each with the Spaces
// bound to it, and on request the agent programs' profiles in a second list.
// The chosen profile opens its details below its row: name, search engine,
// download and Folio folders, tab archiving, the Spaces that use it, its
// content blocking, the engine's data pages and deletion.
#include <algorithm>
#include <string>
#include <vector>

#include "ixo_engine_profiles_service.h"
#include "ixo_i18n.h"
#include "ixo_preferences.h"
#include "ixo_prompt_variants.h"
#include "ixo_settings_window.h"
#include "ixo_settings_window_folder.h"
#include "ixo_space_manager.h"
#include "ixo_tab_archive.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// Accents of the profile rows, in turn (COLORREF).
constexpr COLORREF kProfileRowColors[] = {
    RGB(0x0F, 0x6C, 0xBD), RGB(0x0B, 0x6A, 0x0B), RGB(0xCA, 0x50, 0x10),
    RGB(0x88, 0x17, 0x98), RGB(0xC2, 0x39, 0x62), RGB(0x03, 0x83, 0x87),
};

// `subtitleKey` may be null; the title then takes the full height of the row instead of its upper
// half.
struct ProfileDataLink {
  wchar_t glyph;
  const char* titleKey;
  const char* subtitleKey;
  const char* page;
};

// The loop in BuildProfileDetails follows this table's size, but its divider test `i < 2` counts
// on three entries.
constexpr ProfileDataLink kProfileDataLinks[] = {
    {0xE72E, "settings.profiles.dataLinks.privacy", "settings.profiles.dataLinks.privacyHint",
     "chrome://settings/privacy"},
    {0xEA8F, "settings.profiles.dataLinks.notifications", nullptr,
     "chrome://settings/content/notifications"},
    {0xE74D, "settings.profiles.dataLinks.clearData", "settings.profiles.dataLinks.clearDataHint",
     "chrome://settings/clearBrowserData"},
};

struct IdleChoice {
  int minutes;
  const char* key;
};

// Minutes without activity, in menu order: 720 is 12 hours, 10080 is 7 * 1440 and 43200 is 30 *
// 1440. ApplyProfilesCommand turns a menu position straight into an index here, so the order of
// entries is the order on screen.
constexpr IdleChoice kIdleChoices[] = {
    {0, "tabArchive.settings.off"},          {720, "tabArchive.settings.twelveHours"},
    {1440, "tabArchive.settings.oneDay"},    {4320, "tabArchive.settings.threeDays"},
    {10080, "tabArchive.settings.oneWeek"},  {43200, "tabArchive.settings.thirtyDays"},
};

std::wstring Text(const char* key) { return I18nString(key); }

// The names of the Spaces bound to `profileId`, in the Spaces' order.
std::vector<std::wstring> BoundSpaceNames(const std::vector<SpaceEntry>& spaces,
                                          const std::string& profileId) {
  std::vector<std::wstring> names;
  for (const SpaceEntry& space : spaces) {
    if (space.profileId == profileId) names.push_back(Utf8ToWide(space.name));
  }
  return names;
}

// Gives "Work, Home" for two names and an empty string for none. The result serves both as text to
// search in and as the list shown in the details.
std::wstring Joined(const std::vector<std::wstring>& names) {
  std::wstring out;
  for (const std::wstring& name : names) {
    if (!out.empty()) out += L", ";
    out += name;
  }
  return out;
}

}  // namespace

// A value that isn't in the table is shown as its bare number, so 60 reads "60". The same function
// labels the dropdown and its menu, which keeps the two alike.
std::wstring TabArchiveIdleLabel(int minutes) {
  for (const IdleChoice& choice : kIdleChoices) {
    if (choice.minutes == minutes) return I18nString(choice.key);
  }
  return std::to_wstring(minutes);
}

// An empty stored folder means the profile has no override and follows the general setting;
// missing preferences are treated the same way.
std::wstring FolioFolderLabel(const IxoPreferences* prefs, const std::string& profileId) {
  const std::string folder = prefs ? prefs->SaveForLaterFolderFor(profileId) : std::string();
  if (folder.empty()) return I18nString("settings.profiles.folio.sameAsGeneral");
  return FolderDisplayName(folder);
}

// Lays out the heading with its two buttons, the visible profiles, the footer hint and, if
// switched on, the agent profiles. During a search only the matching rows of the visible profiles
// are built, and agent profiles are not searched.
void IxoSettingsWindow::BuildProfilesSection(int* y) {
  IxoEngineProfilesService* profiles = host_ ? host_->ProfileService() : nullptr;
  const std::vector<ProfileEntry> visible =
      profiles ? profiles->ListVisibleProfiles() : std::vector<ProfileEntry>{};
  const std::vector<ProfileEntry> agents =
      profiles ? profiles->ListAgentOnlyProfiles() : std::vector<ProfileEntry>{};
  IxoSpaceManager* manager = host_ ? host_->SpaceManager() : nullptr;
  const std::vector<SpaceEntry> spaces =
      manager ? manager->SpaceEntries() : std::vector<SpaceEntry>{};
  const bool searching = !searchQuery_.empty();
  const int L = contentLeft_;
  const int R = contentRight_;
  if (!searching) {
    const int top = *y;
    const int bottom = top + Scale(32);
    Item heading;
    heading.kind = GroupHeading;
    heading.text = Text("settings.profiles.yourProfilesHeading");
    // The header is measured back from R: the heading ends at 184, the toggle spans 168 to 132 and
    // the new-profile button 124 to 0, which leaves gaps of 16 and 8.
    heading.rect = RECT{L, top, R - Scale(184), bottom};
    Append(std::move(heading));
    Item toggle;
    toggle.kind = IconButton;
    toggle.command = "agentprofiles";
    toggle.text = std::wstring(1, static_cast<wchar_t>(showAgentProfiles_ ? 0xED1A : 0xE890));
    toggle.note = Text(showAgentProfiles_ ? "settings.profiles.hideAgentProfilesTooltip"
                                          : "settings.profiles.showAgentProfilesTooltip");
    // Stays enabled while the agent list is switched on, even if no agent profiles are left;
    // otherwise the setting could not be switched off again.
    toggle.enabled = !agents.empty() || showAgentProfiles_;
    toggle.rect = RECT{R - Scale(168), top, R - Scale(132), bottom};
    Append(std::move(toggle));
    AddButton(RECT{R - Scale(124), top, R, bottom},
              std::wstring(1, static_cast<wchar_t>(0xE710)) + L" " +
                  Text("settings.profiles.newButtonTooltip"),
              "addprofile", false, false, true, {});
    *y += Scale(32) + Scale(6);
  }
  // One counter runs through both lists, so the agent rows carry on the colour turn. With four
  // visible profiles the first agent row takes colour 4 and the third takes 6 % 6 = 0.
  unsigned row = 0;
  BuildProfileRows(y, &row, spaces, searching, visible);
  if (searching) return;
  AddParagraph(y, Text("settings.profiles.footerHint"));
  if (showAgentProfiles_ && !agents.empty()) {
    *y += Scale(20);
    Item heading;
    heading.kind = GroupHeading;
    heading.text = Text("settings.profiles.agentSectionTitle");
    heading.rect = RECT{L, *y, R, *y + Scale(24)};
    Append(std::move(heading));
    *y += Scale(24) + Scale(6);
    AddParagraph(y, Text("settings.profiles.agentSectionHint"));
    BuildProfileRows(y, &row, spaces, searching, agents);
  }
}

// Appends one row per profile and, below the chosen one, its details. `row` advances for every
// profile, shown or not, while `matchedRows_` counts only the rows that pass the filter.
void IxoSettingsWindow::BuildProfileRows(int* y, unsigned* row,
                                         const std::vector<SpaceEntry>& spaces, bool searching,
                                         const std::vector<ProfileEntry>& profiles) {
  BeginGroup(y, nullptr);
  *y -= Scale(12);
  bool first = true;
  for (const ProfileEntry& profile : profiles) {
    const std::wstring name = Utf8ToWide(profile.name);
    // Hidden rows keep their colour turn, so a search does not recolour the list.
    const COLORREF colour = kProfileRowColors[*row % 6];
    ++*row;
    const std::vector<std::wstring> bound = BoundSpaceNames(spaces, profile.id);
    const std::wstring joined = Joined(bound);
    // A profile also matches through the names of its Spaces, so searching for a Space finds the
    // profile it is bound to.
    if (searching && !MatchesSearch(name) && !MatchesSearch(joined)) continue;
    ++matchedRows_;
    const std::wstring status =
        bound.empty() ? Text("settings.profiles.unusedStatus")
                      : I18nPlural("settings.profiles.boundSpaceCount",
                                   static_cast<int64_t>(bound.size()));
    // The line goes above every shown row but the first. The test can't use the index, because a
    // search may have skipped the profiles before this one.
    if (!first) {
      Item divider;
      divider.kind = Divider;
      divider.rect = RECT{contentLeft_ + 1, *y, contentRight_ - 1, *y + 1};
      Append(std::move(divider));
    }
    first = false;
    // No row counts as chosen during a search, so the details stay closed. `selectedProfileId_` is
    // untouched, and they open again once the search is cleared.
    const bool chosen = !searching && profile.id == selectedProfileId_;
    AddEntityRow(y, name, status, std::wstring(), 1, colour, chosen, profile.id == "Default",
                 "selectprofile", profile.id);
    if (chosen) BuildProfileDetails(y, profile, spaces);
  }
  EndGroup(y);
}

// Builds the opened profile's fields between the caller's BeginGroup and EndGroup, moving y past
// each part. `used`, worked out from `spaces`, decides further down whether the data pages can be
// opened and is one of the conditions for deletion.
void IxoSettingsWindow::BuildProfileDetails(int* y, const ProfileEntry& profile,
                                            const std::vector<SpaceEntry>& spaces) {
  const int L = contentLeft_;
  const int R = contentRight_;
  const std::string& id = profile.id;
  *y += Scale(4);
  // AddLabeledFieldRow overwrites this with the control's area for each new row, so an item has to
  // take its copy before the next call.
  RECT c{};
  AddLabeledFieldRow(&c, y, I18nString("common.editor.nameField.label"), 32, 260);
  Item nameField;
  nameField.kind = TextField;
  nameField.rect = c;
  nameField.text = Utf8ToWide(profile.name);
  nameField.value = 1;
  nameField.command = "renprofile";
  nameField.arg = id;
  Append(std::move(nameField));

  // The same reading as the general page's block, with the same fallback texts; it too may start
  // the retry timer when a value is missing.
  const ProfileChoices choices = ReadProfileChoices(id);
  const std::vector<SearchEngineEntry>& engines = choices.engines;
  const std::string& directory = choices.directory;
  const std::wstring& engineText = choices.engineText;
  const std::wstring& folderText = choices.folderText;
  AddLabeledFieldRow(&c, y, I18nString("settings.profiles.searchEngine.label"), 32, 260);
  Item engine;
  engine.kind = Dropdown;
  engine.rect = c;
  engine.text = engineText;
  engine.enabled = !engines.empty();
  engine.command = "searchengine";
  engine.arg = id;
  Append(std::move(engine));

  AddLabeledFieldRow(&c, y, I18nString("settings.profiles.downloadLocation.label"), 32, 360);
  Item folder;
  folder.kind = Dropdown;
  // The 360-unit field is shared: 260 for the dropdown, 88 for the button at the right end, and 12
  // between them. Both carry the same command and profile id, so either one opens the folder
  // picker.
  folder.rect = RECT{c.left, c.top, c.left + Scale(260), c.bottom};
  folder.text = folderText;
  folder.enabled = !directory.empty();
  folder.command = "downloadfolder";
  folder.arg = id;
  Append(std::move(folder));
  AddButton(RECT{c.right - Scale(88), c.top, c.right, c.bottom},
            Text("settings.profiles.downloadLocation.choosePlaceholder"), "downloadfolder", false,
            false, !directory.empty(), id);

  AddLabeledFieldRow(&c, y, I18nString("settings.profiles.details.folioLabel"), 32, 260);
  Item folio;
  folio.kind = Dropdown;
  folio.rect = c;
  folio.text = FolioFolderLabel(host_ ? host_->Preferences() : nullptr, id);
  folio.command = "foliooverride";
  folio.arg = id;
  Append(std::move(folio));

  // The row exists only while there is a tab archive. ApplyProfilesCommand checks again, since the
  // click comes later than this layout.
  if (IxoTabArchive* archive = IxoTabArchive::Instance()) {
    AddLabeledFieldRow(&c, y, I18nString("tabArchive.settings.title"), 32, 260);
    Item idle;
    idle.kind = Dropdown;
    idle.rect = c;
    idle.text = TabArchiveIdleLabel(archive->ProfileIdleMinutes(id));
    idle.command = "tabarchive";
    idle.arg = id;
    Append(std::move(idle));
  }

  const std::vector<std::wstring> bound = BoundSpaceNames(spaces, id);
  const bool used = !bound.empty();
  AddLabeledFieldRow(&c, y, I18nString("settings.profiles.usedByLabel"), 19, 400);
  Item usedBy;
  usedBy.kind = RowTitle;
  usedBy.rect = c;
  // Disabled because this is information only; it has no command.
  usedBy.enabled = false;
  usedBy.text = used ? I18nPlural("settings.profiles.usedBy.spaces",
                                  static_cast<int64_t>(bound.size()), {Joined(bound)})
                     : Text("settings.profiles.usedBy.none");
  Append(std::move(usedBy));

  *y += Scale(4);
  BuildContentBlockingBlock(y, L + Scale(52), R - Scale(16), id);
  *y += Scale(16);

  // The card must come before its rows in `items_`, but its height is known only after them. It
  // goes in with no height, and its bottom is set through this index after the loop. An index
  // stays valid while the list grows, which a reference might not.
  const size_t cardIndex = items_.size();
  Item card;
  card.kind = Card;
  card.rect = RECT{L + Scale(52), *y, R - Scale(16), *y};
  Append(std::move(card));
  for (size_t i = 0; i < std::size(kProfileDataLinks); ++i) {
    const ProfileDataLink& link = kProfileDataLinks[i];
    const int T = *y;
    // The middle of the 68-unit row, from which the contents are placed. With T at 0 it is 34: the
    // icon spans 24 to 44, a title with a subtitle 15 to 34, and the subtitle 35 to 51.
    const int M = T + Scale(34);
    Item rowLink;
    rowLink.kind = RowLink;
    rowLink.enabled = used;
    rowLink.note = Text(link.titleKey);
    // Without a bound Space the row keeps an empty command besides being disabled.
    if (used) {
      rowLink.command = "openpage";
      rowLink.arg = link.page;
      rowLink.thirdArg = id;
    }
    rowLink.rect = RECT{L + Scale(54), T + Scale(2), R - Scale(18), T + Scale(66)};
    Append(std::move(rowLink));
    Item icon;
    icon.kind = Icon;
    icon.text = std::wstring(1, link.glyph);
    icon.enabled = used;
    icon.rect = RECT{L + Scale(68), M - Scale(10), L + Scale(88), M + Scale(10)};
    Append(std::move(icon));
    Item title;
    title.kind = RowTitle;
    title.text = Text(link.titleKey);
    title.enabled = used;
    title.rect = link.subtitleKey ? RECT{L + Scale(104), M - Scale(19), R - Scale(60), M}
                                  : RECT{L + Scale(104), T, R - Scale(60), T + Scale(68)};
    Append(std::move(title));
    if (link.subtitleKey) {
      Item subtitle;
      subtitle.kind = Description;
      subtitle.text = Text(link.subtitleKey);
      subtitle.rect = RECT{L + Scale(104), M + Scale(1), R - Scale(60), M + Scale(17)};
      Append(std::move(subtitle));
    }
    Item chevron;
    chevron.kind = Glyph;
    chevron.text = std::wstring(1, static_cast<wchar_t>(0xE76C));
    chevron.value = 12;
    chevron.enabled = used;
    chevron.rect = RECT{R - Scale(56), T, R - Scale(28), T + Scale(68)};
    Append(std::move(chevron));
    *y += Scale(68);
    // These rows are appended directly, so the group's row count is raised by hand here, and once
    // more after the delete button.
    ++rowsInGroup_;
    if (i < 2) {
      Item divider;
      divider.kind = Divider;
      divider.rect = RECT{L + Scale(53), *y, R - Scale(17), *y + 1};
      Append(std::move(divider));
    }
  }
  items_[cardIndex].rect.bottom = *y;
  if (!used) {
    *y += Scale(6);
    const std::wstring note = Text("settings.profiles.dataLinks.unavailableWithoutSpace");
    // Measured at the very width the rectangle below gets, from L + 52 to R - 16, so the wrapped
    // lines fit the height reserved for them.
    const int h = std::max(Scale(16), MeasureSmallText(note, R - Scale(16) - L - Scale(52)));
    Item text;
    text.kind = Description;
    text.wrap = true;
    text.text = note;
    text.rect = RECT{L + Scale(52), *y, R - Scale(16), *y + h};
    Append(std::move(text));
    *y += h;
  }
  *y += Scale(12);
  // Deletion is offered only if three things hold: no Space is bound to the profile, its id isn't
  // "Default", and the host doesn't report it in use.
  const bool inUse = host_ && host_->IsProfileInUse(id);
  AddButton(RECT{R - Scale(130), *y, R - Scale(16), *y + Scale(32)}, Text("appMenu.deleteProfile"),
            "delprofile", false, true, !used && id != "Default" && !inUse, id);
  *y += Scale(32) + Scale(12);
  ++rowsInGroup_;
}

// Carries out the commands set on this page's items. A known command returns true even if the user
// cancels or a service is missing; false means that the command isn't one of these.
// "searchengine", "downloadfolder" and "openpage" items also come from this page but are handled
// by ApplyProfileCommand.
bool IxoSettingsWindow::ApplyProfilesCommand(const Item& item) {
  const std::string& c = item.command;
  if (c == "selectprofile") {
    // Choosing the open profile again closes its details, so at most one profile is open at a
    // time.
    selectedProfileId_ = selectedProfileId_ == item.arg ? std::string() : item.arg;
  } else if (c == "agentprofiles") {
    showAgentProfiles_ = !showAgentProfiles_;
  } else if (c == "renprofile") {
    StartNameEdit("profile", item.arg);
  } else if (c == "addprofile") {
    if (!host_) return true;
    std::wstring name;
    PromptTextOptions options;
    // The prompt is asked to trim the name and hold it to 100 characters. Emptiness is tested
    // here, so accepting an empty name creates nothing.
    options.trim = true;
    options.maxChars = 100;
    if (PromptTextWithOptions(Hwnd(), I18nString("settings.profiles.createDialog.title"),
                              I18nString("settings.profiles.createDialog.message"), &name,
                              I18nString("settings.profiles.createDialog.createButton"),
                              options) &&
        !name.empty()) {
      host_->CreateProfile(WideToUtf8(name));
    }
  } else if (c == "delprofile") {
    if (!host_ || selectedProfileId_.empty()) return true;
    // Order matters: the profile is deleted only after the user confirms, and the selection is
    // cleared only if the deletion succeeded, so on failure the details stay open. The selected id
    // is the button's own, as the button exists only in the open profile's details.
    if (ConfirmPrompt(Hwnd(), I18nString("dialog.deleteProfile.title"),
                      I18nString("menuBar.deleteProfileConfirmBody"),
                      I18nString("settings.profiles.deleteConfirmation.deleteButton"),
                      /*destructive=*/true) &&
        host_->DeleteProfile(selectedProfileId_)) {
      selectedProfileId_.clear();
    }
  } else if (c == "foliooverride") {
    if (!host_) return true;
    IxoPreferences* prefs = host_->Preferences();
    // With no override, entry 2 is checked. With one, nothing is, because entry 1 is an action
    // that opens the picker and not a state.
    const bool same = !prefs || prefs->SaveForLaterFolderFor(item.arg).empty();
    const int choice = RunMenu(item,
                               {Text("settings.profiles.folio.chooseFolder"),
                                Text("settings.profiles.folio.sameAsGeneral")},
                               same ? 2 : 0, 0);
    if (choice == 2) {
      // Storing an empty folder is how the override is removed; FolioFolderLabel reads it back as
      // following the general setting.
      host_->SetFolioProfileFolder(item.arg, std::string());
    } else if (choice == 1) {
      const std::wstring folder =
          PickFolder(Hwnd(), I18nString("settings.profiles.folio.pickerMessage"));
      if (!folder.empty()) host_->SetFolioProfileFolder(item.arg, WideToUtf8(folder));
    }
  } else if (c == "tabarchive") {
    IxoTabArchive* archive = IxoTabArchive::Instance();
    if (!archive) return true;
    const int current = archive->ProfileIdleMinutes(item.arg);
    std::vector<std::wstring> labels;
    // Stays 0, so no entry is checked, when the stored value isn't one of the table's.
    int checked = 0;
    for (size_t i = 0; i < std::size(kIdleChoices); ++i) {
      labels.push_back(TabArchiveIdleLabel(kIdleChoices[i].minutes));
      if (kIdleChoices[i].minutes == current) checked = static_cast<int>(i) + 1;
    }
    const int choice = RunMenu(item, labels, checked, 0);
    // Choices count from 1, so anything outside the range, such as 0, changes nothing. Choice 3
    // maps to index 2, which stores 1440 minutes.
    if (choice >= 1 && choice <= static_cast<int>(std::size(kIdleChoices))) {
      archive->SetProfileIdleMinutes(item.arg, kIdleChoices[choice - 1].minutes);
      // The dropdown's text was fixed when the page was laid out, so the page is rebuilt to show
      // the new value.
      RebuildAndRepaint();
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace ixo_client
