// The numbered commands of a shell window: the application menu's items, the
// shortcuts, the chrome buttons and automation all name a command by one of
// these ids, and the window runs it through its IxoWindowCommands. The
// numbers travel in WM_COMMAND and in the stored shortcut table, so they are
// never renumbered. Plain data; any thread.
#pragma once

namespace ixo_client {

enum class IxoCommand : int {
  kAbout = 1001,
  kOpenSettings = 1002,
  kCheckForUpdate = 1003,
  kDeleteBrowsingData = 1004,
  kImportFromBrowser = 1005,
  kExit = 1006,
  kNewTab = 1007,
  kNewWindow = 1008,
  kNewIncognitoWindow = 1009,
  kNewIncognitoSpace = 1010,
  kReopenClosedTab = 1011,
  kOpenFile = 1012,
  kOpenLocation = 1013,
  kCloseWindow = 1014,
  kCloseTab = 1015,
  kClearAllTabs = 1016,
  kSavePageAs = 1017,
  kPrint = 1018,
  // The edit commands of the focused address field.
  kEditUndo = 1019,
  kEditRedo = 1020,  // Taken; does nothing.
  kEditCut = 1021,
  kEditCopy = 1022,
  kCopyUrl = 1023,
  kEditPaste = 1024,
  kEditPasteAndMatch = 1025,  // Taken; does nothing.
  kEditDelete = 1026,
  kEditSelectAll = 1027,
  kReserved1028 = 1028,  // Taken; does nothing.
  kFind = 1029,
  kReserved1030 = 1030,  // Taken; does nothing.
  kReserved1031 = 1031,  // Taken; does nothing.
  kStop = 1032,
  kReload = 1033,
  kForceReload = 1034,
  kFullScreen = 1035,
  kActualSize = 1036,
  kZoomIn = 1037,
  kZoomOut = 1038,
  kViewSource = 1039,
  kDevTools = 1040,
  kInspectElements = 1041,
  kJsConsole = 1042,
  kReserved1043 = 1043,  // Taken; does nothing.
  kLayoutBalanced = 1044,
  kLayoutPerformance = 1045,
  kLayoutComfortable = 1046,
  kToggleBookmarkBar = 1047,
  kToggleBookmarkBarOnNewTabPage = 1048,
  kToggleSidebar = 1049,
  kToggleChatbar = 1050,
  kReserved1051 = 1051,  // Taken; does nothing.
  kNewSpace = 1052,
  kRenameSpace = 1053,
  kChangeSpaceIcon = 1054,
  kEditSpaceTheme = 1055,
  kDeleteSpace = 1056,
  kNextSpace = 1057,
  kPreviousSpace = 1058,
  // Ctrl+1 to Ctrl+9: the Space at position id - kFirstSpace.
  kFirstSpace = 1059,
  kNinthSpace = 1067,
  kUrlRules = 1068,
  kNewProfile = 1069,
  kHome = 1070,
  kBack = 1071,
  kForward = 1072,
  kRecentlyClosed = 1073,  // The history submenu's header line.
  kShowFullHistory = 1074,
  kBookmarkThisTab = 1075,
  kBookmarkAllTabs = 1076,
  kExportBookmarks = 1077,
  kBookmarkManager = 1078,
  kNewTabBesideActive = 1079,
  kSplitWithNewTab = 1080,
  kSelectNextTab = 1081,
  kSelectPreviousTab = 1082,
  kDuplicateTab = 1083,
  kMuteTab = 1084,
  kSearchTabs = 1085,
  kMinimizeWindow = 1086,
  kMaximizeWindow = 1087,
  kReserved1088 = 1088,  // Taken; does nothing.
  kDownloads = 1089,
  kReserved1090 = 1090,  // Taken; does nothing.
  kTaskManager = 1091,
  kReportIssue = 1092,
  kWhatsNew = 1093,
  kReserved1094 = 1094,  // Taken; does nothing.
  kExportUserData = 1095,
  kImportUserData = 1096,
  kToggleReader = 1097,
  kAgentAutoview = 1098,
  kAppMenu = 1099,  // Opens the application menu; the window takes it first.
  kManageExtensions = 1100,
  kCloseActiveIncognitoSpace = 1101,
  kSaveToFolio = 1102,
  kOpenFolio = 1103,
  kLibrary = 1104,
  kAppearanceSystem = 1105,
  kAppearanceLight = 1106,
  kAppearanceDark = 1107,
  kUndoClearAllTabs = 1108,
  kRedoClearAllTabs = 1109,
  kTabSwitcher = 1110,
  kTabSwitcherReverse = 1111,
  kCaptureFullPage = 1112,
  kCaptureArea = 1113,
  kViewArchive = 1114,
  kMigrateFromArc = 1115,
};

constexpr int ToInt(IxoCommand command) { return static_cast<int>(command); }

inline constexpr int kFirstFixedCommand = ToInt(IxoCommand::kAbout);
inline constexpr int kLastFixedCommand = ToInt(IxoCommand::kMigrateFromArc);

constexpr bool IsFixedCommand(int id) {
  return id >= kFirstFixedCommand && id <= kLastFixedCommand;
}

// The dynamic ids the application menu hands out while it fills a submenu;
// each indexes the list built with it.
inline constexpr int kSpaceCommandBase = 2000;          // to 2099: Space ids
inline constexpr int kChangeProfileCommandBase = 2200;  // to 2299: profile ids
inline constexpr int kDeleteProfileCommandBase = 2300;  // to 2399: profile ids
inline constexpr int kExtensionCommandBase = 2500;      // to 2699: extension ids
inline constexpr int kBookmarkCommandBase = 3000;       // to 3499: bookmark URLs

}  // namespace ixo_client
