// The Space routines between synced entities and the local Space model:
// decoding a row's records and the order that ranks ask for. Projection and
// applying live in ixo_space_records.cc and ixo_space_record_apply.cc.
#include <algorithm>

#include "ixo_sync_engine.h"

namespace ixo_client::sync {

std::optional<SpaceEntity> DecodeRowSpaceEntity(const std::optional<std::string>& bytes) {
  if (!bytes) return std::nullopt;
  SpaceEntity entity;
  if (!SpaceEntityDecode(*bytes, entity)) return std::nullopt;
  return entity;
}

std::vector<std::string> ComputeSpaceOrder(
    const std::vector<LocalSpace>& current,
    const std::map<std::string, std::pair<std::string, std::string>>& ranked) {
  std::vector<std::string> order;
  std::vector<size_t> slots;
  std::vector<std::string> movers;
  for (const LocalSpace& space : current) {
    if (ranked.count(space.id)) {
      slots.push_back(order.size());
      movers.push_back(space.id);
    }
    order.push_back(space.id);
  }
  std::stable_sort(movers.begin(), movers.end(), [&ranked](const std::string& a, const std::string& b) {
    return ranked.at(a) < ranked.at(b);
  });
  for (size_t i = 0; i < slots.size(); ++i) order[slots[i]] = movers[i];
  return order;
}

}  // namespace ixo_client::sync
