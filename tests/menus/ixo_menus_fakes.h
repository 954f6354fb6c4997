// Recording stand-ins for what the menus reach outside themselves.
#pragma once

#include "ixo_menu_bookmark_source.h"

#include <map>
#include <string>
#include <vector>

namespace ixo_client {

// A bookmark tree by parent id; records the shell ids it was asked for.
class FakeBookmarkSource final : public IxoMenuBookmarkSource {
 public:
  void Add(const std::string& parent, IxoBookmarkRow row) { children[parent].push_back(row); }
  std::vector<IxoBookmarkRow> ListBookmarkChildren(int64_t shellId,
                                                   const std::string& parentId) override {
    shells.push_back(shellId);
    ++calls;
    auto it = children.find(parentId);
    return it == children.end() ? std::vector<IxoBookmarkRow>() : it->second;
  }
  std::vector<IxoBookmarkRow> ListWindowPins(int64_t shellId) override {
    shells.push_back(shellId);
    return pins;
  }

  std::map<std::string, std::vector<IxoBookmarkRow>> children;
  std::vector<IxoBookmarkRow> pins;
  std::vector<int64_t> shells;
  int calls = 0;
};

inline IxoBookmarkRow FolderRow(const std::string& id, const std::string& title) {
  return {id, title, "", true};
}
inline IxoBookmarkRow LinkRow(const std::string& id, const std::string& title,
                              const std::string& url) {
  return {id, title, url, false};
}

}  // namespace ixo_client
