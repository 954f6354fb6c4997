// The coordinator's browser-data import: opens the import window for the
// window the user looks at, runs one import at a time through the engine's
// importer, one source after another, lands the bookmarks it brings in the
// target Space and reports progress and the outcome. User-interface thread;
// owned by the import controller, which outlives every window it is given to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ixo_import_window.h"

namespace ixo_client {

class IxoHostedShell;
class IxoImportController;
class IxoImportControllerHost;

class IxoCoordinatorImport final : public IxoImportHost {
 public:
  explicit IxoCoordinatorImport(IxoImportController& controller) : controller_(controller) {}
  IxoCoordinatorImport(const IxoCoordinatorImport&) = delete;
  IxoCoordinatorImport& operator=(const IxoCoordinatorImport&) = delete;

  void OpenImportWindow();
  bool StartImport(const IxoImportRequest& request) override;
  bool IsImportBusy() override;
  // The engine finished one source; `browser_id` names it (null: none).
  void OnImportCompleted(const char* browser_id_or_null, bool success);
  // Quit: the window goes, an import under way is dropped with the process.
  void CloseWindow();
  // Sign-out: the window goes, and what an import under way brings is dropped
  // rather than landed in whichever account opens next.
  void EndWithSession();
  bool running() const { return job_.has_value(); }

 private:
  struct ImportJob {
    IxoImportRequest request;
    size_t nextIndex = 0;
    IxoImportKind currentSource = IxoImportKind::kChrome;
    bool sourceRunning = false;
    std::vector<IxoImportKind> failedSources;
    std::string errorCode;
    uint64_t startTick = 0;
    bool engineBookmarks = false;
    bool inEngineCall = false;
    bool syncDone = false;
    bool syncSuccess = false;
    bool anyAccepted = false;
    std::vector<IxoImportKind> cookiesSkipped;
    bool sessionEnded = false;
  };

  IxoHostedShell* ForegroundShell(int64_t* id) const;
  void RecordFailed(IxoImportKind kind);
  void AdvanceImport();
  void FinishImport();
  IxoImportControllerHost& host() const;

  IxoImportController& controller_;  // Not owned; owns this.
  std::optional<ImportJob> job_;
};

}  // namespace ixo_client
