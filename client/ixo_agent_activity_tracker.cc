/*
 * Keeps two tables, activities by activity id and claims by tab id, with entries stamped from the
 * injected clock. When a tab's state changes, the table is updated first, a changed set of claims
 * is published next and the observer is told of the tab last, so a callback that asks IsActive or
 * IsClaimed gets the new state. Sweep drops what has outlived its limit along the same path.
 */
#include "ixo_agent_activity_tracker.h"

#include <utility>

namespace ixo_client {

AgentActivityTracker::AgentActivityTracker(TickClock clock) : clock_(std::move(clock)) {}

void AgentActivityTracker::SetCallbacks(Observer observer, ClaimListener claim_listener) {
  observer_ = std::move(observer);
  claimListener_ = std::move(claim_listener);
}

void AgentActivityTracker::Tell(int32_t tab_id) {
  if (observer_) observer_(tab_id);
}

void AgentActivityTracker::NoteActivity(int32_t tab_id, const void* value, int64_t activity_id) {
  if (tab_id == 0) return;
  auto it = activities_.find(activity_id);
  if (it != activities_.end() && it->second.tabId == tab_id) {
    it->second.value = value;
    it->second.lastActivity = clock_();
    return;
  }
  if (it != activities_.end()) {
    // The engine moved the activity to another tab.
    const int32_t old_tab = it->second.tabId;
    // The tab id was copied above because erasing invalidates the iterator.
    activities_.erase(it);
    Tell(old_tab);
  }
  activities_[activity_id] = Activity{tab_id, value, clock_()};
  Tell(tab_id);
}

// Only refreshes: an activity that is unknown or held under another tab is ignored, and the
// observer hears nothing because no tab changes state.
void AgentActivityTracker::TouchActivity(int32_t tab_id, const void* value, int64_t activity_id) {
  auto it = activities_.find(activity_id);
  if (it == activities_.end() || it->second.tabId != tab_id) return;
  it->second.value = value;
  it->second.lastActivity = clock_();
}

void AgentActivityTracker::EndActivity(int64_t activity_id) {
  auto it = activities_.find(activity_id);
  if (it == activities_.end()) return;
  const int32_t tab = it->second.tabId;
  activities_.erase(it);
  Tell(tab);
}

void AgentActivityTracker::Claim(int32_t tab_id) {
  // A repeated claim keeps its first timestamp, so claiming again does not lengthen its life.
  if (tab_id == 0 || claims_.count(tab_id)) return;
  claims_[tab_id] = clock_();
  PublishClaims();
  Tell(tab_id);
}

void AgentActivityTracker::Release(int32_t tab_id) {
  if (claims_.erase(tab_id) == 0) return;
  PublishClaims();
  Tell(tab_id);
}

bool AgentActivityTracker::IsActive(int32_t tab_id) const {
  for (const auto& [id, activity] : activities_) {
    if (activity.tabId == tab_id) return true;
  }
  return false;
}

bool AgentActivityTracker::IsClaimed(int32_t tab_id) const { return claims_.count(tab_id) != 0; }

void AgentActivityTracker::PublishClaims() {
  if (!claimListener_) return;
  std::vector<int32_t> tabs;
  tabs.reserve(claims_.size());
  for (const auto& [tab, at] : claims_) tabs.push_back(tab);
  claimListener_(tabs);
}

void AgentActivityTracker::Sweep() {
  const uint64_t now = clock_();
  // Ids are collected first because Tell runs a callback that may change the map, hence the second
  // lookup below.
  std::vector<int64_t> quiet;
  for (const auto& [id, activity] : activities_) {
    // An agent's claim keeps its tab's activity however quiet it is.
    if (!IsClaimed(activity.tabId) && now - activity.lastActivity > kActivityLifetimeMs) {
      quiet.push_back(id);
    }
  }
  for (int64_t id : quiet) {
    auto it = activities_.find(id);
    if (it == activities_.end()) continue;
    const int32_t tab = it->second.tabId;
    activities_.erase(it);
    Tell(tab);
  }
  std::vector<int32_t> old;
  for (const auto& [tab, at] : claims_) {
    // Judged after the activities, so activity shielded by a claim that ends here stays until a
    // later sweep.
    if (now - at > kClaimLifetimeMs) old.push_back(tab);
  }
  if (old.empty()) return;
  for (int32_t tab : old) claims_.erase(tab);
  PublishClaims();
  for (int32_t tab : old) Tell(tab);
}

}  // namespace ixo_client
