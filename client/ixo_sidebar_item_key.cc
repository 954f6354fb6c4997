/*
 * Builds sidebar item keys, turns them into text and back, and splits a pane's member id into a
 * base id and a pane number. A key is a kind plus a string id, so Tab stores its int as decimal
 * text and TabId parses it back. ToString and FromString mirror each other through one prefix per
 * kind, so a new kind has to be added to both.
 */
#include "ixo_sidebar_item_key.h"

#include <charconv>
#include <tuple>

namespace ixo_client {

SidebarItemKey SidebarItemKey::Tab(int tabId) {
  return {SidebarItemKind::kTab, std::to_string(tabId)};
}
SidebarItemKey SidebarItemKey::Group(const std::string& groupId) {
  return {SidebarItemKind::kGroup, groupId};
}
SidebarItemKey SidebarItemKey::Cell(const std::string& guid) {
  return {SidebarItemKind::kCell, guid};
}
SidebarItemKey SidebarItemKey::Folder(const std::string& guid) {
  return {SidebarItemKind::kFolder, guid};
}
SidebarItemKey SidebarItemKey::Space(const std::string& spaceId) {
  return {SidebarItemKind::kSpace, spaceId};
}

// The whole id has to be one number that fits an int: "42" gives 42, while "42x" stops early and
// gives 0.
int SidebarItemKey::TabId() const {
  if (kind != SidebarItemKind::kTab) return 0;
  int value = 0;
  // Tab keys are only ever made from an int; anything else reads as 0.
  auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), value);
  if (error != std::errc() || end != id.data() + id.size()) return 0;
  return value;
}

std::string SidebarItemKey::ToString() const {
  switch (kind) {
    case SidebarItemKind::kTab: return "tab:" + id;
    case SidebarItemKind::kSplit: return "split:" + id;
    case SidebarItemKind::kGroup: return "group:" + id;
    case SidebarItemKind::kCell: return "cell:" + id;
    case SidebarItemKind::kFolder: return "folder:" + id;
    case SidebarItemKind::kSpace: return "space:" + id;
    default: return "none";
  }
}

SidebarItemKey SidebarItemKey::FromString(const std::string& text) {
  static constexpr struct {
    const char* prefix;
    SidebarItemKind kind;
  } kPrefixes[] = {{"tab:", SidebarItemKind::kTab},     {"split:", SidebarItemKind::kSplit},
                   {"group:", SidebarItemKind::kGroup}, {"cell:", SidebarItemKind::kCell},
                   {"folder:", SidebarItemKind::kFolder}, {"space:", SidebarItemKind::kSpace}};
  for (const auto& p : kPrefixes) {
    const std::string prefix = p.prefix;
    // The strict size test turns away a prefix with nothing after it, so "tab:" gives a kNone key.
    // The id itself is not checked: "tab:abc" becomes a kTab key whose TabId is 0.
    if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0) {
      return {p.kind, text.substr(prefix.size())};
    }
  }
  return {};
}

bool operator<(const SidebarItemKey& a, const SidebarItemKey& b) {
  // Ids compare as text within a kind, so tab "10" sorts before tab "9".
  return std::tie(a.kind, a.id) < std::tie(b.kind, b.id);
}

std::string SplitMemberId(const std::string& id, bool second) {
  return SplitMemberIdAt(id, second ? 1 : 0);
}

bool ParseSplitMemberId(const std::string& memberId, SplitMember* out) {
  if (memberId.empty() || !out) return false;
  std::string base;
  int pane = 0;
  const bool ok = ParseSplitMemberId(memberId, &base, &pane);
  if (!ok) {
    // Only the suffix: the base is empty.
    out->baseId.clear();
    // The pane is read from the last letter: "#b" gives 'b' - 'a' = 1, so the pane fields are
    // filled in although the result is false.
    out->paneIndex = memberId[memberId.size() - 1] - 'a';
    out->isSecondPane = out->paneIndex == 1;
    return false;
  }
  out->baseId = std::move(base);
  out->paneIndex = pane;
  out->isSecondPane = pane == 1;
  return true;
}

}  // namespace ixo_client
