// The kiosk window's decisions, apart from its window: where a new kiosk
// window opens (centred, cascading off the topmost kiosk window of its
// monitor), the host text of its address, its toolbar layout, the Spaces it
// offers and whether a move into a Space may go ahead. Pure functions; the
// window gathers their inputs on the UI thread.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ixo_client {

struct SpaceListEntry;

inline constexpr char kKioskNewIncognitoSpace[] = "new incognito space";
inline constexpr uint64_t kKioskMoveGuardMs = 5000;

// A top-level window of this process with the kiosk class, in system order.
struct KioskSibling {
  RECT rect{};
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
  bool onMonitor = false;
};

// The new window's rect in the work area at `dpi`.
RECT KioskPlacement(const RECT& work_area, int dpi, const std::vector<KioskSibling>& siblings);
// The same with the siblings, work area and DPI read from the system (see
// the window's creation); the monitor follows the cursor or the foreground
// window when either is one of this process's.
RECT KioskPlacementFromSystem(int* dpi_out);

// The host a person reads for the URL; empty for blank, extension and new-tab pages.
std::wstring KioskDisplayHost(const std::wstring& url);

struct KioskToolbarLayout {
  RECT toolbar{};
  RECT content{};
  RECT back{};
  RECT address{};
  RECT host{};
  RECT badge{};
  RECT extensions{};
  RECT copyLink{};
  RECT splitButton{};
  RECT splitMain{};
  RECT splitArrow{};
};

struct KioskToolbarInput {
  int width = 0;
  int height = 0;
  int dpi = 96;
  bool canGoBack = false;
  bool hasSpaces = false;
  bool hasProfile = false;
  int profileNameWidth = 0;
  int openLabelWidth = 0;
  int spaceNameWidth = 0;
};

KioskToolbarLayout LayoutKioskToolbar(const KioskToolbarInput& in);

struct KioskSpaceEntry {
  std::string id;
  std::wstring label;
  std::wstring icon;
};

struct KioskSpaceChoice {
  std::vector<KioskSpaceEntry> entries;
  std::string selected;
};

// `new_incognito_label` names the offer to create an incognito Space.
KioskSpaceChoice BuildKioskSpaceList(const std::vector<SpaceListEntry>& spaces, bool incognito,
                                     const std::string& preferred, const std::string& current,
                                     const std::wstring& new_incognito_label);

// The Space a move goes to, or nothing: refused within the guard time of the
// last move, for an empty id or URL, and (incognito) for a non-incognito Space.
// `first_or_new_incognito` answers the first incognito Space, making one.
template <typename FirstOrNew>
std::optional<std::string> KioskMoveTarget(const std::string& id, bool incognito,
                                           const std::string& url, uint64_t last_move_at,
                                           uint64_t now, FirstOrNew first_or_new_incognito) {
  if (id.empty()) return std::nullopt;
  if (last_move_at != 0 && now - last_move_at < kKioskMoveGuardMs) return std::nullopt;
  std::string target = id;
  if (incognito) {
    if (target == kKioskNewIncognitoSpace) target = first_or_new_incognito();
    if (target.rfind("space.incognito.", 0) != 0) return std::nullopt;
  }
  if (url.empty()) return std::nullopt;
  return target;
}

}  // namespace ixo_client
