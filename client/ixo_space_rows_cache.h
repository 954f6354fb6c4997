// IxoSpaceRowsCache: the saved rows of each Space (its pinned tabs and the
// rows of each bookmark folder read) as the store's rows converted for the
// sidebar, kept until the store says that Space's rows, Space record,
// profile or pinned scope moved on. Engine favicons are not part of it.
// While the store holds unsaved changes it answers fresh reads and keeps
// none. Owned by the saved rows controller; UI thread only.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_sidebar_model_host.h"

namespace ixo_client {

class LocalStore;
struct LocalStoreDirtySet;

class IxoSpaceRowsCache {
 public:
  // Listens to `store` until destroyed; `store` outlives this.
  explicit IxoSpaceRowsCache(LocalStore& store);
  ~IxoSpaceRowsCache();
  IxoSpaceRowsCache(const IxoSpaceRowsCache&) = delete;
  IxoSpaceRowsCache& operator=(const IxoSpaceRowsCache&) = delete;

  std::vector<SidebarRow> PinnedRows(const std::string& profile_id, const std::string& space_id);
  // The folder's direct children ("" : the Space's root).
  std::vector<SidebarRow> FolderRows(const std::string& profile_id, const std::string& space_id,
                                     const std::string& folder_id);

 private:
  struct Entry {
    std::string profile_id;
    std::optional<std::vector<SidebarRow>> pinned;
    std::map<std::string, std::vector<SidebarRow>> folders;
    // Every row and folder the answers were read from: a change to one of
    // them, wherever it moved, drops the entry.
    std::set<std::string> sources;
  };

  // Null when nothing may be kept now.
  Entry* EntryFor(const std::string& profile_id, const std::string& space_id);
  void OnRowsChanged(const LocalStoreDirtySet* changed);

  LocalStore& store_;  // Not owned.
  std::map<std::string, Entry> spaces_;
};

}  // namespace ixo_client
