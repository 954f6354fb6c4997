/*
 * Lets automation open, watch and drive the migration window, with each successful call answering
 * the same status dictionary, so a caller sees the effect of its step. Open and status answer at
 * once; drive may leave its reply pending until the window calls back. The handlers hold plain
 * pointers to the controller and the dispatcher.
 */
#include "ixo_verbs_migration.h"

#include <cstdint>
#include <memory>
#include <string>

#include "ixo_control_dispatcher.h"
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
    // The window's own state forms the base of the answer and goes in first, since assigning it
    // replaces the whole dictionary; the keys set afterwards override any of the same name.
    if (std::optional<base::DictValue> state = ParseJsonDict(window->AutomationState(), 0, 200)) {
      answer = std::move(*state);
    }
    answer.Set("hwnd", static_cast<double>(reinterpret_cast<intptr_t>(window->hwnd())));
  }
  answer.Set("open", window != nullptr);
  answer.Set("running", migration && migration->IsRunning());
  std::optional<base::DictValue> report =
      ParseJsonDict(migration ? migration->ArcMigrationLastReportJson() : "{}", 0, 200);
  // Without a migration the text is "{}", which parses to an empty dictionary, so "lastReport" is
  // left out and not sent empty.
  if (report && !report->empty()) answer.Set("lastReport", std::move(*report));
  return IxoVerbResult::Ok(std::move(answer));
}

IxoVerbResult Answer(IxoImportController& controller, const std::string& error) {
  if (!error.empty()) return IxoVerbResult::ErrorWithReason(IxoVerbErrorCode::kInvalidPayload, error);
  return MigrationStatus(controller);
}

}  // namespace

bool RegisterMigrationVerbs(IxoControlDispatcher& dispatcher, IxoImportController& controller) {
  IxoImportController* c = &controller;
  bool ok = RegisterRegistryVerb(dispatcher, "agentSpace.migration.open", [c](const IxoVerbContext&) {
    if (IxoCoordinatorArcMigration* migration = c->attached_migration()) migration->OpenArcMigration();
    return MigrationStatus(*c);
  });
  // The operator does not short-circuit, so a failed registration does not keep the later ones
  // from being tried, yet makes the result false.
  ok &= RegisterRegistryVerb(dispatcher, "agentSpace.migration.status",
                             [c](const IxoVerbContext&) {
                               return MigrationStatus(*c);
                             });
  // Held by the handler, which the dispatcher owns: a late answer finds it
  // expired once the dispatcher went.
  auto alive = std::make_shared<int>(0);
  IxoControlDispatcher* d = &dispatcher;
  ok &= RegisterRegistryVerb(
      dispatcher, "agentSpace.migration.drive", [c, d, alive](const IxoVerbContext& context) {
        IxoMigrationWindow* window = IxoMigrationWindow::Current();
        if (!window) return IxoVerbResult::ErrorWithReason(IxoVerbErrorCode::kInvalidPayload, "not_open");
        const std::string value = context.args.GetString("value");
        const std::string action = context.args.GetString("action");
        // Shared with the callback because the reply id is not known until the action has returned
        // and is written into this cell then.
        auto id = std::make_shared<int64_t>(0);
        IxoMigrationWindow::AnswerLater later = [c, d, id, weak = std::weak_ptr<int>(alive)](
                                                    const std::string& error) {
          if (weak.expired()) return;
          d->CompletePendingReply(*id, Answer(*c, error).ToJsonText());
        };
        const std::string error = window->AutomationAction(action, value, &later);
        // An empty callback means that the window has taken it and will answer later. If it is
        // still here, the action is finished and its error, or the status, goes back directly.
        if (!later) {
          *id = d->BeginPendingReply(false, false);
          return IxoVerbResult::Pending(static_cast<int32_t>(*id));
        }
        return Answer(*c, error);
      });
  return ok;
}

}  // namespace ixo_client
