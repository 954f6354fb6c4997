// Two Spaces "a" and "b" of one profile, as the coordinator's Space
// operations give them to a shell window's menus and buttons; both take the
// built-in light theme, as a Space without a theme of its own does.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ixo_appearance.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_theme.h"

namespace ixo_client {

// Answers each query from fixed data and ignores each command: the void overrides do nothing, and
// no override writes to the two public fields. A test can change spaces or palette directly to
// alter what a menu sees.
class TwoSpaceOperations final : public SpaceOperationsHost {
 public:
  // Fills the one palette that both palette getters return, so each window and each Space looks
  // the same.
  TwoSpaceOperations() { MakePalette(&palette, FindTheme("pure"), kAppearanceLight, 50); }
  // Returned by value, so later edits to the field reach a caller only on its next call.
  std::vector<SpaceSummary> AllSpaces() override { return spaces; }
  // The id "a" is also what DefaultSpaceId returns, so a change to it has to be made in both
  // places.
  std::vector<SpaceSummary> spaces = {{"a", "Alpha", "Default", "", "", false},
                                      {"b", "Beta", "Default", "", "", false}};
  void SwitchWindowToSpace(int64_t, const std::string&) override {}
  void CreateNumberedSpace(int64_t, bool) override {}
  void OpenIncognitoSpace(int64_t) override {}
  void CloseIncognitoSpace(const std::string&) override {}
  void NoteSpaceShownInWindow(const std::string&, ixo_framework::WindowId) override {}
  void NoteActiveSpaceAndCapture(const std::string&) override {}
  void RecordWindowClose(const std::vector<ixo_framework::WindowId>&,
                         ixo_framework::WindowId) override {}
  void TakeBackWindowClose(const std::vector<ixo_framework::WindowId>&,
                           ixo_framework::WindowId) override {}
  void MoveSpace(const std::string&, int) override {}
  // A zeroed palette would paint the chrome and the popovers black.
  IxoPalette palette;
  IxoPalette PaletteForWindow(int64_t) override { return palette; }
  IxoPalette PaletteForSpace(const std::string&) override { return palette; }
  std::string SpaceColor(const std::string&) override { return {}; }
  void SetSpaceColor(const std::string&, const std::string&) override {}
  int SpaceSaturation(const std::string&) override { return 50; }
  void SetSpaceSaturation(const std::string&, int) override {}
  // An empty optional says that the Space has no palette of its own.
  std::optional<SpaceTheme> SpaceCustomPalette(const std::string&) override { return {}; }
  void SetSpaceCustomPalette(const std::string&, const SpaceTheme&) override {}
  void PreviewSpaceTheme(const std::string&, const SpaceTheme&) override {}
  std::vector<SpaceTheme> SavedThemePalettes() override { return {}; }
  void SetSavedThemePalettes(const std::vector<SpaceTheme>&) override {}
  bool RenameSpace(const std::string&, const std::string&) override { return false; }
  // Refuses although CanDeleteSpace says yes, so a menu can offer the deletion while the list
  // keeps its two Spaces.
  bool DeleteSpace(const std::string&) override { return false; }
  std::string DefaultSpaceId() override { return "a"; }
  bool CanDeleteSpace(const std::string&) override { return true; }
  bool RebindSpaceToProfile(const std::string&, const std::string&) override { return false; }
  bool DeleteProfile(const std::string&) override { return false; }
  void OpenSettingsAtSection(const std::string&) override {}
  void SetSpaceIcon(const std::string&, const std::string&) override {}
  // One string per profile, with a tab character between its parts; the first part matches the
  // "Default" in both Space entries.
  std::vector<std::string> ProfileLines() override { return {"Default\tPersonal"}; }
  void CreateProfileForWindow(int64_t, const std::string&) override {}
  // No Space is added to the list, so this call and the background one return an empty id.
  std::string CreateSpaceAndSwitch(int64_t, const NewSpaceFields&, const char*) override {
    return {};
  }
  std::string CreateSpaceInBackground(int64_t, const NewSpaceFields&, const char*) override {
    return {};
  }
};

}  // namespace ixo_client
