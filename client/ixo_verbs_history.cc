#include "ixo_verbs_history.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ixo_control_dispatcher.h"
#include "ixo_coordinator_context.h"
#include "ixo_engine_window_cache.h"
#include "ixo_history_page.h"
#include "ixo_history_service.h"
#include "ixo_json_writer.h"
#include "ixo_local_store.h"
#include "ixo_neighbour_services.h"
#include "ixo_shell_table.h"
#include "ixo_shell_window.h"
#include "ixo_tab_archive.h"
#include "ixo_verb_registry.h"
#include "ixo_windows_controller.h"

namespace ixo_client {
namespace {

// Held by the handlers, which the dispatcher owns: a later answer finds it
// expired once the dispatcher (and its pending slots) went.
using Liveness = std::shared_ptr<int>;

void CompleteLater(const std::weak_ptr<int>& alive, IxoControlDispatcher& dispatcher,
                   int64_t id, const base::DictValue& answer) {
  if (alive.expired()) return;
  std::string text;
  if (!WriteJson(answer, &text)) text = R"({"ok":false,"error":"internal"})";
  dispatcher.CompletePendingReply(id, text);
}

bool HistoryPageOpen(const IxoHistoryPage* page) {
  return page && page->Hwnd() && page->IsVisible();
}

IxoVerbResult HistoryPage(IxoWindowsController& windows, const IxoVerbContext& c) {
  const int64_t window = c.args.GetInt64("windowId", 0);
  IxoHostedShell* hosted = window != 0 ? windows.context().shell_table.Resolve(window)
                                       : windows.ForegroundShellWindow();
  auto* shell = dynamic_cast<IxoShellWindow*>(hosted);
  if (!shell || shell->closing() || !shell->pane_chrome()) {
    return IxoVerbResult::Error(IxoVerbErrorCode::kWindowNotOpen);
  }
  const int64_t shell_id = shell->shell_id();
  const std::string action = c.args.GetString("action");
  if (!action.empty()) {
    IxoHistoryPage* page = shell->history_page();
    if (!HistoryPageOpen(page)) return IxoVerbResult::ErrorNamed("not_mounted");
    std::string error;
    if (!page->RunAutomationAction(action, c.args.payload(), &error)) {
      return IxoVerbResult::ErrorNamed(error.empty() ? "invalid_payload" : error);
    }
    // The action may have closed the window or replaced what it shows.
    shell = dynamic_cast<IxoShellWindow*>(windows.context().shell_table.Find(shell_id));
    if (!shell || !shell->pane_chrome()) {
      return IxoVerbResult::Error(IxoVerbErrorCode::kWindowNotOpen);
    }
  }
  base::DictValue answer;
  answer.Set("windowId", static_cast<double>(shell_id));
  const IxoHistoryPage* page = shell->history_page();
  answer.Set("mounted", HistoryPageOpen(page));
  if (page) answer.Set("page", page->AutomationState());
  return IxoVerbResult::Ok(std::move(answer));
}

base::DictValue VisitJson(const IxoHistoryVisit& visit) {
  base::DictValue v;
  v.Set("id", visit.id);
  v.Set("url", visit.url);
  v.Set("title", visit.title);
  v.Set("time", visit.time);
  return v;
}

IxoVerbResult HistoryQuery(IxoControlDispatcher& dispatcher, const std::weak_ptr<int>& alive,
                           const IxoVerbContext& c) {
  IxoHistoryQuery query;
  query.kind = c.args.GetString("kind");
  if (query.kind.empty()) query.kind = "visits";
  query.keyword = c.args.GetString("keyword");
  query.host = c.args.GetString("host");
  query.begin = c.args.GetDouble("begin", 0);
  query.end = c.args.GetDouble("end", static_cast<double>(UnixTimeMs()) / 1000.0);
  if (const base::ListValue* days = c.args.FindList("dayStarts")) {
    for (const base::Value& day : *days) {
      if (std::optional<double> start = day.GetIfDouble()) query.dayStarts.push_back(*start);
    }
  }
  query.groupId = c.args.GetString("groupId");
  query.anchorVisitId = c.args.GetString("anchorVisitId");
  query.older = c.args.GetBool("older", true);
  query.cursor = c.args.GetString("cursor");
  query.limit = c.args.GetInt("limit", 150);
  const std::string profile = c.args.GetString("profileId");
  const int64_t id = dispatcher.BeginPendingReply(false, false);
  IxoHistoryService::Instance().Query(
      profile, query, [&dispatcher, alive, id](const IxoHistoryResults& results) {
        base::DictValue answer;
        answer.Set("ok", true);
        answer.Set("status", results.status);
        base::ListValue visits;
        for (const IxoHistoryVisit& visit : results.visits) visits.Append(VisitJson(visit));
        answer.Set("visits", std::move(visits));
        base::ListValue groups;
        for (const IxoHistoryGroup& group : results.groups) {
          base::DictValue g;
          g.Set("id", group.id);
          g.Set("url", group.latest.url);
          g.Set("count", group.count);
          g.Set("dayStart", group.dayStart);
          groups.Append(std::move(g));
        }
        answer.Set("groups", std::move(groups));
        answer.Set("nextCursor", results.nextCursor);
        CompleteLater(alive, dispatcher, id, answer);
      });
  return IxoVerbResult::Pending(static_cast<int32_t>(id));
}

base::DictValue ArchiveRecordJson(const IxoTabArchiveRecord& record) {
  base::DictValue r;
  r.Set("id", record.id);
  r.Set("archivedAt", static_cast<double>(record.archivedAt));
  r.Set("lastActiveAt", static_cast<double>(record.lastActiveAt));
  r.Set("profileId", record.profileId);
  r.Set("spaceId", record.spaceId);
  r.Set("spaceName", record.spaceName);
  r.Set("fromKiosk", record.fromKiosk);
  r.Set("reason", record.reason);
  base::ListValue members;
  for (const IxoTabArchiveMember& member : record.members) {
    base::DictValue m;
    m.Set("url", member.url);
    m.Set("title", member.title);
    members.Append(std::move(m));
  }
  r.Set("members", std::move(members));
  r.Set("splitLayout", record.splitLayout);
  return r;
}

// The counters of the archive's last completed scan; zero for an archive
// that does not sweep.
IxoTabArchiveSweepStats LastScan(IxoWindowsController& windows) {
  auto* archive = dynamic_cast<IxoTabArchive*>(&windows.context().services.tab_archive());
  return archive ? archive->sweep_stats() : IxoTabArchiveSweepStats();
}

IxoVerbResult ArchiveList(IxoWindowsController& windows, const IxoVerbContext& c) {
  IxoTabArchiveAccess& archive = windows.context().services.tab_archive();
  const std::string profile = c.args.GetString("profileId");
  base::ListValue records;
  for (const IxoTabArchiveRecord& record : archive.List(profile)) {
    records.Append(ArchiveRecordJson(record));
  }
  base::DictValue answer;
  answer.Set("records", std::move(records));
  answer.Set("kioskMinutes", archive.DefaultIdleMinutes());
  if (!profile.empty()) answer.Set("minutes", archive.ProfileIdleMinutes(profile));
  const IxoTabArchiveSweepStats scan = LastScan(windows);
  base::DictValue last;
  last.Set("archived", scan.archived);
  last.Set("discarded", scan.discarded);
  last.Set("considered", scan.considered);
  last.Set("at", static_cast<double>(scan.lastScanAt));
  answer.Set("lastScan", std::move(last));
  return IxoVerbResult::Ok(std::move(answer));
}

IxoVerbResult ArchiveSet(IxoWindowsController& windows, const IxoVerbContext& c) {
  IxoTabArchiveAccess& archive = windows.context().services.tab_archive();
  const bool minutes = c.args.Has("minutes");
  const bool kiosk = c.args.Has("kioskMinutes");
  if (!minutes && !kiosk) return IxoVerbResult::Error(IxoVerbErrorCode::kInvalidPayload);
  const std::string profile = c.args.GetString("profileId");
  // Checked before either value is written: a refused call changes nothing.
  if (minutes && profile.empty()) return IxoVerbResult::Error(IxoVerbErrorCode::kInvalidPayload);
  if (minutes) archive.SetProfileIdleMinutes(profile, c.args.GetInt("minutes", 0));
  if (kiosk) archive.SetDefaultIdleMinutes(c.args.GetInt("kioskMinutes", 0));
  return IxoVerbResult::Ok();
}

IxoVerbResult ArchiveRun(IxoWindowsController& windows, const IxoVerbContext& c) {
  const int64_t skew = c.args.GetInt64("skewMs", 0);
  windows.context().services.tab_archive().Sweep(skew < 1 ? 0 : skew);
  const IxoTabArchiveSweepStats scan = LastScan(windows);
  base::DictValue answer;
  answer.Set("archived", scan.archived);
  answer.Set("discarded", scan.discarded);
  answer.Set("considered", scan.considered);
  base::ListValue closed;
  for (const std::string& url : scan.closed) closed.Append(url);
  answer.Set("closed", std::move(closed));
  return IxoVerbResult::Ok(std::move(answer));
}

IxoVerbResult ArchiveRestore(IxoWindowsController& windows, IxoControlDispatcher& dispatcher,
                             const std::weak_ptr<int>& alive, const IxoVerbContext& c) {
  const std::vector<std::string> ids = c.args.GetStringList("ids");
  const std::string space = c.args.GetString("spaceId");
  if (ids.empty() || space.empty()) return IxoVerbResult::Error(IxoVerbErrorCode::kInvalidPayload);
  const int64_t id = dispatcher.BeginPendingReply(false, false);
  windows.context().services.tab_archive().Restore(
      ids, space,
      [&dispatcher, alive, id](const std::set<std::string>& restored, const std::string& error) {
        base::DictValue answer;
        answer.Set("ok", true);
        base::ListValue list;
        for (const std::string& each : restored) list.Append(each);  // a set: ascending
        answer.Set("restored", std::move(list));
        answer.Set("error", error);
        CompleteLater(alive, dispatcher, id, answer);
      });
  return IxoVerbResult::Pending(static_cast<int32_t>(id));
}

}  // namespace

void RegisterHistoryVerbs(IxoControlDispatcher& dispatcher, IxoWindowsController& windows) {
  const Liveness alive = std::make_shared<int>(0);
  const std::weak_ptr<int> watch = alive;
  IxoControlDispatcher* d = &dispatcher;
  IxoWindowsController* co = &windows;
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.history.page",
                             [co](const IxoVerbContext& c) { return HistoryPage(*co, c); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.history.query",
                             [d, alive, watch](const IxoVerbContext& c) {
                               return HistoryQuery(*d, watch, c);
                             });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.archive.list",
                             [co](const IxoVerbContext& c) { return ArchiveList(*co, c); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.archive.set",
                             [co](const IxoVerbContext& c) { return ArchiveSet(*co, c); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.archive.run",
                             [co](const IxoVerbContext& c) { return ArchiveRun(*co, c); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.archive.restore",
                             [co, d, alive, watch](const IxoVerbContext& c) {
                               return ArchiveRestore(*co, *d, watch, c);
                             });
}

}  // namespace ixo_client
