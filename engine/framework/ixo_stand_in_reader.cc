// The stand-in engine's reader extraction: a script run in the real page finds
// the article (title, byline, site, language, cleaned HTML and text) and the
// answer reaches the client through the reader-article notice. The script is
// time-limited, so a page that hangs answers a failure instead of hanging the
// engine.
#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

constexpr DWORD kReaderTimeoutMs = 4000;

// Request ids of the engine's own extractions, apart from the client's
// pending reply ids.
constexpr int64_t kReaderRequestBase = int64_t{1} << 40;

// Answers the article as JSON, or {"ok":false,"error":"no_article_detected"}.
constexpr char kReaderScript[] = R"JS(((includeHtml) => {
  const meta = (sel) => { const m = document.querySelector(sel); return m ? (m.content || m.textContent || '').trim() : ''; };
  const candidates = [...document.querySelectorAll('article, [role=main], main, #content, .content, .post, .entry')];
  let root = null, best = 0;
  for (const c of candidates) {
    const n = [...c.querySelectorAll('p')].reduce((s, p) => s + p.textContent.trim().length, 0);
    if (n > best) { best = n; root = c; }
  }
  if (!root) {
    root = document.body;
    best = root ? [...root.querySelectorAll('p')].reduce((s, p) => s + p.textContent.trim().length, 0) : 0;
  }
  if (!root || best < 140) return {ok: false, error: 'no_article_detected'};
  const copy = root.cloneNode(true);
  copy.querySelectorAll('script, style, noscript, nav, aside, footer, form, iframe, button, [hidden], [aria-hidden=true]').forEach(e => e.remove());
  const h1 = root.querySelector('h1') || document.querySelector('h1');
  const title = meta('meta[property="og:title"]') || (h1 ? h1.textContent.trim() : '') || document.title;
  const byline = meta('meta[name=author]') || meta('[rel=author]') || meta('.byline') || meta('.author');
  const total = (document.body ? document.body.innerText.length : 0) || 1;
  const text = copy.textContent.replace(/\s+/g, ' ').trim();
  const html = copy.innerHTML.trim();
  return {ok: true, title, byline, siteName: meta('meta[property="og:site_name"]') || location.hostname,
          lang: document.documentElement.lang || '', sourceURL: location.href,
          contentHTML: includeHtml ? html : undefined,
          textContent: text, htmlLength: html.length, pageCount: 1, rung: 'distiller',
          coverage: Math.min(1, text.length / total), codeBlockCount: copy.querySelectorAll('pre').length};
}))JS";

}  // namespace

void IxoStandInFramework::ReadArticle(TabId tab, bool include_html,
                                      std::function<void(bool ok, const std::string& json)> done) {
  chromium_->Evaluate(tab, std::string(kReaderScript) + (include_html ? "(true)" : "(false)"),
                      std::move(done), kReaderTimeoutMs);
}

void IxoStandInFramework::ExtractReader(TabId tab, int64_t answer_id, bool include_html) {
  ReadArticle(tab, include_html, [this, answer_id](bool ok, const std::string& value) {
    std::string json = value;
    if (!ok) {
      Event("{\"event\":\"readerFailed\",\"id\":" + std::to_string(answer_id) +
            ",\"why\":" + JsonQuote(value) + "}");
      json = "{\"ok\":false,\"error\":\"extraction_failed\"}";
    }
    if (delegate_) delegate_->OnReaderArticle(answer_id, json.c_str());
  });
}

bool IxoStandInFramework::ExtractReaderContent(TabId tab, int64_t* out_request_id,
                                               bool include_html) {
  if (out_request_id) *out_request_id = 0;
  if (Refusing("ExtractReaderContent", !chromium_ || !chromium_->HasPage(tab))) return false;
  const int64_t id = kReaderRequestBase + next_reader_request_++;
  if (out_request_id) *out_request_id = id;
  ExtractReader(tab, id, include_html);
  return true;
}

// An empty target is the window's active tab.
bool IxoStandInFramework::ExtractReaderContentForTarget(WindowId window, const char* target_id,
                                                        int64_t pending_reply_id) {
  TabId tab = 0;
  if (target_id && *target_id) {
    tab = chromium_ ? chromium_->TabForTarget(target_id) : 0;
    WindowModel* w = Find(window);
    if (w && !FindTab(*w, tab)) tab = 0;
  } else {
    tab = ActivePageTab(window);
  }
  if (Refusing("ExtractReaderContentForTarget", !tab || !chromium_->HasPage(tab))) return false;
  ExtractReader(tab, pending_reply_id, /*include_html=*/true);
  return true;
}

}  // namespace ixo_engine
