#include "ixo_verbs_migration.h"

#include <cstdint>
#include <string>

#include "ixo_import_controller.h"
#include "ixo_json_reader.h"
#include "ixo_migration_window.h"
#include "ixo_verb_registry.h"

namespace ixo_client {
namespace {

IxoVerbResult MigrationStatus(IxoImportController& controller) {
  IxoCoordinatorArcMigration* migration = controller.attached_migration();
  base::DictValue answer;
  IxoMigrationWindow* window = IxoMigrationWindow::Current();
  if (window) {
    if (std::optional<base::DictValue> state = ParseJsonDict(window->AutomationState(), 0, 200)) {
      answer = std::move(*state);
    }
    answer.Set("hwnd", static_cast<double>(reinterpret_cast<intptr_t>(window->hwnd())));
  }
  answer.Set("open", window != nullptr);
  answer.Set("running", migration && migration->IsRunning());
  std::optional<base::DictValue> report =
      ParseJsonDict(migration ? migration->ArcMigrationLastReportJson() : "{}", 0, 200);
  if (report && !report->empty()) answer.Set("lastReport", std::move(*report));
  return IxoVerbResult::Ok(std::move(answer));
}

}  // namespace

bool RegisterMigrationVerbs(IxoControlDispatcher& dispatcher, IxoImportController& controller) {
  IxoImportController* c = &controller;
  bool ok = RegisterRegistryVerb(dispatcher, "agentSpace.migration.open", [c](const IxoVerbContext&) {
    if (IxoCoordinatorArcMigration* migration = c->attached_migration()) migration->OpenArcMigration();
    return MigrationStatus(*c);
  });
  ok &= RegisterRegistryVerb(dispatcher, "agentSpace.migration.status",
                             [c](const IxoVerbContext&) {
                               return MigrationStatus(*c);
                             });
  ok &= RegisterRegistryVerb(
      dispatcher, "agentSpace.migration.drive", [c](const IxoVerbContext& context) {
        IxoMigrationWindow* window = IxoMigrationWindow::Current();
        if (!window) return IxoVerbResult::ErrorWithReason(IxoVerbErrorCode::kInvalidPayload, "not_open");
        const std::string value = context.args.GetString("value");
        const std::string action = context.args.GetString("action");
        const std::string error = window->AutomationAction(action, value);
        if (!error.empty()) {
          return IxoVerbResult::ErrorWithReason(IxoVerbErrorCode::kInvalidPayload, error);
        }
        return MigrationStatus(*c);
      });
  return ok;
}

}  // namespace ixo_client
