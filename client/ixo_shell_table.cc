/*
 * Keeps shell windows by id and, beside them, maps for engine-window links, kiosks, waiting
 * requests and close groups. A lookup by engine window goes through links_ first and then shells_,
 * so a link to a shell that is not listed ends in null. Requests wait under a token, or as
 * take-overs under a parked window, until they are taken once or collected by TakeExpiredRequests,
 * and some expired ones stay reachable by token after that. Remove clears what names the shell
 * before its entry leaves; requests and kiosks are untouched by it.
 */
#include "ixo_shell_table.h"

#include <algorithm>

#include <utility>

namespace ixo_client {

std::string SpaceShownIn(const IxoHostedShell& shell, ixo_framework::WindowId window) {
  if (window < 1) return std::string();
  const std::map<std::string, ixo_framework::WindowId> browsers = shell.SpaceBrowsers();
  // Space order first: a window that two Spaces name belongs to the earlier one.
  for (const std::string& space : shell.SpaceOrder()) {
    auto it = browsers.find(space);
    if (it != browsers.end() && it->second == window) return space;
  }
  // Catches Spaces that have a browser but are missing from the order, in the map's key order.
  for (const auto& [space, id] : browsers) {
    if (id == window) return space;
  }
  return std::string();
}

ShellTable::~ShellTable() = default;

void ShellTable::DestroyAll() {
  while (!shells_.empty()) {
    // Extracting the node first means that code run by the shell's destructor no longer finds this
    // id in the table, and that no iterator is held across it. The entry's callback lives on until
    // the node goes at the end of the pass.
    auto node = shells_.extract(shells_.begin());
    node.mapped().shell.reset();
  }
  links_.clear();
}

IxoHostedShell* ShellTable::Add(int64_t id, std::unique_ptr<IxoHostedShell> shell,
                                ChangeCallback on_change, bool agent, bool incognito) {
  // Creates an empty entry for a new id or yields the existing one; links and close groups already
  // naming the id then lead to the new shell.
  Entry& entry = shells_[id];
  // Take the earlier shell out first so that it is destroyed after the new one
  // is in place, not while the map is half updated.
  std::unique_ptr<IxoHostedShell> earlier = std::move(entry.shell);
  entry.shell = std::move(shell);
  entry.on_change = std::move(on_change);
  entry.agent = agent;
  entry.incognito = incognito;
  // Read before the earlier shell is destroyed, so entry is not touched after that destructor has
  // run.
  IxoHostedShell* added = entry.shell.get();
  earlier.reset();
  return added;
}

std::optional<ShellTable::Entry> ShellTable::Remove(int64_t id) {
  auto it = shells_.find(id);
  if (it == shells_.end()) return std::nullopt;
  // Several engine windows may point at one shell, so the whole map is walked. The iterator comes
  // from erase because the erased one is no longer valid.
  for (auto link = links_.begin(); link != links_.end();) {
    link = link->second == id ? links_.erase(link) : std::next(link);
  }
  for (auto group = close_groups_.begin(); group != close_groups_.end();) {
    group = group->second == id ? close_groups_.erase(group) : std::next(group);
  }
  // The shell moves out alive, and the caller decides when it is destroyed by keeping or dropping
  // the returned entry.
  Entry entry = std::move(it->second);
  shells_.erase(it);
  return entry;
}

IxoHostedShell* ShellTable::Find(int64_t id) const {
  auto it = shells_.find(id);
  return it == shells_.end() ? nullptr : it->second.shell.get();
}

int64_t ShellTable::IdOf(const IxoHostedShell* shell) const {
  for (const auto& [id, entry] : shells_) {
    if (entry.shell.get() == shell) return id;
  }
  return 0;
}

std::vector<IxoHostedShell*> ShellTable::All() const {
  std::vector<IxoHostedShell*> out;
  for (const auto& [id, entry] : shells_) {
    if (entry.shell) out.push_back(entry.shell.get());
  }
  return out;
}

std::vector<IxoHostedShell*> ShellTable::Live() const {
  std::vector<IxoHostedShell*> out;
  for (const auto& [id, entry] : shells_) {
    if (entry.shell && !entry.agent && !entry.incognito) out.push_back(entry.shell.get());
  }
  return out;
}

int64_t ShellTable::FirstLiveId() const {
  for (const auto& [id, entry] : shells_) {
    if (!entry.agent && !entry.incognito) return id;
  }
  return 0;
}

// With no live entry the id is 0, and Find then answers null as long as nothing is listed under 0.
IxoHostedShell* ShellTable::FirstLive() const { return Find(FirstLiveId()); }

bool ShellTable::IsAgent(int64_t id) const {
  auto it = shells_.find(id);
  return it != shells_.end() && it->second.agent;
}

bool ShellTable::IsIncognito(int64_t id) const {
  auto it = shells_.find(id);
  return it != shells_.end() && it->second.incognito;
}

void ShellTable::Link(int64_t engine_window, int64_t shell_id) {
  if (engine_window < 1 || shell_id < 1) return;
  links_[engine_window] = shell_id;
}

void ShellTable::Unlink(int64_t engine_window) { links_.erase(engine_window); }

std::optional<int64_t> ShellTable::IdForKey(int64_t engine_window) const {
  auto it = links_.find(engine_window);
  if (it == links_.end()) return std::nullopt;
  return it->second;
}

IxoHostedShell* ShellTable::FindByKey(int64_t engine_window) const {
  std::optional<int64_t> id = IdForKey(engine_window);
  return id ? Find(*id) : nullptr;
}

// Shell ids win over engine windows: with shell 5 listed and engine window 5 linked to shell 9, an
// id of 5 gives shell 5. Only when no shell is found under 5 does the link lead to shell 9.
IxoHostedShell* ShellTable::Resolve(int64_t id) const {
  if (id == 0) return FirstLive();
  if (IxoHostedShell* shell = Find(id)) return shell;
  return FindByKey(id);
}

IxoHostedKiosk* ShellTable::PutKiosk(int64_t engine_window,
                                     std::unique_ptr<IxoHostedKiosk> kiosk) {
  std::unique_ptr<IxoHostedKiosk>& slot = kiosks_[engine_window];
  std::unique_ptr<IxoHostedKiosk> earlier = std::move(slot);
  slot = std::move(kiosk);
  IxoHostedKiosk* put = slot.get();
  earlier.reset();
  return put;
}

std::unique_ptr<IxoHostedKiosk> ShellTable::TakeKiosk(int64_t engine_window) {
  auto it = kiosks_.find(engine_window);
  if (it == kiosks_.end()) return nullptr;
  std::unique_ptr<IxoHostedKiosk> kiosk = std::move(it->second);
  kiosks_.erase(it);
  return kiosk;
}

IxoHostedKiosk* ShellTable::FindKiosk(int64_t engine_window) const {
  auto it = kiosks_.find(engine_window);
  return it == kiosks_.end() ? nullptr : it->second.get();
}

void ShellTable::AddRequest(uint64_t token, const WindowRequest& request) {
  if (token == 0) return;
  requests_[token] = request;
}

std::optional<WindowRequest> ShellTable::TakeRequest(uint64_t token) {
  auto it = requests_.find(token);
  if (it == requests_.end()) return std::nullopt;
  WindowRequest request = std::move(it->second);
  requests_.erase(it);
  return request;
}

const WindowRequest* ShellTable::FindRecord(int64_t slot, const std::string& space_id) const {
  for (const auto& [token, request] : requests_) {
    if (request.kind == WindowRequestKind::kSpaceBrowser && request.slot == slot &&
        request.space_id == space_id) {
      return &request;
    }
  }
  return nullptr;
}

WindowRequest* ShellTable::FindRecord(int64_t slot, const std::string& space_id) {
  // as_const selects the const overload; without it this function would call itself. Casting the
  // const away is allowed because the table is not const here.
  return const_cast<WindowRequest*>(std::as_const(*this).FindRecord(slot, space_id));
}

bool ShellTable::HasTextRecord(const std::string& task_id) const {
  // An empty id would otherwise match agent requests that carry no task id.
  if (task_id.empty()) return false;
  for (const auto& [token, request] : requests_) {
    if ((request.kind == WindowRequestKind::kAgentTask ||
         request.kind == WindowRequestKind::kAgentShadow) &&
        request.task_id == task_id) {
      return true;
    }
  }
  return false;
}

void ShellTable::AddTakeover(int64_t parked_window, const WindowRequest& request) {
  if (parked_window < 1) return;
  takeovers_[parked_window] = request;
}

std::optional<WindowRequest> ShellTable::TakeTakeover(int64_t parked_window) {
  auto it = takeovers_.find(parked_window);
  if (it == takeovers_.end()) return std::nullopt;
  WindowRequest request = std::move(it->second);
  takeovers_.erase(it);
  return request;
}

// Unlike FindRecord, this compares slot and Space only and does not look at the request's kind.
const WindowRequest* ShellTable::FindTakeover(int64_t slot, const std::string& space_id) const {
  for (const auto& [id, request] : takeovers_) {
    if (request.slot == slot && request.space_id == space_id) return &request;
  }
  return nullptr;
}

// The pointer leads into the table, so what a caller changes there is part of the request when it
// is later taken.
WindowRequest* ShellTable::FindMergeTarget(int64_t slot, const std::string& space_id) {
  if (const WindowRequest* found = FindRecord(slot, space_id)) {
    return const_cast<WindowRequest*>(found);
  }
  return const_cast<WindowRequest*>(FindTakeover(slot, space_id));
}

WindowRequest* ShellTable::FindCarrying(const std::string& space_id, const std::string& url) {
  auto carries = [&](const WindowRequest& request) {
    return request.kind == WindowRequestKind::kSpaceBrowser && request.space_id == space_id &&
           std::find(request.urls.begin(), request.urls.end(), url) != request.urls.end();
  };
  for (auto& [token, request] : requests_) {
    if (carries(request)) return &request;
  }
  for (auto& [window, request] : takeovers_) {
    if (carries(request)) return &request;
  }
  return nullptr;
}

std::vector<WindowRequest> ShellTable::TakeExpiredRequests(uint64_t now) {
  std::vector<WindowRequest> expired;
  for (auto it = requests_.begin(); it != requests_.end();) {
    const WindowRequest& request = it->second;
    // A deadline of 0 does not expire, and one equal to now already has: at now = 500, a deadline
    // of 500 is collected while 501 and 0 stay.
    if (request.deadline == 0 || request.deadline > now) {
      ++it;
      continue;
    }
    if (request.kind == WindowRequestKind::kSpaceBrowser && !request.urls.empty()) {
      // Has to be a copy made before the move below, because the caller gets the same request in
      // full.
      late_requests_[it->first] = request;
      // Drops the lowest token, which can be the one just added: with 16 held from token 20 up,
      // adding 5 drops 5 again.
      if (late_requests_.size() > kMaxLateRequests) late_requests_.erase(late_requests_.begin());
    }
    expired.push_back(std::move(it->second));
    it = requests_.erase(it);
  }
  for (auto it = takeovers_.begin(); it != takeovers_.end();) {
    if (it->second.deadline == 0 || it->second.deadline > now) {
      ++it;
      continue;
    }
    expired.push_back(std::move(it->second));
    it = takeovers_.erase(it);
  }
  return expired;
}

std::optional<WindowRequest> ShellTable::TakeLateRequest(uint64_t token) {
  auto it = late_requests_.find(token);
  if (it == late_requests_.end()) return std::nullopt;
  WindowRequest request = std::move(it->second);
  late_requests_.erase(it);
  return request;
}

void ShellTable::SetCloseGroup(const std::string& close_id, int64_t shell_id) {
  if (close_id.empty()) return;
  close_groups_[close_id] = shell_id;
}

int64_t ShellTable::CloseGroupShell(const std::string& close_id) const {
  auto it = close_groups_.find(close_id);
  return it == close_groups_.end() ? 0 : it->second;
}

void ShellTable::EraseCloseGroup(const std::string& close_id) { close_groups_.erase(close_id); }

void NotifyCallbacks(const ShellTable::ShellMap& shells) {
  // The map is walked while the callbacks run, so a callback must not remove the entry it is
  // called for. It receives null when the entry holds no shell.
  for (const auto& [id, entry] : shells) {
    if (entry.on_change) entry.on_change(entry.shell.get());
  }
}

void NotifyUnpausedCallbacks(const ShellTable::ShellMap& shells) {
  for (const auto& [id, entry] : shells) {
    if (entry.on_change && !entry.incognito) entry.on_change(entry.shell.get());
  }
}

bool IdSetContains(const std::set<int64_t>& ids, int64_t id) { return ids.count(id) != 0; }

}  // namespace ixo_client
