// Three of the coordinator's interfaces a shell window is created with: its
// Space operations, the preferences its parts read and change, and its
// commands and account state. Slots in their fixed order (slot 0 is the
// destructor's place); UI thread only. The coordinator implements each as a
// sub-object of itself, so the pointers stay valid for its life.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ixo_framework.h"
#include "ixo_json_value.h"
#include "ixo_new_space_fields.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_space_manager_service.h"
#include "ixo_space_theme.h"
#include "ixo_theme.h"

namespace ixo_client {

// Gives the window's code pure virtual calls with no state or default behaviour behind them, so a
// concrete class has to define each numbered method. Calls run from the window outwards, and
// answers come back as return values or through output pointers; no method takes a callback, so a
// change made elsewhere is not announced here. A call names its subject by a Space id string, a
// shell id, an engine WindowId or an HWND. Shell ids and engine window ids are both numbers but
// must not be swapped: OpenFeedback writes the engine window's id into its record and passes the
// shell id as the argument.
class IxoKeyboardHookAccess;

// One window can hold several Spaces, each with its own engine window, which is why colours can be
// asked for by shell or by Space. PaletteOfSpace in the window's hosts uses PaletteForSpace to
// colour Spaces that are not in front; it falls back to the window's own Space palette for an
// empty id, and an incognito window does not ask here at all. RenameSpace, DeleteSpace,
// RebindSpaceToProfile and DeleteProfile answer with a bool, while the setters return nothing: a
// caller that must know what was stored has to read it back.
class SpaceOperationsHost {
 public:
  using WindowId = ixo_framework::WindowId;
  // Stands before the methods because virtual functions take their places in order of declaration;
  // a method put above it or between two others would shift the numbers after it. New methods
  // therefore go at the end, under a name not yet used, since Microsoft's compiler groups
  // overloads together in the table.
  virtual ~SpaceOperationsHost() = default;
  /*  1 */ virtual std::vector<SpaceSummary> AllSpaces() = 0;
  /*  2 */ virtual void SwitchWindowToSpace(int64_t shell, const std::string& space_id) = 0;
  /*  3 */ virtual void CreateNumberedSpace(int64_t shell, bool with_new_profile) = 0;
  /*  4 */ virtual void OpenIncognitoSpace(int64_t shell) = 0;
  /*  5 */ virtual void CloseIncognitoSpace(const std::string& space_id) = 0;
  /*  6 */ virtual void NoteSpaceShownInWindow(const std::string& space_id, WindowId window) = 0;
  /*  7 */ virtual void NoteActiveSpaceAndCapture(const std::string& space_id) = 0;
  /*  8 */ virtual void RecordWindowClose(const std::vector<WindowId>& windows,
                                         WindowId front) = 0;
  /*  9 */ virtual void TakeBackWindowClose(const std::vector<WindowId>& windows,
                                           WindowId front) = 0;
  /* 10 */ virtual void MoveSpace(const std::string& space_id, int index) = 0;
  /* 11 */ virtual IxoPalette PaletteForWindow(int64_t shell) = 0;
  /* 12 */ virtual IxoPalette PaletteForSpace(const std::string& space_id) = 0;
  /* 13 */ virtual std::string SpaceColor(const std::string& space_id) = 0;
  /* 14 */ virtual void SetSpaceColor(const std::string& space_id, const std::string& color) = 0;
  /* 15 */ virtual int SpaceSaturation(const std::string& space_id) = 0;
  /* 16 */ virtual void SetSpaceSaturation(const std::string& space_id, int percent) = 0;
  /* 17 */ virtual std::optional<SpaceTheme> SpaceCustomPalette(const std::string& space_id) = 0;
  /* 18 */ virtual void SetSpaceCustomPalette(const std::string& space_id,
                                             const SpaceTheme& parameters) = 0;
  /* 19 */ virtual void PreviewSpaceTheme(const std::string& space_id,
                                         const SpaceTheme& parameters) = 0;
  /* 20 */ virtual std::vector<SpaceTheme> SavedThemePalettes() = 0;
  /* 21 */ virtual void SetSavedThemePalettes(const std::vector<SpaceTheme>& list) = 0;
  /* 22 */ virtual bool RenameSpace(const std::string& space_id, const std::string& name) = 0;
  /* 23 */ virtual bool DeleteSpace(const std::string& space_id) = 0;
  /* 24 */ virtual std::string DefaultSpaceId() = 0;
  /* 25 */ virtual bool CanDeleteSpace(const std::string& space_id) = 0;
  /* 26 */ virtual bool RebindSpaceToProfile(const std::string& space_id,
                                            const std::string& profile_id) = 0;
  /* 27 */ virtual bool DeleteProfile(const std::string& profile_id) = 0;
  /* 28 */ virtual void OpenSettingsAtSection(const std::string& section) = 0;
  /* 29 */ virtual void SetSpaceIcon(const std::string& space_id, const std::string& icon) = 0;
  /* 30 */ virtual std::vector<std::string> ProfileLines() = 0;
  /* 31 */ virtual void CreateProfileForWindow(int64_t shell, const std::string& name) = 0;
  /* 32 */ virtual std::string CreateSpaceAndSwitch(int64_t shell, const NewSpaceFields& fields,
                                                    const char* surface) = 0;
  /* 33 */ virtual std::string CreateSpaceInBackground(int64_t shell,
                                                       const NewSpaceFields& fields,
                                                       const char* surface) = 0;
};

// Values are asked for one at a time, and several have no setter here, such as ShowTabPreviews and
// PageMargin, so a window can only read them. The item range of the bottom bar matters to callers:
// after SetBottomBarShows(6, false), BottomBarShows(6) still answers true, so a seventh item
// cannot be hidden until the implementation knows it. Bookmark root state is kept by Space id,
// unlike the widths, which take no Space or window. ShortcutForCommand and CommandForKeys look up
// in opposite directions, from command to text and from keys to command.
class ShellPreferencesHost {
 public:
  // A window must not delete this pointer: the object is part of the coordinator, and a virtual
  // destructor called through it would destroy the whole coordinator, with the other interfaces
  // the window still uses.
  virtual ~ShellPreferencesHost() = default;
  /*  1 */ virtual int LayoutMode() = 0;
  /*  2 */ virtual void SetLayoutMode(int mode) = 0;
  /*  3 */ virtual bool ShowTabPreviews() = 0;
  /*  4 */ virtual bool ShowOpenTabIndicators() = 0;
  /*  5 */ virtual bool DimUnloadedTabIcons() = 0;
  /*  6 */ virtual bool DoubleClickToCloseTabs() = 0;
  /*  7 */ virtual bool KeepPinnedTabsLoaded() = 0;
  // Items 0 to 5; any other item answers true and sets nothing.
  /*  8 */ virtual bool BottomBarShows(int item) = 0;
  /*  9 */ virtual void SetBottomBarShows(int item, bool shows) = 0;
  /* 10 */ virtual bool TabSwitcherIncludesAllSpaces() = 0;
  /* 11 */ virtual bool DirectionalTabClosing() = 0;
  /* 12 */ virtual bool GroupTabsOpenedFromLinks() = 0;
  /* 13 */ virtual bool NewTabsAtTop() = 0;
  /* 14 */ virtual bool IsBookmarkRootCollapsed(const std::string& space_id) = 0;
  /* 15 */ virtual void SetBookmarkRootCollapsed(const std::string& space_id,
                                                bool collapsed) = 0;
  /* 16 */ virtual int SidebarTransparency() = 0;
  /* 17 */ virtual bool TranslucentFrame() = 0;
  /* 18 */ virtual bool PageMargin() = 0;
  /* 19 */ virtual bool SpaceStripAtBottom() = 0;
  /* 20 */ virtual bool WindowMaterialIsMica() = 0;
  /* 21 */ virtual bool AgentAccessEnabled() = 0;
  /* 22 */ virtual bool AgentSpaceAutoView() = 0;
  /* 23 */ virtual void SetAgentSpaceAutoView(bool on) = 0;
  /* 24 */ virtual bool CtrlTModeIsOne() = 0;
  /* 25 */ virtual int SidebarWidth() = 0;
  /* 26 */ virtual void SetSidebarWidth(int px) = 0;
  /* 27 */ virtual int SidecarPaneWidth() = 0;
  /* 28 */ virtual void SetSidecarPaneWidth(int px) = 0;
  /* 29 */ virtual bool ShellFrameFor(const RECT& monitor, RECT* out) = 0;
  /* 30 */ virtual void RememberShellFrame(const RECT& monitor, const RECT& work,
                                          const RECT& window) = 0;
  /* 31 */ virtual IxoPalette CurrentPalette() = 0;
  /* 32 */ virtual bool AlwaysShowBookmarkBar() = 0;
  /* 33 */ virtual void SetAlwaysShowBookmarkBar(bool on) = 0;
  /* 34 */ virtual bool ShowBookmarkBarOnNewTabPage() = 0;
  /* 35 */ virtual void SetShowBookmarkBarOnNewTabPage(bool on) = 0;
  /* 36 */ virtual bool AlwaysShowUrlPath() = 0;
  /* 37 */ virtual void SetAlwaysShowUrlPath(bool on) = 0;
  /* 38 */ virtual bool SuppressCloseIncognitoWarning() = 0;
  /* 39 */ virtual void SetSuppressCloseIncognitoWarning(bool on) = 0;
  /* 40 */ virtual std::string CurrentThemeId() = 0;
  /* 41 */ virtual int AppearanceChoice() = 0;
  /* 42 */ virtual void SetAppearanceChoice(int choice) = 0;
  /* 43 */ virtual int Saturation() = 0;
  // "" when the command has no chord.
  /* 44 */ virtual std::wstring ShortcutForCommand(int command_id) = 0;
  /* 45 */ virtual int CommandForKeys(int vk, bool ctrl, bool shift, bool alt) = 0;
};

// Undo and redo go by shell id, but clearing and closing tabs go by engine window, so a caller
// often needs both ids. UndoRedoCounts returning {3, 1} means three steps back and one forward.
// Test DisplayIdentity for 1 before reading its outputs. IsImportRunning is also true when only an
// Arc migration runs, so it does not by itself prove a browser-data import. ClosedTabReopened
// needs the tab list from before the reopening, which the caller must save in advance.
// OpenFeedbackForWindow has to accept a record without any fields, since OpenFeedback can send {}.
class ShellCommandsHost {
 public:
  using WindowId = ixo_framework::WindowId;
  using TabId = ixo_framework::TabId;
  // The two type aliases above take no place in the virtual table, so the destructor still comes
  // first and NewWindowFromSlot follows as 1. Changing a parameter or return type keeps the
  // numbering but breaks callers built against the old signature, so implementer and callers must
  // be rebuilt together.
  virtual ~ShellCommandsHost() = default;
  /*  1 */ virtual void NewWindowFromSlot(int64_t shell) = 0;
  /*  2 */ virtual void RevealEngineWindow(WindowId window) = 0;
  /*  3 */ virtual IxoKeyboardHookAccess* CancelLoneAlt() = 0;
  /*  4 */ virtual void NoteSpaceSwitched() = 0;
  /*  5 */ virtual void OpenImportWindow(HWND owner) = 0;
  /*  6 */ virtual void OpenBrowserMigration(HWND owner) = 0;
  /*  7 */ virtual bool IsArcMigrationRunning() = 0;
  /*  8 */ virtual bool CanStartArcMigration() = 0;
  /*  9 */ virtual bool CanClearTabs(WindowId window) = 0;
  /* 10 */ virtual void ClearAllTabs(WindowId window) = 0;
  /* 11 */ virtual bool CanUndo(int64_t shell) = 0;
  /* 12 */ virtual bool CanRedo(int64_t shell) = 0;
  /* 13 */ virtual void Undo(int64_t shell) = 0;
  /* 14 */ virtual void Redo(int64_t shell) = 0;
  /* 15 */ virtual void CloseTabs(WindowId window, const std::vector<TabId>& tabs) = 0;
  /* 16 */ virtual bool OpenTabInSpaceWithUndo(WindowId window, TabId tab) = 0;
  // Undo then redo depth.
  /* 17 */ virtual std::pair<int, int> UndoRedoCounts(int64_t shell) = 0;
  /* 18 */ virtual std::wstring UndoRedoMenuLabel(int64_t shell, bool redo) = 0;
  /* 19 */ virtual std::vector<std::string> UndoRedoLabels(int64_t shell, bool redo) = 0;
  /* 20 */ virtual void TrackDict(const std::string& module, const std::string& event,
                                 base::DictValue properties) = 0;
  /* 21 */ virtual void OpenSettings() = 0;
  /* 22 */ virtual void QuitForExit() = 0;
  // 1 signed in (the outputs filled), 0 not.
  /* 23 */ virtual int32_t DisplayIdentity(std::string* name, std::string* email) = 0;
  /* 24 */ virtual bool IsGuestMode() = 0;
  /* 25 */ virtual bool HasFeedbackIdentity() = 0;
  /* 26 */ virtual std::vector<uint8_t> Avatar(int size) = 0;
  /* 27 */ virtual void RequestSignIn() = 0;
  /* 28 */ virtual void OpenUrlRules(HWND owner) = 0;
  /* 29 */ virtual void RequestAbout(HWND owner) = 0;
  // `prefill` is the feedback form's page record (JSON text).
  /* 30 */ virtual void OpenFeedbackForWindow(int64_t shell, const std::string& prefill) = 0;
  /* 31 */ virtual int64_t ShellWindowAtPoint(POINT point, int64_t excluded_shell) = 0;
  /* 32 */ virtual bool MoveTabsBetweenWindows(int64_t from_shell, TabId tab, TabId second_tab,
                                              int64_t to_shell) = 0;
  /* 33 */ virtual void StashHandOverValue(int64_t value) = 0;
  /* 34 */ virtual bool TakeHandOverValue(int64_t* out) = 0;
  // The engine reopened the window's last closed tab; `before` were its tabs
  // until then. The undo entry of closing that tab is spent, so Undo does
  // not open the page a second time.
  /* 35 */ virtual void ClosedTabReopened(WindowId window, const std::vector<TabId>& before) = 0;
  // A browser-data import runs, else whether an Arc migration runs.
  /* 36 */ virtual bool IsImportRunning() = 0;
};

}  // namespace ixo_client
