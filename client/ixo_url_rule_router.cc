#include "ixo_url_rule_router.h"

#include <exception>
#include <utility>

#include "ixo_i18n.h"
#include "ixo_json_value.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_prompt_variants.h"
#include "ixo_rule_text.h"
#include "ixo_space_kinds.h"
#include "ixo_text_conversion.h"
#include "ixo_url_rule_host.h"

namespace ixo_client {

using ixo_framework::WindowId;

IxoUrlRuleRouter::IxoUrlRuleRouter(IxoSpaceManagerService& spaces) : spaces_(spaces) {}

IxoUrlRuleRouter::~IxoUrlRuleRouter() { *alive_ = false; }

void IxoUrlRuleRouter::Create(ixo_framework::IxoFramework* framework, UrlRuleRouterHost* host,
                              std::function<void()> save) {
  Shutdown();
  framework_ = framework;
  host_ = host;
  rules_changed_ = std::move(save);
}

void IxoUrlRuleRouter::Shutdown() {
  queue_.clear();
  rules_changed_ = nullptr;
  framework_ = nullptr;
  host_ = nullptr;
}

// --- Rule list --------------------------------------------------------------------

void IxoUrlRuleRouter::NotifyRulesChanged() {
  if (rules_changed_) rules_changed_();
  if (host_) host_->PublishRules();
}

std::vector<IxoUrlRuleEntry> IxoUrlRuleRouter::RuleEntries() const {
  const IxoUrlRuleList* list = spaces_.url_rules();
  return list ? list->Entries() : std::vector<IxoUrlRuleEntry>();
}

void IxoUrlRuleRouter::AddRule(const std::string& space_id, const std::string& host,
                               const std::string& path_prefix, bool ask) {
  IxoUrlRuleList* list = spaces_.url_rules();
  if (list && list->AddUrlRule(space_id, host, path_prefix, ask)) NotifyRulesChanged();
}

void IxoUrlRuleRouter::UpdateRuleMatch(int index, const std::string& host,
                                       const std::string& path_prefix) {
  IxoUrlRuleList* list = spaces_.url_rules();
  if (list && list->UpdateUrlRuleMatch(index, host, path_prefix)) NotifyRulesChanged();
}

void IxoUrlRuleRouter::SetRuleTarget(int index, const std::string& space_id, bool ask) {
  IxoUrlRuleList* list = spaces_.url_rules();
  if (list && list->SetRuleTarget(index, space_id, ask)) NotifyRulesChanged();
}

void IxoUrlRuleRouter::RemoveRule(int index) {
  IxoUrlRuleList* list = spaces_.url_rules();
  if (list && list->RemoveRule(index)) NotifyRulesChanged();
}

void IxoUrlRuleRouter::ReplaceRules(const std::vector<IxoUrlRule>& rules) {
  IxoUrlRuleList* list = spaces_.url_rules();
  if (list && list->ReplaceUrlRules(rules)) NotifyRulesChanged();
}

void IxoUrlRuleRouter::DropRulesForSpace(const std::string& space_id) {
  IxoUrlRuleList* list = spaces_.url_rules();
  if (!list) return;
  list->RemoveRulesOfSpace(space_id);
  NotifyRulesChanged();
}

// --- The rules document -----------------------------------------------------------

std::string IxoUrlRuleRouter::BuildRulesDocument() {
  base::ListValue rules;
  if (const IxoUrlRuleList* list = spaces_.url_rules()) {
    int sort_order = 0;
    for (const IxoUrlRule& rule : list->rules()) {
      // A catch-all or oversized host from an older store or from sync would
      // route every page or stall each push; it never reaches the engine.
      if (rule.spaceId.empty() || IsAppRuleHost(rule.host) || !IsUsableRuleHost(rule.host)) {
        continue;
      }
      base::DictValue entry;
      entry.Set("spaceId", rule.spaceId);
      entry.Set("host", UrlRuleHostToAscii(rule.host));
      if (!rule.pathPrefix.empty()) entry.Set("pathPrefix", rule.pathPrefix);
      entry.Set("ask", rule.ask);
      entry.Set("sortOrder", sort_order++);
      rules.Append(std::move(entry));
    }
  }
  base::DictValue space_windows;
  if (host_) {
    for (const auto& [id, entry] : host_->RouterShellTable().shells()) {
      if (!entry.shell || entry.agent || entry.incognito) continue;
      const std::string current = entry.shell->CurrentSpaceId();
      const WindowId browser = entry.shell->ActiveBrowserId();
      if (IsIncognitoSpaceId(current) && browser != 0) {
        space_windows.Set(kIncognitoRuleTarget, static_cast<double>(browser));
        break;
      }
    }
  }
  base::DictValue document;
  document.Set("rules", std::move(rules));
  document.Set("spaceWindows", std::move(space_windows));
  std::string text;
  if (!WriteJson(document, &text)) return "{\"rules\":[],\"spaceWindows\":{}}";
  return text;
}

void IxoUrlRuleRouter::RulesJson() {
  if (!framework_) return;
  const std::string text = BuildRulesDocument();
  framework_->SetUrlRoutingRules(text.c_str());
}

// --- Routing ----------------------------------------------------------------------

void IxoUrlRuleRouter::RouteNavigation(int64_t window, const std::string& space_id,
                                       const std::string& url) {
  if (space_id.empty() || url.empty()) return;
  Route(space_id, url, window, 0);
}

void IxoUrlRuleRouter::RouteNavigation2(const std::string& space_id, const std::string& url,
                                        int64_t window) {
  if (space_id.empty() || url.empty()) return;
  Route(space_id, url, window, 0);
}

void IxoUrlRuleRouter::OpenInSourceWindow(int64_t window, const std::string& url,
                                          bool from_address_field) {
  if (!Ready()) return;
  WindowId target = window;
  if (target < 1) {
    if (IxoHostedShell* shell = host_->RouterShellTable().FirstLive()) {
      target = shell->ActiveBrowserId();
    }
  }
  if (target < 1) {
    LOG(WARNING) << "[UrlRules] no window to open a routed page in";
    return;
  }
  if (from_address_field) {
    framework_->OpenUrlFromAddressField(target, url.c_str());
  } else {
    framework_->OpenUrlInWindow(target, url.c_str());
    if (IxoHostedShell* shell = host_->RouterShellTable().FindByKey(target)) {
      shell->PlaceActiveTab(target);
    }
  }
}

void IxoUrlRuleRouter::Route(const std::string& target, const std::string& url, int64_t window,
                             int64_t close_after) {
  if (!Ready() || target.empty() || url.empty()) return;
  if (target == kKioskRuleTarget) {
    if (!framework_->OpenExternalUrl(window, url.c_str())) OpenInSourceWindow(window, url, false);
    return;
  }
  if (target == kIncognitoRuleTarget) {
    const std::string incognito = host_->IncognitoSpaceId(url, window);
    if (!incognito.empty() && incognito != kIncognitoRuleTarget) {
      Route(incognito, url, window, close_after);
    } else {
      OpenInSourceWindow(window, url, false);
    }
    return;
  }

  ShellTable& shells = host_->RouterShellTable();
  const std::optional<int64_t> source_id = shells.IdForKey(window);
  const bool any_window_serves = !source_id || !shells.Find(*source_id) ||
                                 shells.IsAgent(*source_id) || shells.IsIncognito(*source_id);
  for (const auto& [id, entry] : shells.shells()) {
    // Only live user windows serve: never an agent's or an incognito one.
    IxoHostedShell* shell = entry.shell.get();
    if (!shell || entry.agent || entry.incognito || shell->closing() ||
        !shell->HostsSpace(target)) {
      continue;
    }
    if (!any_window_serves && id != *source_id) continue;
    // A window whose browser of the Space has no engine window yet cannot
    // take the page; a browser is requested below instead.
    const auto browsers = shell->SpaceBrowsers();
    const auto held = browsers.find(target);
    if (held == browsers.end() || held->second < 1) continue;
    const int64_t shell_id = id;
    shell->PresentSpace(target);
    WindowId browser = shell->ActiveBrowserId();
    if (browser < 1) browser = held->second;
    framework_->OpenUrlInWindow(browser, url.c_str());
    // The engine may have changed the table while it opened the page.
    if (IxoHostedShell* still = shells.Find(shell_id)) {
      still->ReselectAfterTabClose(browser);
      still->PlaceActiveTab(browser);
      if (still->window_handle()) still->BringToFront();
      still->InvalidateModel();
    }
    host_->PublishSpacesAndRules();
    if (close_after >= 1) framework_->CloseWindow(close_after);
    return;
  }

  std::string profile = "Default";
  if (!IsIncognitoSpaceId(target)) {
    bool found = false;
    for (const SpaceSummary& space : spaces_.VisibleSpaces()) {
      if (space.id != target) continue;
      profile = space.profile_id;
      found = true;
      break;
    }
    if (!found) {
      // A rule from sync or a prompt outlived its Space: the page stays.
      LOG(INFO) << "[UrlRules] target Space " << target << " is gone; the page stays";
      OpenInSourceWindow(window, url, false);
      return;
    }
  }

  int64_t slot = source_id.value_or(shells.FirstLiveId());
  if (shells.Find(slot) && (shells.IsIncognito(slot) || shells.IsAgent(slot))) {
    slot = shells.FirstLiveId();
  }
  if (WindowRequest* pending = shells.FindRecord(slot, target)) {
    pending->urls.push_back(url);
    if (close_after >= 1) pending->kiosk_windows_to_close.push_back(close_after);
    return;
  }
  WindowRequest request;
  request.kind = WindowRequestKind::kSpaceBrowser;
  request.slot = slot;
  request.space_id = target;
  request.urls.push_back(url);
  if (close_after >= 1) request.kiosk_windows_to_close.push_back(close_after);
  host_->RequestSpaceBrowser(profile, std::move(request));
}

// --- The open-in-Space prompt -----------------------------------------------------

void IxoUrlRuleRouter::QueueRouteRequest(const std::string& url, const std::string& target,
                                         int64_t window, bool from_address_field) {
  if (!Ready() || url.empty() || spaces_.VisibleSpaces().empty()) return;
  if (queue_.size() >= kMaxQueuedRequests) {
    // A page that fires navigations in a loop must not queue prompts without
    // end; the extra ones keep their page, as if the user had kept it.
    LOG(WARNING) << "[UrlRules] " << queue_.size() << " requests wait already; the page stays";
    OpenInSourceWindow(window, url, from_address_field);
    return;
  }
  queue_.push_back({url, target, window, from_address_field});
  host_->PostOpenInSpaceMenu();
}

std::vector<IxoUrlRuleRouter::Choice> IxoUrlRuleRouter::BuildChoices(
    const std::string& current_id, bool incognito) const {
  const std::vector<SpaceSummary> spaces = spaces_.VisibleSpaces();
  const std::wstring incognito_label = I18nString("spaces.builtIn.incognito.routingTargetName");
  std::vector<Choice> choices;
  for (const SpaceSummary& space : spaces) {
    if (space.id == current_id) choices.push_back({space.id, Utf8ToWide(space.name), false, true});
  }
  if (incognito) choices.push_back({kIncognitoRuleTarget, incognito_label, false, true});
  for (const SpaceSummary& space : spaces) {
    if (space.id != current_id) choices.push_back({space.id, Utf8ToWide(space.name), false, false});
  }
  if (!incognito) choices.push_back({kIncognitoRuleTarget, incognito_label, false, false});
  choices.push_back({kKioskRuleTarget, I18nString("sidebar.urlRulesEditor.target.kioskOption"),
                     true, false});
  return choices;
}

void IxoUrlRuleRouter::OpenInSpaceMenu() {
  try {
    // One prompt at a time: a request taken while one is open would open a
    // prompt inside its modal loop. It waits and is handled after it closes.
    if (!Ready() || prompt_open_ || queue_.empty()) return;
    const IxoRouteRequest request = std::move(queue_.front());
    queue_.pop_front();
    if (!spaces_.VisibleSpaces().empty()) AskAbout(request);
  } catch (const std::exception& e) {
    prompt_open_ = false;
    LOG(ERROR) << "[UrlRules] open-in-Space prompt failed: " << e.what();
  }
}

void IxoUrlRuleRouter::AskAbout(const IxoRouteRequest& request) {
  ShellTable& shells = host_->RouterShellTable();
  const std::optional<int64_t> source_id = shells.IdForKey(request.window);
  IxoHostedShell* source = shells.FindByKey(request.window);
  const std::string current_id = source ? source->CurrentSpaceId() : std::string();
  const bool incognito = source && source_id && shells.IsIncognito(*source_id);

  const std::vector<Choice> choices = BuildChoices(current_id, incognito);
  int selected = 0;
  for (size_t i = 0; i < choices.size(); ++i) {
    if (choices[i].target == request.suggested_target) {
      selected = static_cast<int>(i);
      break;
    }
  }
  std::vector<IxoPromptListRow> rows;
  for (const Choice& choice : choices) rows.push_back({choice.label, choice.separator, choice.current});

  const std::shared_ptr<bool> alive = alive_;
  prompt_open_ = true;
  const int answer =
      PromptSpaceChoice(source ? source->window_handle() : nullptr, I18nString("app.openInSpace"),
                        Utf8ToWide(request.url).c_str(), rows, selected, nullptr, nullptr,
                        /*defaultToKeep=*/false);
  if (!*alive) return;
  prompt_open_ = false;
  if (!Ready()) return;

  const std::string chosen = answer >= 0 && static_cast<size_t>(answer) < choices.size()
                                 ? choices[static_cast<size_t>(answer)].target
                                 : std::string();
  // The prompt's loop may have closed the source window.
  source = shells.FindByKey(request.window);
  const bool keep = chosen.empty() || chosen == current_id ||
                    (chosen == kIncognitoRuleTarget && incognito);
  if (keep) {
    OpenInSourceWindow(request.window, request.url, request.from_address_field);
    if (IxoHostedShell* still = shells.FindByKey(request.window)) still->InvalidateModel();
  } else {
    if (source && request.from_address_field) source->FocusAddressField(request.window);
    Route(chosen, request.url, request.window, 0);
  }
  if (!queue_.empty() && host_) host_->PostOpenInSpaceMenu();
}

}  // namespace ixo_client
