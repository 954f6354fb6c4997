// A chain of folders each inside the one before, as a damaged store or a
// sync peer can hand over, with one bookmark at its bottom.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ixo_local_store.h"

namespace ixo_client {

// Writes the chain below the Space's root in one save; answers the bottom
// folder's id.
inline std::string PutDeepFolderChain(LocalStore& store, const std::string& profile,
                                      const std::string& space, int depth,
                                      const std::string& bottom_title,
                                      const std::string& bottom_url) {
  std::string parent = store.BookmarkRootGuidForSpace(profile, space);
  EXPECT_FALSE(parent.empty());
  auto put = [&](const std::string& guid, int type, const std::string& title,
                 const std::string& url) {
    LocalStoreItem row;
    row.guid = guid;
    row.type = type;
    row.title = title;
    row.url = url;
    row.createdDate = row.updatedDate = 1700000000000;
    row.parentGuid = parent;
    row.spaceId = space;
    row.profileId = profile;
    store.PutItem(row);
  };
  for (int i = 0; i < depth; ++i) {
    const std::string guid = "deep-folder-" + std::to_string(i);
    put(guid, kItemFolder, "Level " + std::to_string(i), BookmarkRootFolderUrl);
    parent = guid;
  }
  put("deep-bottom", kItemBookmark, bottom_title, bottom_url);
  EXPECT_TRUE(store.Save());
  return parent;
}

}  // namespace ixo_client
