// Walks of the bookmark folder tree of a window's Space: the folder choices
// the bookmark menus offer (depth-first, indented, at most 99) and the set of
// folders below given folders. Both walk with an explicit stack, so a synced
// tree of any depth cannot exhaust the thread's stack, and a folder reached
// twice (a synced tree may hold one in two places) is taken once.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace ixo_client {

struct FolderTreeRow {
  std::string id;
  std::string title;  // UTF-8
  bool folder = false;
};

// The rows directly in a folder ("" is the top level).
using FolderChildrenSource = std::function<std::vector<FolderTreeRow>(const std::string& folderId)>;

struct FolderChoice {
  std::string id;
  std::wstring label;  // two spaces per level, then the title ("Untitled" when empty)
};

inline constexpr size_t kMaxFolderChoices = 99;

// Folders deeper than `maxDepth` levels are not offered.
std::vector<FolderChoice> BookmarkFolderChoices(const FolderChildrenSource& children,
                                                int maxDepth = 1 << 30);

// The given ids plus every folder below them; a folder reached twice is walked once.
std::set<std::string> FolderSubtreeIds(const FolderChildrenSource& children,
                                       const std::set<std::string>& roots);

}  // namespace ixo_client
