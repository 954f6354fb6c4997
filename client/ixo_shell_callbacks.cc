#include "ixo_shell_callbacks.h"

#include "ixo_text_conversion.h"

namespace ixo_client {

std::vector<IxoMenuChoice> BookmarkFolderChoices(const FolderChildren& children) {
  std::vector<IxoMenuChoice> choices;
  if (!children) return choices;
  std::function<void(const std::string&, int)> walk = [&](const std::string& parent, int depth) {
    for (const FolderChildRow& row : children(parent)) {
      if (!row.folder) continue;
      // A skipped folder takes its whole subtree with it.
      if (choices.size() >= kMaxFolderChoices) continue;
      IxoMenuChoice choice;
      choice.id = row.id;
      choice.label = std::wstring(2 * depth, L' ') +
                     (row.title.empty() ? std::wstring(L"Untitled") : Utf8ToWide(row.title));
      choices.push_back(std::move(choice));
      walk(row.id, depth + 1);
    }
  };
  walk("", 0);
  return choices;
}

std::set<std::string> FolderSubtreeGuids(const FolderChildren& children,
                                         const std::set<std::string>& ids) {
  std::set<std::string> out;
  if (!children) return out;
  std::function<void(const std::string&)> walk = [&](const std::string& folder) {
    for (const FolderChildRow& row : children(folder)) {
      if (row.folder && out.insert(row.id).second) walk(row.id);
    }
  };
  for (const std::string& id : ids) {
    out.insert(id);
    walk(id);
  }
  return out;
}

RECT DownloadCueContentRect(const RECT& content, const std::function<POINT(POINT)>& toScreen) {
  if (!toScreen) return content;
  const POINT topLeft = toScreen(POINT{content.left, content.top});
  const POINT bottomRight = toScreen(POINT{content.right, content.bottom});
  return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

IxoPalette DownloadCuePalette(const IxoPalette* spacePalette) {
  if (spacePalette) return *spacePalette;
  IxoPalette zero{};
  zero.stopCount = 1;
  return zero;
}

void DownloadPulseFrame(DownloadsWatchState* s, double progress) {
  s->pulse = progress < 1 ? progress : -1;
}

void DownloadPulseDone(DownloadsWatchState* s) {
  s->pulseAnimation = 0;
  s->pulse = -1;
}

void DownloadRevealFrame(DownloadsWatchState* s, double progress) {
  const double target = s->downloadsShown ? 1.0 : 0.0;
  s->reveal = s->revealStart + (target - s->revealStart) * progress;
}

void DownloadRevealDone(DownloadsWatchState* s) { s->revealAnimation = 0; }

void ClearTabsFrame(ClearTabsState* s, double progress) {
  s->progress = progress < 1 ? progress : -1;
}

bool ClearTabsDone(ClearTabsState* s, const ClearTabsDoneContext& c) {
  s->animation = 0;
  s->progress = -1;
  bool cleared = false;
  if (!c.destroying && !c.agentDriven && c.canClear && c.canClear()) {
    if (c.clear) c.clear();
    cleared = true;
  }
  if (c.refreshButton) c.refreshButton();
  return cleared;
}

}  // namespace ixo_client
