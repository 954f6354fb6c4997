// The general page's summary of the current profile: with one visible
// profile its search engine, download folder and the engine's data pages
// for it; with more, a link to the profiles page. The values come from the
// engine through the profile service, which may not know them yet: the
// rows then show as unavailable and the page asks again shortly.
#include <algorithm>
#include <string>
#include <vector>

#include "ixo_engine_profiles_service.h"
#include "ixo_i18n.h"
#include "ixo_menu.h"
#include "ixo_settings_window.h"
#include "ixo_settings_window_folder.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// Builds a profile's settings as a flat list of items down the page and carries out the commands
// those items hold. AddProfileSummary picks the layout by how many profiles are visible. For at
// most one, AddCompactProfileBlock places cards, rows and buttons at a running y, with values from
// ReadProfileChoices. Each clickable item carries its command and arguments, the profile id among
// them, and ApplyProfileCommand reads them back, so both sides must agree on the command strings
// and on which argument holds what.
constexpr int kRowHeight = 68;
constexpr UINT kProfileRetryMs = 700;

struct DataLink {
  wchar_t glyph;
  const char* key;
  const char* page;
};

// AddCompactProfileBlock loops over exactly three entries and sizes its card as three rows, so a
// change in the number of entries needs both changed there.
constexpr DataLink kDataLinks[] = {
    {0xE72E, "settings.profiles.dataLinks.privacy", "chrome://settings/privacy"},
    {0xEA8F, "settings.profiles.dataLinks.notifications",
     "chrome://settings/content/notifications"},
    {0xE74D, "settings.profiles.dataLinks.clearData", "chrome://settings/clearBrowserData"},
};

std::wstring Text(const char* key) { return I18nString(key); }

}  // namespace

void IxoSettingsWindow::AddProfileSummary(int* y) {
  IxoEngineProfilesService* profiles = host_ ? host_->ProfileService() : nullptr;
  const std::vector<ProfileEntry> visible =
      profiles ? profiles->ListVisibleProfiles() : std::vector<ProfileEntry>{};
  // No service or an empty list also takes this branch. The block is then built with an empty
  // profile id.
  if (visible.size() <= 1) {
    // Leaves before anything is appended or y is moved, so a search shows no trace of the compact
    // block.
    if (!searchQuery_.empty()) return;
    Item heading;
    heading.kind = GroupHeading;
    heading.text = Text("settings.general.profile.sectionTitle");
    heading.rect = RECT{contentLeft_, *y, contentRight_, *y + Scale(24)};
    Append(std::move(heading));
    *y += Scale(24) + Scale(6);
    const std::string id = visible.empty() ? std::string() : visible.front().id;
    AddCompactProfileBlock(y, contentLeft_, contentRight_, id);
    *y += Scale(20) - Scale(16);
    return;
  }
  BeginGroup(y, I18nString("settings.general.profile.sectionTitle"));
  const RECT c =
      AddRow(y, Text("settings.general.profile.multipleProfilesHint"), 19, 170, nullptr, 0, 0, -1);
  Item link;
  link.kind = TextLink;
  link.text = Text("settings.general.profile.openProfilesSettingsLink");
  link.command = "goprofiles";
  link.rect = c;
  Append(std::move(link));
  EndGroup(y);
}

// Appends only the icon and the title at `t`; the caller owns y and the card behind. At scale 1
// the row is 68 high, so the 20-unit icon starts (68 - 20) / 2 = 24 below `t`. The title stops 308
// before Z because AddChoiceButton may take 280 plus a margin of 16, which leaves a gap of 12.
void IxoSettingsWindow::AddSettingIconRow(int X, int Z, int t, wchar_t glyph,
                                          const std::wstring& label, bool enabled) {
  const int H = Scale(kRowHeight);
  Item icon;
  icon.kind = Icon;
  icon.text = std::wstring(1, glyph);
  icon.enabled = enabled;
  const int top = t + (H - Scale(20)) / 2;
  icon.rect = RECT{X + Scale(16), top, X + Scale(36), top + Scale(20)};
  Append(std::move(icon));
  Item title;
  title.kind = RowTitle;
  title.text = label;
  title.enabled = enabled;
  title.rect = RECT{X + Scale(52), t, Z - Scale(308), t + H};
  Append(std::move(title));
}

void IxoSettingsWindow::AddChoiceButton(int Z, int t, const std::wstring& text, bool enabled,
                                        const char* command, const std::string& profileId) {
  const int H = Scale(kRowHeight);
  // The width is clamped in 96-dpi units and scaled afterwards. A text 100 wide gives 142 and is
  // raised to 160, one of 200 gives 242, and one of 300 gives 342 and is cut to 280.
  const int w = Scale(std::clamp(TextWidth96(text) + 42, 160, 280));
  Item button;
  button.kind = Dropdown;
  button.text = text;
  button.enabled = enabled;
  button.command = command;
  button.arg = profileId;
  const int top = t + (H - Scale(32)) / 2;
  button.rect = RECT{Z - Scale(16) - w, top, Z - Scale(16), top + Scale(32)};
  Append(std::move(button));
}

// Collects what the engine knows of the profile and fills in display texts for what it doesn't.
// Callers use the raw `engines` and `directory` to decide whether a control is enabled, and the
// two texts only as labels.
IxoSettingsWindow::ProfileChoices IxoSettingsWindow::ReadProfileChoices(
    const std::string& profileId) {
  ProfileChoices out;
  IxoEngineProfilesService* profiles = host_ ? host_->ProfileService() : nullptr;
  if (profiles) {
    out.engines = profiles->ListSearchEngines(profileId);
    out.directory = profiles->DownloadDirectory(profileId);
  }
  // Either value missing asks for a retry, a missing service included. A timer that is already
  // running is left alone, so repeated layouts don't keep pushing the retry back.
  if ((out.engines.empty() || out.directory.empty()) && Hwnd() && !profileRetryTimer_.running()) {
    profileRetryTimer_.Start(kProfileRetryMs, false);
  }
  out.engineText = Text("settings.profiles.searchEngine.unavailableStatus");
  // The first engine marked as default names the button. If none is marked the unavailable text
  // stays, though a list with entries still leaves the button enabled.
  for (const SearchEngineEntry& engine : out.engines) {
    if (engine.is_default) {
      out.engineText = Utf8ToWide(engine.name);
      break;
    }
  }
  out.folderText = Text("settings.profiles.downloadLocation.choosePlaceholder");
  const std::string& directory = out.directory;
  if (!directory.empty()) {
    // Shows the last path component only: "C:\Users\Downloads" becomes "Downloads", and a path
    // without a separator is shown whole. Both separators are ASCII, so the cut can't split a
    // UTF-8 sequence.
    const size_t cut = directory.find_last_of("\\/");
    out.folderText = Utf8ToWide(cut == std::string::npos ? directory : directory.substr(cut + 1));
  }
  return out;
}

void IxoSettingsWindow::AddCompactProfileBlock(int* y, int X, int Z,
                                               const std::string& profileId) {
  const ProfileChoices choices = ReadProfileChoices(profileId);
  const std::vector<SearchEngineEntry>& engines = choices.engines;
  const std::string& directory = choices.directory;
  const std::wstring& engineText = choices.engineText;
  const std::wstring& folderText = choices.folderText;
  const int H = Scale(kRowHeight);

  Item card;
  card.kind = Card;
  // The height has to match the two rows placed at *y and *y + H below, since y moves on only
  // after both.
  card.rect = RECT{X, *y, Z, *y + 2 * H};
  Append(std::move(card));
  AddSettingIconRow(X, Z, *y, 0xE721, Text("settings.profiles.searchEngine.label"),
                    !engines.empty());
  AddChoiceButton(Z, *y, engineText, !engines.empty(), "searchengine", profileId);
  Item divider;
  divider.kind = Divider;
  // Inset by one unscaled pixel at either end, so the line stays within the card's edges.
  divider.rect = RECT{X + 1, *y + H, Z - 1, *y + H + 1};
  Append(divider);
  AddSettingIconRow(X, Z, *y + H, 0xE896, Text("settings.profiles.downloadLocation.label"),
                    !directory.empty());
  AddChoiceButton(Z, *y + H, folderText, !directory.empty(), "downloadfolder", profileId);
  *y += 2 * H + Scale(20);
  BuildContentBlockingBlock(y, X, Z, profileId);
  *y += Scale(20);

  // The data pages can be opened only if a visible Space is bound to this profile. Otherwise their
  // rows are disabled, carry no command, and a note below the card gives the reason.
  bool hasSpace = false;
  for (const SpaceSummary& space : host_->VisibleSpaces()) {
    if (space.profile_id == profileId) hasSpace = true;
  }
  Item heading;
  heading.kind = GroupHeading;
  heading.text = Text("settings.profiles.dataLinks.yourDataHeading");
  heading.rect = RECT{X, *y, Z, *y + Scale(24)};
  Append(std::move(heading));
  *y += Scale(24) + Scale(6);
  Item linksCard;
  linksCard.kind = Card;
  linksCard.rect = RECT{X, *y, Z, *y + 3 * H};
  Append(std::move(linksCard));
  for (int i = 0; i < 3; ++i) {
    const DataLink& link = kDataLinks[i];
    const int T = *y + i * H;
    // This item spans the row and alone holds the command; the icon, title and chevron appended
    // after it are only its picture.
    Item row;
    row.kind = RowLink;
    row.note = Text(link.key);
    row.enabled = hasSpace;
    if (hasSpace) {
      row.command = "openpage";
      row.arg = link.page;
      row.thirdArg = profileId;
    }
    row.rect = RECT{X + 2, T + 2, Z - 2, T + H - 2};
    Append(std::move(row));
    AddSettingIconRow(X, Z, T, link.glyph, Text(link.key), hasSpace);
    Item chevron;
    chevron.kind = Glyph;
    chevron.text = std::wstring(1, static_cast<wchar_t>(0xE76C));
    chevron.value = 12;
    chevron.enabled = hasSpace;
    chevron.rect = RECT{Z - Scale(40), T, Z - Scale(12), T + H};
    Append(std::move(chevron));
    // Lines go between rows only, after the first and the second.
    if (i < 2) {
      Item line;
      line.kind = Divider;
      line.rect = RECT{X + 1, T + H, Z - 1, T + H + 1};
      Append(std::move(line));
    }
  }
  *y += 3 * H;
  if (!hasSpace) {
    *y += Scale(6);
    const std::wstring note = Text("settings.profiles.dataLinks.unavailableWithoutSpace");
    const int h = std::max(Scale(16), MeasureHeight(Font(12, 400), note, Z - X));
    Item text;
    text.kind = Description;
    text.wrap = true;
    text.text = note;
    text.rect = RECT{X, *y, Z, *y + h};
    Append(std::move(text));
    *y += h;
  }
}

// Returns true when the command belongs here, even if the user picked nothing or the engine list
// was empty. False means an unknown command or no host, so the caller can tell the two apart.
bool IxoSettingsWindow::ApplyProfileCommand(const Item& item) {
  if (!host_) return false;
  const std::string& c = item.command;
  if (c == "openpage") {
    // Without a profile id the page opens through the host's plain OpenUrl.
    if (!item.thirdArg.empty()) {
      host_->OpenUrlInProfile(item.thirdArg, item.arg);
    } else {
      host_->OpenUrl(item.arg);
    }
  } else if (c == "downloadfolder") {
    const std::wstring folder =
        PickFolder(Hwnd(), I18nString("settings.profiles.downloadLocation.pickerMessage"));
    // An empty result from the picker leaves the stored folder as it is.
    if (!folder.empty()) host_->SetDownloadFolder(item.arg, WideToUtf8(folder));
  } else if (c == "searchengine") {
    IxoEngineProfilesService* profiles = host_->ProfileService();
    // The list is read afresh for the menu and kept in this local copy, so the chosen position and
    // the engine it stands for come from the same list.
    const std::vector<SearchEngineEntry> engines =
        profiles ? profiles->ListSearchEngines(item.arg) : std::vector<SearchEngineEntry>{};
    if (engines.empty()) return true;
    std::vector<std::wstring> labels;
    int checked = 0;
    for (size_t i = 0; i < engines.size(); ++i) {
      std::wstring name = Utf8ToWide(engines[i].name);
      // A tab in a Windows menu label starts a separate column, so engine names may not bring one
      // in.
      std::replace(name.begin(), name.end(), L'\t', L' ');
      labels.push_back(std::move(name));
      // Menu positions count from 1 and 0 means no check mark. A default engine at index 2 is
      // checked as 3, and choice 3 leads back to engines[2].
      if (engines[i].is_default) checked = static_cast<int>(i) + 1;
    }
    const int choice = RunMenu(item, labels, checked, 0);
    if (choice >= 1 && choice <= static_cast<int>(engines.size())) {
      host_->SetDefaultSearchEngine(item.arg, engines[choice - 1].keyword);
    }
  } else if (c == "goprofiles") {
    SelectSection("profiles");
  } else {
    return false;
  }
  return true;
}

}  // namespace ixo_client
