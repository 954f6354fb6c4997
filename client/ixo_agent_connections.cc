/*
 * Ties connections, capabilities and task owners together by the capability text: a connection
 * owns a task when both carry the same text. Recording a task or Space widens what VisibleLocked
 * derives, and Refresh later compares that result with the stored one and lists the sessions whose
 * filter has changed. Ownership outlives an expired or revoked capability until IsTaskAccessible
 * or PruneTaskOwners drops the entry. The host is asked for live windows and names, partly while
 * the lock is held.
 */
#include "ixo_agent_connections.h"

#include <algorithm>

#include "ixo_encoding.h"
#include "ixo_identity.h"
#include "ixo_string_util.h"
#include "ixo_text_conversion.h"
#include "ixo_verb_access.h"

namespace ixo_client {

IxoAgentConnections::IxoAgentConnections(Host& host, std::function<uint64_t()> now_ms)
    : host_(host), now_ms_(std::move(now_ms)) {}

// Expiry is applied on lookup: a record is dead from the very millisecond of expiresAtMs. The
// pointer stays good only until the record is erased, so use it before another lookup or a
// revocation.
const IxoAgentCapability* IxoAgentConnections::FindCapability(const std::string& text) {
  auto it = capabilities_.find(text);
  if (it == capabilities_.end()) return nullptr;
  if (now_ms_() >= it->second.expiresAtMs) {
    capabilities_.erase(it);
    return nullptr;
  }
  return &it->second;
}

// Reuse does not extend the lifetime. A fresh capability is 32 random bytes written as 64
// hexadecimal digits, and connections registered under the old text keep that text.
std::string IxoAgentConnections::SessionCapability() {
  if (!session_capability_.empty() && FindCapability(session_capability_)) {
    return session_capability_;
  }
  const std::vector<uint8_t> bytes = RandBytes(32);
  session_capability_ = HexEncodeLower(bytes.data(), bytes.size());
  const uint64_t now = now_ms_();
  capabilities_[session_capability_] = IxoAgentCapability{now, now + kCapabilityLifeMs, {}, {}};
  return session_capability_;
}

// Task owners are left in place; as their capability is no longer found, IsTaskAccessible releases
// such a task to the next connection that asks for it.
void IxoAgentConnections::RevokeCapabilities() {
  capabilities_.clear();
  session_capability_.clear();
}

void IxoAgentConnections::RegisterConnection(int64_t id, uint32_t pid, const std::wstring& image,
                                             const std::string& presented,
                                             const std::string& capability, uint32_t access) {
  IxoAgentConnection record;
  record.connectionId = id;
  record.pid = pid;
  record.image = image;
  record.presentedCapability = presented;
  record.capability = capability;
  record.access = access;
  std::lock_guard<std::mutex> hold(lock_);
  // Worked out before the record is stored, so the first Refresh compares against what the
  // connection could see on arrival and reports only real differences. An id registered twice
  // loses its earlier record, sessions included.
  record.visible = VisibleLocked(record, &record.seesAll);
  connections_[id] = std::move(record);
}

IxoAgentConnection IxoAgentConnections::Snapshot(int64_t id, uint32_t access) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = connections_.find(id);
  if (it == connections_.end()) return IxoAgentConnection{};
  // Stored as well as returned, since HasRecordWithAccess and EventRecipients judge by the stored
  // value.
  it->second.access = access;
  return it->second;
}

void IxoAgentConnections::Forget(int64_t id) {
  std::lock_guard<std::mutex> hold(lock_);
  connections_.erase(id);
}

void IxoAgentConnections::ForgetAll() {
  std::lock_guard<std::mutex> hold(lock_);
  connections_.clear();
}

bool IxoAgentConnections::SetProtocol(int64_t id, int32_t protocol) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = connections_.find(id);
  if (it == connections_.end()) return false;
  it->second.protocol = protocol;
  return true;
}

bool IxoAgentConnections::AddSession(int64_t id, void* session, IxoAgentConnection* copy) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = connections_.find(id);
  if (it == connections_.end()) return false;
  it->second.sessions.push_back(session);
  *copy = it->second;
  return true;
}

void IxoAgentConnections::RemoveSession(int64_t id, void* session) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  std::erase(it->second.sessions, session);
}

bool IxoAgentConnections::HasRecordWithAccess(int64_t id, uint32_t any_of) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = connections_.find(id);
  return it != connections_.end() && (it->second.access & any_of) != 0;
}

std::set<int64_t> IxoAgentConnections::VisibleBrowserIds(const IxoAgentConnection& record,
                                                         bool* all) {
  std::lock_guard<std::mutex> hold(lock_);
  return VisibleLocked(record, all);
}

// The caller must hold lock_, which is not recursive. The host is called under it, so a host
// method must not call back into a method here that takes the lock.
std::set<int64_t> IxoAgentConnections::VisibleLocked(const IxoAgentConnection& record,
                                                     bool* all) {
  std::set<int64_t> ids;
  *all = (record.access & ixo_access::kHost) != 0;
  // With host access the flag alone counts; the empty set then does not mean that nothing is
  // visible.
  if (*all) return ids;
  for (const auto& [task, owner] : task_owners_) {
    // Matching by capability and not by connection lets connections under one capability see each
    // other's task windows.
    if (owner != record.capability) continue;
    if (std::optional<int64_t> window = host_.LiveAgentTaskWindow(task)) {
      ids.insert(*window);
    } else if (std::optional<int64_t> shadow = host_.LiveShadowWindow(task)) {
      ids.insert(*shadow);
    }
  }
  if (record.access & ixo_access::kUserSpaceWrite) {
    // The union of both sets: Spaces used through a sibling connection count while the capability
    // lives, and the connection's own Spaces still count after it has expired.
    std::set<std::string> spaces = record.spaces;
    if (const IxoAgentCapability* cap = FindCapability(record.capability)) {
      spaces.insert(cap->spaces.begin(), cap->spaces.end());
    }
    for (const std::string& space : spaces) {
      if (IsIncognitoSpace(space)) continue;
      for (int64_t browser : host_.UserBrowsersShowingSpace(space)) {
        if (browser > 0) ids.insert(browser);
      }
    }
  }
  return ids;
}

// A task without an owner is open to everyone. One owned by another capability is refused while
// that capability lives, and afterwards the lookup itself clears the owner.
bool IxoAgentConnections::IsTaskAccessible(const IxoAgentConnection& record,
                                           const std::string& task_id) {
  if (record.access & ixo_access::kHost) return true;
  std::lock_guard<std::mutex> hold(lock_);
  auto it = task_owners_.find(task_id);
  if (it == task_owners_.end() || it->second == record.capability) return true;
  // The internal capability is never entered in the capability table, so without this test the
  // lookup below would take it for an expired one and give its tasks away.
  if (it->second == kInternalCapability) return false;
  if (FindCapability(it->second)) return false;
  task_owners_.erase(it);  // the owner's capability is gone
  return true;
}

// Stricter than IsTaskAccessible: a task without an owner is not owned by the caller, and host
// access makes no difference.
bool IxoAgentConnections::IsTaskOwnedBy(const IxoAgentConnection& record,
                                        const std::string& task_id) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = task_owners_.find(task_id);
  return it != task_owners_.end() && it->second == record.capability;
}

void IxoAgentConnections::RecordTaskOwner(const IxoAgentConnection& record,
                                          const std::string& task_id) {
  auto cap = capabilities_.find(record.capability);
  // The lookup may erase the very record the iterator points to; it then answers null, and the
  // body that uses the iterator is skipped.
  if (cap != capabilities_.end() && FindCapability(record.capability)) {
    cap->second.tasks.insert(task_id);
  }
  std::lock_guard<std::mutex> hold(lock_);
  task_owners_[task_id] = record.capability;
  auto it = connections_.find(record.connectionId);
  if (it != connections_.end()) it->second.tasks.insert(task_id);
}

void IxoAgentConnections::RecordSpaceUse(const IxoAgentConnection& record,
                                         const std::string& space_id) {
  // The lookup has just confirmed the record, so the index operator cannot create an empty one
  // with no expiry.
  if (FindCapability(record.capability)) capabilities_[record.capability].spaces.insert(space_id);
  std::lock_guard<std::mutex> hold(lock_);
  auto it = connections_.find(record.connectionId);
  if (it != connections_.end()) it->second.spaces.insert(space_id);
}

void IxoAgentConnections::PruneTaskOwners() {
  std::lock_guard<std::mutex> hold(lock_);
  for (auto it = task_owners_.begin(); it != task_owners_.end();) {
    if (host_.TaskExists(it->first)) {
      ++it;
      continue;
    }
    // The owning capability forgets the task too, before the entry that names it is erased.
    auto cap = capabilities_.find(it->second);
    if (cap != capabilities_.end()) cap->second.tasks.erase(it->first);
    it = task_owners_.erase(it);
  }
}

// Gives one change for each session of a connection whose view differs. A record going from {5} to
// {5, 9} with two sessions yields two changes, both with the full new list and not just the
// addition.
std::vector<IxoTargetFilterChange> IxoAgentConnections::Refresh(uint32_t access,
                                                                bool* any_session) {
  std::vector<IxoTargetFilterChange> changes;
  *any_session = false;
  std::lock_guard<std::mutex> hold(lock_);
  for (auto& [id, record] : connections_) {
    const bool saw_all = record.seesAll;
    record.access = access;
    bool all = false;
    std::set<int64_t> ids = VisibleLocked(record, &all);
    // The flag is compared as well, since gaining host access can leave the set empty before and
    // after.
    const bool changed = all != saw_all || ids != record.visible;
    record.visible = std::move(ids);
    record.seesAll = all;
    // Set ahead of the unchanged test, so the caller learns of open sessions even when no filter
    // has to be sent.
    if (!record.sessions.empty()) *any_session = true;
    if (!changed) continue;
    for (void* session : record.sessions) {
      changes.push_back({session, {record.visible.begin(), record.visible.end()}, all});
    }
  }
  return changes;
}

// An absent answer differs from an empty set: for a named task without an owner, only connections
// with host access are listed, possibly none.
std::optional<std::set<int64_t>> IxoAgentConnections::EventRecipients(const std::string* task_id) {
  if (!task_id) return std::nullopt;
  std::set<int64_t> recipients;
  std::lock_guard<std::mutex> hold(lock_);
  auto owner = task_owners_.find(*task_id);
  for (const auto& [id, record] : connections_) {
    if ((record.access & ixo_access::kHost) ||
        (owner != task_owners_.end() && record.capability == owner->second)) {
      recipients.insert(id);
    }
  }
  return recipients;
}

std::set<int64_t> IxoAgentConnections::ConnectionsWithCapability(const std::string& capability) {
  std::set<int64_t> ids;
  // Without this, an empty text would match every connection that was registered without a
  // capability.
  if (capability.empty()) return ids;
  std::lock_guard<std::mutex> hold(lock_);
  for (const auto& [id, record] : connections_) {
    if (record.capability == capability) ids.insert(id);
  }
  return ids;
}

// The first task with a name wins, in task id order. Otherwise the image's file name is cut at its
// first full stop: "C:\Apps\tool.v2.exe" gives "tool".
std::string IxoAgentConnections::AgentName(const IxoAgentConnection& record) {
  for (const std::string& task : record.tasks) {
    std::string name = host_.AgentNameOfTask(task);
    if (!name.empty()) return name;
  }
  std::wstring base = record.image;
  const size_t slash = base.find_last_of(L"\\/");
  if (slash != std::wstring::npos) base = base.substr(slash + 1);
  base = base.substr(0, base.find(L'.'));
  return WideToUtf8(base);
}

// The first four characters of the digest become eight hexadecimal digits, equal for connections
// under the same capability, so their lines can be matched.
std::string IxoAgentConnections::Identity(const IxoAgentConnection& record, bool with_peer) {
  const std::string capability =
      record.capability.empty() ? std::string("none")
                                : HexEncodeLower(Sha256Digest(record.capability).substr(0, 4));
  if (!with_peer) return "cap " + capability;
  std::wstring image = record.image;
  const size_t slash = image.find_last_of(L"\\/");
  if (slash != std::wstring::npos) image = image.substr(slash + 1);
  return WideToUtf8(image) + " pid " + std::to_string(record.pid) + " cap " + capability;
}

size_t IxoAgentConnections::connection_count() {
  std::lock_guard<std::mutex> hold(lock_);
  return connections_.size();
}

}  // namespace ixo_client
