// The coordinator's side of the Arc migration: offering, previewing, vetting
// and starting it, carrying out the migration object's requests on the
// control window's timers and steps, and its progress toast, record, report
// and telemetry. One object per coordinator, made by the neighbour set; it
// owns the migration object and the journal writer. UI thread, except the
// journal writer's notice.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ixo_arc_migration.h"
#include "ixo_arc_migration_access.h"
#include "ixo_arc_migration_journal.h"
#include "ixo_json_value.h"

namespace ixo_client {

class IxoHostedShell;
class IxoImportController;
class IxoImportControllerHost;

// The record of finished migrations: "ixo_arc_migrations" in the account's
// directory (the user-data directory without an account); empty when neither.
std::wstring ArcMigrationRecordPath(const std::wstring& user_data_dir,
                                    const std::string& account_id);
// One record line for a finished run, "\n" included.
std::string ArcMigrationRecordLine(const IxoArcMigration::Report& report, int64_t now_ms);
// The Arc Space ids the record names: every given Space for a line of an
// older format, else the "space:" fields of the "v2" lines.
std::set<std::string> ArcSpacesInRecord(const std::string& text,
                                        const std::vector<ArcSpace>& spaces);
// A client profile name that stands for the plan entry's label: equal when
// lower-cased, or the label, one space and digits ("work 2" for "Work").
bool ClientNameMatchesLabel(const std::string& client_name, const std::string& label);
// The report prompt's text.
std::wstring ArcMigrationReportText(const IxoArcMigration::Report& report);
// The progress toast's message.
std::wstring ArcMigrationProgressText(const IxoArcMigration::Progress& progress);
// "browser_migration_finished"'s properties.
base::DictValue BrowserMigrationFinishedProps(const IxoArcMigration::Report& report);
// The counts automation reads as "lastReport".
base::DictValue ArcMigrationReportCounts(const IxoArcMigration::Report& report);

class IxoCoordinatorArcMigration final : public IxoArcMigrationAccess,
                                         public IxoArcMigration::Delegate,
                                         public IxoMigrationHost {
 public:
  using Step = std::function<void()>;

  explicit IxoCoordinatorArcMigration(IxoImportController& controller);
  ~IxoCoordinatorArcMigration() override;
  IxoCoordinatorArcMigration(const IxoCoordinatorArcMigration&) = delete;
  IxoCoordinatorArcMigration& operator=(const IxoCoordinatorArcMigration&) = delete;

  // --- IxoArcMigrationAccess
  void WatchAccount() override { CollectArcJournalWrites(); }
  void OnTimer(UINT id) override;
  bool HasJournalWriter() const override { return writer_ != nullptr; }
  bool WaitJournalIdle(uint32_t timeout_ms) override;
  void NoteArcMigrationWindow(int64_t window, const std::string& space_id) override;
  void ProfileCreated(const std::string& name, const std::string& profile_id) override;
  bool IsRunning() const override { return migration_ && migration_->IsRunning(); }
  void CloseMigrationWindow() override;

  // The application menu's and the verb's entry: the preview window.
  void OpenArcMigration();
  // Arc's sidebar is there and no migration runs.
  bool CanOfferArcMigration();
  // An import the migration started ended: no source failed, some source
  // started, cookies were skipped for some source.
  void NoteArcMigrationImportDone(bool ok, bool started, bool cookies_skipped) override;
  // The counts of the last migration of the current account; "{}" for none.
  std::string ArcMigrationLastReportJson();

  // --- IxoMigrationHost
  IxoMigrationStartResult StartArcMigration(IxoMigrationSelection selection,
                                            IxoMigrationSnapshot preview, HWND window,
                                            HWND owner) override;

  // --- The driver's checks and reads.
  IxoMigrationStartResult CheckArcMigrationAllowed(const std::string& account_id, HWND owner);
  IxoMigrationStartResult RevalidateArcMigration(const std::string& account_id, HWND owner,
                                                 IxoMigrationSnapshot* snapshot);
  std::vector<std::string> ArcMigrationNamesInUse();
  std::wstring ArcMigrationJournalPath();
  std::set<std::string> ArcSpacesAlreadyMigrated(const std::vector<ArcSpace>& spaces,
                                                 const IxoArcMigrationPlan& full_plan);
  base::DictValue ArcMigrationLastReport() const;

  // --- IxoArcMigration::Delegate
  void ArcMigrationRequestProfile(const std::string& name) override;
  std::vector<std::pair<std::string, std::string>> ArcMigrationProfiles() override;
  bool ArcMigrationCreateSpace(const std::string& space_id, const std::string& name,
                               const std::string& profile_id, const std::string& icon,
                               const std::string& theme) override;
  bool ArcMigrationSpaceExists(const std::string& space_id, const std::string& profile_id) override;
  std::vector<std::string> ArcMigrationProfileSpaces(const std::string& profile_id) override;
  std::set<std::string> ArcMigrationProfileIds() override;
  bool ArcMigrationProfileInUse(const std::string& profile_id) override;
  bool ArcMigrationProfilePersisted(const std::string& profile_id) override;
  void ArcMigrationAwaitPersisted(const std::string& profile_id) override;
  bool ArcMigrationSaveJournal(const IxoArcJournal& journal, uint64_t seq) override;
  LocalStore* ArcMigrationLocalStore() override;
  void ArcMigrationOpenWindow(const std::string& profile_id, const std::string& space_id) override;
  void ArcMigrationImportData(int64_t window_id, const std::string& profile_id,
                              const std::string& space_id, const std::string& arc_profile,
                              bool import_history, bool import_others) override;
  void ArcMigrationProbeHistory(const std::string& profile_id, double since_seconds) override;
  void ArcMigrationReleaseWindow(int64_t window_id) override;
  void ArcMigrationProgress(const IxoArcMigration::Progress& progress) override;
  void ArcMigrationFinished(IxoArcMigration::Report report) override;

  // --- Steps and timers.
  void PostArcMigrationStep(Step step);
  void RunArcMigrationSteps();
  bool EnsureArcJournalWriter();
  void CollectArcJournalWrites();
  void PollArcMigrationPersisted();
  void OnArcMigrationWindowTimeout();
  void OnArcHistoryProbeTimeout();
  void SettleArcMigrationHistory();
  void RecordArcMigration(const IxoArcMigration::Report& report);
  void ShowArcMigrationReport(const IxoArcMigration::Report& report);

  IxoArcMigration* migration() { return migration_.get(); }
  // Replaces the journal's write, on the writer's thread, before the first
  // save: a test ends the process right after a chosen write, as a crash
  // at that step would.
  void set_journal_write_for_testing(IxoArcJournalWriter::Write write) {
    journal_write_ = std::move(write);
  }
  size_t queued_steps() const { return steps_.size(); }
  int32_t migration_history_limit() const { return migration_history_limit_; }
  bool migration_skip_cookies() const { return migration_skip_cookies_; }

 private:
  IxoImportControllerHost& host() const;
  HWND ControlWindow() const;
  bool ArmTimer(UINT id, UINT ms);
  void KillTimerId(UINT id);
  const std::string& CurrentAccount() const;
  HWND LiveOwner(HWND owner) const;
  HWND ForegroundShellHandle() const;
  HWND ToastOwner() const;
  IxoHostedShell* ShellOfWindow(HWND window) const;
  bool IsIncognitoShell(HWND window) const;
  IxoMigrationStartResult OnUnreadableJournal(const std::string& account_id, HWND owner,
                                              const std::wstring& path,
                                              IxoMigrationSnapshot* snapshot);
  void PushArcMigrationPreview(HWND window, IxoMigrationSnapshot snapshot);
  bool ImportRunning() const;
  bool StartArcImport(int64_t window_id, const std::string& profile_id,
                      const std::string& space_id, const std::string& arc_profile,
                      const std::vector<ImportDataType>& types);

  IxoImportController& controller_;  // Not owned; owns this.
  std::unique_ptr<IxoArcMigration> migration_;
  std::unique_ptr<IxoArcJournalWriter> writer_;
  IxoArcJournalWriter::Write journal_write_ = &SaveArcJournal;
  std::deque<Step> steps_;
  std::string migration_account_;
  int32_t migration_history_limit_ = kHistoryLimitRecent2000;
  bool migration_skip_cookies_ = false;
  std::string awaited_profile_;
  int32_t await_ticks_ = 0;
  uint64_t history_probe_seq_ = 0;
  base::DictValue last_report_;
  std::string last_report_account_;
  std::vector<std::string> history_settle_profiles_;
  std::string history_settle_account_;
};

}  // namespace ixo_client
