// Layout of a sync setup page: a rectangle for its title, texts, code box,
// buttons and profile rows, in client coordinates. A pure function of the
// content rectangle, the DPI, what the page shows and a text measurer the
// caller supplies; painting, hit testing and the field's place only read its
// answer. Any thread.
#pragma once

#include "ixo_windows.h"

#include <functional>
#include <string>
#include <vector>

namespace ixo_client {

struct SetupButton {
  int action = 0;
  std::wstring label;
  int kind = 0;  // ButtonKind
  bool enabled = true;
  RECT bounds{};
};

struct ProfileRow {
  int kind = 0;  // 14 local, 0 fixed local, 15 remote
  int index = 0;
  std::wstring name;
  std::wstring choiceLabel;
  std::wstring detail;
  bool fixed = false;
  RECT bounds{};
  RECT chooser{};
};

// The arrangement a page's parts take.
enum class SyncSetupShape {
  kCentred,      // Only the body, in the middle.
  kButtons,      // Title, body and the button row.
  kShowCode,     // The loss warning and the code, read only.
  kChooseJoin,   // Full-width buttons stacked under the body.
  kWaiting,      // The verification code and its expiry.
  kCodeEntry,    // The recovery-code field.
  kProfiles,     // One row per profile.
};

enum class SyncSetupFont { kTitle, kBody, kSmall };

// Text in the window's fonts at the layout's DPI: the height wrapped at a
// width, the width on one line; 0 for empty text.
struct SyncSetupTextMeasure {
  std::function<int(SyncSetupFont, const std::wstring&, int width)> height;
  std::function<int(SyncSetupFont, const std::wstring&)> width;
};

struct SyncSetupRowInput {
  ProfileRow row;
  bool placed = true;  // A claimed remote profile keeps its slot but takes no room.
};

struct SyncSetupLayoutInput {
  RECT content{};
  int dpi = 96;
  SyncSetupShape shape = SyncSetupShape::kCentred;
  std::wstring title;
  std::wstring body;
  std::wstring lossWarning;  // kShowCode.
  std::wstring inputError;   // kWaiting, kCodeEntry and kProfiles show it.
  std::wstring backHint;     // kCodeEntry: the hint over the button row, when any.
  std::wstring unclaimed;    // kProfiles: the line over unclaimed remote profiles, when any.
  std::vector<SetupButton> stacked;  // kChooseJoin, top to bottom.
  std::vector<SetupButton> links;    // kCodeEntry, under the field.
  std::vector<SetupButton> row;      // The bottom row, left to right.
  std::vector<SyncSetupRowInput> locals;   // kProfiles.
  std::vector<SyncSetupRowInput> remotes;  // kProfiles.
  // The removal button at the bottom left and the note over it.
  bool removal = false;
  SetupButton removalButton;
  std::wstring note;
  bool leaving = false;  // Every button disabled.
};

struct SyncSetupLayout {
  RECT title{};
  RECT body{};
  RECT lossWarning{};
  RECT codeBox{};
  RECT field{};  // The recovery-code field inside the code box (kCodeEntry).
  RECT expiry{};
  RECT inputError{};
  RECT backHint{};
  RECT unclaimed{};
  RECT note{};
  std::wstring noteText;
  // The page's buttons in focus order: stacked, links, the row, then removal.
  std::vector<SetupButton> buttons;
  // Locals then remotes, in the input's order; unplaced ones have empty bounds.
  std::vector<ProfileRow> rows;
  int lastLocalRow = -1;
};

SyncSetupLayout LayoutSyncSetupPage(const SyncSetupLayoutInput& in,
                                    const SyncSetupTextMeasure& measure);

}  // namespace ixo_client
