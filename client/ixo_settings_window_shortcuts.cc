// The settings window's shortcuts page: every keyboard shortcut in its group,
// filtered by the page's own field, with the chords the user changed marked;
// and recording a new chord, restoring one and restoring all.
#include <algorithm>
#include <string>
#include <vector>

#include "ixo_i18n.h"
#include "ixo_preferences.h"
#include "ixo_prompt_variants.h"
#include "ixo_settings_window.h"
#include "ixo_settings_window_chord.h"
#include "ixo_shortcut_text.h"
#include "ixo_space_manager.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// Lays out the shortcuts page as a flat run of items and carries out the commands those items
// hold. The build gathers the preference rows and up to nine Space rows into one list, filters it,
// and gives each editable row's chip and button a command with the shortcut's name as its
// argument. ApplyShortcutCommand() receives those commands and passes chord recording to
// RecordShortcut(). Changes go through the host, and the page is then rebuilt to show them.
// Prompts can outlast the window, so alive_ is checked after a prompt before members are used
// again.
struct ShortcutDisplayRow {
  std::wstring group;
  std::wstring label;
  std::wstring chord;
  // Empty for a row that cannot be changed, which then gets neither a command nor a restore
  // button.
  std::string name;
  bool customized = false;
};

std::wstring Lower(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) out.push_back(static_cast<wchar_t>(towlower(c)));
  return out;
}

// Only ASCII capitals are lowered and other bytes pass through, so "Spaces" becomes
// "settings.shortcuts.group.spaces".
std::string GroupKey(const std::wstring& group) {
  std::string key = "settings.shortcuts.group.";
  for (char c : WideToUtf8(group)) key.push_back(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return key;
}

}  // namespace

void IxoSettingsWindow::BuildShortcutsSection(int* y) {
  IxoPreferences* prefs = host_ ? host_->Preferences() : nullptr;
  if (!prefs) return;
  Item heading;
  heading.kind = GroupHeading;
  heading.text = I18nString("settings.navigation.shortcutsTitle");
  heading.rect = RECT{contentLeft_, *y, contentLeft_ + Scale(200), *y + Scale(24)};
  Append(std::move(heading));
  AddButton(RECT{contentRight_ - Scale(150), *y - Scale(4), contentRight_, *y + Scale(22) - Scale(4)},
            I18nString("settings.shortcuts.restoreDefaultsButton"), "restoreshortcuts", false,
            false, prefs->HasCustomShortcuts(), std::string());
  *y += Scale(24) + Scale(10);

  // Kept as an index because appending can move the items in memory. The card goes in ahead of its
  // contents with no height, and its bottom edge is set once the last row is placed.
  const size_t cardIndex = items_.size();
  Item card;
  card.kind = Card;
  card.rect = RECT{contentLeft_, *y, contentRight_, *y};
  Append(std::move(card));

  Item field;
  field.kind = TextField;
  field.text = shortcutSearch_;
  field.detail = I18nString("settings.shortcuts.searchField.placeholder");
  field.rect = RECT{contentLeft_, *y, contentRight_, *y + Scale(40)};
  Append(std::move(field));
  *y += Scale(40);
  Item under;
  under.kind = Divider;
  under.rect = RECT{contentLeft_, *y, contentRight_, *y + 1};
  Append(std::move(under));
  *y += 1;

  std::vector<ShortcutDisplayRow> rows;
  for (const IxoShortcutRow& row : prefs->ShortcutRows()) {
    rows.push_back({Utf8ToWide(row.group), Utf8ToWide(row.label), Utf8ToWide(row.shortcut_text),
                    row.command_name, row.customised});
  }
  // A non-null prefs already proves that host_ is set.
  if (IxoSpaceManager* spaces = host_->SpaceManager()) {
    const std::vector<SpaceEntry> entries = spaces->SpaceEntries();
    // Stops at nine because the chords are Ctrl with the digits 1 to 9; entry 0 gets the digit 1.
    for (size_t i = 0; i < entries.size() && i < 9; ++i) {
      rows.push_back({L"Spaces",
                      I18nFormat("settings.shortcuts.activateSpaceCommandTitle",
                                 {Utf8ToWide(entries[i].name)}),
                      std::wstring(I18nString("sidebar.ctrl")) + L"+" + std::to_wstring(i + 1),
                      std::string(), false});
    }
  }

  const std::wstring query = Lower(shortcutSearch_);
  const int L = contentLeft_ + Scale(16);
  const int R = contentRight_ - Scale(16);
  bool any = false;
  std::wstring lastGroup;
  for (const ShortcutDisplayRow& row : rows) {
    // A row stays if either its label or its chord contains the query, ignoring case. An empty
    // query keeps every row.
    if (!query.empty() && Lower(row.label).find(query) == std::wstring::npos &&
        Lower(row.chord).find(query) == std::wstring::npos) {
      continue;
    }
    // The heading waits for a row that passed the filter, so a group without matches leaves none
    // behind. Only the previous shown row is compared, so the rows of a group must be adjacent or
    // its heading would repeat.
    if (!any || row.group != lastGroup) {
      Item group;
      group.kind = GroupHeading;
      group.text = I18nString(GroupKey(row.group).c_str());
      group.rect = RECT{L, *y, R, *y + Scale(35)};
      Append(std::move(group));
      *y += Scale(35);
      Item line;
      line.kind = Divider;
      line.rect = RECT{L, *y, R, *y + 1};
      Append(std::move(line));
      *y += 1;
    }
    any = true;
    lastGroup = row.group;
    const int h = Scale(42);
    // The width is estimated from the character count rather than measured. Before scaling, 12
    // characters give 7 * 12 + 24 = 108, while 6 give 66 and are raised to 80.
    const int chipWidth =
        std::max(Scale(7 * static_cast<int>(row.chord.size()) + 24), Scale(80));
    Item chip;
    chip.kind = KeyCap;
    chip.text = row.chord;
    chip.checked = row.customized;
    chip.rect = RECT{R - chipWidth, *y + (h - Scale(22)) / 2, R, *y + (h + Scale(22)) / 2};
    if (!row.name.empty()) {
      chip.command = "shortcut";
      chip.arg = row.name;
      // RecordShortcut() shows this label in its prompt.
      chip.detail = row.label;
    } else {
      chip.focusable = false;
    }
    // The title ends before whatever stands to its right, so the chip and the restore button are
    // sized first, though the title is appended ahead of them.
    int textRight = chip.rect.left - Scale(12);
    Item restore;
    const bool restorable = row.customized && !row.name.empty();
    if (restorable) {
      restore.kind = Button;
      restore.text = I18nString("settings.shortcuts.restoreShortcutButton");
      restore.command = "restoreshortcut";
      restore.arg = row.name;
      const int width = std::max(Scale(7 * static_cast<int>(restore.text.size()) + 24), Scale(56));
      restore.rect = RECT{chip.rect.left - Scale(8) - width, chip.rect.top,
                          chip.rect.left - Scale(8), chip.rect.bottom};
      textRight = restore.rect.left - Scale(12);
    }
    Item title;
    title.kind = RowTitle;
    title.text = row.label;
    title.rect = RECT{L, *y, textRight, *y + h};
    Append(std::move(title));
    if (restorable) Append(std::move(restore));
    Append(std::move(chip));
    *y += h;
    Item line;
    line.kind = Divider;
    line.rect = RECT{L, *y, R, *y + 1};
    Append(std::move(line));
    *y += 1;
  }
  if (any) {
    // Each row ends with a divider, so the last item here is the one below the final row. It is
    // removed along with its pixel of height.
    items_.pop_back();
    *y -= 1;
  } else {
    Item empty;
    empty.kind = Description;
    empty.text = I18nString("settings.shortcuts.searchResults.emptyMessage");
    // The message sits Scale(40) down in a block of Scale(96), which leaves about the same space
    // below it.
    empty.rect = RECT{contentLeft_, *y + Scale(40), contentRight_, *y + Scale(40) + Scale(16)};
    Append(std::move(empty));
    *y += Scale(96);
  }
  *y += Scale(8);
  items_[cardIndex].rect.bottom = *y;
  *y += Scale(20);
}

// Changes nothing if recording is cancelled, the chord belongs to a fixed row or the user declines
// to reassign it. Otherwise the host gets the new chord and the page is rebuilt.
void IxoSettingsWindow::RecordShortcut(const Item& item) {
  IxoPreferences* prefs = host_->Preferences();
  if (!prefs || item.arg.empty()) return;
  std::weak_ptr<bool> alive = alive_;
  const std::wstring message =
      I18nFormat("settings.shortcuts.recordPrompt.message", {item.detail}) + L"\n" +
      I18nString("settings.shortcuts.detail.recordingHelp");
  RecordedChord recorded;
  if (!RecordSettingsChord(Hwnd(), I18nString("settings.changeShortcut"), message, &recorded) ||
      alive.expired()) {
    return;
  }
  // A recording without a key skips the conflict checks and is passed on as key 0 with no
  // modifiers.
  if (recorded.vk == 0) {
    host_->SetShortcut(item.arg, 0, false, false, false);
    RebuildAndRepaint();
    return;
  }
  IxoShortcutChord chord;
  chord.vk = recorded.vk;
  chord.ctrl = recorded.ctrl;
  chord.shift = recorded.shift;
  chord.alt = recorded.alt;
  // Conflicts are found by comparing text, so this must be formatted the same way as the rows'
  // shortcut_text.
  const std::wstring text = FormatShortcutChord(chord);
  std::wstring conflict;
  bool fixed = false;
  // Virtual key codes for the digits equal their characters, so '3' gives index 2. All nine chords
  // are refused even when fewer Spaces exist; the message then names the digit instead of a Space.
  if (chord.ctrl && !chord.shift && !chord.alt && chord.vk >= '1' && chord.vk <= '9') {
    // Ctrl and a digit switch to that Space.
    const size_t index = static_cast<size_t>(chord.vk - '1');
    std::wstring name(1, static_cast<wchar_t>(chord.vk));
    if (IxoSpaceManager* spaces = host_->SpaceManager()) {
      const std::vector<SpaceEntry> entries = spaces->SpaceEntries();
      if (index < entries.size()) name = Utf8ToWide(entries[index].name);
    }
    conflict = I18nFormat("settings.shortcuts.activateSpaceCommandTitle", {name});
    fixed = true;
  }
  if (conflict.empty()) {
    for (const IxoShortcutRow& row : prefs->ShortcutRows()) {
      // The command's own row is skipped, so recording its present chord again is no conflict.
      if (row.command_name == item.arg) continue;
      if (Utf8ToWide(row.shortcut_text) == text) {
        conflict = Utf8ToWide(row.label);
        // A row without a command name cannot give up its chord, so the match is refused rather
        // than offered for reassignment.
        fixed = row.command_name.empty();
        break;
      }
    }
  }
  if (fixed) {
    ShowMessagePrompt(Hwnd(), I18nString("settings.shortcuts.inUse.title"),
                      I18nFormat("settings.shortcuts.inUse.fixedMessage", {text, conflict}).c_str());
    return;
  }
  if (!conflict.empty()) {
    // Only this command is set afterwards; the row that held the chord is not changed here.
    const bool confirmed =
        ConfirmPrompt(Hwnd(), I18nFormat("settings.shortcuts.reassign.title", {text}).c_str(),
                      I18nFormat("settings.shortcuts.reassign.message", {text, conflict}).c_str(),
                      I18nString("settings.shortcuts.reassign.confirmButton"), false);
    if (!confirmed || alive.expired()) return;
  }
  host_->SetShortcut(item.arg, chord.vk, chord.ctrl, chord.shift, chord.alt);
  // The preferences tell no listener of shortcut changes: the page redraws
  // itself.
  RebuildAndRepaint();
}

// Returns true when the command belongs to this page, even if the user cancels its prompt, and
// false for other commands or without a host.
bool IxoSettingsWindow::ApplyShortcutCommand(const Item& item) {
  if (!host_) return false;
  const std::string& c = item.command;
  if (c == "shortcut") {
    RecordShortcut(item);
  } else if (c == "restoreshortcut") {
    if (!item.arg.empty()) host_->RestoreShortcut(item.arg);
    RebuildAndRepaint();
  } else if (c == "restoreshortcuts") {
    std::weak_ptr<bool> alive = alive_;
    const std::vector<IxoPromptButton> buttons = {
        {I18nString("settings.shortcuts.restoreConfirmation.confirmButton"),
         kPromptButtonDestructive},
        {I18nString("settings.shortcuts.restoreConfirmation.cancelButton"),
         kPromptButtonSecondary}};
    const int chosen = ShowPrompt(Hwnd(), I18nString("settings.shortcuts.restoreConfirmation.title"),
                                  I18nString("settings.shortcuts.restoreConfirmation.message"),
                                  buttons, -1, 1);
    // The window went away during the prompt, so this returns without touching any member. The
    // command still counts as handled.
    if (alive.expired()) return true;
    // The result is an index into buttons, where 0 is the confirming one.
    if (chosen == 0) host_->RestoreAllShortcuts();
    RebuildAndRepaint();
  } else {
    return false;
  }
  return true;
}

}  // namespace ixo_client
