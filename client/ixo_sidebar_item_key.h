// The identity of every item the sidebar shows or acts on (a tab, a split, a
// group, a pinned or bookmark item, a folder, the Space), with its text form,
// and the split member ids that bind a pane's engine tab to its item. Plain
// values and pure functions; any thread.
#pragma once

#include "ixo_split_member_id.h"

#include <cstdint>
#include <string>

namespace ixo_client {

enum class SidebarItemKind : int32_t {
  kNone = 0,
  kTab = 1,
  kSplit = 2,
  kGroup = 3,
  kCell = 4,
  kFolder = 5,
  kSpace = 6,
};

struct SidebarItemKey {
  SidebarItemKind kind = SidebarItemKind::kNone;
  std::string id;

  static SidebarItemKey Tab(int tabId);
  static SidebarItemKey Group(const std::string& groupId);
  static SidebarItemKey Cell(const std::string& guid);
  static SidebarItemKey Folder(const std::string& guid);
  static SidebarItemKey Space(const std::string& spaceId);

  // 0 unless the key names a tab.
  int TabId() const;
  // "tab:42", "folder:<guid>", ...; "none" for kNone and unknown kinds.
  std::string ToString() const;
  // The key of a ToString text; kNone for "none", an unknown kind or no id.
  static SidebarItemKey FromString(const std::string& text);
  bool is_none() const { return kind == SidebarItemKind::kNone; }

  bool operator==(const SidebarItemKey&) const = default;
};

bool operator<(const SidebarItemKey& a, const SidebarItemKey& b);

struct SplitMember {
  std::string baseId;
  int paneIndex = 0;
  bool isSecondPane = false;
};

// "" for an empty id; id + "#b" when second, else the id.
std::string SplitMemberId(const std::string& id, bool second);
// False (and *out untouched) for an empty id; false too when only a suffix
// is there. One suffix is read at most.
bool ParseSplitMemberId(const std::string& memberId, SplitMember* out);

}  // namespace ixo_client
