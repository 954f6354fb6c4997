#include "ixo_verbs_site_preview.h"

#include <optional>
#include <string>

#include "ixo_coordinator_context.h"
#include "ixo_json_writer.h"
#include "ixo_preferences.h"
#include "ixo_settings_controller.h"
#include "ixo_shell_hover_cards.h"
#include "ixo_shell_table.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_site_preview_store.h"
#include "ixo_verb_registry.h"
#include "ixo_windows_controller.h"

namespace ixo_client {
namespace {

// The shell window presenting the engine window, with its shell id.
IxoShellWindow* ShellByKey(IxoWindowsController& windows, int64_t engine_window, int64_t* id) {
  ShellTable& shells = windows.context().shell_table;
  auto* shell = dynamic_cast<IxoShellWindow*>(shells.FindByKey(engine_window));
  if (shell) *id = shells.IdForKey(engine_window).value_or(0);
  return shell;
}

// The profile of the Space the window shows; "" for an incognito one.
std::string PreviewProfileOf(IxoWindowsController& windows, int64_t shell_id) {
  std::string profile;
  std::string space;
  if (!windows.SpaceAndProfileOfWindow(shell_id, &profile, &space)) return {};
  return profile;
}

std::string ShownCardUrl(IxoShellWindow& shell) {
  IxoShellHoverCards* cards = shell.hosts() ? shell.hosts()->hover_cards() : nullptr;
  return cards ? cards->ShownSiteCardUrl() : std::string();
}

IxoVerbResult State(IxoWindowsController& windows, const IxoVerbContext& c) {
  IxoSitePreviewStore* store = IxoSitePreviewStore::Instance();
  if (!store) return IxoVerbResult::ErrorNamed("not_ready");
  base::DictValue answer = store->StateJson();
  if (std::optional<int64_t> window = c.args.GetOptionalInt64("windowId")) {
    int64_t id = 0;
    IxoShellWindow* shell = ShellByKey(windows, *window, &id);
    if (!shell) return IxoVerbResult::Error(IxoVerbErrorCode::kWindowNotOpen);
    answer.Set("profile", PreviewProfileOf(windows, id));
    answer.Set("cardUrl", ShownCardUrl(*shell));
  }
  return IxoVerbResult::Ok(std::move(answer));
}

IxoVerbResult Inject(IxoWindowsController& windows, const IxoVerbContext& c) {
  IxoSitePreviewStore* store = IxoSitePreviewStore::Instance();
  if (!store) return IxoVerbResult::ErrorNamed("not_ready");
  int64_t id = 0;
  if (!ShellByKey(windows, c.args.GetInt64("windowId", 0), &id)) {
    return IxoVerbResult::Error(IxoVerbErrorCode::kWindowNotOpen);
  }
  const std::string profile = PreviewProfileOf(windows, id);
  const std::string url = c.args.GetString("url");
  if (profile.empty() || url.empty()) return IxoVerbResult::Error(IxoVerbErrorCode::kInvalidPayload);
  // No preview object stands for a query that failed.
  std::string text;
  if (const base::DictValue* preview = c.args.FindDict("preview")) {
    if (!WriteJson(*preview, &text)) return IxoVerbResult::Error(IxoVerbErrorCode::kInvalidPayload);
  }
  if (!store->Inject({profile, url}, text)) {
    return IxoVerbResult::Error(IxoVerbErrorCode::kInvalidPayload);
  }
  base::DictValue answer;
  answer.Set("profile", profile);
  return IxoVerbResult::Ok(std::move(answer));
}

IxoVerbResult SetSettings(IxoWindowsController& windows, IxoSettingsController& settings_window,
                          const IxoVerbContext& c) {
  SitePreviewSettings settings = windows.context().preferences.data().site_preview;
  settings.enabled = c.args.GetBool("enabled", settings.enabled);
  settings.gmail = c.args.GetBool("gmail", settings.gmail);
  settings.notion = c.args.GetBool("notion", settings.notion);
  settings.linear = c.args.GetBool("linear", settings.linear);
  settings.google_calendar = c.args.GetBool("googleCalendar", settings.google_calendar);
  settings.shows_dot = c.args.GetBool("showsDot", settings.shows_dot);
  settings_window.SetSitePreviewSettings(settings);
  return IxoVerbResult::Ok();
}

}  // namespace

void RegisterSitePreviewVerbs(IxoControlDispatcher& dispatcher, IxoWindowsController& windows,
                              IxoSettingsController& settings) {
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.sitePreview.state",
                             [&windows](const IxoVerbContext& c) { return State(windows, c); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.sitePreview.inject",
                             [&windows](const IxoVerbContext& c) { return Inject(windows, c); });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.sitePreview.setSettings",
                             [&windows, &settings](const IxoVerbContext& c) {
                               return SetSettings(windows, settings, c);
                             });
}

}  // namespace ixo_client
