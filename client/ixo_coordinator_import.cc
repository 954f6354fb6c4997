/*
 * Runs one import at a time, from opening the import window to landing the bookmarks and telling
 * the result. StartImport checks the request and puts a job in job_; AdvanceImport then hands the
 * job's sources to the engine one after another and returns while the engine works on one.
 * OnImportCompleted takes the answer and calls AdvanceImport again, until no source is left and
 * FinishImport writes the bookmarks, reports and clears the job. The engine may also answer inside
 * its own start call, so flags on the job tell the two cases apart. A job in job_ is what makes a
 * second import refused.
 */
#include "ixo_coordinator_import.h"

#include <algorithm>
#include <set>

#include "ixo_agent_spaces_access.h"
#include "ixo_analytics_properties.h"
#include "ixo_coordinator_events.h"
#include "ixo_hosted_shell.h"
#include "ixo_i18n.h"
#include "ixo_import_controller.h"
#include "ixo_windows_controller.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_local_store.h"
#include "ixo_logging.h"
#include "ixo_neighbour_services.h"
#include "ixo_prompt_later.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_table.h"
#include "ixo_space_manager_service.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

namespace {

// Keeps the order and any duplicates of the input; a caller that needs neither runs SortUnique
// first.
std::vector<std::string> KindIds(const std::vector<IxoImportKind>& kinds) {
  std::vector<std::string> ids;
  for (IxoImportKind kind : kinds) ids.push_back(BrowserKindName(kind));
  return ids;
}

// Sorting comes first because std::unique drops only neighbouring equals: B, A, B becomes A, B, B
// and then A, B. The order is that of the enum's values.
void SortUnique(std::vector<IxoImportKind>* kinds) {
  std::sort(kinds->begin(), kinds->end());
  kinds->erase(std::unique(kinds->begin(), kinds->end()), kinds->end());
}

// Null when no import window is open; CloseWindow relies on that to do nothing.
HWND ImportWindowHandle() {
  IxoImportWindow* window = IxoImportWindow::Current();
  return window ? window->Hwnd() : nullptr;
}

}  // namespace

IxoImportControllerHost& IxoCoordinatorImport::host() const { return controller_.host(); }

// Picks the window an import is meant for: the foreground one if it is a usable shell, even an
// incognito one, else the first usable shell in the table that is not incognito. With no match it
// returns null and sets the id to 0.
IxoHostedShell* IxoCoordinatorImport::ForegroundShell(int64_t* id) const {
  const HWND front = GetForegroundWindow();
  IxoHostedShell* first = nullptr;
  int64_t first_id = 0;
  for (const auto& [key, entry] : host().shell_table().shells()) {
    IxoHostedShell* shell = entry.shell.get();
    // An agent's window is not the user's: imports never target its Space.
    if (!shell || entry.agent || !shell->window_handle() || shell->closing()) continue;
    if (front && shell->window_handle() == front) {
      *id = key;
      return shell;
    }
    // An incognito window is refused only when the import is asked in it;
    // with none in front the user's own window is meant.
    if (!first && !entry.incognito) {
      first = shell;
      first_id = key;
    }
  }
  *id = first_id;
  return first;
}

// Works out the target from the window in front and opens the import window on it. The order of
// the checks matters: an agent's watch ends first, since it changes which Space the window shows,
// and the refusals come before the Space lookup.
void IxoCoordinatorImport::OpenImportWindow() {
  int64_t id = 0;
  IxoHostedShell* shell = ForegroundShell(&id);
  if (!shell || !host().framework()) return;
  // A window watching an agent's task shows the agent's browser and profile:
  // the import goes to the window's own Space.
  if (EndWatchShownIn(host().services().agent_spaces(), *shell)) {
    // Found again by its id because ending the watch may have changed or removed the shell; the
    // pointer taken before it must not be used afterwards.
    shell = host().shell_table().Find(id);
    if (!shell || !shell->window_handle()) return;
  }
  HWND owner = shell->window_handle();
  // The refusals are told after this returns: opened by the automation, the
  // call would otherwise wait on the person's answer.
  if (controller_.migration().IsRunning()) {
    ShowMessagePromptLater(owner, I18nString("app.import"),
                           I18nString("app.browserMigration.preview.refusedRunning"));
    return;
  }
  // Asked before the Space lookup, which refuses incognito windows: the user
  // gets the reason instead of nothing.
  if (host().shell_table().IsIncognito(id) ||
      IsIncognitoSpaceId(shell->CurrentSpaceId())) {
    ShowPromptLater(owner, I18nString("app.importBrowserData.unavailableInIncognito.title"),
                    I18nString("app.importBrowserData.unavailableInIncognito.message"),
                    {{I18nString("app.importBrowserData.unavailableInIncognito.dismissButton"),
                      kPromptButtonPrimary}},
                    0, 0);
    return;
  }
  IxoImportTarget target;
  if (!controller_.windows().SpaceAndProfileOfWindow(id, &target.profile, &target.spaceId)) return;
  target.windowId = controller_.windows().EngineWindowOfShell(id);
  // The general wording stays as the name if no listed Space has the target's id.
  target.displayName = I18nString("oobe.importBrowserData.target.currentSpaceFallback");
  for (const SpaceSummary& space : controller_.windows().AllSpaces()) {
    if (space.id == target.spaceId) {
      target.displayName = Utf8ToWide(space.name);
      break;
    }
  }
  const std::string profile_name = host().services().profiles().ProfileNameById(target.profile);
  // A Space named Work in a profile named Home is shown as "Work (Home)"; without a profile name
  // the Space's name stands alone.
  if (!profile_name.empty()) target.displayName += L" (" + Utf8ToWide(profile_name) + L")";
  // Asked before Open, which would make the answer true: an import window that is already open is
  // not counted as a new view.
  if (!IxoImportWindow::Current()) host().TrackDict("import", "import_viewed", AnalyticsImportViewedProps());
  IxoImportWindow::Open(this, target, owner);
}

// Stricter than StartImport, which lets a request marked allowDuringMigration run while the
// migration does.
bool IxoCoordinatorImport::IsImportBusy() {
  return job_.has_value() || controller_.migration().IsRunning();
}

// Needs a job in job_. The first error code is kept, so "file_unreadable" set at the start is not
// replaced by a later source's failure. A kind may be added twice; FinishImport removes the
// repeats.
void IxoCoordinatorImport::RecordFailed(IxoImportKind kind) {
  job_->failedSources.push_back(kind);
  if (job_->errorCode.empty()) job_->errorCode = "source_import_failed";
}

// True means that the request was taken, not that it succeeded. If every source answers at once,
// the whole import, FinishImport included, has run before this returns and job_ is empty again.
bool IxoCoordinatorImport::StartImport(const IxoImportRequest& request) {
  if (job_ || request.kinds.empty() || !host().framework()) return false;
  if (controller_.migration().IsRunning() && !request.allowDuringMigration) {
    ShowMessagePrompt(ImportWindowHandle(), I18nString("app.import"),
                      I18nString("app.browserMigration.preview.refusedRunning"));
    return false;
  }
  ImportJob job;
  job.request = request;
  job.startTick = GetTickCount64();
  // A sorted copy serves the reports, one for each kind; the sources themselves run in the order
  // the request gave.
  std::vector<IxoImportKind> ascending = request.kinds;
  SortUnique(&ascending);
  for (IxoImportKind kind : ascending) {
    std::vector<std::string> types;
    if (auto it = request.typesByKind.find(kind); it != request.typesByKind.end()) {
      for (IxoImportDataType type : it->second) {
        types.push_back(ImportDataTypeId(type));
        // engineBookmarks decides both whether the engine is prepared below and whether
        // FinishImport reads its bookmark tree. Arc does not set it, as its bookmarks are not
        // taken from the engine.
        if (type == IxoImportDataType::kBookmarks && kind != IxoImportKind::kArc)
          job.engineBookmarks = true;
      }
    }
    // A file counts as bookmarks whatever types were chosen for it.
    if (kind == IxoImportKind::kFile) job.engineBookmarks = true;
    host().TrackDict("import", "import_types_selected",
                 AnalyticsImportTypesProps(BrowserKindName(kind), std::move(types)));
  }
  host().TrackDict("import", "import_started", AnalyticsImportStartedProps(KindIds(request.kinds)));
  std::vector<IxoImportKind>& sources = job.request.kinds;
  if (std::find(sources.begin(), sources.end(), IxoImportKind::kFile) != sources.end()) {
    // An empty path, a missing file and a folder all count as unreadable. The file then leaves the
    // list, so the engine is not asked for it, and the other sources still run.
    const DWORD attributes =
        request.file.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(request.file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      sources.erase(std::remove(sources.begin(), sources.end(), IxoImportKind::kFile),
                    sources.end());
      // Written to the local job because RecordFailed works on job_, which is not set yet.
      job.failedSources.push_back(IxoImportKind::kFile);
      job.errorCode = "file_unreadable";
    }
  }
  LOG(INFO) << "[Import] start: " << sources.size() << " source(s) into space "
            << request.spaceId << " window " << request.windowId;
  // Must come before the first source starts; FinishImport later reads the tree for the same
  // window.
  if (job.engineBookmarks) host().framework()->PrepareBookmarkImport(request.windowId);
  // Stored before the first source starts, since a completion can arrive inside the engine's call
  // and looks for its job here.
  job_ = std::move(job);
  AdvanceImport();
  return true;
}

// Each turn of the loop deals with one source; "continue" passes to the next, and a return leaves
// the job waiting for the engine or ended.
void IxoCoordinatorImport::AdvanceImport() {
  while (job_) {
    ImportJob& job = *job_;
    if (job.sessionEnded) {
      // Kept until the engine's source finished, so no second import overlaps it.
      LOG(INFO) << "[Import] dropped: the session it ran for ended";
      job_.reset();
      return;
    }
    const IxoImportRequest& request = job.request;
    if (job.nextIndex >= request.kinds.size()) {
      FinishImport();
      return;
    }
    // The index moves on before anything can fail, so no entry is tried twice.
    const IxoImportKind kind = request.kinds[job.nextIndex++];
    const std::string id = BrowserKindName(kind);
    const std::wstring progress =
        kind == IxoImportKind::kFile
            ? std::wstring(I18nString("oobe.importBrowserData.progress.importingFile"))
            : I18nFormat("oobe.importBrowserData.progress.importingBrowser",
                         {BrowserDisplayName(kind)});
    if (IxoImportWindow* window = IxoImportWindow::Current();
        window && !request.allowDuringMigration) {
      window->SetStatus(progress);
    }
    std::string items;
    std::string profile;
    if (kind != IxoImportKind::kFile) {
      std::vector<IxoImportDataType> types;
      if (auto it = request.typesByKind.find(kind); it != request.typesByKind.end())
        types = it->second;
      for (IxoImportDataType type : types) {
        // Arc's bookmarks come from its sidebar, landed at the end.
        if (kind == IxoImportKind::kArc && type == IxoImportDataType::kBookmarks) continue;
        items += (items.empty() ? "" : ",") + ImporterItemName(type);
      }
      // The limit travels as one more item in the same string, and only when history is among the
      // types.
      if (request.historyLimit > 0 &&
          std::find(types.begin(), types.end(), IxoImportDataType::kHistory) != types.end()) {
        items += "," + HistoryLimitItem(request.historyLimit);
      }
      if (kind == IxoImportKind::kArc) {
        // With only bookmarks chosen for Arc there is nothing to ask of the engine. This is no
        // failure: FinishImport lands them.
        if (items.empty()) continue;
        if (request.arcSpace && request.arcSpace->profileDirectory) {
          profile = *request.arcSpace->profileDirectory;
        } else {
          // Arc data is not fetched from a guessed profile. For other browsers a missing entry
          // leaves the profile empty and the import goes on.
          LOG(WARNING) << "[Import] Arc data skipped: the Space's profile is unresolved";
          RecordFailed(kind);
          continue;
        }
      } else if (auto it = request.profileByKind.find(kind); it != request.profileByKind.end()) {
        profile = it->second;
      }
      // A running browser holds its cookie store: the rest comes without it.
      std::vector<std::string> pieces;
      bool wants_cookies = false;
      // Splits at the commas and drops empty pieces. For "a,,b" the pieces start at 0, 2 and 3 and
      // give a, nothing and b; then the position is 5, past the length of 4, and the loop ends.
      // Empty items give one empty piece and no result.
      for (size_t at = 0; at <= items.size();) {
        const size_t comma = std::min(items.find(',', at), items.size());
        std::string piece = items.substr(at, comma - at);
        at = comma + 1;
        if (piece.empty()) continue;
        if (piece == ImporterItemName(IxoImportDataType::kCookies)) {
          wants_cookies = true;
        } else {
          pieces.push_back(std::move(piece));
        }
      }
      if (wants_cookies && IsCookieStoreLocked(kind, profile)) {
        LOG(WARNING) << "[Import] " << id << " cookies skipped: the cookie store of profile '"
                     << (profile.empty() ? std::string("Default") : profile)
                     << "' is locked (the browser is running)";
        // Kept apart from the failed sources, so the user can be told that only the cookies are
        // missing.
        job.cookiesSkipped.push_back(kind);
        items.clear();
        bool real = false;
        for (const std::string& piece : pieces) {
          items += (items.empty() ? "" : ",") + piece;
          // True for a piece that does not begin with the limit's prefix. A limit alone imports
          // nothing, so a source left without a real item is passed over.
          if (piece.rfind("history_limit=", 0) != 0) real = true;
        }
        if (!real) continue;
      }
    }
    // All of these are set before the call: OnImportCompleted compares the kind with currentSource
    // and needs inEngineCall to know that the loop is still on the stack.
    job.currentSource = kind;
    job.sourceRunning = true;
    job.syncDone = false;
    job.inEngineCall = true;
    const bool accepted =
        kind == IxoImportKind::kFile
            ? host().framework()->ImportBrowserFile(request.windowId, WideToUtf8(request.file).c_str())
            : host().framework()->StartBrowserImport(request.windowId, id.c_str(), profile.c_str(),
                                                 items.c_str());
    // The local reference points into job_, so it must not be touched before this test.
    if (!job_) return;  // the process is going down
    job.inEngineCall = false;
    job.anyAccepted = job.anyAccepted || accepted;
    // A refusal decides alone: syncDone is not read, so the source is recorded as failed once.
    if (!accepted) {
      job.sourceRunning = false;
      LOG(WARNING) << "[Import] " << id << " was not accepted";
      RecordFailed(kind);
      continue;
    }
    // The completion came during the call and was only noted. Going on in this loop keeps a row of
    // quick sources from nesting calls.
    if (job.syncDone) {
      job.sourceRunning = false;
      if (job.syncSuccess) {
        LOG(INFO) << "[Import] " << id << " finished at once";
      } else {
        LOG(WARNING) << "[Import] " << id << " failed at once";
        RecordFailed(kind);
      }
      continue;
    }
    return;  // OnImportCompleted goes on
  }
}

// Accepts a completion only for the source that is running now. A null or unknown id, another
// browser's id or a second answer for a finished source is dropped; otherwise the import would
// move on while a source still runs.
void IxoCoordinatorImport::OnImportCompleted(const char* browser_id_or_null, bool success) {
  const std::string browser_id = browser_id_or_null ? browser_id_or_null : "";
  const std::optional<IxoImportKind> kind = ParseBrowserKind(browser_id);
  if (!job_ || !job_->sourceRunning || !kind || *kind != job_->currentSource) {
    LOG(WARNING) << "[Import] completion for " << (browser_id_or_null ? browser_id : "?")
                 << " matches no running import; dropped";
    return;
  }
  // Only the result is noted here. Calling AdvanceImport would start the next source inside the
  // engine's call for this one.
  if (job_->inEngineCall) {
    job_->syncSuccess = success;
    job_->syncDone = true;
    return;
  }
  // Cleared first, because AdvanceImport sets it again for the next source.
  job_->sourceRunning = false;
  if (success) {
    LOG(INFO) << "[Import] " << browser_id << " finished";
  } else {
    LOG(WARNING) << "[Import] " << browser_id << " failed";
    RecordFailed(*kind);
  }
  AdvanceImport();
}

// Lands the bookmarks, counts the failures, reports, frees job_ and only then tells the user. The
// window, the migration or a prompt gets the result, never more than one of them.
void IxoCoordinatorImport::FinishImport() {
  ImportJob job = std::move(*job_);
  *job_ = ImportJob();  // still busy until the end
  const IxoImportRequest& request = job.request;
  // The Space may have gone while the sources ran; nothing is written into one that is no longer
  // listed.
  bool space_found = false;
  for (const SpaceSummary& space : controller_.windows().AllSpaces()) {
    if (space.id == request.spaceId) space_found = true;
  }
  LocalStore& store = host().local_store();
  int landed = 0;
  bool landing_good = true;
  // The tree, Arc's pins and the folders' order land in one commit: a kill
  // between them would leave the import's folders where they landed.
  LocalStore::Batch landing(store);
  bool tree_landed = false;
  if (job.engineBookmarks) {
    const char* answer = host().framework()->ImportBookmarksJson(request.windowId);
    std::optional<base::Value> parsed;
    if (answer) parsed = ParseJson(answer, 0, 200);
    // Stays -1 when there is no answer, it is not a JSON list or the Space is gone, and that
    // counts as a failure. A count of 0 is a good import with no bookmarks.
    int count = -1;
    if (space_found && parsed && parsed->GetIfList()) {
      count = ImportChromiumBookmarkTree(store, request.profile, request.spaceId,
                                         *parsed->GetIfList());
    }
    if (count < 0) {
      // The engine gives one tree for all its sources, so its loss is charged to every kind but
      // Arc.
      for (IxoImportKind kind : request.kinds) {
        if (kind != IxoImportKind::kArc) job.failedSources.push_back(kind);
      }
      landing_good = false;
    } else {
      landed = count;
      tree_landed = true;
    }
  }
  const std::string arc_folder =
      WideToUtf8(I18nString("localData.bookmarks.importedFromArcFolderTitle"));
  bool arc_bookmarks = false;
  if (auto it = request.typesByKind.find(IxoImportKind::kArc); it != request.typesByKind.end()) {
    arc_bookmarks = std::find(it->second.begin(), it->second.end(),
                              IxoImportDataType::kBookmarks) != it->second.end();
  }
  bool arc_landed = false;
  if (arc_bookmarks && request.arcSpace) {
    if (space_found) {
      landed += std::max(AddArcPinnedAsBookmarks(store, request.profile, request.spaceId,
                                                 *request.arcSpace, arc_folder),
                         0);
      arc_landed = true;
    } else {
      job.failedSources.push_back(IxoImportKind::kArc);
      landing_good = false;
    }
  }
  // Runs after both landings and before the commit, so it finds the new folders and its changes
  // share their fate.
  if (space_found) OrderImportedFolders(store, request.profile, request.spaceId, arc_folder);
  if (!landing.End()) {
    // The failed commit lost every change it held, the tree's and the pins' alike.
    if (tree_landed) {
      for (IxoImportKind kind : request.kinds) {
        if (kind != IxoImportKind::kArc) job.failedSources.push_back(kind);
      }
      landing_good = false;
    }
    if (arc_landed) {
      job.failedSources.push_back(IxoImportKind::kArc);
      landing_good = false;
    }
    // With 12 bookmarks from the tree and 3 pins the count was 15; after a failed commit none of
    // them is stored, so 0 is reported.
    if (tree_landed || arc_landed) landed = 0;
  }
  // A kind can have failed in the engine and again at the landing; it is named once.
  SortUnique(&job.failedSources);
  // An earlier code, such as "source_import_failed", stays, as it tells the first cause.
  if (!landing_good && job.errorCode.empty()) job.errorCode = "bookmark_persistence_failed";
  const bool clean = job.failedSources.empty() && job.cookiesSkipped.empty();
  const std::string done = "[Import] done: " + std::to_string(landed) + " bookmark(s) landed, " +
                           std::to_string(job.failedSources.size()) +
                           " source(s) failed, cookies skipped for " +
                           std::to_string(job.cookiesSkipped.size()) + " source(s)";
  if (clean) {
    LOG(INFO) << done;
  } else {
    LOG(WARNING) << done;
  }
  // Reported in whole seconds, rounded down: 61,900 ms gives 61.
  const uint64_t elapsed = GetTickCount64() - job.startTick;
  host().TrackDict("import", "import_finished",
               AnalyticsImportFinishedProps(KindIds(request.kinds), KindIds(job.failedSources),
                                            static_cast<int>(elapsed / 1000), job.errorCode));
  // Skipped cookies do not stand in the way of this, only failed sources do.
  if (job.failedSources.empty()) host().NoteFirstTimeAction("import_finished");
  // Freed before anyone is told, so a shell or listener that asks finds no job here. From this
  // point on only the local copy is read.
  job_.reset();
  host().NotifyAllShells();
  host().NotifyListeners(kEventEngineProfiles);

  // An import run for the migration shows nothing itself; the migration gets the outcome, with
  // skipped cookies told apart from failure.
  if (request.allowDuringMigration) {
    controller_.migration().NoteArcMigrationImportDone(
        job.failedSources.empty(), job.anyAccepted, !job.cookiesSkipped.empty());
    return;
  }
  if (IxoImportWindow* window = IxoImportWindow::Current()) {
    window->Complete(job.failedSources, job.cookiesSkipped);
    return;
  }
  int64_t id = 0;
  IxoHostedShell* front = ForegroundShell(&id);
  HWND owner = front ? front->window_handle() : nullptr;
  // Failures come first, and skipped cookies are mentioned only when nothing failed. A complete
  // import without an import window ends without a prompt.
  if (!job.failedSources.empty()) {
    ShowMessagePrompt(owner, I18nString("app.import"),
                      I18nFormat("oobe.importBrowserData.progress.completedWithErrors",
                                 {JoinKindNames(job.failedSources)})
                          .c_str());
  } else if (!job.cookiesSkipped.empty()) {
    ShowMessagePrompt(owner, I18nString("app.import"), CookiesSkippedText(job.cookiesSkipped).c_str());
  }
}

// Posted, so the window handles it after the caller has returned.
void IxoCoordinatorImport::CloseWindow() {
  if (HWND window = ImportWindowHandle()) PostMessageW(window, WM_CLOSE, 0, 0);
}

// The job is marked, not cleared, so IsImportBusy stays true until the running source answers.
// AdvanceImport then drops it without FinishImport, and no bookmarks are landed.
void IxoCoordinatorImport::EndWithSession() {
  CloseWindow();
  if (job_) job_->sessionEnded = true;
}

}  // namespace ixo_client
