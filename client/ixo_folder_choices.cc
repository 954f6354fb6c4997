/*
 * Reads a bookmark folder tree one level at a time through a callback and flattens it, either into
 * an indented list or into a set of ids. The list walk keeps a stack of partly read levels, so a
 * folder's subfolders follow directly after it. The set walk needs no order and keeps just the ids
 * still to read. With an empty callback both results are empty, even when roots are given.
 */
#include "ixo_folder_choices.h"

#include <utility>

#include "ixo_text_conversion.h"

namespace ixo_client {

std::vector<FolderChoice> BookmarkFolderChoices(const FolderChildrenSource& children,
                                                int maxDepth) {
  std::vector<FolderChoice> choices;
  if (!children || maxDepth <= 0) return choices;
  std::set<std::string> seen;
  // Each frame holds a folder's rows and the next one to look at.
  struct Frame {
    std::vector<FolderTreeRow> rows;
    size_t next = 0;
    int depth = 0;
  };
  std::vector<Frame> stack;
  stack.push_back({children(""), 0, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.rows.size()) {
      stack.pop_back();
      continue;
    }
    const FolderTreeRow& row = top.rows[top.next++];
    // The cap is tested before the insert. Once it is reached, the loop drains the stack without
    // asking for more children.
    if (!row.folder || choices.size() >= kMaxFolderChoices || !seen.insert(row.id).second) {
      continue;
    }
    const int depth = top.depth;
    // Depth 0 gets no indent; depth 2 gets four spaces.
    std::wstring label(static_cast<size_t>(2 * depth), L' ');
    label += row.title.empty() ? std::wstring(L"Untitled") : Utf8ToWide(row.title);
    choices.push_back({row.id, std::move(label)});
    const std::string id = row.id;  // `top` may move once the stack grows
    if (depth + 1 < maxDepth) stack.push_back({children(id), 0, depth + 1});
  }
  return choices;
}

std::set<std::string> FolderSubtreeIds(const FolderChildrenSource& children,
                                       const std::set<std::string>& roots) {
  std::set<std::string> result;
  if (!children) return result;
  std::vector<std::string> pending;
  for (const std::string& root : roots) {
    result.insert(root);
    pending.push_back(root);
    while (!pending.empty()) {
      // Taken out before pop_back, because the loop below pushes onto the same vector.
      const std::string folder = std::move(pending.back());
      pending.pop_back();
      for (const FolderTreeRow& row : children(folder)) {
        if (row.folder && result.insert(row.id).second) pending.push_back(row.id);
      }
    }
  }
  return result;
}

}  // namespace ixo_client
