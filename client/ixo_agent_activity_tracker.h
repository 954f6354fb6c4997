// The tabs agents are working in, as the engine reports them, and the tabs
// the shell side claimed for an agent. Quiet activity and old claims are
// forgotten by the periodic sweep. Owned by the agent Space manager; UI
// thread only; the callbacks run inside the operation that changed a tab.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace ixo_client {

class AgentActivityTracker {
 public:
  using TickClock = std::function<uint64_t()>;
  using Observer = std::function<void(int32_t tab_id)>;
  using ClaimListener = std::function<void(const std::vector<int32_t>& tab_ids)>;

  static constexpr uint64_t kActivityLifetimeMs = 30'000;
  static constexpr uint64_t kClaimLifetimeMs = 1'800'000;
  static constexpr uint64_t kSweepIntervalMs = 2'000;

  explicit AgentActivityTracker(TickClock clock);
  AgentActivityTracker(const AgentActivityTracker&) = delete;
  AgentActivityTracker& operator=(const AgentActivityTracker&) = delete;

  void SetCallbacks(Observer observer, ClaimListener claim_listener);

  void NoteActivity(int32_t tab_id, const void* value, int64_t activity_id);
  void TouchActivity(int32_t tab_id, const void* value, int64_t activity_id);
  void EndActivity(int64_t activity_id);
  void Claim(int32_t tab_id);
  void Release(int32_t tab_id);
  [[nodiscard]] bool IsActive(int32_t tab_id) const;
  [[nodiscard]] bool IsClaimed(int32_t tab_id) const;
  // Hands the claimed tab ids, ascending, to the claim listener.
  void PublishClaims();
  void Sweep();

 private:
  struct Activity {
    int32_t tabId = 0;
    const void* value = nullptr;  // the engine's; stored, never read
    uint64_t lastActivity = 0;
  };

  void Tell(int32_t tab_id);

  TickClock clock_;
  std::map<int64_t, Activity> activities_;
  std::map<int32_t, uint64_t> claims_;
  Observer observer_;
  ClaimListener claimListener_;
};

}  // namespace ixo_client
