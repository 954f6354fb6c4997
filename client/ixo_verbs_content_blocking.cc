#include "ixo_verbs_content_blocking.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "ixo_content_blocking.h"
#include "ixo_content_blocking_window.h"
#include "ixo_coordinator_context.h"
#include "ixo_engine_window_cache.h"
#include "ixo_json_reader.h"
#include "ixo_neighbour_services.h"
#include "ixo_shell_table.h"
#include "ixo_text_conversion.h"
#include "ixo_verb_registry.h"
#include "ixo_windows_controller.h"

namespace ixo_client {
namespace {

using Category = IxoContentBlockingCategory;

constexpr std::pair<const char*, Category> kCategories[] = {
    {"ads", Category::kAds},
    {"cookieBanners", Category::kCookieBanners},
    {"trackers", Category::kTrackers},
};

std::optional<Category> ParseCategory(const std::string& name) {
  for (const auto& [key, category] : kCategories) {
    if (name == key) return category;
  }
  return std::nullopt;
}

base::DictValue StateJson(const IxoContentBlockingState& state) {
  base::DictValue s;
  s.Set("blockAds", state.blockAds);
  s.Set("blockCookieBanners", state.blockCookieBanners);
  s.Set("blockTrackers", state.blockTrackers);
  s.Set("lastBuildLog", state.lastBuildLog);
  base::ListValue lists;
  for (const IxoContentBlockingListInfo& list : state.lists) {
    base::DictValue l;
    l.Set("available", list.available);
    l.Set("category", list.category);
    l.Set("checked", list.checked);
    l.Set("custom", list.custom);
    l.Set("downloading", list.downloading);
    l.Set("id", list.id);
    l.Set("lastError", list.lastError);
    l.Set("name", list.name);
    l.Set("sourceUrl", list.sourceUrl);
    lists.Append(std::move(l));
  }
  s.Set("lists", std::move(lists));
  base::DictValue needs;
  base::DictValue summaries;
  for (const auto& [key, category] : kCategories) {
    needs.Set(key, IxoContentBlocking::CategoryHasNoReadyList(category, state));
    summaries.Set(key, WideToUtf8(ContentBlockingSummaryText(category, state)));
  }
  s.Set("needsDownload", std::move(needs));
  s.Set("sessionBlockedCount", state.sessionBlockedCount);
  base::ListValue exceptions;
  for (const std::string& site : state.siteExceptions) exceptions.Append(site);
  s.Set("siteExceptions", std::move(exceptions));
  s.Set("status", state.status);
  s.Set("statusDetail", state.statusDetail);
  s.Set("summaries", std::move(summaries));
  return s;
}

IxoVerbResult Get(IxoContentBlocking& blocking, const IxoVerbContext& c) {
  const std::string profile = c.args.GetString("profileId");
  if (profile.empty()) return IxoVerbResult::Error(IxoVerbErrorCode::kInvalidPayload);
  if (c.args.GetBool("refresh", true)) blocking.EnsureProfile(profile);
  base::DictValue answer;
  const HWND chooser = ContentBlockingWindowHandle();
  answer.Set("chooserHwnd", static_cast<double>(reinterpret_cast<uintptr_t>(chooser)));
  answer.Set("chooserOpen", chooser != nullptr);
  const IxoContentBlockingState* state = blocking.FindProfile(profile);
  answer.Set("ready", state != nullptr);
  if (state) answer.Set("state", StateJson(*state));
  answer.Set("unavailable", blocking.IsUnavailable(profile));
  return IxoVerbResult::Ok(std::move(answer));
}

IxoVerbResult Set(IxoContentBlocking& blocking, const IxoVerbContext& c) {
  const std::string profile = c.args.GetString("profileId");
  if (profile.empty()) return IxoVerbResult::Error(IxoVerbErrorCode::kInvalidPayload);
  if (!blocking.FindProfile(profile)) {
    blocking.EnsureProfile(profile);
    return IxoVerbResult::ErrorNamed("not_ready");
  }
  // The first change present is made; later ones are ignored.
  if (c.args.Has("category")) {
    const std::optional<Category> category = ParseCategory(c.args.GetString("category"));
    const std::optional<bool> enabled = c.args.GetOptionalBool("enabled");
    if (!category || !enabled) return IxoVerbResult::Error(IxoVerbErrorCode::kInvalidPayload);
    blocking.SetCategory(profile, *category, *enabled, nullptr);
  } else if (c.args.Has("list")) {
    const std::optional<bool> checked = c.args.GetOptionalBool("checked");
    if (!checked) return IxoVerbResult::Error(IxoVerbErrorCode::kInvalidPayload);
    blocking.SetList(profile, c.args.GetString("list"), *checked, nullptr);
  } else if (c.args.Has("download")) {
    blocking.DownloadLists(profile, c.args.GetStringList("download"), nullptr);
  } else if (c.args.GetBool("refreshLists", false)) {
    blocking.RefreshLists(profile, nullptr);
  } else if (const base::DictValue* custom = c.args.FindDict("addCustomList")) {
    auto text = [custom](const char* key) {
      const std::string* value = custom->FindString(key);
      return value ? *value : std::string();
    };
    blocking.AddCustomList(profile, text("name"), text("url"), text("rules"), nullptr);
  } else if (c.args.Has("removeCustomList")) {
    blocking.RemoveCustomList(profile, c.args.GetString("removeCustomList"), nullptr);
  } else {
    return IxoVerbResult::Error(IxoVerbErrorCode::kInvalidPayload);
  }
  return IxoVerbResult::Ok();
}

IxoVerbResult SiteMenu(IxoWindowsController& windows, const IxoVerbContext& c) {
  const int64_t window = c.args.GetInt64("windowId", 0);
  IxoHostedShell* shell = window != 0 ? windows.context().shell_table.Resolve(window)
                                      : windows.ForegroundShellWindow();
  if (!shell || shell->closing()) return IxoVerbResult::Error(IxoVerbErrorCode::kWindowNotOpen);
  ixo_framework::WindowId browser = shell->ActiveBrowserId();
  if (browser <= 0) {
    const std::map<std::string, ixo_framework::WindowId> browsers = shell->SpaceBrowsers();
    for (const std::string& space : shell->SpaceOrder()) {
      auto it = browsers.find(space);
      if (it != browsers.end() && it->second > 0) {
        browser = it->second;
        break;
      }
    }
  }
  ixo_framework::IxoFramework* framework = windows.context().framework;
  if (browser <= 0 || !framework) return IxoVerbResult::Error(IxoVerbErrorCode::kWindowNotOpen);
  base::DictValue answer;
  if (const std::optional<bool> blocking = c.args.GetOptionalBool("blocking")) {
    answer.Set("applied", framework->SetSiteBlocking(browser, *blocking));
  }
  // Tab 0: the window's active page.
  if (const char* text = framework->GetSiteInfoJson(browser, 0)) {
    if (std::optional<base::DictValue> menu = ParseJsonDict(text, 0, kJsonDepthLimit)) {
      answer.Set("menu", std::move(*menu));
    }
  }
  return IxoVerbResult::Ok(std::move(answer));
}

}  // namespace

void RegisterContentBlockingVerbs(IxoControlDispatcher& dispatcher, IxoWindowsController& windows) {
  IxoWindowsController* co = &windows;
  // The service is the neighbour set's, which outlives the dispatcher.
  IxoContentBlocking* blocking = windows.context().services.content_blocking().Service();
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.contentBlocking.get",
                             [blocking](const IxoVerbContext& c) {
                               if (!blocking) return IxoVerbResult::ErrorNamed("not_ready");
                               return Get(*blocking, c);
                             });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.contentBlocking.set",
                             [blocking](const IxoVerbContext& c) {
                               if (!blocking) return IxoVerbResult::ErrorNamed("not_ready");
                               return Set(*blocking, c);
                             });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.contentBlocking.siteMenu",
                             [co](const IxoVerbContext& c) { return SiteMenu(*co, c); });
}

}  // namespace ixo_client
