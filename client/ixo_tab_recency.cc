/*
 * Hands out rising numbers from one shared counter, so a larger number means a more recent tab.
 * Stamp records an activation; Refresh compares a window's tabs with the set kept from the last
 * refresh and passes the newcomers to Stamp. SecurityCueRect stands apart and only picks a
 * rectangle.
 */
#include "ixo_tab_recency.h"

namespace ixo_client {
namespace {

constexpr size_t kMaxEntries = 4096;
constexpr uint64_t kKeptSpan = 2048;

}  // namespace

void IxoTabRecency::Stamp(int32_t tab) {
  if (tab <= 0) return;
  numbers_[tab] = ++counter_;
  lastActive_ = tab;
  if (numbers_.size() <= kMaxEntries) return;
  for (auto it = numbers_.begin(); it != numbers_.end();) {
    // At counter 5000 an entry numbered 2952 stays and 2951 goes; numbers are unique, so at most
    // 2049 entries remain.
    it = it->second + kKeptSpan < counter_ ? numbers_.erase(it) : std::next(it);
  }
}

uint64_t IxoTabRecency::Seq(int32_t tab) const {
  auto it = numbers_.find(tab);
  return it == numbers_.end() ? 0 : it->second;
}

void IxoTabRecency::Refresh(int64_t window, const ixo_framework::WindowSnapshot* snapshot,
                            int32_t activeTab) {
  std::set<int32_t> seen;
  if (!snapshot || snapshot->tabs.empty()) {
    knownTabs_.clear();
    knownWindow_ = snapshot ? window : 0;
    return;
  }
  // After a change of window this pass only records its tabs; otherwise they would all count as
  // newly opened.
  const bool sameWindow = window == knownWindow_ && activeTab > 0;
  bool stamped = false;
  for (const ixo_framework::WindowSnapshotTab& tab : snapshot->tabs) {
    seen.insert(tab.tab_id);
    // Side-surface tabs and the tabs flagged just before them never count.
    if (!sameWindow || tab.tab_id == activeTab || knownTabs_.count(tab.tab_id) ||
        tab.reader_surface || tab.flag3 || Seq(tab.tab_id) != 0) {
      continue;
    }
    Stamp(tab.tab_id);
    stamped = true;
  }
  if (stamped) Stamp(activeTab);
  knownTabs_ = std::move(seen);
  knownWindow_ = window;
}

RECT SecurityCueRect(bool cueFlag, bool editFocused, const std::wstring& cueText,
                     const RECT& pageIcon, const RECT& cueBounds) {
  if (!cueFlag || editFocused || cueText.empty() || pageIcon.right <= pageIcon.left) return RECT{};
  return cueBounds.right > cueBounds.left ? cueBounds : pageIcon;
}

}  // namespace ixo_client
