// One entry of the tab archive (a tab, or a split with one member per pane)
// and its payload JSON, plus the test of which tab URLs may be archived.
// Plain values and pure functions; any thread. A payload that does not read
// answers false and leaves the record as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ixo_client {

struct IxoTabArchiveMember {
  std::string url;
  std::string title;
};

struct IxoTabArchiveRecord {
  std::string id;
  int64_t archivedAt = 0;    // ms since 1970
  int64_t lastActiveAt = 0;  // ms since 1970; 0 = not set
  std::string profileId;
  std::string spaceId;
  std::string spaceName;
  bool fromKiosk = false;
  std::string reason = "autoArchived";
  std::vector<IxoTabArchiveMember> members;
  std::string splitLayout;  // "" single tab, else "horizontal" / "vertical"
  double splitRatio = 0.5;
  std::vector<double> splitFractions;  // splits of three or more panes
  bool isPending = false;

  // Everything but `reason` and `isPending`, compact, keys in byte order.
  std::string ToPayloadJson() const;
  // Fills this record in place; true when the text is an object and the
  // record then has an id and members.
  bool FromPayloadJson(const std::string& text);
  // `splitFractions`, or {splitRatio, 1 - splitRatio} without them.
  std::vector<double> EffectiveSplitFractions() const;
};

// Lower-case scheme, host (without user part and port) and first path
// segment; false when the URL has no scheme.
bool SplitArchiveUrl(const std::string& url, std::string* scheme, std::string* host,
                     std::string* segment);
// Pages that never go into the archive but may be closed by it.
bool IsArchiveExcludedUrl(const std::string& url);
bool IsArchivableUrl(const std::string& url);

}  // namespace ixo_client
