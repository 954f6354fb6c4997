// Lookups of the sidebar in an engine window snapshot (tabs by id, by bound
// item, splits by id), the tab states it reads there, and the comparison form
// of URLs matched against saved ones. Pure functions; any thread.
#pragma once

#include "ixo_framework.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ixo_client {

// Null for ids of 0 or below and for tabs the snapshot lacks.
const ixo_framework::WindowSnapshotTab* FindSnapshotTab(
    const ixo_framework::WindowSnapshot& snapshot, int tabId);
// The first tab bound under exactly that member id; null for "".
const ixo_framework::WindowSnapshotTab* FindSnapshotTabByItem(
    const ixo_framework::WindowSnapshot& snapshot, const std::string& itemId);
const ixo_framework::WindowSnapshotSplit* FindSnapshotSplit(
    const ixo_framework::WindowSnapshot& snapshot, const std::string& splitId);
int SnapshotTabIdForItem(const std::vector<ixo_framework::WindowSnapshotTab>& tabs,
                         const std::string& itemId, int fallback);

bool SnapshotTabUnloaded(const ixo_framework::WindowSnapshotTab& tab);
// 0 silent, 1 audible, 2 muted.
uint8_t SnapshotTabAudio(const ixo_framework::WindowSnapshotTab& tab);

// Lower-case scheme and host, "www." dropped from web hosts, a lone "/" path
// dropped: two URLs of one page compare equal.
std::string UrlMatchKey(const std::string& url);

}  // namespace ixo_client
