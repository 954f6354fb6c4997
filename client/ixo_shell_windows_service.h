// Creating the windows that host engine browser windows: shell windows for
// Spaces, user and agent windows, and kiosk windows. The coordinator owns what
// it is handed through the shell table. UI thread. A factory that cannot make a
// window answers null; the coordinator then leaves the engine window unhosted.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_hosted_shell.h"
#include "ixo_shell_services.h"

namespace ixo_client {

class EngineWindowCache;
class IxoSpacesHost;
class IxoAppearanceSource;
class IxoAgentSpaceSource;
class IxoAgentTabSource;
class SidebarModelHost;
class SidebarDragWindows;
class SidebarSpaceOrder;
class IxoPreferencesInterface;
class ShellCommandsHost;
class IxoSpaceThemeSpaces;
class IxoSpaceThemeAppearance;
class IxoCreateSpaceProfiles;
class ShellWidthPreferences;
class ShellTabPreferences;

struct ShellWindowParams {
  // The shell id is the engine window it was first created for.
  int64_t shell_id = 0;
  ixo_framework::WindowId first_window = 0;
  HWND handle = nullptr;
  ixo_framework::IxoFramework* framework = nullptr;  // Not owned.
  EngineWindowCache* cache = nullptr;                // Not owned.
  bool agent = false;
  bool incognito = false;
  bool login_required = false;
  std::string space_id;
  ShellServices services;  // Each may be absent.
  // Told once the shell's window is gone; it must not delete the shell there.
  std::function<void(int64_t shell_id)> on_window_gone;
  // What the window's Spaces strip lists and how it looks; null: no pips.
  IxoSpacesHost* spaces = nullptr;            // Not owned.
  IxoAppearanceSource* appearance = nullptr;  // Not owned.
  IxoAgentSpaceSource* agent_spaces = nullptr;  // Not owned.
  // Which tabs agents work in; null: none.
  IxoAgentTabSource* agent_tabs = nullptr;  // Not owned.
  // What the window's sidebar view lists and edits; null: no sidebar view.
  SidebarModelHost* sidebar_model = nullptr;       // Not owned.
  // The other shell windows a sidebar tab drag may end over; may be null.
  SidebarDragWindows* drag_windows = nullptr;      // Not owned.
  // The Space order a dragged Space chip moves in; may be null.
  SidebarSpaceOrder* space_order = nullptr;  // Not owned.
  IxoPreferencesInterface* preferences = nullptr;  // Not owned; may be null.
  ShellCommandsHost* commands = nullptr;           // Not owned; may be null.
  // What the Space theme panel and the create-Space forms change; null:
  // the theme panel opens nothing and no profile is made.
  IxoSpaceThemeSpaces* theme_spaces = nullptr;            // Not owned.
  IxoSpaceThemeAppearance* theme_appearance = nullptr;    // Not owned.
  IxoCreateSpaceProfiles* profiles = nullptr;             // Not owned.
  // What the width drags store and where arriving tabs go; null: defaults.
  ShellWidthPreferences* width_preferences = nullptr;  // Not owned.
  ShellTabPreferences* tab_preferences = nullptr;      // Not owned.
};

// The product's shell window (ixo_shell_window.h).
std::unique_ptr<IxoHostedShell> CreateIxoShellWindow(const ShellWindowParams& params);

class IxoKioskHost;

struct KioskParams {
  ixo_framework::WindowId window = 0;
  HWND handle = nullptr;
  ixo_framework::IxoFramework* framework = nullptr;  // Not owned.
  EngineWindowCache* cache = nullptr;                // Not owned.
  bool incognito = false;
  IxoKioskHost* host = nullptr;  // Not owned; may be null.
};

class IxoShellWindowsService {
 public:
  virtual ~IxoShellWindowsService() = default;
  virtual std::unique_ptr<IxoHostedShell> CreateShellWindow(const ShellWindowParams& params) = 0;
  virtual std::unique_ptr<IxoHostedKiosk> CreateKiosk(const KioskParams& params) = 0;
};

}  // namespace ixo_client
