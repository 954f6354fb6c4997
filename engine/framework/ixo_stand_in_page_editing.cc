// What a page's editing needs from the browser around it: a right click the
// page leaves alone asks for the context menu, and what the page copies or
// cuts is reported, so that the engine's menu and the system clipboard stand
// in for the headless browser's own (which no other program sees). Text the
// user pastes goes into the page as typed text.
#include "ixo_stand_in_chromium.h"

#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

constexpr char kContextMenuBinding[] = "ixoContextMenuRequest";
constexpr char kCopiedBinding[] = "ixoPageCopied";
// The world the other watchers run in; the page never sees these bindings.
constexpr char kEditingWorld[] = "ixo";
constexpr DWORD kWatcherSetUpMs = 5000;

// The copy and cut events bubble to the window after the page's own
// handlers; one that set its own data (and prevented the default) copies
// that. A password field's text is never copied, as in any browser. The
// context-menu request waits until the event's dispatch is over, so a page
// that shows a menu of its own (and prevents the default) gets none of ours.
constexpr char kEditingWatcher[] = R"JS((() => {
  const field = e => !!e && (e.tagName === 'TEXTAREA' || (e.tagName === 'INPUT' &&
      /^(text|search|url|tel|email|password|number)$/i.test(e.type || 'text')));
  const password = e => !!e && e.tagName === 'INPUT' && /^password$/i.test(e.type);
  const selected = () => {
    const a = document.activeElement;
    if (field(a)) {
      try {
        return a.selectionEnd > a.selectionStart ?
            a.value.substring(a.selectionStart, a.selectionEnd) : '';
      } catch (_) { return ''; }
    }
    return String(getSelection() || '');
  };
  for (const type of ['copy', 'cut'])
    addEventListener(type, e => {
      if (password(document.activeElement)) return;
      const text = e.defaultPrevented && e.clipboardData ?
          e.clipboardData.getData('text/plain') : selected();
      if (text) ixoPageCopied(text);
    });
  addEventListener('contextmenu', e => {
    const t = e.target instanceof Element ? e.target : e.target && e.target.parentElement;
    const link = t && t.closest('a[href]');
    const image = t && t.closest('img');
    const f = t && t.closest('input, textarea');
    const editable = (field(f) && !f.readOnly && !f.disabled) || (!!t && t.isContentEditable);
    const hit = {x: e.clientX, y: e.clientY, link: link ? link.href : '',
      linkText: link ? link.innerText.trim() : '', image: image ? image.currentSrc || image.src : '',
      editable, password: password(f), selection: selected()};
    hit.canCopy = hit.selection !== '' && !(hit.password && f === document.activeElement);
    setTimeout(() => { if (!e.defaultPrevented) ixoContextMenuRequest(JSON.stringify(hit)); });
  });
})())JS";

}  // namespace

void ChromiumPages::WatchEditing(const std::string& session) {
  for (const char* binding : {kContextMenuBinding, kCopiedBinding})
    connection_.Send("Runtime.addBinding",
                     std::string("{\"name\":\"") + binding + "\",\"executionContextName\":\"" +
                         kEditingWorld + "\"}",
                     session);
  // Awaited: a navigation sent at once could otherwise commit its document
  // before the renderer has the watchers (this one and those sent before
  // it). A page adopted with its document loaded gets the watcher at once.
  connection_.Call("Page.addScriptToEvaluateOnNewDocument",
                   "{\"source\":" + JsonQuote(kEditingWatcher) + ",\"worldName\":\"" +
                       kEditingWorld + "\",\"runImmediately\":true}",
                   session, nullptr, kWatcherSetUpMs);
}

bool ChromiumPages::OnEditingBinding(ixo_framework::TabId tab, const std::string& name,
                                     const std::string& payload) {
  if (name == kContextMenuBinding) {
    if (listener_) listener_->OnContextMenuRequest(tab, payload);
    return true;
  }
  if (name == kCopiedBinding) {
    if (listener_) listener_->OnPageCopied(tab, payload);
    return true;
  }
  return false;
}

void ChromiumPages::InsertText(ixo_framework::TabId tab, const std::string& text) {
  const std::string session = SessionOf(tab);
  if (session.empty() || text.empty()) return;
  connection_.Send("Input.insertText", "{\"text\":" + JsonQuote(text) + "}", session);
}

}  // namespace ixo_engine
