// The measured inputs of a shell window's layout: whether the bookmarks bar
// and the reader button are wanted, the width of the Space name label of the
// comfortable layout and the agent pill. The rules are pure over what the
// window gives them; widths are pixels at 96 DPI. UI thread.
#pragma once

#include "ixo_windows.h"

#include <optional>
#include <string>
#include <vector>

#include "ixo_spaces_strip_host.h"

namespace ixo_client {

struct BookmarkBarInputs {
  bool hasPreferences = false;
  bool incognito = false;  // the window, or its Space
  bool contentFullscreen = false;
  bool comfortable = false;
  bool alwaysShow = false;
  bool showOnNewTabPage = false;
  bool busy = false;  // the presented browser is marked busy
  std::string activeUrl;
};
bool WantsBookmarkBar(const BookmarkBarInputs& in);

// An ordinary page of an active tab that the engine reported distillable,
// that the reader offers (`offered`), or that shows the reader (`readerTab`).
bool WantsReaderButton(int activeTab, const std::string& url, bool activeRowDistillable,
                       bool offered, bool readerTab);

// The Space name's measured width in device pixels, none when it could not
// be measured (no name, no DC).
int SpaceLabelWidth(std::optional<int> measuredPx, int dpi);

// The update button's width from its measured label (device pixels), 56 when
// it could not be measured.
int UpdateButtonWidth(std::optional<int> measuredPx, int dpi);

struct AgentPill {
  bool otherSpace = false;
  std::string taskId;
  std::string spaceId;
  std::wstring title;
  std::wstring statusLabel;
  std::wstring displayLabel;
  std::wstring iconText;  // the task's agent glyph; empty for the default one
  bool identified = false;  // the agent is a known program, not the fallback
  COLORREF statusColor = 0;
  int width = 0;
};

// The last summary of the current Space, else the first running one of
// another Space; null when none.
const AgentSpaceSummary* PickAgentPillSummary(const std::vector<AgentSpaceSummary>& summaries,
                                              const std::string& currentSpace);
// The pill of `summary` (status, colour, the other-Space flag), width unset.
AgentPill AgentPillFor(const AgentSpaceSummary& summary, const std::string& currentSpace);
// 40 for another Space; else the title and status parts as measured, or 200
// without a DC.
int AgentPillWidth(bool otherSpace, bool haveDc, std::optional<int> titlePx,
                   std::optional<int> statusPx, int dpi);

struct ShellChromeMetrics {
  bool bookmarkBar = false;
  bool readerButton = false;
  int spaceLabelWidth = 0;
  int updateButtonWidth = 0;  // 0 while no update waits
  AgentPill agentPill;
};

// The font the header items are measured with, made for one DPI; owned.
struct PillFont {
  HFONT font = nullptr;
  int dpi = 0;
  PillFont() = default;
  PillFont(const PillFont&) = delete;
  PillFont& operator=(const PillFont&) = delete;
  ~PillFont() {
    if (font) DeleteObject(font);
  }
  // Made on first use and again when the DPI changed; null on failure.
  HFONT For(int wantedDpi);
};

}  // namespace ixo_client
