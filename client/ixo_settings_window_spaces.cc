// The Spaces page of the settings window: a two-pane panel with the list of
// Spaces (reorder grip, icon and name, bound profile) and its toolbar on the
// left and the selected Space's editor on the right, then the Library, the
// URL rules, the pinned-tab scope, the Space's shortcut and the tab
// switcher's scope. Only the list rows that fit become items.
#include <algorithm>
#include <string>
#include <vector>

#include "ixo_engine_profiles_service.h"
#include "ixo_i18n.h"
#include "ixo_preferences.h"
#include "ixo_prompt_variants.h"
#include "ixo_settings_window.h"
#include "ixo_space_manager.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// Builds the page from top to bottom as items and carries out their commands. BuildSpacesSection
// takes one snapshot of Spaces and profiles, settles which Space is selected and hands the
// snapshot to BuildSpacesList, which ends by building the editor for that Space. The selection,
// the list's scroll position and the picker's state are window fields that outlast a rebuild, and
// a build may correct them. A command travels as a string on its item, with the Space's id as its
// argument where one is needed, and ApplySpacesCommand maps it to a call on the host, a menu or a
// prompt.
constexpr int kIndent = 36;

std::wstring Text(const char* key) { return I18nString(key); }

// Falls back to the id when the profile is not in the list or has an empty name, so a bound
// profile that is not visible still gets a label.
std::wstring ProfileName(const std::vector<ProfileEntry>& profiles, const std::string& id) {
  for (const ProfileEntry& p : profiles) {
    if (p.id == id && !p.name.empty()) return Utf8ToWide(p.name);
  }
  return Utf8ToWide(id);
}

}  // namespace

void IxoSettingsWindow::SelectSpace(const std::string& spaceId, bool reveal) {
  // The picker's state belongs to one Space, so it is reset when the selection really changes;
  // picking the same Space again keeps its tab, search text and scroll position.
  if (spaceId != selectedSpaceId_) {
    selectedSpaceId_ = spaceId;
    pickerTab_ = -1;
    pickerSearch_.clear();
    pickerFirstRow_ = -1;
  }
  // The flag is only set here, not cleared, so a reveal that is still waiting for the next build
  // survives a later call without one.
  if (reveal) revealSelectedSpace_ = true;
}

void IxoSettingsWindow::BuildSpacesSection(int* y) {
  IxoSpaceManager* manager = host_ ? host_->SpaceManager() : nullptr;
  const std::vector<SpaceEntry> entries = manager ? manager->SpaceEntries()
                                                  : std::vector<SpaceEntry>{};
  IxoEngineProfilesService* profileService = host_ ? host_->ProfileService() : nullptr;
  const std::vector<ProfileEntry> profiles =
      profileService ? profileService->ListVisibleProfiles() : std::vector<ProfileEntry>{};

  // Points into the local entries vector, which stays unchanged until the method returns. After
  // the fallback below it is null only when there are no Spaces at all.
  const SpaceEntry* selected = nullptr;
  for (const SpaceEntry& e : entries) {
    if (e.id == selectedSpaceId_) selected = &e;
  }
  if (!selected && !entries.empty()) {
    // Gone or never chosen: the default Space, else the first.
    const std::string fallback = manager->DefaultSpaceId();
    // The first Space stands in when the default id matches no entry. The manager needs no null
    // check in this block, because without it entries would be empty.
    selected = &entries.front();
    for (const SpaceEntry& e : entries) {
      if (e.id == fallback) {
        selected = &e;
        break;
      }
    }
    if (selected->id != selectedSpaceId_) {
      selectedSpaceId_ = selected->id;
      pickerTab_ = -1;
      pickerSearch_.clear();
      pickerFirstRow_ = -1;
    }
    revealSelectedSpace_ = true;
  }

  if (selected) {
    // A search shows or hides the two-pane panel as a whole: one matching Space name, profile name
    // or label is enough, and the panel then counts as a single matched row however many of them
    // match.
    bool show = searchQuery_.empty();
    if (!show) {
      for (const SpaceEntry& e : entries) {
        if (MatchesSearch(Utf8ToWide(e.name)) ||
            MatchesSearch(ProfileName(profiles, e.profileId))) {
          show = true;
        }
      }
      for (const char* key : {"settings.navigation.spacesTitle", "settings.spaces.theme.colorLabel",
                              "common.iconPicker.iconTabTitle", "common.iconPicker.emojiTabTitle",
                              "settings.spaces.newButtonTooltip"}) {
        if (MatchesSearch(Text(key))) show = true;
      }
      if (show) ++matchedRows_;
    }
    if (show) {
      BuildSpacesList(y, entries, profiles);
      *y += Scale(24);
    }
  }

  const std::wstring libraryTitle = Text("settings.spaces.manageInLibrary");
  if (searchQuery_.empty() || MatchesSearch(libraryTitle)) {
    BeginGroup(y, nullptr);
    const RECT button = AddRow(y, libraryTitle, 32, 110, nullptr, kIndent, 0xE8F1, -1);
    AddButton(button, Text("library.navigation.title"), "library", false, false, true, {});
    EndGroup(y);
  }

  AddUrlRulesBlock(y);

  BeginGroup(y, nullptr);
  // Scope 0 ties pinned tabs to the Space, 1 to the profile and 2 to the app. Without a host it
  // reads as 0; any other value gets the app label but no hint.
  const int scope = host_ ? host_->PinnedTabScope() : 0;
  std::wstring scopeHint;
  if (scope == 0) scopeHint = Text("settings.spaces.pinnedTabScope.spaceDescription");
  if (scope == 1) scopeHint = Text("settings.spaces.pinnedTabScope.profileDescription");
  if (scope == 2) scopeHint = Text("settings.spaces.pinnedTabScope.appDescription");
  const char* scopeKey = scope == 0   ? "settings.spaces.pinnedTabScope.spaceMenuOption"
                         : scope == 1 ? "settings.spaces.pinnedTabScope.profileOption"
                                      : "settings.spaces.pinnedTabScope.appOption";
  // The row may add no item, for instance when a search hides it. Comparing the count and the kind
  // below makes sure that a running migration disables this dropdown and not whatever item came
  // before it.
  const size_t before = items_.size();
  AddDropdownRow(y, Text("settings.spaces.pinnedTabScope.title"), Text(scopeKey), "pinscope",
                 scopeHint.empty() ? nullptr : &scopeHint, kIndent, 0xE718);
  if (host_ && host_->IsMigrationRunning() && items_.size() > before &&
      items_.back().kind == Dropdown) {
    items_.back().enabled = false;
  }
  if (selected) {
    AddDivider(y);
    // Counted from 1 in the manager's order, with 0 for not found. Positions 1 to 9 get key caps;
    // a tenth Space shows the title and hint without them.
    int position = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].id == selectedSpaceId_) position = static_cast<int>(i) + 1;
    }
    std::string name;
    for (const SpaceEntry& e : entries) {
      if (e.id == selectedSpaceId_) name = e.name;
    }
    const std::wstring title = I18nFormat(
        "settings.a11y.labelValue", {Text("settings.spaces.shortcutLabel"), Utf8ToWide(name)});
    const std::wstring hint = Text("settings.spaces.shortcutHint");
    const bool digit = position >= 1 && position <= 9;
    // The width of 64 is what the two caps need: 34 for the longer text, a gap of 6 and 24 for the
    // single digit.
    const RECT caps = AddRow(y, title, 24, digit ? 64 : 20, &hint, kIndent, 0xE765, -1);
    if (digit && caps.left < caps.right) {
      const std::wstring texts[2] = {Text("sidebar.ctrl"), std::to_wstring(position)};
      int left = caps.left;
      for (const std::wstring& text : texts) {
        Item cap;
        cap.kind = KeyCap;
        cap.text = text;
        const int width = Scale(text.size() < 2 ? 24 : 34);
        cap.rect = RECT{left, caps.top, left + width, caps.bottom};
        cap.focusable = false;
        Append(std::move(cap));
        left += width + Scale(6);
      }
    }
  }
  EndGroup(y);

  BeginGroup(y, nullptr);
  const bool all = host_ && host_->Preferences() &&
                   host_->Preferences()->data().tab_switcher_includes_all_spaces;
  const std::wstring switcherHint =
      Text(all ? "settings.spaces.tabSwitcherScope.allSpacesDescription"
               : "settings.spaces.tabSwitcherScope.currentSpaceDescription");
  AddToggleRow(y, Text("settings.spaces.tabSwitcherScope.title"), all, true, "tabswitcherscope",
               &switcherHint, kIndent, 0xE8AB, -1);
  EndGroup(y);
}

void IxoSettingsWindow::BuildSpacesList(int* y, const std::vector<SpaceEntry>& entries,
                                        const std::vector<ProfileEntry>& profiles) {
  const auto S = [this](int n) { return Scale(n); };
  const int L = contentLeft_;
  const int R = contentRight_;
  const int Y = *y;
  // The first pixel column after the left pane, 300 wide before scaling plus the panel's border.
  // The rows and the editor on the right are both placed from it.
  const int X = L + S(300) + 1;
  Item panel;
  panel.kind = SpacesPanel;
  panel.rect = RECT{L, Y, R, Y + S(431) + 2};
  panel.value = X;
  panel.total = Y + S(431) - S(24);
  Append(std::move(panel));

  // While dragging, the rows follow the drag's working order.
  std::vector<const SpaceEntry*> order;
  if (spaceDragging_) {
    // Ids in the working order that no longer match a Space are dropped, and Spaces missing from
    // it are added at the end. Every Space thus keeps a row even if the set changes during a drag.
    for (const std::string& id : dragOrder_) {
      for (const SpaceEntry& e : entries) {
        if (e.id == id) order.push_back(&e);
      }
    }
    for (const SpaceEntry& e : entries) {
      if (std::find(dragOrder_.begin(), dragOrder_.end(), e.id) == dragOrder_.end()) {
        order.push_back(&e);
      }
    }
  } else {
    for (const SpaceEntry& e : entries) order.push_back(&e);
  }
  const int D = static_cast<int>(order.size());
  const int T = Y + 1 + S(16);
  const int B = Y + S(431) - S(24) - S(4);
  // A row is 36 high with a gap of 2, and the last one needs no gap. Before scaling that is (403 -
  // 17 + 2) / 38 = 10 rows; a list that is too low still gets one.
  const int V = std::max(1, (B - T + S(2)) / S(38));
  int s = 0;
  for (int i = 0; i < D; ++i) {
    if (order[i]->id == selectedSpaceId_) s = i;
  }
  int F = spaceListFirstRow_;
  // Scrolls by the least that brings the selected row into view: with 10 visible rows, first row 0
  // and the selection at 12, it becomes 12 - 10 + 1 = 3. Clearing the flag lets the user scroll
  // the selection out of view afterwards without the next build pulling it back.
  if (revealSelectedSpace_) {
    if (s < F) F = s;
    if (s >= F + V) F = s - V + 1;
    revealSelectedSpace_ = false;
  }
  // Runs on every build, so a list that has become shorter, say after a deletion, cannot leave the
  // first row beyond the end.
  F = std::max(std::min(F, std::max(D - V, 0)), 0);
  spaceListFirstRow_ = F;
  spaceListVisibleRows_ = V;
  spaceListRowHeight_ = S(38);
  spaceListRect_ = RECT{L + 1, T, X, B};

  const int last = std::min(F + V, D);
  // The geometry is worked out once because three separate passes below append the rows, the lines
  // between them, and the grips with their chips. Entries are indexed from the first visible row,
  // hence rows[i - F].
  struct RowGeometry {
    int top;
    RECT grip, name, chip;
  };
  std::vector<RowGeometry> rows;
  for (int i = F; i < last; ++i) {
    const int H = T + (i - F) * S(38);
    const int M = H + S(36) / 2;
    RowGeometry g;
    g.top = H;
    g.grip = RECT{L + 1 + S(8), M - S(24) / 2, L + 1 + S(8) + S(24), M - S(24) / 2 + S(24)};
    g.name = RECT{L + 1 + S(8) + S(24) + S(10), H, X - S(4), H + S(36)};
    const int chipRight = X - S(4) - S(6);
    g.chip = RECT{chipRight - S(120), M - S(24) / 2, chipRight, M - S(24) / 2 + S(24)};
    rows.push_back(g);
  }
  for (int i = F; i < last; ++i) {
    const SpaceEntry& e = *order[i];
    Item row;
    row.kind = SpaceRow;
    row.rect = rows[i - F].name;
    row.text = Utf8ToWide(e.name);
    row.icon = Utf8ToWide(e.iconText);
    row.selected = e.id == selectedSpaceId_;
    // The chip lies inside the row's own rectangle, so the row is given the chip's left edge as
    // the point where the free room for its name ends.
    row.value = rows[i - F].chip.left;
    row.command = "pickspace";
    row.arg = e.id;
    Append(std::move(row));
  }
  for (int i = F; i + 1 < last; ++i) {
    // The selected row has no line above or below it: with row 4 selected, the lines after rows 3
    // and 4 are left out. The loop's bound also leaves the last visible row without one.
    if (i == s || i + 1 == s) continue;
    const int bottom = rows[i - F].top + S(36);
    Item line;
    line.kind = Hairline;
    line.rect = RECT{X - S(4) - S(230), bottom, X - S(4), bottom + 1};
    Append(std::move(line));
  }
  IxoSpaceManager* manager = host_ ? host_->SpaceManager() : nullptr;
  const std::string defaultId = manager ? manager->DefaultSpaceId() : std::string();
  for (int i = F; i < last; ++i) {
    const SpaceEntry& e = *order[i];
    const bool isSelected = e.id == selectedSpaceId_;
    const std::wstring name = Utf8ToWide(e.name);
    Item grip;
    grip.kind = DragHandle;
    grip.rect = rows[i - F].grip;
    grip.command = "spacedrag";
    grip.arg = e.id;
    grip.note = I18nFormat("settings.a11y.labelValue", {Text("library.spaces.reorder"), name});
    // Of all the grips and chips, those of the selected row alone take the focus, which keeps the
    // others out of the way of keyboard users in a long list.
    grip.focusable = isSelected;
    Append(std::move(grip));
    const std::wstring profile = ProfileName(profiles, e.profileId);
    Item chip;
    chip.kind = ProfileChip;
    chip.rect = rows[i - F].chip;
    chip.text = profile;
    chip.checked = isSelected;
    // The default Space's chip still shows its profile but is disabled, so its binding cannot be
    // changed from this list.
    chip.enabled = e.id != defaultId;
    chip.command = "spaceprofile";
    chip.arg = e.id;
    chip.note = I18nFormat("settings.a11y.labelValue",
                           {name, I18nFormat("settings.spaces.profileHint", {profile})});
    chip.focusable = isSelected;
    Append(std::move(chip));
  }

  const int Q = Y + S(431) + 1 - S(24);
  int x = L + 1 + S(4);
  struct Tool {
    wchar_t glyph;
    const char* command;
    const char* tooltip;
    bool enabled;
  };
  const Tool tools[] = {
      {0xE710, "newspace", "settings.spaces.newButtonTooltip", true},
      {0xE738, "delspace", "settings.spaces.deleteButtonTooltip",
       manager && manager->CanDeleteSpace(selectedSpaceId_)},
      {0xE70F, "renspace", "settings.spaces.renameButtonTooltip", true},
  };
  // Each button is 24 wide, with a line of one pixel between neighbours. Before scaling the
  // buttons start at L + 5, L + 30 and L + 55.
  for (size_t i = 0; i < 3; ++i) {
    if (i > 0) {
      Item line;
      line.kind = Hairline;
      line.rect = RECT{x, Q, x + 1, Q + S(24)};
      Append(std::move(line));
      x += 1;
    }
    Item button;
    button.kind = ToolbarButton;
    button.rect = RECT{x, Q, x + S(24), Q + S(24)};
    button.text = std::wstring(1, tools[i].glyph);
    button.command = tools[i].command;
    button.note = Text(tools[i].tooltip);
    button.enabled = tools[i].enabled;
    Append(std::move(button));
    x += S(24);
  }

  for (const SpaceEntry& e : entries) {
    if (e.id == selectedSpaceId_) {
      BuildSpaceEditor(RECT{X + 1 + S(14), Y + 1 + S(14), R - S(14) - 1, Y + S(431) + 1 - S(14)},
                       e);
      break;
    }
  }
  *y = Y + S(431) + 2;
}

void IxoSettingsWindow::AddUrlRulesBlock(int* y) {
  const std::wstring title = Text("settings.navigations.urlRules.sectionTitle");
  const std::wstring description = Text("settings.navigations.urlRules.sectionDescription");
  // The block does its own search filtering and counting, since its card is appended directly and
  // not through one of the row helpers.
  if (!searchQuery_.empty()) {
    if (!MatchesSearch(title) && !MatchesSearch(description)) return;
    ++matchedRows_;
  }
  const int width = std::max(1, contentRight_ - contentLeft_ - Scale(20) - Scale(16) -
                                    4 * Scale(16));
  const int h = std::max(MeasureHeight(Font(12, 400), description, width), Scale(16));
  // Title line, gap, measured description, padding above and below and one pixel of border: a
  // description 32 high gives 18 + 2 + 32 + 32 + 1 = 85 before scaling. The measured height also
  // travels in the card's value.
  const int height = std::max(Scale(18) + Scale(2) + h + 2 * Scale(16) + 1, Scale(68));
  Item card;
  card.kind = UrlRulesCard;
  card.text = title;
  card.detail = description;
  card.value = h;
  card.command = "urlrules";
  card.rect = RECT{contentLeft_, *y, contentRight_, *y + height};
  Append(std::move(card));
  *y += height + Scale(24);
}

// Returns true for every command it knows, even if the user cancels or nothing changes, and false
// for an unknown one or without a host.
bool IxoSettingsWindow::ApplySpacesCommand(const Item& item) {
  if (!host_) return false;
  const std::string& c = item.command;
  IxoSpaceManager* manager = host_->SpaceManager();
  if (c == "pickspace") {
    // No reveal is asked for, because a row that can be clicked is already in view.
    SelectSpace(item.arg, false);
  } else if (c == "spacedrag") {
    // The press starts the drag; a click alone does nothing.
  } else if (c == "tabswitcherscope") {
    host_->SetTabSwitcherIncludesAllSpaces(!item.checked);
  } else if (c == "library") {
    // The close is posted, not sent, so the window handles it after this method has returned
    // instead of being torn down in the middle of it.
    if (host_->ShowLibrary()) PostMessageW(Hwnd(), WM_CLOSE, 0, 0);
  } else if (c == "pinscope") {
    // Menu entries count from 1 and scopes from 0, so scope 2 ticks entry 3 and choosing entry 3
    // sets scope 2. A result outside 1 to 3 changes nothing.
    const int checked = host_->PinnedTabScope() + 1;
    const int choice = RunMenu(item,
                               {Text("settings.spaces.pinnedTabScope.spaceMenuOption"),
                                Text("settings.spaces.pinnedTabScope.profileOption"),
                                Text("settings.spaces.pinnedTabScope.appOption")},
                               checked, 0);
    if (choice >= 1 && choice <= 3) host_->SetPinnedTabScope(choice - 1);
  } else if (c == "delspace") {
    if (!ConfirmPrompt(Hwnd(), I18nString("dialog.deleteSpace.title"),
                       I18nString("menuBar.deleteSpaceConfirmBody"),
                       I18nString("settings.spaces.deleteConfirmation.deleteButton"),
                       /*destructive=*/true)) {
      return true;
    }
    // With the id empty, the next build finds no selected Space and falls back to the default one.
    // If the deletion fails, the selection stays.
    if (host_->DeleteSpace(selectedSpaceId_)) selectedSpaceId_.clear();
  } else if (c == "newspace") {
    // A new Space is offered the profile of the selected one, or that of the first Space if the
    // selection is not found. The plain name prompt below is used only when the host's panel does
    // not open, and it passes on no profile.
    std::string profile;
    if (manager) {
      const std::vector<SpaceEntry> entries = manager->SpaceEntries();
      for (const SpaceEntry& e : entries) {
        if (e.id == selectedSpaceId_) profile = e.profileId;
      }
      if (profile.empty() && !entries.empty()) profile = entries.front().profileId;
    }
    if (host_->OpenCreateSpacePanel(profile, Hwnd())) return true;
    std::wstring name;
    if (!PromptTextWithOptions(Hwnd(), I18nString("settings.spaces.newButtonTooltip"),
                               I18nString("settings.enterANameForThe"), &name, nullptr,
                               kNamePromptOptions) ||
        name.empty()) {
      return true;
    }
    host_->CreateSpaceNamed(WideToUtf8(name));
  } else if (c == "renspace") {
    StartNameEdit("space", selectedSpaceId_);
  } else if (c == "spaceprofile") {
    ApplySpaceProfile(item);
  } else {
    return false;
  }
  return true;
}

void IxoSettingsWindow::ApplySpaceProfile(const Item& item) {
  // Relies on ApplySpacesCommand having checked host_ before the call.
  IxoEngineProfilesService* service = host_->ProfileService();
  IxoSpaceManager* manager = host_->SpaceManager();
  if (!service || !manager) return;
  const std::vector<ProfileEntry> profiles = service->ListVisibleProfiles();
  std::string current;
  for (const SpaceEntry& e : manager->SpaceEntries()) {
    if (e.id == item.arg) current = e.profileId;
  }
  std::vector<std::wstring> labels;
  // Stays 0, with no entry ticked, when the Space's profile is not among the visible ones. Labels
  // and profiles share their order, so entry n of the menu is index n - 1 in both.
  int checked = 0;
  for (size_t i = 0; i < profiles.size(); ++i) {
    labels.push_back(Utf8ToWide(profiles[i].name.empty() ? profiles[i].id : profiles[i].name));
    if (profiles[i].id == current) checked = static_cast<int>(i) + 1;
  }
  const int choice = RunMenu(item, labels, checked, 0);
  if (choice < 1 || choice > static_cast<int>(profiles.size())) return;
  const ProfileEntry& chosen = profiles[choice - 1];
  // Choosing the current profile again ends here, before any confirmation is asked for.
  if (chosen.id == current) return;
  const int scope = host_->PinnedTabScope();
  // The confirmation's wording follows the pinned-tab scope, using the same 0, 1 and other split
  // as the scope's dropdown.
  const char* messageKey = scope == 0   ? "app.changeSpaceProfileConfirmation.spaceScopedMessage"
                           : scope == 1 ? "app.changeSpaceProfileConfirmation.profileScopedMessage"
                                        : "app.changeSpaceProfileConfirmation.appScopedMessage";
  const std::wstring title = I18nFormat("app.changeSpaceProfileConfirmation.title",
                                        {labels[choice - 1]});
  if (!ConfirmPrompt(Hwnd(), title.c_str(), I18nString(messageKey),
                     I18nString("app.changeSpaceProfileConfirmation.confirmButton"),
                     /*destructive=*/false)) {
    return;
  }
  host_->SetSpaceProfile(item.arg, chosen.id);
}

}  // namespace ixo_client
