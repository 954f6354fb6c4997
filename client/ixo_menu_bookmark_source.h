// What the menus read of a shell window's bookmarks and pinned rows: the rows
// directly inside a folder of the window's Space ("" is the Space's root) and
// the window's pinned rows, in order. UI thread; an unknown window or an
// incognito Space answers no rows. IxoLocalStoreBookmarkSource reads them from
// one Space of a local store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ixo_client {

class LocalStore;
class SidebarModelHost;
struct IxoMenuChoice;

struct IxoBookmarkRow {
  std::string id;
  std::string title;  // UTF-8.
  std::string url;
  bool isFolder = false;
};

class IxoMenuBookmarkSource {
 public:
  virtual std::vector<IxoBookmarkRow> ListBookmarkChildren(int64_t shellId,
                                                           const std::string& parentId) = 0;
  virtual std::vector<IxoBookmarkRow> ListWindowPins(int64_t shellId) = 0;

 protected:
  ~IxoMenuBookmarkSource() = default;
};

// Folders nest at most this deep in every walk of the menus; a corrupt store
// could otherwise hold a cycle or a chain deep enough to exhaust the stack.
inline constexpr int kMaxBookmarkFolderDepth = 64;

// The Space's folders in depth-first order, indented two spaces per level,
// "&" doubled, "Untitled" for an empty title; at most 99.
std::vector<IxoMenuChoice> BookmarkFolderChoices(IxoMenuBookmarkSource& source, int64_t shellId);

// Rows of one Space of a store, for any shell id.
class IxoLocalStoreBookmarkSource final : public IxoMenuBookmarkSource {
 public:
  IxoLocalStoreBookmarkSource(LocalStore& store, std::string profileId, std::string spaceId);
  IxoLocalStoreBookmarkSource(const IxoLocalStoreBookmarkSource&) = delete;
  IxoLocalStoreBookmarkSource& operator=(const IxoLocalStoreBookmarkSource&) = delete;

  std::vector<IxoBookmarkRow> ListBookmarkChildren(int64_t shellId,
                                                   const std::string& parentId) override;
  std::vector<IxoBookmarkRow> ListWindowPins(int64_t shellId) override;

 private:
  LocalStore& store_;  // Not owned; outlives this.
  std::string profileId_;
  std::string spaceId_;
};

// Rows of the Space each shell window shows, as the coordinator's sidebar
// host lists them.
class IxoSidebarModelBookmarkSource final : public IxoMenuBookmarkSource {
 public:
  explicit IxoSidebarModelBookmarkSource(SidebarModelHost& host) : host_(host) {}
  IxoSidebarModelBookmarkSource(const IxoSidebarModelBookmarkSource&) = delete;
  IxoSidebarModelBookmarkSource& operator=(const IxoSidebarModelBookmarkSource&) = delete;

  std::vector<IxoBookmarkRow> ListBookmarkChildren(int64_t shellId,
                                                   const std::string& parentId) override;
  std::vector<IxoBookmarkRow> ListWindowPins(int64_t shellId) override;

 private:
  SidebarModelHost& host_;  // Not owned; outlives this.
};

}  // namespace ixo_client
