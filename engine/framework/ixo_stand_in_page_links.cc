// Links that open in a peek, as the engine's browser decides it: a Shift-click
// on a link while peeking is on, and, with automatic peeks, a plain click on a
// link to another site (or to the same site when that is asked for too). A
// watcher in each page takes such a click from the page before it navigates
// and reports the link; the framework opens it in a peek window over the tab.
// A link whose click the page itself handled (prevented) is left to the page.
// Another watcher reports the link the pointer rests on, the browser's status
// text.
// Links asked for in a new tab (Ctrl-click, middle click; Shift too keeps the
// new tab in front) are taken the same way: the browser would open them in a
// tab of its own with no opener, which no tab of the engine's would hold.
#include "ixo_stand_in_chromium.h"

#include <algorithm>

#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

constexpr char kPeekBinding[] = "ixoPeekLink";
constexpr char kStatusBinding[] = "ixoLinkStatus";
constexpr char kNewTabBinding[] = "ixoNewTabLink";
constexpr char kLinksWorld[] = "ixo";
constexpr char kFlagsName[] = "ixoLinkPeek";

std::string Str(const base::DictValue& dict, const char* key) {
  const std::string* value = dict.FindString(key);
  return value ? *value : std::string();
}

// Shift-clicks are taken before the page sees them (the gesture is the
// browser's); automatic peeks only after the page's own handlers, once the
// click is still going to navigate.
constexpr char kLinkWatcher[] = R"JS((() => {
  const site = h => /^[\d.]+$/.test(h) || h.includes(':') ? h : h.split('.').slice(-2).join('.');
  const link = e => {
    const flags = globalThis.ixoLinkPeek;
    if (!flags || !flags.peek || e.button !== 0 || e.ctrlKey || e.altKey || e.metaKey) return null;
    const t = e.target instanceof Element ? e.target : e.target && e.target.parentElement;
    const a = t && t.closest('a[href]');
    if (!a || a.hasAttribute('download')) return null;
    let url;
    try { url = new URL(a.href); } catch (_) { return null; }
    return /^https?:$/.test(url.protocol) ? {flags, url} : null;
  };
  const peek = (e, url, explicit) => {
    e.preventDefault();
    e.stopImmediatePropagation();
    ixoPeekLink(JSON.stringify({url: url.href, explicit}));
  };
  addEventListener('click', e => {
    const hit = e.shiftKey ? link(e) : null;
    if (hit) peek(e, hit.url, true);
  }, true);
  addEventListener('click', e => {
    const hit = !e.shiftKey && !e.defaultPrevented ? link(e) : null;
    if (!hit || !hit.flags.auto) return;
    const here = new URL(location.href);
    if (hit.url.href.split('#')[0] === here.href.split('#')[0]) return;
    if (site(hit.url.hostname) === site(here.hostname) && !hit.flags.sameSite) return;
    peek(e, hit.url, false);
  });
  // After the page's own handlers: a click the page prevented opens nothing.
  const newTab = e => {
    const gesture = e.type === 'click' ? e.button === 0 && e.ctrlKey : e.button === 1;
    if (!gesture || !e.isTrusted || e.defaultPrevented || e.altKey || e.metaKey) return;
    const t = e.target instanceof Element ? e.target : e.target && e.target.parentElement;
    const a = t && t.closest('a[href], area[href]');
    if (!a || a.hasAttribute('download')) return;
    let url;
    try { url = new URL(a.href); } catch (_) { return; }
    // The schemes the browser opens from a link: a file page's files too.
    const file = url.protocol === 'file:' && location.protocol === 'file:';
    if (!/^https?:$/.test(url.protocol) && !file) return;
    e.preventDefault();
    ixoNewTabLink(JSON.stringify({url: url.href, foreground: e.shiftKey}));
  };
  addEventListener('click', newTab);
  addEventListener('auxclick', newTab);
})())JS";

// Each change of the link under the pointer, once: its resolved address, or
// empty when the pointer leaves it, the document or the page.
constexpr char kStatusWatcher[] = R"JS((() => {
  let shown = '';
  const report = text => {
    if (text === shown) return;
    shown = text;
    ixoLinkStatus(text);
  };
  const linkOf = node => {
    const t = node instanceof Element ? node : node && node.parentElement;
    const a = t && t.closest('a[href], area[href]');
    return a && typeof a.href === 'string' ? a.href : '';
  };
  addEventListener('mouseover', e => report(linkOf(e.target)), true);
  addEventListener('mouseout', e => { if (!e.relatedTarget) report(''); }, true);
  addEventListener('pagehide', () => report(''), true);
})())JS";

}  // namespace

void ChromiumPages::WatchLinks(const std::string& session) {
  for (const char* binding : {kPeekBinding, kStatusBinding, kNewTabBinding})
    connection_.Send("Runtime.addBinding",
                     std::string("{\"name\":\"") + binding + "\",\"executionContextName\":\"" +
                         kLinksWorld + "\"}",
                     session);
  for (const char* watcher : {kLinkWatcher, kStatusWatcher})
    connection_.Send("Page.addScriptToEvaluateOnNewDocument",
                     "{\"source\":" + JsonQuote(watcher) + ",\"worldName\":\"" + kLinksWorld +
                         "\",\"runImmediately\":true}",
                     session);
}

void ChromiumPages::PointerLeft(ixo_framework::TabId tab) {
  // A move outside the view leaves the element under the pointer, so the
  // page's own mouseout handlers run too.
  const std::string session = SessionOf(tab);
  if (!session.empty())
    connection_.Send("Input.dispatchMouseEvent",
                     "{\"type\":\"mouseMoved\",\"x\":-1,\"y\":-1,\"button\":\"none\"}", session);
  if (listener_) listener_->OnLinkStatus(tab, std::string());
}

std::string ChromiumPages::LinkFlags(bool peek, bool automatic, bool same_site) {
  return std::string("{\"peek\":") + (peek ? "true" : "false") +
         ",\"auto\":" + (automatic ? "true" : "false") +
         ",\"sameSite\":" + (same_site ? "true" : "false") + "}";
}

// Every new document of the page has its watchers' world anew; the flags go
// into it as soon as the browser names it.
std::optional<int> ChromiumPages::LinksWorld(const std::string& target_id,
                                             const base::DictValue& params) {
  const base::DictValue* context = params.FindDict("context");
  const base::DictValue* aux = context ? context->FindDict("auxData") : nullptr;
  const std::optional<int> id = context ? context->FindInt("id") : std::nullopt;
  if (!aux || !id || Str(*context, "name") != kLinksWorld || Str(*aux, "frameId") != target_id)
    return std::nullopt;
  return id;
}

void ChromiumPages::SendLinkFlags(const std::string& session, int context) {
  if (context == 0) return;
  connection_.Send("Runtime.evaluate",
                   "{\"expression\":" +
                       JsonQuote(std::string("globalThis.") + kFlagsName + " = " + link_flags_) +
                       ",\"contextId\":" + std::to_string(context) + "}",
                   session);
}

bool ChromiumPages::OnLinkBinding(ixo_framework::TabId tab, const std::string& name,
                                  const std::string& payload) {
  if (name == kStatusBinding) {
    if (listener_) listener_->OnLinkStatus(tab, payload);
    return true;
  }
  if (name != kPeekBinding && name != kNewTabBinding) return false;
  std::string error;
  const std::optional<FlatJsonObject> link = ParseFlatJsonObject(payload, &error);
  if (!link || !listener_) return true;
  auto url = link->find("url");
  if (url == link->end() || url->second.type != FlatJsonValue::Type::kString) return true;
  auto flag = link->find(name == kPeekBinding ? "explicit" : "foreground");
  const bool set = flag != link->end() && flag->second.boolean;
  if (name == kPeekBinding)
    listener_->OnPeekLink(tab, url->second.text, set);
  else
    listener_->OnLinkInNewTab(tab, url->second.text, set);
  return true;
}

void IxoStandInFramework::PageEvents::OnPeekLink(TabId tab, const std::string& url,
                                                 bool explicit_request) {
  framework_->OpenPeek(tab, url, explicit_request);
}

void IxoStandInFramework::OpenPeek(TabId opener_tab, const std::string& url, bool explicit_request) {
  WindowModel* opener = WindowOfTab(opener_tab);
  if (!opener) return;
  // A link a URL rule takes goes to the rule's Space, not into a peek.
  if (RouteTopLevelNavigation(opener_tab, url)) return;
  // Peeks open from browser windows and from the surfaces over them (the
  // client puts a peek of a peek over the first one's tab), not from other
  // windows, nor once peeking went off after the page took the click: the
  // link then goes on where it was clicked, as it would have.
  const bool peeks_here = opener->kind == ixo_framework::kUser ||
                          opener->kind == ixo_framework::kSpaceBrowser ||
                          opener->kind == ixo_framework::kPeek ||
                          opener->kind == ixo_framework::kReaderPanel;
  if (!peek_view_ || !peeks_here) {
    if (chromium_) chromium_->Navigate(opener_tab, url);
    return;
  }
  const WindowId opener_window = opener->id;
  const std::string profile = opener->profile;
  const bool incognito = opener->incognito;
  const WindowId peek =
      CreateWindowModel(ixo_framework::kPeek, profile, incognito, 0, 0, url, url);
  WindowModel* w = Find(peek);
  if (!w) return;
  w->opener = opener_window;
  w->opener_tab = opener_tab;
  w->explicit_request = explicit_request;
  Event("{\"event\":\"peekOpened\",\"window\":" + std::to_string(peek) + ",\"opener\":" +
        std::to_string(opener_window) + ",\"tab\":" + std::to_string(opener_tab) +
        ",\"explicit\":" + (explicit_request ? "true" : "false") + ",\"url\":" + JsonQuote(url) +
        "}");
}

void IxoStandInFramework::PageEvents::OnLinkStatus(TabId tab, const std::string& url) {
  framework_->NoteLinkStatus(tab, url);
}

void IxoStandInFramework::NoteLinkStatus(TabId tab, const std::string& url) {
  WindowModel* w = WindowOfTab(tab);
  if (!w) return;
  if (url.empty() && w->status_tab != tab) return;
  w->status_tab = url.empty() ? 0 : tab;
  w->status_text = url;
  SendLinkStatus(*w);
}

bool IxoStandInFramework::ShowsTab(WindowModel& w, TabId tab) {
  const TabModel* active = ActiveTab(w);
  if (!active) return false;
  if (active->id == tab) return true;
  for (const SplitModel& split : w.splits) {
    const auto& panes = split.panes;
    if (std::find(panes.begin(), panes.end(), active->id) != panes.end())
      return std::find(panes.begin(), panes.end(), tab) != panes.end();
  }
  return false;
}

void IxoStandInFramework::SendLinkStatus(WindowModel& w) {
  // Only what a shown page reports is the window's status; a tab switched
  // away from or closed takes its link along.
  if (w.status_tab && (!FindTab(w, w.status_tab) || !ShowsTab(w, w.status_tab))) {
    w.status_tab = 0;
    w.status_text.clear();
  }
  if (w.status_text == w.status_sent || !delegate_) return;
  w.status_sent = w.status_text;
  const std::string text = w.status_sent;
  delegate_->OnWindowText11(w.id, text.c_str());
}

void IxoStandInFramework::PageEvents::OnLinkInNewTab(TabId tab, const std::string& url,
                                                     bool foreground) {
  if (WindowModel* w = framework_->WindowOfTab(tab))
    framework_->OpenTabFromPage(*w, tab, url, foreground);
}

void IxoStandInFramework::PushLinkPeek() {
  if (chromium_) chromium_->SetLinkPeek(peek_view_, auto_peek_view_, auto_peek_same_site_);
}

}  // namespace ixo_engine
