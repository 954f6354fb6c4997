// The shell window's tab recency: an activation number per tab (higher is
// more recent) that the tab switcher orders by, stamped when a tab becomes
// active and, on a model refresh, for tabs that opened in the background
// (the active tab then stamped after them). Also the security cue's
// rectangle rule for automation. UI thread; owned by the shell window.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "ixo_framework.h"
#include "ixo_windows.h"

namespace ixo_client {

class IxoTabRecency {
 public:
  IxoTabRecency() = default;
  IxoTabRecency(const IxoTabRecency&) = delete;
  IxoTabRecency& operator=(const IxoTabRecency&) = delete;

  // Nothing for an id not above 0. Past 4096 entries, entries 2048 or more
  // stamps old are dropped.
  void Stamp(int32_t tab);
  // 0 for a tab never stamped.
  uint64_t Seq(int32_t tab) const;
  // `snapshot` is the cached record of `window` (null when none).
  void Refresh(int64_t window, const ixo_framework::WindowSnapshot* snapshot, int32_t activeTab);

  int32_t last_active() const { return lastActive_; }
  size_t size() const { return numbers_.size(); }

 private:
  std::map<int32_t, uint64_t> numbers_;
  uint64_t counter_ = 0;
  int32_t lastActive_ = 0;
  std::set<int32_t> knownTabs_;
  int64_t knownWindow_ = 0;
};

// The security cue's rectangle: empty unless the cue is on, the address
// edit lacks the focus, the cue has text and the page icon has width; then
// the cue's own bounds when they have width, else the page icon.
RECT SecurityCueRect(bool cueFlag, bool editFocused, const std::wstring& cueText,
                     const RECT& pageIcon, const RECT& cueBounds);

}  // namespace ixo_client
