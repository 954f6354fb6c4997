/*
 * Moves Arc's Spaces, pinned tabs and browser data into the client, as the delegate an
 * IxoArcMigration calls and as the host of its preview window. OpenArcMigration takes a snapshot
 * and shows the preview; StartArcMigration checks that snapshot against fresh data and hands plan
 * and journal to the migration. Most requests and answers then pass through a queue of steps run
 * from a control timer, so they do not run inside the call that posted them. The starting account
 * is kept in migration_account_ and compared before journal saves and the report, so a switch of
 * account stops the run.
 */
#include "ixo_coordinator_arc_migration.h"

#include <algorithm>
#include <memory>
#include <ctime>
#include <utility>

#include "ixo_account_storage.h"
#include "ixo_coordinator_events.h"
#include "ixo_emoji.h"
#include "ixo_encoding.h"
#include "ixo_engine_profiles_service.h"
#include "ixo_engine_window_cache.h"
#include "ixo_file_io.h"
#include "ixo_glyphs.h"
#include "ixo_history_service.h"
#include "ixo_hosted_shell.h"
#include "ixo_i18n.h"
#include "ixo_import_controller.h"
#include "ixo_window_hosting_controller.h"
#include "ixo_windows_controller.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_local_store.h"
#include "ixo_logging.h"
#include "ixo_migration_window.h"
#include "ixo_neighbour_services.h"
#include "ixo_preferences.h"
#include "ixo_prompt_later.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_table.h"
#include "ixo_space_manager.h"
#include "ixo_text_conversion.h"
#include "ixo_toast.h"
#include "ixo_verbs_spaces.h"
#include "ixo_window_request.h"

namespace ixo_client {
namespace {

// Ids for the host's control timers. OnTimer picks the handler by id, so the values must stay
// distinct, also from those used by other code on the same control window.
constexpr UINT kTimerSteps = 11;
constexpr UINT kTimerDataWindow = 12;
constexpr UINT kTimerPersisted = 14;
constexpr UINT kTimerJournal = 15;
constexpr UINT kTimerHistoryProbe = 16;
constexpr UINT kTimerSettleHistory = 17;
// Polls before giving up on a saved profile: 240 ticks of 250 ms make 60 seconds.
constexpr int kPersistedTicks = 240;
// Posted to the control window when the journal writer has results to collect. It must not clash
// with another WM_APP message of that window.
constexpr UINT kJournalNotice = WM_APP + 0x13;
constexpr wchar_t kMiddleDot[] = L" \u00B7 ";

std::wstring T(const char* key) { return I18nString(key); }

IxoPromptButton Primary(const char* key) { return {T(key), kPromptButtonPrimary}; }
IxoPromptButton Secondary(const char* key) { return {T(key), kPromptButtonSecondary}; }

void Message(HWND owner, const wchar_t* message) {
  ShowMessagePrompt(owner, T("app.browserMigration.title").c_str(), message);
}

// Changes the letters A to Z and nothing else, so the bytes of multi-byte UTF-8 characters pass
// through unharmed and no locale is involved.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Text made of blanks alone ends with begin equal to end and gives an empty string.
std::string TrimAscii(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (begin < end && space(text[begin])) ++begin;
  while (end > begin && space(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Keeps empty parts: "a,,b" gives "a", "" and "b", and empty text gives one empty part. Callers
// that want no empty fields drop them themselves.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The equality matters for a trailing separator: in "a\n" the start moves to 2, the size of the
  // text, and one more round adds the last empty part.
  while (start <= text.size()) {
    const size_t at = text.find(separator, start);
    if (at == std::string::npos) {
      parts.push_back(text.substr(start));
      break;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  return parts;
}

std::wstring ReportListLine(const std::wstring& label, const std::wstring& text) {
  return I18nFormat("app.browserMigration.win.listLine", {label, text});
}

std::wstring ReportProfileLabel(const IxoArcMigration::ProfileReport& profile,
                                const std::wstring& suffix) {
  return Utf8ToWide(profile.name) + kMiddleDot + suffix;
}

// A random glyph of the table, the grid icon when it is empty.
std::string RandomGlyphIcon() {
  const std::vector<GlyphEntry>& glyphs = GlyphTable::Get();
  // Checked before the draw, since an empty table has no index to pick.
  if (glyphs.empty()) return "ixo:ixo-icon-view-grid-add";
  return "ixo:" + glyphs[RandUint64InRange(glyphs.size())].name;
}

}  // namespace

// --- Pure pieces ------------------------------------------------------------------

bool SameImportNode(const ImportNode& a, const ImportNode& b) {
  // The child counts are compared here too, so the loop below can index b.children by the size of
  // a.children.
  if (a.title != b.title || a.url != b.url || a.isFolder != b.isFolder ||
      a.secondUrl != b.secondUrl || a.secondTitle != b.secondTitle ||
      a.splitLayout != b.splitLayout || a.id != b.id || a.children.size() != b.children.size()) {
    return false;
  }
  // Children are compared in order and in depth, so a folder whose entries merely changed places
  // counts as different.
  for (size_t i = 0; i < a.children.size(); ++i) {
    if (!SameImportNode(a.children[i], b.children[i])) return false;
  }
  return true;
}

// Tells StartArcMigration whether a plan built from fresh data is still the one the person agreed
// to. Order counts for profiles, Spaces and favorites alike; the size checks come first so that
// the loops can index both sides.
bool SameArcMigrationPlan(const IxoArcMigrationPlan& a, const IxoArcMigrationPlan& b) {
  if (a.profiles.size() != b.profiles.size() || a.spaceCount != b.spaceCount ||
      a.pinnedTabCount != b.pinnedTabCount) {
    return false;
  }
  for (size_t i = 0; i < a.profiles.size(); ++i) {
    const IxoArcProfilePlan& x = a.profiles[i];
    const IxoArcProfilePlan& y = b.profiles[i];
    if (x.arcProfile != y.arcProfile || x.name != y.name || x.spaces.size() != y.spaces.size() ||
        x.favorites.size() != y.favorites.size()) {
      return false;
    }
    for (size_t s = 0; s < x.spaces.size(); ++s) {
      const ArcSpace& p = x.spaces[s];
      const ArcSpace& q = y.spaces[s];
      if (p.id != q.id || p.name != q.name || p.emoji != q.emoji || p.iconName != q.iconName ||
          p.color != q.color || !SameImportNode(p.root, q.root)) {
        return false;
      }
    }
    for (size_t f = 0; f < x.favorites.size(); ++f) {
      if (!SameImportNode(x.favorites[f], y.favorites[f])) return false;
    }
  }
  return true;
}

// One record per account. If the account's directory cannot be had, the file goes straight into
// the user-data directory; without a user-data directory the path is empty, and RecordArcMigration
// then writes nothing.
std::wstring ArcMigrationRecordPath(const std::wstring& user_data_dir,
                                    const std::string& account_id) {
  std::wstring dir = user_data_dir.empty() ? std::wstring()
                                           : EnsureAccountDirectory(user_data_dir, account_id);
  if (dir.empty()) dir = user_data_dir;
  if (dir.empty()) return {};
  return dir + L"\\ixo_arc_migrations";
}

// Builds one tab-separated line. A report at 1000 with target "Profile 2" and a created Space
// whose Arc id is A1 gives the fields arc, 1000, v2, Profile 2 and space:A1. ArcSpacesInRecord
// reads the same layout, so the two must change together.
std::string ArcMigrationRecordLine(const IxoArcMigration::Report& report, int64_t now_ms) {
  std::string line = "arc\t" + std::to_string(now_ms) + "\tv2";
  for (const IxoArcMigration::ProfileReport& profile : report.profiles) {
    if (!profile.target.empty()) line += "\t" + profile.target;
    for (const IxoArcMigration::SpaceReport& space : profile.spaces) {
      // A Space that was not created stays out of the line, so it is not taken for migrated next
      // time.
      if (space.spaceId.empty() || space.arcSpaceId.empty()) continue;
      line += "\tspace:" + space.arcSpaceId;
    }
  }
  return line + "\n";
}

// Returns the ids of the Arc Spaces that the record names as migrated. Blank fields are dropped
// and the rest trimmed, which also takes care of carriage returns at line ends.
std::set<std::string> ArcSpacesInRecord(const std::string& text,
                                        const std::vector<ArcSpace>& spaces) {
  std::set<std::string> ids;
  for (const std::string& raw : Split(text, '\n')) {
    std::vector<std::string> fields;
    for (const std::string& field : Split(raw, '\t')) {
      std::string trimmed = TrimAscii(field);
      if (!trimmed.empty()) fields.push_back(std::move(trimmed));
    }
    if (fields.empty()) continue;
    // The version is the third field that is not blank. Any line without it there ends the reading
    // at once with all given Spaces marked.
    if (fields.size() < 3 || fields[2] != "v2") {
      // A line of an older format names no Spaces: take all of them.
      for (const ArcSpace& space : spaces) ids.insert(space.id);
      return ids;
    }
    for (const std::string& field : fields) {
      // The prefix is six characters long, so "space:A1" gives A1, while a bare "space:" names
      // nothing and is passed over.
      if (field.size() > 6 && field.compare(0, 6, "space:") == 0) ids.insert(field.substr(6));
    }
  }
  return ids;
}

// Accepts the label itself or the label followed by a space and digits, without regard to ASCII
// case. For "Work", both "work" and "Work 2" match; "Work2" and "Work 2b" do not.
bool ClientNameMatchesLabel(const std::string& client_name, const std::string& label) {
  const std::string name = LowerAscii(client_name);
  const std::string want = LowerAscii(label);
  if (name == want) return true;
  // The two extra characters are the space and at least one digit, so "Work " with nothing after
  // the space fails here.
  if (name.size() < want.size() + 2 || name.compare(0, want.size(), want) != 0) return false;
  if (name[want.size()] != ' ') return false;
  for (size_t i = want.size() + 1; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

std::wstring ArcMigrationProgressText(const IxoArcMigration::Progress& progress) {
  const std::wstring position =
      I18nFormat("app.browserMigration.run.unitPositionProfile",
                 {I18nFormatInteger(progress.position), I18nFormatInteger(progress.count)});
  std::wstring unit;
  // Phase 0 is the creation of the unit; any other phase is shown as the import of its browser
  // data.
  if (progress.phase != 0) {
    unit = I18nFormat("oobe.importBrowserData.progress.importingBrowser", {L"Arc"}) + kMiddleDot +
           Utf8ToWide(progress.name);
  } else {
    unit = I18nFormat("app.browserMigration.run.creatingUnit", {Utf8ToWide(progress.name)});
  }
  return unit + kMiddleDot + position;
}

base::DictValue BrowserMigrationFinishedProps(const IxoArcMigration::Report& report) {
  base::DictValue properties;
  properties.Set("source_browser", "arc");
  properties.Set("profiles_created", report.profilesCreated);
  properties.Set("spaces_created", report.spacesCreated);
  return properties;
}

// Holds counts and flags but no profile or Space names. ArcMigrationFinished keeps this dictionary
// as the last report.
base::DictValue ArcMigrationReportCounts(const IxoArcMigration::Report& report) {
  base::DictValue counts;
  counts.Set("profilesCreated", report.profilesCreated);
  counts.Set("spacesCreated", report.spacesCreated);
  counts.Set("profilesReused", report.profilesReused);
  counts.Set("spacesReused", report.spacesReused);
  counts.Set("alreadyPresent", report.alreadyPresent);
  counts.Set("removedSince", report.removedSince);
  counts.Set("pinScopeChanged", report.pinScopeChanged);
  counts.Set("journalFailed", report.journalFailed);
  counts.Set("problems", report.problems);
  return counts;
}

// Builds a headline, then counts, then up to ten notices about what did not go as planned.
std::wstring ArcMigrationReportText(const IxoArcMigration::Report& report) {
  // Pins and bookmarks written are added up for the case where nothing new was created: 2 pins and
  // 3 bookmarks give 5 missing entries added.
  int64_t added = 0;
  for (const IxoArcMigration::ProfileReport& profile : report.profiles) {
    added += profile.pinsWritten;
    for (const IxoArcMigration::SpaceReport& space : profile.spaces) added += space.bookmarksWritten;
  }
  std::wstring text;
  // Created profiles or Spaces decide the headline first; the sum of added entries matters when
  // both counts are zero.
  if (report.profilesCreated > 0 || report.spacesCreated > 0) {
    text = I18nFormat(
        "app.browserMigration.report.summaryCreated",
        {I18nPlural("app.browserMigration.report.profileCount", report.profilesCreated),
         I18nPlural("app.browserMigration.report.spaceCount", report.spacesCreated)});
  } else if (added < 1) {
    text = T("app.browserMigration.report.summaryNothingCreated");
  } else {
    text = I18nPlural("app.browserMigration.report.summaryAddedMissing", added);
  }
  if (report.alreadyPresent > 0) {
    text += L"\n" + I18nFormat("app.browserMigration.report.alreadyPresent",
                               {I18nFormatInteger(report.alreadyPresent)});
  }
  if (report.removedSince > 0) {
    text += L"\n" + I18nFormat("app.browserMigration.report.removedSince",
                               {I18nFormatInteger(report.removedSince)});
  }

  std::vector<std::wstring> notices;
  if (report.journalFailed) notices.push_back(T("app.browserMigration.report.journalFailed"));
  if (report.pinScopeChanged) notices.push_back(T("app.browserMigration.report.pinScopeChanged"));
  for (const IxoArcMigration::ProfileReport& profile : report.profiles) {
    const std::wstring name = Utf8ToWide(profile.name);
    // The first state that applies gives the profile its one notice. Its Spaces, pins and data are
    // looked at in the last branch, where a target profile exists.
    if (profile.lost) {
      notices.push_back(ReportListLine(name, T("app.browserMigration.report.profileLost")));
    } else if (profile.reassigned) {
      notices.push_back(ReportListLine(name, T("app.browserMigration.report.profileReassigned")));
    } else if (profile.unresolved) {
      notices.push_back(ReportListLine(name, T("app.browserMigration.report.profileUnresolved")));
    } else if (profile.target.empty()) {
      notices.push_back(ReportListLine(name, T("app.browserMigration.report.profileNotCreated")));
    } else {
      for (const IxoArcMigration::SpaceReport& space : profile.spaces) {
        // The user deleted this Space after an earlier run, so its absence is no problem to
        // report.
        if (space.removedByUser) continue;
        const std::wstring label = ReportProfileLabel(profile, Utf8ToWide(space.name));
        if (space.spaceId.empty()) {
          // For a Space of 12 bookmarks, 12 not written gives the notice that none were saved,
          // while 5 not written gives a notice with the count 7.
          notices.push_back(ReportListLine(label, T("app.browserMigration.report.spaceNotCreated")));
        } else if (space.bookmarksNotWritten > 0 &&
                   space.bookmarks - space.bookmarksNotWritten <= 0) {
          notices.push_back(
              ReportListLine(label, T("app.browserMigration.report.bookmarksNoneSaved")));
        } else if (space.bookmarksNotWritten > 0) {
          notices.push_back(ReportListLine(
              label, I18nPlural("app.browserMigration.report.bookmarkCount",
                                space.bookmarks - space.bookmarksNotWritten)));
        }
      }
      if (profile.pinsNotWritten > 0) {
        notices.push_back(ReportListLine(
            ReportProfileLabel(profile, T("app.browserMigration.report.labelPinnedTabs")),
            I18nFormat("app.browserMigration.report.pinnedTabsDropped",
                       {I18nFormatInteger(profile.pinsNotWritten),
                        I18nFormatInteger(profile.pinsPlanned)})));
      }
      if (profile.cookiesSkipped) {
        notices.push_back(ReportListLine(name, T("app.browserMigration.win.report.cookiesSkipped")));
      }
      if (profile.data == ArcDataOutcome::kFailed) {
        notices.push_back(ReportListLine(
            ReportProfileLabel(profile,
                               T("app.browserMigration.report.labelBrowserDataAndExtensions")),
            T("app.browserMigration.report.browserDataFailed")));
      }
    }
  }
  if (report.favoritesLeftBehind > 0) {
    notices.push_back(
        I18nPlural("app.browserMigration.report.pinnedTabsLeftBehind", report.favoritesLeftBehind));
  }
  if (report.problems > 0) {
    text += L"\n" + I18nPlural("app.browserMigration.report.summaryProblems", report.problems);
  }
  // With 12 notices the first ten are shown and an ellipsis line follows. The first one is set off
  // from the counts by a blank line.
  for (size_t i = 0; i < notices.size() && i < 10; ++i) {
    text += (i == 0 ? L"\n\n" : L"\n") + notices[i];
  }
  if (notices.size() > 10) text += L"\n\u2026";
  return text;
}

// --- The object -------------------------------------------------------------------

IxoCoordinatorArcMigration::IxoCoordinatorArcMigration(IxoImportController& controller)
    : controller_(controller) {}

// The preview window holds a pointer to its host, so it must not outlive this object. A window
// opened for another host is left alone.
IxoCoordinatorArcMigration::~IxoCoordinatorArcMigration() {
  if (IxoMigrationWindow* window = IxoMigrationWindow::Current()) {
    if (window->host() == this) DestroyWindow(window->hwnd());
  }
  // The migration was built on this object and saves through writer_, so it goes first, while the
  // writer still exists.
  migration_.reset();
  writer_.reset();
}

IxoImportControllerHost& IxoCoordinatorArcMigration::host() const { return controller_.host(); }

// Gives null both when there is no control window and when its handle has already been destroyed.
HWND IxoCoordinatorArcMigration::ControlWindow() const {
  HWND window = host().control_window();
  return window && IsWindow(window) ? window : nullptr;
}

// The coordinator's timers, injected ones included; they come back through its
// control timer handler.
bool IxoCoordinatorArcMigration::ArmTimer(UINT id, UINT ms) { return host().ArmControlTimer(id, ms); }

void IxoCoordinatorArcMigration::KillTimerId(UINT id) { host().KillControlTimer(id); }

const std::string& IxoCoordinatorArcMigration::CurrentAccount() const {
  return host().data_account_id();
}

// Owners are checked at the moment of use, because a window can close while a prompt is open or a
// step is waiting.
HWND IxoCoordinatorArcMigration::LiveOwner(HWND owner) const {
  return owner && IsWindow(owner) ? owner : nullptr;
}

HWND IxoCoordinatorArcMigration::ForegroundShellHandle() const {
  IxoHostedShell* shell = controller_.windows().ForegroundShellWindow();
  return shell ? shell->window_handle() : nullptr;
}

HWND IxoCoordinatorArcMigration::ToastOwner() const {
  // A window the sign-in gate holds shows no progress: the topmost toast
  // would stand alone over the gate.
  IxoHostedShell* shell = controller_.windows().ForegroundShellWindow();
  if (!shell || shell->HeldByGate()) return nullptr;
  const HWND owner = shell->window_handle();
  return owner && IsWindowVisible(owner) ? owner : nullptr;
}

IxoHostedShell* IxoCoordinatorArcMigration::ShellOfWindow(HWND window) const {
  // Without this check a null handle would match a shell that has no window yet.
  if (!window) return nullptr;
  for (const auto& [id, entry] : host().shell_table().shells()) {
    if (entry.shell && entry.shell->window_handle() == window) return entry.shell.get();
  }
  return nullptr;
}

// A window is incognito if its table entry says so or if it now shows one of the incognito Spaces.
// A handle that belongs to no shell gives false, so the caller checks for that case separately.
bool IxoCoordinatorArcMigration::IsIncognitoShell(HWND window) const {
  for (const auto& [id, entry] : host().shell_table().shells()) {
    if (!entry.shell || entry.shell->window_handle() != window) continue;
    if (entry.incognito) return true;
    const std::vector<std::string> incognito = host().services().space_manager().IncognitoSpaceIds();
    return std::find(incognito.begin(), incognito.end(), entry.shell->CurrentSpaceId()) !=
           incognito.end();
  }
  return false;
}

bool IxoCoordinatorArcMigration::ImportRunning() const { return controller_.import().running(); }

// The migration's own import: it runs while the migration does, and its end
// comes back through NoteArcMigrationImportDone.
bool IxoCoordinatorArcMigration::StartArcImport(int64_t window_id, const std::string& profile_id,
                                                const std::string& space_id,
                                                const std::string& arc_profile,
                                                const std::vector<ImportDataType>& types) {
  IxoImportRequest request;
  request.profile = profile_id;
  request.spaceId = space_id;
  request.windowId = window_id;
  request.kinds = {BrowserKind::kArc};
  request.typesByKind[BrowserKind::kArc] = types;
  IxoArcSpace space;
  space.profileDirectory = arc_profile;
  request.arcSpace = std::move(space);
  // Chosen in the preview and stored by StartArcMigration, as the migration's own calls do not
  // carry it.
  request.historyLimit = migration_history_limit_;
  // The migration is running at this point, so the import has to be told that this is no reason to
  // refuse.
  request.allowDuringMigration = true;
  return controller_.import().StartImport(request);
}

// --- Offering and opening -----------------------------------------------------------

bool IxoCoordinatorArcMigration::CanOfferArcMigration() {
  if (IsRunning()) return false;
  return ArcSidebarExists();
}

void IxoCoordinatorArcMigration::OpenArcMigration() {
  if (!host().framework() || host().access_mode() == 0) return;
  HWND owner = nullptr;
  // The foreground window is preferred as owner if it is one of the shells; otherwise the
  // controller's choice of foreground shell is used, which may be null.
  HWND foreground = GetForegroundWindow();
  if (foreground && ShellOfWindow(foreground)) {
    owner = foreground;
  } else {
    owner = ForegroundShellHandle();
  }
  IxoMigrationSnapshot snapshot;
  const IxoMigrationStartResult checked = RevalidateArcMigration(CurrentAccount(), owner, &snapshot);
  if (checked == IxoMigrationStartResult::kAsksAfterCall) {
    // Opened by a call: the journal's question comes after it, and the
    // open goes on from the person's answer.
    PostArcMigrationStep([this] {
      const PromptsAskHereScope ask_here;
      // Starts again from the top, so the account, the owner window and Arc's data are all looked
      // at anew.
      OpenArcMigration();
    });
    return;
  }
  if (checked != IxoMigrationStartResult::kStarted) return;
  // A plan over all the Spaces, built just to learn whether there is anything to migrate; the
  // preview gets the snapshot, not this plan.
  const IxoArcMigrationPlan plan = BuildFullArcMigrationPlan(
      snapshot.spaces, snapshot.topApps, snapshot.arcProfiles, snapshot.namesInUse);
  if (plan.profiles.empty()) {
    Message(LiveOwner(owner),
            I18nFormat("app.browserMigration.preview.nothingToMigrate", {L"Arc", L"Arc"}).c_str());
    return;
  }
  IxoMigrationWindow::Open(this, std::move(snapshot), owner);
}

void IxoCoordinatorArcMigration::CloseMigrationWindow() { IxoMigrationWindow::CloseCurrent(); }

// --- Checks -------------------------------------------------------------------------

IxoMigrationStartResult IxoCoordinatorArcMigration::CheckArcMigrationAllowed(
    const std::string& account_id, HWND owner) {
  if (!host().framework()) return IxoMigrationStartResult::kUnavailable;
  // A preview made for another account must not stay open, so it is closed before the refusal.
  if (host().access_mode() == 0 || account_id != CurrentAccount()) {
    IxoMigrationWindow::CloseCurrent();
    return IxoMigrationStartResult::kUnavailable;
  }
  const HWND live = LiveOwner(owner);
  // No live owner, a window that is not a shell and an incognito shell get the same answer. The
  // prompt then hangs on the live window, or on the foreground shell if there is none.
  if (!live || !ShellOfWindow(live) || IsIncognitoShell(live)) {
    ShowPrompt(live ? live : ForegroundShellHandle(),
               T("app.importBrowserData.unavailableInIncognito.title").c_str(),
               T("app.importBrowserData.unavailableInIncognito.message").c_str(),
               {Primary("app.importBrowserData.unavailableInIncognito.dismissButton")}, 0, 0);
    return IxoMigrationStartResult::kUnavailable;
  }
  // Covers a running migration as well as an ordinary import, so the two are not started over each
  // other.
  if (IsRunning() || ImportRunning()) {
    Message(live, T("app.browserMigration.preview.refusedRunning").c_str());
    return IxoMigrationStartResult::kBusy;
  }
  return IxoMigrationStartResult::kStarted;
}

// Names a new profile must not take. It lists all profiles and not just the visible ones, so a
// hidden profile keeps its name too.
std::vector<std::string> IxoCoordinatorArcMigration::ArcMigrationNamesInUse() {
  std::vector<std::string> names;
  for (const ProfileEntry& profile : host().services().profiles().ListProfiles()) {
    names.push_back(profile.name);
  }
  // A queued creation takes its name before the profile exists.
  for (std::string& name : host().services().profiles().PendingCreationNames()) {
    names.push_back(std::move(name));
  }
  names.push_back(kReservedAgentProfile);
  return names;
}

// The path depends on the current account, so it can differ after a switch. OnUnreadableJournal
// compares it again after its prompt for that reason.
std::wstring IxoCoordinatorArcMigration::ArcMigrationJournalPath() {
  const std::wstring& base = host().user_data_dir();
  if (base.empty()) return {};
  std::wstring dir = EnsureAccountDirectory(base, CurrentAccount());
  if (dir.empty()) dir = base;
  return ArcJournalPath(dir);
}

// Collects Arc Spaces that seem to have been migrated before, from the record and from matching
// names. The result makes StartArcMigration ask for confirmation; it does not remove anything from
// the plan.
std::set<std::string> IxoCoordinatorArcMigration::ArcSpacesAlreadyMigrated(
    const std::vector<ArcSpace>& spaces, const IxoArcMigrationPlan& full_plan) {
  std::set<std::string> ids;
  IxoSpaceManager* manager = host().services().space_manager().manager();
  // With no more than one Space in the client, nothing is taken for migrated, whatever the record
  // says.
  if (!manager || manager->spaces.size() <= 1) return ids;
  std::string text;
  if (TryReadFileToString(ArcMigrationRecordPath(host().user_data_dir(), CurrentAccount()), &text)) {
    for (const std::string& raw : Split(text, '\n')) {
      std::vector<std::string> fields;
      for (const std::string& field : Split(raw, '\t')) {
        if (!TrimAscii(field).empty()) fields.push_back(TrimAscii(field));
      }
      // A line in the older format marks all the Arc Spaces, so the match by name below could add
      // nothing.
      if (!fields.empty() && (fields.size() < 3 || fields[2] != "v2")) {
        return ArcSpacesInRecord(text, spaces);
      }
    }
    ids = ArcSpacesInRecord(text, spaces);
  }
  const std::vector<ProfileEntry> visible = host().services().profiles().ListVisibleProfiles();
  for (const IxoArcProfilePlan& entry : full_plan.profiles) {
    for (const ProfileEntry& client : visible) {
      // A client profile "Work 2" stands for the Arc label "Work". Within it, an Arc Space counts
      // as migrated if a Space there has exactly its name.
      if (!ClientNameMatchesLabel(client.name, entry.label)) continue;
      for (const IxoSpace& space : manager->spaces) {
        if (space.profileId != client.id) continue;
        for (const ArcSpace& arc : entry.spaces) {
          if (arc.name == space.name) ids.insert(arc.id);
        }
      }
    }
  }
  return ids;
}

// Reads Arc's data, the client's profiles and Spaces, and the journal into a new snapshot. The out
// parameter is filled when the result is kStarted and is otherwise left untouched, apart from the
// nested call after an unreadable journal, which follows the same rule.
IxoMigrationStartResult IxoCoordinatorArcMigration::RevalidateArcMigration(
    const std::string& account_id, HWND owner, IxoMigrationSnapshot* out) {
  const IxoMigrationStartResult allowed = CheckArcMigrationAllowed(account_id, owner);
  if (allowed != IxoMigrationStartResult::kStarted) return allowed;
  IxoMigrationSnapshot snapshot;
  ArcSidebar sidebar;
  const ArcLoadResult loaded = LoadArcSidebar(
      WideToUtf8(T("oobe.importBrowserData.arc.untitledSpaceName")), &sidebar);
  if (loaded == ArcLoadResult::kNoDataFolder) {
    Message(LiveOwner(owner), T("app.browserMigration.win.notFound").c_str());
    return IxoMigrationStartResult::kUnavailable;
  }
  if (loaded != ArcLoadResult::kLoaded) {
    Message(LiveOwner(owner),
            I18nFormat("app.browserMigration.pick.unreadable", {L"Arc"}).c_str());
    return IxoMigrationStartResult::kUnavailable;
  }
  snapshot.spaces = std::move(sidebar.spaces);
  snapshot.topApps = std::move(sidebar.topApps);
  snapshot.arcProfiles = ReadLocalStateProfiles(BrowserKind::kArc);
  snapshot.namesInUse = ArcMigrationNamesInUse();
  snapshot.accountId = CurrentAccount();

  const std::wstring path = ArcMigrationJournalPath();
  // Without a path there is no journal to resume, and the snapshot goes on with an empty one.
  if (!path.empty()) {
    switch (LoadArcJournal(path, &snapshot.journal)) {
      case IxoArcJournalLoadResult::kReadError:
        Message(LiveOwner(owner), T("app.browserMigration.journal.busy").c_str());
        return IxoMigrationStartResult::kUnavailable;
      // Refused without touching it, so that a journal in a newer format is not overwritten.
      case IxoArcJournalLoadResult::kNewer:
        Message(LiveOwner(owner), T("app.browserMigration.journal.newer").c_str());
        return IxoMigrationStartResult::kUnavailable;
      case IxoArcJournalLoadResult::kUnreadable:
        return OnUnreadableJournal(account_id, owner, path, out);
      // An earlier run left its journal, so this one carries on from it.
      case IxoArcJournalLoadResult::kLoaded:
        snapshot.resume = true;
        break;
      // The usual first run: nothing to resume, and no message.
      case IxoArcJournalLoadResult::kMissing:
        break;
    }
  }
  (void)ReservedTargetIds(&snapshot.journal, ArcMigrationProfileIds(),
                          [this](const std::string& id) { return ArcMigrationProfileInUse(id); });
  // Leaves out agent-only profiles, as ArcMigrationProfiles does, and notes the Spaces that each
  // remaining profile has.
  for (const auto& [id, name] : ArcMigrationProfiles()) {
    snapshot.clientProfiles[id] = name;
    snapshot.clientProfileSpaces[id] = ArcMigrationProfileSpaces(id);
  }
  if (IxoSpaceManager* manager = host().services().space_manager().manager()) {
    for (const IxoSpace& space : manager->spaces) {
      // A Space counts when both the manager and the local store know it, the same test
      // ArcMigrationSpaceExists makes.
      if (host().local_store().FindSpace(space.id)) snapshot.clientSpaceIds.insert(space.id);
    }
  }
  // A resumed run knows its own progress from the journal, so the question about an earlier
  // migration is left for runs without one.
  if (!snapshot.resume) {
    snapshot.alreadyMigrated = ArcSpacesAlreadyMigrated(
        snapshot.spaces, BuildFullArcMigrationPlan(snapshot.spaces, snapshot.topApps,
                                                   snapshot.arcProfiles, snapshot.namesInUse));
  }
  *out = std::move(snapshot);
  return IxoMigrationStartResult::kStarted;
}

IxoMigrationStartResult IxoCoordinatorArcMigration::OnUnreadableJournal(
    const std::string& account_id, HWND owner, const std::wstring& path,
    IxoMigrationSnapshot* out) {
  // No prompt may open inside the call; OpenArcMigration posts a step that asks again.
  if (PromptsFollowCall()) return IxoMigrationStartResult::kAsksAfterCall;
  const int answer =
      ShowPrompt(LiveOwner(owner), T("app.browserMigration.title").c_str(),
                 T("app.browserMigration.journal.unreadable").c_str(),
                 {Primary("app.browserMigration.journal.startOverButton"),
                  Secondary("app.browserMigration.rerun.cancelButton")},
                 -1, 1);
  // Button 0 starts over; any other answer, closing the prompt included, leaves the journal where
  // it is.
  if (answer != 0) return IxoMigrationStartResult::kCancelled;
  // Account, owner and running imports may have changed while the prompt was open, so the checks
  // run again.
  const IxoMigrationStartResult allowed = CheckArcMigrationAllowed(account_id, owner);
  if (allowed != IxoMigrationStartResult::kStarted) return allowed;
  if (ArcMigrationJournalPath() != path) return RevalidateArcMigration(account_id, owner, out);
  IxoArcJournal scratch;
  // The file may have become readable in the meantime. Reading it again keeps a good journal from
  // being set aside.
  if (LoadArcJournal(path, &scratch) != IxoArcJournalLoadResult::kUnreadable) {
    return RevalidateArcMigration(account_id, owner, out);
  }
  if (!SetAsideArcJournal(path)) {
    Message(LiveOwner(owner), T("app.browserMigration.journal.busy").c_str());
    return IxoMigrationStartResult::kUnavailable;
  }
  LOG(INFO) << "[ArcMigration] the unreadable journal was set aside";
  // Starts the check over, now that the unreadable journal is out of the way.
  return RevalidateArcMigration(account_id, owner, out);
}

void IxoCoordinatorArcMigration::PushArcMigrationPreview(HWND window,
                                                         IxoMigrationSnapshot snapshot) {
  IxoMigrationWindow* open = IxoMigrationWindow::Current();
  // The snapshot goes to the window that asked, and is dropped if that one was closed or replaced
  // by another.
  if (open && open->hwnd() == window) open->UpdateSnapshot(std::move(snapshot));
}

// --- Starting -----------------------------------------------------------------------

IxoMigrationStartResult IxoCoordinatorArcMigration::StartArcMigration(
    IxoMigrationSelection selection, IxoMigrationSnapshot preview, HWND window, HWND owner) {
  // The plan as the person saw it in the preview. It is compared with one from fresh data further
  // down, so it is built from the preview's snapshot alone.
  const IxoArcMigrationPlan first = BuildArcMigrationPlan(
      preview.spaces, preview.topApps, preview.arcProfiles, preview.namesInUse, selection.spaceIds);

  bool skip_cookies = false;
  // Asks until no cookie store of the chosen profiles is locked or the person decides. Answer 0
  // checks the locks again, 1 goes on without cookies, and anything else cancels.
  for (;;) {
    int locked = 0;
    for (const IxoArcProfilePlan& profile : first.profiles) {
      if (IsCookieStoreLocked(BrowserKind::kArc, profile.arcProfile)) ++locked;
    }
    if (locked == 0) break;
    if (PromptsFollowCall()) return IxoMigrationStartResult::kAsksAfterCall;
    LOG(INFO) << "[ArcMigration] Arc's cookie store is locked for " << locked
              << " profile(s): asking to quit Arc";
    const int answer = ShowPrompt(
        LiveOwner(owner), T("app.browserMigration.win.arcOpen.title").c_str(),
        T("app.browserMigration.win.arcOpen.message").c_str(),
        {Primary("oobe.importBrowserData.windows.cookiesLocked.retryButton"),
         Secondary("oobe.importBrowserData.windows.cookiesLocked.withoutCookiesButton"),
         Secondary("prompt.cancel")},
        0, 2);
    if (answer == 0) continue;
    if (answer == 1) {
      LOG(INFO) << "[ArcMigration] the user chose to migrate without cookies";
      skip_cookies = true;
      break;
    }
    LOG(INFO) << "[ArcMigration] cancelled: Arc is still running";
    return IxoMigrationStartResult::kCancelled;
  }

  IxoMigrationSnapshot fresh;
  // Arc's data and the client may have changed since the preview, above all while the person was
  // quitting Arc, so everything is read once more.
  const IxoMigrationStartResult revalidated =
      RevalidateArcMigration(preview.accountId, owner, &fresh);
  if (revalidated != IxoMigrationStartResult::kStarted) return revalidated;
  // Fits the selection to the Spaces that exist now, before the second plan is built from it.
  const IxoMigrationSelection pruned = PruneMigrationSelection(selection, fresh.spaces);
  IxoArcMigrationPlan plan = BuildArcMigrationPlan(fresh.spaces, fresh.topApps, fresh.arcProfiles,
                                                   fresh.namesInUse, pruned.spaceIds);
  // Stale if nothing is left to migrate, the plan differs, the default choice of Spaces differs,
  // or the summary of what would be created or reused differs. The last one catches changes in the
  // client that leave the plan itself equal.
  const bool stale =
      plan.profiles.empty() || !SameArcMigrationPlan(plan, first) ||
      DefaultMigrationSelection(preview.spaces).spaceIds !=
          DefaultMigrationSelection(fresh.spaces).spaceIds ||
      SummarizeArcMigrationPlan(first, preview.journal, preview.clientProfiles,
                                preview.clientSpaceIds, preview.clientProfileSpaces) !=
          SummarizeArcMigrationPlan(plan, fresh.journal, fresh.clientProfiles,
                                    fresh.clientSpaceIds, fresh.clientProfileSpaces);
  if (stale) {
    // Shows the fresh state in the preview and starts nothing, so the person can decide again on
    // what is true now.
    PushArcMigrationPreview(window, std::move(fresh));
    return IxoMigrationStartResult::kStale;
  }
  // Taken out of the snapshot, because the migration will own it. The copy sent back to the
  // preview further down gets it again.
  IxoArcJournal journal = std::move(fresh.journal);
  fresh.journal = IxoArcJournal();

  if (fresh.AnyAlreadyMigrated(pruned.spaceIds)) {
    if (PromptsFollowCall()) return IxoMigrationStartResult::kAsksAfterCall;
    const int answer = ShowPrompt(
        LiveOwner(owner), I18nFormat("app.browserMigration.rerun.title", {L"Arc"}).c_str(),
        T("app.browserMigration.rerun.message").c_str(),
        {Primary("app.browserMigration.rerun.confirmButton"),
         Secondary("app.browserMigration.rerun.cancelButton")},
        -1, 1);
    if (answer != 0) {
      LOG(INFO) << "[ArcMigration] the user kept the earlier migration";
      return IxoMigrationStartResult::kCancelled;
    }
    // The confirmation prompt gave time for a switch of account or another import, so the
    // conditions are checked again.
    const IxoMigrationStartResult again = CheckArcMigrationAllowed(preview.accountId, owner);
    if (again != IxoMigrationStartResult::kStarted) return again;
    IxoMigrationSnapshot copy = fresh;
    // A profile created during the prompt may have taken a planned name. The plan is rebuilt with
    // the present names, and a difference sends the person back to the preview.
    copy.namesInUse = ArcMigrationNamesInUse();
    IxoArcMigrationPlan third = BuildArcMigrationPlan(copy.spaces, copy.topApps, copy.arcProfiles,
                                                      copy.namesInUse, pruned.spaceIds);
    if (third.profiles.empty() || !SameArcMigrationPlan(third, plan)) {
      copy.journal = journal;
      PushArcMigrationPreview(window, std::move(copy));
      return IxoMigrationStartResult::kStale;
    }
    plan = std::move(third);
  }

  // Built at the first start and kept for later runs, so the steps test migration_ for null before
  // using it.
  if (!migration_) migration_ = std::make_unique<IxoArcMigration>(*this);
  // Set before Start, because ArcMigrationSaveJournal compares it with the current account and
  // would refuse a save made during Start.
  migration_account_ = CurrentAccount();
  if (!migration_->Start(std::move(plan), std::move(journal))) return IxoMigrationStartResult::kBusy;
  // The import reads these two from a queued step, so setting them after Start is early enough,
  // and a refused start does not change them.
  migration_history_limit_ = pruned.historyLimit;
  migration_skip_cookies_ = skip_cookies;
  host().NotifyListeners(0);
  return IxoMigrationStartResult::kStarted;
}

// --- The delegate -------------------------------------------------------------------

void IxoCoordinatorArcMigration::PostArcMigrationStep(Step step) {
  // The timer is armed when the queue goes from empty to filled; further steps join the same
  // batch.
  const bool was_empty = steps_.empty();
  steps_.push_back(std::move(step));
  if (was_empty && !ArmTimer(kTimerSteps, 1)) {
    LOG(ERROR) << "[ArcMigration] no message window to post a step to";
  }
}

void IxoCoordinatorArcMigration::RunArcMigrationSteps() {
  // The batch is swapped out first. A step posted while another runs lands in the empty queue,
  // arms the timer and waits for the next round, so the loop never walks a queue that is being
  // changed.
  std::deque<Step> batch;
  batch.swap(steps_);
  for (Step& step : batch) step();
}

// Queues the creation with its own kind, so that its end can be told apart from other creations.
// The answer comes back through ProfileCreated.
void IxoCoordinatorArcMigration::ArcMigrationRequestProfile(const std::string& name) {
  PostArcMigrationStep([this, name] {
    if (!migration_) return;
    PendingProfileCreation request;
    request.name = name;
    request.kind = kCreationArcMigration;
    host().QueueProfileCreation(std::move(request));
  });
}

// Copies name and id into the step, since the caller's strings may be gone by the time it runs.
void IxoCoordinatorArcMigration::ProfileCreated(const std::string& name,
                                                const std::string& profile_id) {
  PostArcMigrationStep([this, name, profile_id] {
    if (migration_) migration_->OnProfileCreated(name, profile_id);
  });
}

std::vector<std::pair<std::string, std::string>> IxoCoordinatorArcMigration::ArcMigrationProfiles() {
  std::vector<std::pair<std::string, std::string>> profiles;
  for (const ProfileEntry& profile : host().services().profiles().ListVisibleProfiles()) {
    // Agent-only profiles are no target for a migration, and ArcMigrationCreateSpace refuses them
    // as well.
    if (host().preferences().IsAgentOnlyProfile(profile.id, profile.name)) continue;
    profiles.emplace_back(profile.id, profile.name);
  }
  return profiles;
}

std::set<std::string> IxoCoordinatorArcMigration::ArcMigrationProfileIds() {
  std::set<std::string> ids;
  for (const ProfileEntry& profile : host().services().profiles().ListProfiles()) ids.insert(profile.id);
  return ids;
}

// True if anything in the client still needs the profile: an engine window, a requested window, a
// visible or hidden Space, or a pinned tab of the profile itself. RevalidateArcMigration passes it
// to ReservedTargetIds for the journal.
bool IxoCoordinatorArcMigration::ArcMigrationProfileInUse(const std::string& profile_id) {
  // An engine window on it, or one asked for, keeps it as much as a Space.
  EngineWindowCache& windows = host().window_cache();
  for (ixo_framework::WindowId id : windows.WindowIds()) {
    const ixo_framework::WindowSnapshot* window = windows.Find(id);
    if (window && window->profile == profile_id && !profile_id.empty()) return true;
  }
  if (!profile_id.empty() && host().shell_table().PendingRequestProfiles().count(profile_id)) return true;
  if (IxoSpaceManager* manager = host().services().space_manager().manager()) {
    for (const IxoSpace& space : manager->spaces) {
      if (space.profileId == profile_id) return true;
    }
    for (const IxoSpace& space : manager->hiddenSpaces) {
      if (space.profileId == profile_id) return true;
    }
  }
  for (const auto& [guid, item] : host().local_store().items()) {
    // A pinned tab without a Space belongs to its profile. A missing profile id is compared as the
    // empty string.
    if (item.type == kItemPinnedTab && !item.spaceId &&
        item.profileId.value_or(std::string()) == profile_id) {
      return true;
    }
  }
  return false;
}

// Lists visible Spaces first and hidden ones after them; without a manager the list is empty.
std::vector<std::string> IxoCoordinatorArcMigration::ArcMigrationProfileSpaces(
    const std::string& profile_id) {
  std::vector<std::string> ids;
  if (IxoSpaceManager* manager = host().services().space_manager().manager()) {
    for (const IxoSpace& space : manager->spaces) {
      if (space.profileId == profile_id) ids.push_back(space.id);
    }
    for (const IxoSpace& space : manager->hiddenSpaces) {
      if (space.profileId == profile_id) ids.push_back(space.id);
    }
  }
  return ids;
}

// The Space must be known to the manager, sit on the expected profile and be present in the local
// store. One that was moved to another profile therefore does not count.
bool IxoCoordinatorArcMigration::ArcMigrationSpaceExists(const std::string& space_id,
                                                         const std::string& profile_id) {
  IxoSpaceManager* manager = host().services().space_manager().manager();
  const IxoSpace* space = manager ? manager->FindSpace(space_id) : nullptr;
  return space && space->profileId == profile_id && host().local_store().FindSpace(space_id);
}

// Adds the Space to the manager, saves at once and reports whether it reached the local store. On
// failure the manager is put back as it was, so the migration can rely on the answer.
bool IxoCoordinatorArcMigration::ArcMigrationCreateSpace(const std::string& space_id,
                                                         const std::string& name,
                                                         const std::string& profile_id,
                                                         const std::string& icon,
                                                         const std::string& theme) {
  IxoSpaceManager* manager = host().services().space_manager().manager();
  // An id already in use is refused, so an existing Space is never replaced.
  if (!manager || profile_id.empty() || space_id.empty() || manager->FindSpace(space_id)) {
    return false;
  }
  if (host().preferences().IsAgentOnlyProfile(profile_id,
                                          host().services().profiles().ProfileNameById(profile_id))) {
    return false;
  }
  IxoSpace space;
  space.id = space_id;
  space.name = name;
  space.profileId = profile_id;
  // An icon reference the client does not know gives way to a random glyph.
  space.iconName = IsValidIconRef(icon) ? icon : RandomGlyphIcon();
  space.themeId.clear();
  space.colorHex = theme.empty() ? std::string() : ThemeAccentHex(theme);
  manager->spaces.push_back(std::move(space));
  // Saved now and not deferred, because the next line looks in the local store for the result.
  host().SaveStoreNow(kStoreSpaces);
  bool landed = host().local_store().FindSpace(space_id) != nullptr;
  if (landed) {
    if (!theme.empty()) {
      // The theme is set once the Space has landed; the palettes are rebuilt after it, so that
      // they take the new theme in.
      host().services().space_manager().SetSpaceTheme(space_id, theme, -1);
      host().services().space_manager().RebuildPalettes();
    }
  } else {
    // The Space did not reach the store. Left in the manager, it would show up in the windows
    // without being saved.
    manager->spaces.erase(std::remove_if(manager->spaces.begin(), manager->spaces.end(),
                                         [&](const IxoSpace& s) { return s.id == space_id; }),
                          manager->spaces.end());
  }
  // Sent in both cases, after the list has its final content.
  manager->Notify(IxoSpaceManager::kSpacesChanged);
  return landed;
}

// Looks in Chromium's Local State file for the profile's entry under profile.info_cache. A
// missing, unreadable or malformed file counts as not saved yet, and the poll simply asks again.
bool IxoCoordinatorArcMigration::ArcMigrationProfilePersisted(const std::string& profile_id) {
  if (profile_id.empty() || host().user_data_dir().empty()) return false;
  std::string text;
  if (ReadFileToString(host().user_data_dir() + L"\\Local State", &text) != FileReadStatus::kOk) {
    return false;
  }
  const std::optional<base::DictValue> state = ParseJsonDict(text, 0, 200);
  const base::DictValue* cache = state ? state->FindDictByDottedPath("profile.info_cache") : nullptr;
  // Looked up as a plain key and not as a dotted path, so a dot in the profile id would not split
  // it.
  return cache && cache->FindDict(profile_id);
}

void IxoCoordinatorArcMigration::ArcMigrationAwaitPersisted(const std::string& profile_id) {
  awaited_profile_ = profile_id;
  await_ticks_ = 0;
  // Without a timer no poll would ever come, so the failure is posted as the answer and the
  // migration does not wait for ever.
  if (!ArmTimer(kTimerPersisted, 250)) {
    LOG(ERROR) << "[ArcMigration] no message window to wait on";
    PostArcMigrationStep([this, profile_id] {
      if (migration_) migration_->OnProfilePersisted(profile_id, false);
    });
  }
}

// Ends the wait when the profile is saved, the ticks run out or the account has changed. A changed
// account ends it at the first tick, with not saved as the answer.
void IxoCoordinatorArcMigration::PollArcMigrationPersisted() {
  const std::string profile = awaited_profile_;
  const bool same_account = migration_account_ == CurrentAccount();
  bool saved = same_account && ArcMigrationProfilePersisted(profile);
  if (!saved) {
    ++await_ticks_;
    // Returning here leaves the timer running for the next tick. The 240th failed tick falls
    // through and reports the failure.
    if (await_ticks_ < kPersistedTicks && same_account) return;
  }
  KillTimerId(kTimerPersisted);
  // Timer and name are cleared before the migration is told, since its reply may start a wait for
  // the next profile, which must not be wiped out.
  awaited_profile_.clear();
  LOG(INFO) << "[ArcMigration] profile " << profile
            << (saved ? " saved by Chromium" : " not saved in time");
  if (migration_) migration_->OnProfilePersisted(profile, saved);
}

// Hands the journal to the writer and returns; true means queued, not written. The outcome reaches
// the migration later through CollectArcJournalWrites, matched by seq.
bool IxoCoordinatorArcMigration::ArcMigrationSaveJournal(const IxoArcJournal& journal,
                                                         uint64_t seq) {
  // ArcMigrationJournalPath follows the current account, so a save after a switch would land in
  // the wrong account's directory.
  if (migration_account_ != CurrentAccount()) {
    LOG(WARNING) << "[ArcMigration] the account changed: stopping";
    return false;
  }
  const std::wstring path = ArcMigrationJournalPath();
  if (path.empty() || !ControlWindow() || !EnsureArcJournalWriter()) return false;
  writer_->Enqueue(path, journal, seq);
  // A second way to the results, in case the writer's posted notice does not arrive.
  ArmTimer(kTimerJournal, 1000);
  return true;
}

// Creates the writer once and keeps it for later saves. It needs a live control window, whose
// handle the notice keeps by value.
bool IxoCoordinatorArcMigration::EnsureArcJournalWriter() {
  HWND window = ControlWindow();
  if (!window) return false;
  if (writer_) return true;
  writer_ = std::make_unique<IxoArcJournalWriter>(
      [window] {
        // Tries up to 50 times with 20 ms between, about one second in all, and stops at once when
        // the window is gone. That rides out a message queue that is full for a moment.
        for (int attempt = 0; attempt < 50; ++attempt) {
          if (PostMessageW(window, kJournalNotice, 0, 0)) return;
          if (GetLastError() == ERROR_INVALID_WINDOW_HANDLE || !IsWindow(window)) return;
          Sleep(20);
        }
        LOG(ERROR) << "[ArcMigration] journal notice not posted";
      },
      journal_write_);
  return true;
}

// Takes the finished writes and tells the migration about each. It may find nothing, as both the
// posted notice and the timer ask for collection.
void IxoCoordinatorArcMigration::CollectArcJournalWrites() {
  if (!writer_) return;
  // Once no migration is running, the regular collection is no longer needed.
  if (!migration_ || !migration_->IsRunning()) KillTimerId(kTimerJournal);
  const int32_t lifecycle = host().lifecycle();
  const bool stopping = migration_account_ != CurrentAccount() ||
                        lifecycle == static_cast<int32_t>(Lifecycle::kClosing) ||
                        lifecycle == static_cast<int32_t>(Lifecycle::kFlushed);
  if (stopping) LOG(WARNING) << "[ArcMigration] account changed or closing: stopping";
  for (const IxoArcJournalWriter::Result& result : writer_->TakeResults()) {
    // Sequence 0 marks the write made by SettleArcMigrationHistory, which no migration waits for.
    if (result.seq == 0) continue;
    // While stopping, even a write that succeeded is reported as failed, so the migration does not
    // go on to its next step.
    if (migration_) migration_->OnJournalWritten(result.seq, result.ok && !stopping);
  }
}

// Without a writer nothing can be pending, so the answer is true at once.
bool IxoCoordinatorArcMigration::WaitJournalIdle(uint32_t timeout_ms) {
  return !writer_ || writer_->WaitIdle(timeout_ms);
}

LocalStore* IxoCoordinatorArcMigration::ArcMigrationLocalStore() { return &host().local_store(); }

void IxoCoordinatorArcMigration::ArcMigrationOpenWindow(const std::string& profile_id,
                                                        const std::string& space_id) {
  PostArcMigrationStep([this, profile_id, space_id] {
    // The migration may have stopped waiting, or moved on to another Space, before this step ran;
    // opening a window then would be pointless.
    if (!migration_ || space_id != migration_->AwaitedWindowSpaceId()) return;
    if (!host().framework() || host().access_mode() == 0) {
      // Window id 0 tells the migration that no window came; the failed request and the timeout
      // below use the same answer.
      migration_->OnWindowOpened(space_id, 0);
      return;
    }
    WindowRequest request;
    request.kind = WindowRequestKind::kSpaceBrowser;
    request.space_id = space_id;
    request.profile_id = profile_id;
    request.arc_migration = true;
    request.background = true;
    LOG(INFO) << "[ArcMigration] opening a window for the browser data";
    // Armed before the request, so that a window arriving during the call finds the 30-second
    // timer to stop. Armed afterwards, it would go on running and report a timeout.
    ArmTimer(kTimerDataWindow, 30000);
    if (!controller_.window_hosting().RequestSpaceBrowser(std::move(request), /*on_its_way=*/nullptr)) {
      KillTimerId(kTimerDataWindow);
      migration_->OnWindowOpened(space_id, 0);
    }
  });
}

// The wait is over as soon as the window is there, so the timer stops here and not in the step
// that passes the id on.
void IxoCoordinatorArcMigration::NoteArcMigrationWindow(int64_t window,
                                                        const std::string& space_id) {
  KillTimerId(kTimerDataWindow);
  PostArcMigrationStep([this, window, space_id] {
    if (migration_) migration_->OnWindowOpened(space_id, window);
  });
}

void IxoCoordinatorArcMigration::OnArcMigrationWindowTimeout() {
  if (!migration_) return;
  const std::string key = migration_->AwaitedWindowSpaceId();
  // An empty id means the migration no longer waits for a window, so a late tick changes nothing.
  if (key.empty()) return;
  LOG(WARNING) << "[ArcMigration] the browser-data window never came";
  migration_->OnWindowOpened(key, 0);
}

// Chooses the data types and starts the import from a queued step. The two flags split history
// from the rest: history alone gives just history, and the others alone give everything but
// history.
void IxoCoordinatorArcMigration::ArcMigrationImportData(int64_t window_id,
                                                        const std::string& profile_id,
                                                        const std::string& space_id,
                                                        const std::string& arc_profile,
                                                        bool import_history, bool import_others) {
  PostArcMigrationStep([=, this] {
    if (!migration_ || !migration_->IsRunning()) return;
    std::vector<ImportDataType> types;
    for (ImportDataType type : AvailableImportDataTypes(BrowserKind::kArc)) {
      // The migration writes bookmarks into the Spaces itself and counts them in its report;
      // importing them here would bring them in twice.
      if (type == ImportDataType::kBookmarks) continue;
      if (type == ImportDataType::kCookies && migration_skip_cookies_) continue;
      if (!import_others && type != ImportDataType::kHistory) continue;
      if (!import_history && type == ImportDataType::kHistory) continue;
      types.push_back(type);
    }
    // With nothing to import, the migration is told of success, as there is no import whose end
    // could report it.
    if (types.empty()) {
      PostArcMigrationStep([this] {
        if (migration_) migration_->OnDataImported(true, true, false);
      });
      return;
    }
    if (!StartArcImport(window_id, profile_id, space_id, arc_profile, types)) {
      LOG(WARNING) << "[ArcMigration] the Arc import did not start";
      PostArcMigrationStep([this] {
        // A refused start has no end to report either, so the failure is posted in its place, with
        // started set to false.
        if (migration_) migration_->OnDataImported(false, false, false);
      });
    }
  });
}

void IxoCoordinatorArcMigration::NoteArcMigrationImportDone(bool ok, bool started,
                                                            bool cookies_skipped) {
  PostArcMigrationStep([=, this] {
    if (migration_) migration_->OnDataImported(ok, started, cookies_skipped);
  });
}

// Asks whether the profile has any visit before the given time. The answer goes to the migration
// as found, empty or no answer, the last one also after ten seconds of silence.
void IxoCoordinatorArcMigration::ArcMigrationProbeHistory(const std::string& profile_id,
                                                          double since_seconds) {
  const uint64_t probe = ++history_probe_seq_;
  ArmTimer(kTimerHistoryProbe, 10000);
  IxoHistoryQuery query;
  query.kind = "visits";
  query.begin = 0;
  // The end is never later than now: with a limit of 2000 and a clock at 1500, the query ends at
  // 1500.
  query.end = std::min(static_cast<double>(std::time(nullptr)), since_seconds);
  query.older = true;
  // One visit is enough to know that there is history.
  query.limit = 1;
  IxoHistoryService::Instance().Query(
      profile_id, query, [this, probe](const IxoHistoryResults& results) {
        int answer = kArcHistoryNoAnswer;
        if (results.status != 0) {
          LOG(WARNING) << "[ArcMigration] history probe status " << results.status;
        } else {
          answer = results.visits.empty() && results.groups.empty() ? kArcHistoryEmpty
                                                                    : kArcHistoryFound;
        }
        PostArcMigrationStep([this, probe, answer] {
          // The number has moved on if the probe timed out or a newer one was started, so this
          // answer is too late and is dropped.
          if (probe != history_probe_seq_) return;
          // Raising the number once more makes a second answer to the same probe stale.
          ++history_probe_seq_;
          KillTimerId(kTimerHistoryProbe);
          if (migration_) migration_->OnHistoryProbed(answer);
        });
      });
}

void IxoCoordinatorArcMigration::OnArcHistoryProbeTimeout() {
  // Makes an answer that still arrives stale, so the migration does not hear twice about one
  // probe.
  ++history_probe_seq_;
  LOG(WARNING) << "[ArcMigration] the history probe never answered";
  if (migration_) migration_->OnHistoryProbed(kArcHistoryNoAnswer);
}

// Closes nothing: the window opened for the import stays with the user, and the log notes it.
void IxoCoordinatorArcMigration::ArcMigrationReleaseWindow(int64_t window_id) {
  LOG(INFO) << "[ArcMigration] browser data imported; window " << window_id
            << " stays open on the profile's first Space";
}

// --- Progress, finish and report ------------------------------------------------------

void IxoCoordinatorArcMigration::ArcMigrationProgress(const IxoArcMigration::Progress& progress) {
  HWND owner = ToastOwner();
  if (!owner) return;
  // Shown for up to ten minutes, so the toast does not vanish during a long unit. Without a
  // visible shell free of the gate there is no toast, and the migration goes on without it.
  ShowToast(owner, &host().preferences().Palette(), T("app.browserMigration.run.heading"),
            ArcMigrationProgressText(progress), 600000);
}

void IxoCoordinatorArcMigration::ArcMigrationFinished(IxoArcMigration::Report report) {
  host().TrackDict("import", "browser_migration_finished", BrowserMigrationFinishedProps(report));
  // A run that created no profile adds no line to the record.
  if (report.profilesCreated > 0) RecordArcMigration(report);
  history_settle_profiles_ = report.pendingHistory;
  // The settling runs 15 seconds later, so it keeps the account of this run to compare with then.
  history_settle_account_ = migration_account_;
  if (!history_settle_profiles_.empty()) ArmTimer(kTimerSettleHistory, 15000);
  // Stored with its account, so ArcMigrationLastReport can withhold it from another one.
  last_report_account_ = migration_account_;
  last_report_ = ArcMigrationReportCounts(report);
  NotifyCallbacks(host().shell_table().shells());
  host().NotifyListeners(2);
  host().NotifyListeners(0);
  // After a switch of account the counts are kept, but neither the toast nor the report is shown.
  if (migration_account_ != CurrentAccount()) return;
  if (HWND owner = ToastOwner()) {
    ShowToast(owner, &host().preferences().Palette(), T("app.browserMigration.report.heading"),
              std::wstring(), 1500);
  }
  // The report opens a prompt, so it is posted and not shown inside the migration's call. The
  // account is compared again, as it may change before the step runs.
  PostArcMigrationStep([this, account = migration_account_, report = std::move(report)] {
    if (account == CurrentAccount()) ShowArcMigrationReport(report);
  });
}

// Gives an empty dictionary when the last report belongs to another account. The caller gets a
// copy and can change it freely.
base::DictValue IxoCoordinatorArcMigration::ArcMigrationLastReport() const {
  if (last_report_account_ != CurrentAccount()) return base::DictValue();
  return last_report_.Clone();
}

std::string IxoCoordinatorArcMigration::ArcMigrationLastReportJson() {
  std::string text;
  if (!WriteJson(ArcMigrationLastReport(), &text)) return "{}";
  return text;
}

// Reads the whole record, adds a line and writes it back in one replacement, so a failed write
// does not leave half a file. A missing record is normal and starts empty.
void IxoCoordinatorArcMigration::RecordArcMigration(const IxoArcMigration::Report& report) {
  const std::wstring path = ArcMigrationRecordPath(host().user_data_dir(), migration_account_);
  if (path.empty()) return;
  std::string text;
  const FileReadStatus read = ReadFileToString(path, &text);
  if (read != FileReadStatus::kOk && read != FileReadStatus::kMissing) {
    // Rewriting would lose the earlier lines.
    LOG(WARNING) << "[ArcMigration] could not record the migration";
    return;
  }
  if (read != FileReadStatus::kOk) text.clear();
  text += ArcMigrationRecordLine(report, UnixTimeMs());
  if (!WriteFileAtomic(path, text)) {
    LOG(WARNING) << "[ArcMigration] could not record the migration";
  }
}

void IxoCoordinatorArcMigration::ShowArcMigrationReport(const IxoArcMigration::Report& report) {
  IxoHostedShell* shell = controller_.windows().ForegroundShellWindow();
  HWND owner = shell ? shell->window_handle() : nullptr;
  IxoSpaceManager* manager = host().services().space_manager().manager();
  // The button to the first Space is offered if there is a window to switch and the Space still
  // exists.
  const bool go_to = shell && !report.firstSpaceId.empty() && manager &&
                     manager->FindSpace(report.firstSpaceId);
  std::vector<IxoPromptButton> buttons;
  if (go_to) {
    buttons.push_back({I18nFormat("app.browserMigration.report.goToSpaceButton",
                                  {Utf8ToWide(report.firstSpaceName)}),
                       kPromptButtonPrimary});
  }
  buttons.push_back({T("app.browserMigration.report.doneButton"),
                     go_to ? kPromptButtonSecondary : kPromptButtonPrimary});
  // The last argument is the index of the Done button: 1 when both buttons are there, 0 when it
  // stands alone.
  const int answer = ShowPrompt(owner, T("app.browserMigration.report.heading").c_str(),
                                ArcMigrationReportText(report).c_str(), buttons, 0,
                                static_cast<int>(buttons.size()) - 1);
  if (!go_to || answer != 0) return;
  // The prompt may have stayed open for long. The window, the manager and the Space are looked up
  // again, and the switch is dropped if one of them is gone.
  IxoHostedShell* now = controller_.windows().ForegroundShellWindow();
  manager = host().services().space_manager().manager();
  if (!now || !manager || !manager->FindSpace(report.firstSpaceId)) return;
  controller_.windows().SwitchWindowToSpace(host().ShellIdOf(now), report.firstSpaceId);
}

// Clears the history marks that a finished run left in the journal for its pending profiles. Any
// doubt ends it without a write, which leaves the journal as it was.
void IxoCoordinatorArcMigration::SettleArcMigrationHistory() {
  // The list is taken and emptied first, so a second tick finds nothing to do.
  std::vector<std::string> keys = std::move(history_settle_profiles_);
  history_settle_profiles_.clear();
  if (keys.empty()) return;
  const int32_t lifecycle = host().lifecycle();
  // A running migration writes the journal itself, and after a switch the path would lead to
  // another account's journal.
  if (IsRunning() || history_settle_account_ != CurrentAccount() ||
      lifecycle == static_cast<int32_t>(Lifecycle::kClosing) ||
      lifecycle == static_cast<int32_t>(Lifecycle::kFlushed)) {
    return;
  }
  const std::wstring path = ArcMigrationJournalPath();
  IxoArcJournal journal;
  if (path.empty() || LoadArcJournal(path, &journal) != IxoArcJournalLoadResult::kLoaded) return;
  bool changed = false;
  for (const std::string& key : keys) {
    auto it = journal.profiles.find(key);
    if (it == journal.profiles.end()) continue;
    // Just profiles whose data import is done and which still carry a time are changed. A value of
    // 0 means settled.
    if (it->second.data == IxoArcDataState::kDone && it->second.historyAt > 0) {
      it->second.historyAt = 0;
      changed = true;
    }
  }
  // A wait of zero asks whether the writer is idle now. If a write is still pending, the journal
  // read above may be out of date, and writing it back would undo newer progress.
  if (!changed || !EnsureArcJournalWriter() || !writer_->WaitIdle(0)) return;
  LOG(INFO) << "[ArcMigration] imported history settled on disk";
  // Sequence 0 keeps the result from being reported to a migration.
  writer_->Enqueue(path, std::move(journal), 0);
}

// The host passes the control timers' ticks here by id; an id that is not listed does nothing.
void IxoCoordinatorArcMigration::OnTimer(UINT id) {
  switch (id) {
    case kTimerSteps:
      RunArcMigrationSteps();
      break;
    case kTimerDataWindow:
      OnArcMigrationWindowTimeout();
      break;
    case kTimerPersisted:
      PollArcMigrationPersisted();
      break;
    case kTimerJournal:
      CollectArcJournalWrites();
      break;
    case kTimerHistoryProbe:
      OnArcHistoryProbeTimeout();
      break;
    case kTimerSettleHistory:
      SettleArcMigrationHistory();
      break;
    default:
      break;
  }
}

}  // namespace ixo_client
