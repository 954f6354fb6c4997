/*
 * Pure rules turn window state and measured text into what the layout needs: whether an item
 * shows, and how wide it is at 96 DPI. Device-pixel measurements are scaled back by 96 / dpi, and
 * a missing one, or a DPI of 0 or less, gives a fixed fallback. For the agent pill, one function
 * picks the summary, the next fills in text and colour, and a third gives the width. Only the
 * cached font holds state between calls.
 */
#include "ixo_shell_chrome_metrics.h"

#include <algorithm>

#include "ixo_agent_identity.h"
#include "ixo_fonts.h"
#include "ixo_new_tab_url.h"
#include "ixo_text_conversion.h"
#include "ixo_url_display.h"

namespace ixo_client {

bool WantsBookmarkBar(const BookmarkBarInputs& in) {
  if (!in.hasPreferences || in.incognito || in.contentFullscreen || !in.comfortable) return false;
  if (in.alwaysShow) return true;
  if (!in.showOnNewTabPage) return false;
  return in.busy || IsNewTabPageUrl(in.activeUrl);
}

bool WantsReaderButton(int activeTab, const std::string& url, bool activeRowDistillable,
                       bool offered, bool readerTab) {
  return activeTab > 0 && IsReaderCandidateUrl(url) &&
         (activeRowDistillable || offered || readerTab);
}

int SpaceLabelWidth(std::optional<int> measuredPx, int dpi) {
  if (!measuredPx || dpi <= 0) return 54;
  // 150 px at 144 DPI is 100, so the result is 154; from 120 on it stays at 174, which is 120 +
  // 54.
  const int w = *measuredPx * 96 / dpi;
  return w < 120 ? w + 54 : 174;
}

int UpdateButtonWidth(std::optional<int> measuredPx, int dpi) {
  if (!measuredPx || dpi <= 0) return 56;
  // Rounds up so the label is not cut short: 100 px at 144 DPI gives 67, and a button of 83.
  const int w = (*measuredPx * 96 + dpi - 1) / dpi;
  return w >= 41 ? w + 16 : 56;
}

const AgentSpaceSummary* PickAgentPillSummary(const std::vector<AgentSpaceSummary>& summaries,
                                              const std::string& currentSpace) {
  const AgentSpaceSummary* pick = nullptr;
  for (const AgentSpaceSummary& s : summaries) {
    // No break here: a later match replaces an earlier one, so the last summary wins.
    if (s.spaceId == currentSpace) pick = &s;
  }
  if (pick) return pick;
  for (const AgentSpaceSummary& s : summaries) {
    if (s.spaceId != currentSpace && s.state == 0) return &s;
  }
  return nullptr;
}

AgentPill AgentPillFor(const AgentSpaceSummary& summary, const std::string& currentSpace) {
  static const struct {
    const wchar_t* label;
    COLORREF colour;
  } kStates[] = {
      {L"Running", RGB(0x1E, 0x9E, 0x4A)},       {L"Idle", RGB(0x8E, 0x8E, 0x93)},
      {L"Waiting for you", RGB(0xF0, 0xA0, 0x20)}, {L"Done", RGB(0x1E, 0x9E, 0x4A)},
      {L"Error", RGB(0xE0, 0x46, 0x3A)},
  };
  AgentPill pill;
  pill.otherSpace = summary.spaceId != currentSpace;
  pill.taskId = summary.taskId;
  pill.spaceId = summary.spaceId;
  const AgentIdentity agent = IdentifyAgent(WideToUtf8(summary.agentName));
  pill.title = Utf8ToWide(agent.displayName);
  pill.identified = !agent.id.empty();
  pill.displayLabel = summary.detail;
  pill.iconText = summary.iconText;
  // The state indexes kStates, so its order matters; a state outside 0 to 4 leaves the label empty
  // and the colour 0.
  if (summary.state >= 0 && summary.state < 5) {
    pill.statusLabel = kStates[summary.state].label;
    pill.statusColor = kStates[summary.state].colour;
  }
  return pill;
}

int AgentPillWidth(bool otherSpace, bool haveDc, std::optional<int> titlePx,
                   std::optional<int> statusPx, int dpi) {
  if (otherSpace) return 40;
  if (!haveDc || dpi <= 0) return 200;
  // The unmeasured parts, 152 and 48, add up to the same 200 as the answer without a DC.
  int title = 152;
  if (titlePx) {
    const int w = *titlePx * 96 / dpi;
    title = w < 120 ? w + 92 : 212;
  }
  int status = 48;
  if (statusPx) status = std::min(*statusPx * 96 / dpi, 120);
  return title + status;
}

HFONT PillFont::For(int wantedDpi) {
  if (font && dpi == wantedDpi) return font;
  HFONT made = CreateUiFont(wantedDpi, 12, 600);
  // On failure the old font stays with its old DPI, so the next call for the new DPI tries again.
  if (!made) return font;
  if (font) DeleteObject(font);
  font = made;
  dpi = wantedDpi;
  return font;
}

}  // namespace ixo_client
