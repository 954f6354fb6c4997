// The companion extension's pages, which no extension host serves here, made
// by the engine from what the extension would show: the Folio library, listed
// through the client's file broker, the reader view of a tab, its article
// taken from the tab's Chromium page, and the sidebar extension's page docked
// beside a tab, which names the tab it is beside. Reader open and close follow the
// companion's exchange: a reader surface tab beside the origin tab, then the
// reader state the client panels it on. The article's markup comes from the
// page, so its document runs no script and loads nothing but images.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_stand_in_chromium.h"
#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

// ReaderDocument puts the page's own markup into the body unescaped, so this policy is what keeps
// script, frames and fetches in it from running. Inline style has to stay allowed because
// kPageStyle is itself an inline style element, and images may come from any host or from data
// URLs.
constexpr char kDocumentPolicy[] =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "img-src * data:; style-src 'unsafe-inline'\">";
constexpr char kPageStyle[] =
    "<style>body{margin:0 auto;max-width:720px;padding:32px 24px;font:18px/1.6 Georgia,serif;"
    "color:#222;background:#fbfaf7}h1{font:600 30px/1.25 sans-serif;margin:0 0 8px}"
    ".meta{font:14px sans-serif;color:#666;margin-bottom:24px}img{max-width:100%;height:auto}"
    "pre{overflow:auto;background:#f0eee8;padding:12px}li{margin:0 0 18px;list-style:none}"
    "ul{padding:0}li a{font:600 19px sans-serif}.excerpt{color:#444;font-size:16px}</style>";

// Escapes the five characters that matter in element text and in attributes of either quote style.
// It works byte by byte, which leaves UTF-8 intact because the bytes of a multi-byte character are
// all 0x80 or above.
std::string Html(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Takes a null dictionary, so callers can hand it the result of GetIfDict directly. A missing key
// and a value that is not a string both give the empty string.
std::string StringOf(const base::DictValue* dict, const char* key) {
  const std::string* value = dict ? dict->FindString(key) : nullptr;
  return value ? *value : std::string();
}

// The title is escaped here but the body goes in as it stands, so each caller escapes its own text
// before building the body.
std::string Document(const std::string& title, const std::string& body) {
  return "<!doctype html><html><head><meta charset=\"utf-8\">" + std::string(kDocumentPolicy) +
         "<title>" + Html(title) + "</title>" + kPageStyle + "</head><body>" + body +
         "</body></html>";
}

// The value of "key: value" in a note's front matter, quotes taken off.
std::string FrontMatterValue(const std::string& head, const std::string& key) {
  // Front matter counts only when the marker is the very first line of the note.
  if (head.rfind("---\n", 0) != 0) return {};
  // Searching from 3, the newline of the opening marker, lets an empty block match, since that
  // newline may also begin the closing marker. If the head was cut off before the closing marker,
  // the whole head serves as the block.
  const size_t end = head.find("\n---\n", 3);
  const std::string block = head.substr(0, end == std::string::npos ? head.size() : end);
  // The newline before the key ties the match to the start of a line, so "url" is not found inside
  // another key or value. The first key matches too, through the newline that ends the opening
  // marker.
  const size_t at = block.find("\n" + key + ": ");
  if (at == std::string::npos) return {};
  // The 3 stands for the newline, the colon and the space around the key: with "url" found at 15,
  // the value starts at 15 + 3 + 3 = 21.
  const size_t start = at + key.size() + 3;
  std::string value = block.substr(start, block.find('\n', start) - start);
  // NoteText writes the title as a JSON string, so parsing it undoes the escapes. A quoted value
  // that does not parse is returned as written, quotes included.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    std::optional<base::Value> parsed = ixo_client::ParseJson(value, 0, 2);
    if (const std::string* text = parsed ? parsed->GetIfString() : nullptr) return *text;
  }
  return value;
}

// The note's text after its front matter and title, in one short line.
std::string Excerpt(const std::string& head) {
  size_t start = 0;
  if (head.rfind("---\n", 0) == 0) {
    const size_t end = head.find("\n---\n", 3);
    // The 5 skips the closing marker with both its newlines. Front matter that is never closed
    // moves the start to the end, which leaves the excerpt empty.
    start = end == std::string::npos ? head.size() : end + 5;
  }
  std::string text;
  for (size_t i = start; i < head.size() && text.size() < 240; ++i) {
    const char c = head[i];
    if (c == '#' && (i == 0 || head[i - 1] == '\n')) {
      // Skips a heading by landing on the newline that ends it; the loop's own step then passes
      // that newline. The next line still sees a newline before it, so several headings in a row
      // are all skipped.
      i = head.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    const bool blank = c == '\n' || c == '\r' || c == '\t' || c == ' ';
    // A run of blanks becomes a single space, and none is kept at the very start.
    if (blank && (text.empty() || text.back() == ' ')) continue;
    text += blank ? ' ' : c;
  }
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  // The 240 limit counts bytes and can split a UTF-8 character. Once the continuation bytes are
  // off, the lead byte left at the end goes too.
  if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0) text.pop_back();
  return text;
}

// Works in two passes: the names of the webpage copies are gathered first, so that a note finds
// its copy wherever the two stand in the listing. A failed request, text that does not parse and
// an answer without "entries" all end in the same "cannot be read" page.
std::string LibraryDocument(bool error, const std::string& listing) {
  std::optional<base::DictValue> list =
      error ? std::nullopt : ixo_client::ParseJsonDict(listing, 0, ixo_client::kJsonDepthLimit);
  const base::ListValue* entries = list ? list->FindList("entries") : nullptr;
  std::string body = "<h1>Folio</h1>";
  if (!entries) {
    return Document("Folio", body + "<p class=meta>The Folio folder cannot be read.</p>");
  }
  const std::string folder = StringOf(&*list, "folder");
  if (!folder.empty()) body += "<p class=meta>" + Html(folder) + "</p>";
  std::map<std::string, bool> copies;
  for (const base::Value& entry : *entries) {
    const std::string name = StringOf(entry.GetIfDict(), "name");
    if (name.size() > 6 && name.compare(name.size() - 6, 6, ".mhtml") == 0)
      copies[name.substr(0, name.size() - 6)] = true;
  }
  std::string items;
  for (const base::Value& entry : *entries) {
    const base::DictValue* e = entry.GetIfDict();
    const std::string name = StringOf(e, "name");
    if (name.size() <= 3 || name.compare(name.size() - 3, 3, ".md") != 0) continue;
    const std::string base = name.substr(0, name.size() - 3);
    const std::string head = StringOf(e, "head");
    std::string title = FrontMatterValue(head, "title");
    if (title.empty()) title = base;
    const std::string url = FrontMatterValue(head, "url");
    // The address comes from a note file that may hold anything, so only http and https become
    // links. A note with another scheme, or with none, shows its title in bold without a link.
    const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    items += "<li>" + (web ? "<a href=\"" + Html(url) + "\">" + Html(title) + "</a>"
                           : "<b>" + Html(title) + "</b>");
    std::string meta = web ? url : std::string();
    const std::string saved = FrontMatterValue(head, "saved");
    // The first ten characters of a time such as 2031-04-05T06:07:08Z are the date, 2031-04-05.
    if (!saved.empty()) meta += (meta.empty() ? "" : " \xC2\xB7 ") + saved.substr(0, 10);
    if (copies.count(base)) meta += (meta.empty() ? "" : " \xC2\xB7 ") + std::string("webpage copy");
    if (!meta.empty()) items += "<div class=meta>" + Html(meta) + "</div>";
    const std::string excerpt = Excerpt(head);
    if (!excerpt.empty()) items += "<div class=excerpt>" + Html(excerpt) + "</div>";
    items += "</li>";
  }
  body += items.empty() ? "<p>Nothing is saved yet. Save a page with Ctrl+Alt+S.</p>"
                        : "<ul>" + items + "</ul>";
  return Document("Folio", body);
}

// Title, byline and site name are escaped, while contentHTML goes in as markup and relies on the
// document policy in Document's head.
std::string ReaderDocument(const base::DictValue& article) {
  const std::string title = StringOf(&article, "title");
  std::string meta = StringOf(&article, "byline");
  const std::string site = StringOf(&article, "siteName");
  if (!site.empty()) meta += (meta.empty() ? "" : " \xC2\xB7 ") + site;
  const std::string content = StringOf(&article, "contentHTML");
  // An article that carries its own heading keeps it; others get the title.
  const bool headed = content.find("<h1") != std::string::npos;
  return Document(title, (headed ? "" : "<h1>" + Html(title) + "</h1>") +
                             (meta.empty() ? "" : "<div class=meta>" + Html(meta) + "</div>") +
                             "<article>" + content + "</article>");
}

// The origin tab's id travels in the fragment; ShowOwnExtensionPage reads it back from "#tab=" to
// find the stored document.
std::string ReaderUrl(TabId origin) {
  return std::string(kOwnExtensionOrigin) + "reader.html#tab=" + std::to_string(origin);
}

// An empty URL is how the caller says that the tab is gone. An open tab without a title is named
// by its URL.
std::string SidebarDocument(const std::string& title, const std::string& url) {
  std::string body = "<h1>Ixo Sidebar</h1>";
  if (url.empty()) return Document("Ixo Sidebar", body + "<p class=meta>Its tab is closed.</p>");
  body += "<p class=meta>Beside</p><p><b>" + Html(title.empty() ? url : title) + "</b></p>";
  body += "<div class=meta>" + Html(url) + "</div>";
  return Document("Ixo Sidebar", body);
}

// The decimal value of `name` in the query of `url`, 0 when absent.
TabId QueryTab(const std::string& url, const std::string& name) {
  // Walks the parts between "&" signs and stops at "#". In "?is_sidebar=1&tabId=12" the name tabId
  // matches the second part and gives 12. The name must begin its part, and a value that is not a
  // number reads as 0, the same as an absent one.
  const size_t query = url.find('?');
  if (query == std::string::npos) return 0;
  const std::string key = name + "=";
  for (size_t at = query + 1; at < url.size();) {
    const size_t end = url.find_first_of("&#", at);
    const std::string part = url.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (part.rfind(key, 0) == 0) return std::atoi(part.c_str() + key.size());
    if (end == std::string::npos || url[end] == '#') break;
    at = end + 1;
  }
  return 0;
}

}  // namespace

bool IxoStandInFramework::SidebarExtensionServed() const {
  return options_.sidebar_extension && chromium_ && chromium_->alive();
}

bool IxoStandInFramework::PageEvents::OnExtensionPage(TabId tab, const std::string& url) {
  return framework_->ShowOwnExtensionPage(tab, url);
}

// Answers whether this engine makes the page. True can come before the document exists: the
// library page is filled in only when the client has answered the listing request.
bool IxoStandInFramework::ShowOwnExtensionPage(TabId tab, const std::string& url) {
  if (url.rfind(kSidebarExtensionOrigin, 0) == 0) {
    const std::string rest = url.substr(std::strlen(kSidebarExtensionOrigin));
    if (!SidebarExtensionServed() || rest.substr(0, rest.find_first_of("?#")) != "index.html" ||
        QueryTab(url, "is_sidebar") != 1) {
      return false;
    }
    // The sidebar names the tab as the model has it at this load. A missing, closed or unknown tab
    // leads to the "closed" text instead of a refusal.
    const TabId beside = QueryTab(url, "tabId");
    WindowModel* w = beside > 0 ? WindowOfTab(beside) : nullptr;
    const TabModel* origin = w ? FindTab(*w, beside) : nullptr;
    chromium_->ShowDocument(tab, url, origin ? SidebarDocument(origin->title, origin->url)
                                             : SidebarDocument(std::string(), std::string()));
    return true;
  }
  // Precondition: a URL that is not the sidebar's begins with kOwnExtensionOrigin, whose length is
  // cut off here without another test.
  const std::string path = url.substr(std::strlen(kOwnExtensionOrigin));
  const std::string page = path.substr(0, path.find_first_of("?#"));
  if (page == "library.html") {
    // AskClient defers the question, so the answer comes in a later message. The lambda therefore
    // looks at chromium_ again before using it.
    AskClient("saveForLater.fs.list", "{\"tabId\":" + std::to_string(tab) + "}",
              [this, tab, url](bool error, const std::string& listing) {
                if (chromium_) chromium_->ShowDocument(tab, url, LibraryDocument(error, listing));
              });
    return true;
  }
  if (page != "reader.html") return false;
  const size_t mark = path.find("#tab=");
  const TabId origin = mark == std::string::npos ? 0 : std::atoi(path.c_str() + mark + 5);
  // Documents are kept per origin tab, so a reader tab that loads again shows the same article
  // without reading the page anew. CloseReaderView drops the entry.
  auto document = reader_documents_.find(origin);
  chromium_->ShowDocument(tab, url,
                          document != reader_documents_.end()
                              ? document->second
                              : Document("Reader", "<p class=meta>This article is no longer open.</p>"));
  return true;
}

void IxoStandInFramework::ReaderState(TabId tab, bool active, const std::string& error) {
  AskClient("reader.state",
            "{\"tabId\":" + std::to_string(tab) + ",\"active\":" + (active ? "true" : "false") +
                (error.empty() ? std::string() : ",\"error\":" + JsonQuote(error)) + "}",
            nullptr);
}

void IxoStandInFramework::OfferReaderView(TabId tab, const std::string& url) {
  std::vector<CompanionRule> script;
  if (!chromium_ || url.rfind(kOwnExtensionOrigin, 0) == 0 ||
      ReadCompanionScript(&script, /*report=*/false))
    return;
  // The cheap read, without the article's markup, is enough to know whether a reader view can be
  // offered. The URL is captured with it, so the offer names the address the reading was started
  // for even if the tab has moved on.
  ReadArticle(tab, /*include_html=*/false, [this, tab, url](bool ok, const std::string& value) {
    std::optional<base::DictValue> article = ok ? ixo_client::ParseJsonDict(value, 0, 4) : std::nullopt;
    if (!article || !article->FindBool("ok").value_or(false)) return;
    AskClient("reader.offerable",
              "{\"tabId\":" + std::to_string(tab) + ",\"offerable\":true,\"url\":" + JsonQuote(url) + "}",
              nullptr);
  });
}

void IxoStandInFramework::OpenReaderView(const std::string& json) {
  std::optional<base::DictValue> asked = ixo_client::ParseJsonDict(json, 0, 4);
  const TabId tab = asked ? asked->FindInt("tabId").value_or(0) : 0;
  // An article given in advance for this tab wins over the page, and works even where the tab has
  // no Chromium page.
  if (auto given = reader_articles_.find(tab); given != reader_articles_.end()) {
    return ShowReaderArticle(tab, true, given->second);
  }
  if (!chromium_ || !chromium_->HasPage(tab)) return ReaderState(tab, false, "page_gone");
  ReadArticle(tab, /*include_html=*/true, [this, tab](bool ok, const std::string& value) {
    ShowReaderArticle(tab, ok, value);
  });
}

void IxoStandInFramework::ShowReaderArticle(TabId tab, bool ok, const std::string& value) {
  std::optional<base::DictValue> article =
      ok ? ixo_client::ParseJsonDict(value, 0, ixo_client::kJsonDepthLimit) : std::nullopt;
  // A failed read, text that does not parse and an article without "ok" all end here. The
  // article's own error is passed on when it names one.
  if (!article || !article->FindBool("ok").value_or(false)) {
    const std::string error = StringOf(article ? &*article : nullptr, "error");
    return ReaderState(tab, false, error.empty() ? "extraction_failed" : error);
  }
  WindowModel* w = WindowOfTab(tab);
  if (!w) return ReaderState(tab, false, "page_gone");
  // Stored before the reader tab is attached, because that tab's load is answered from this map.
  // If a reader tab is already open beside the origin, only the document and the reported state
  // are renewed.
  reader_documents_[tab] = ReaderDocument(*article);
  for (const TabModel& t : w->tabs) {
    if (t.reader_surface && t.owner_tab == tab) return ReaderState(tab, true, "");
  }
  TabModel reader;
  reader.id = next_tab_++;
  reader.url = ReaderUrl(tab);
  reader.title = StringOf(&*article, "title");
  reader.reader_surface = true;
  reader.owner_tab = tab;
  // The active tab is held as an index, which the insertion can shift, so its id is remembered and
  // looked up afterwards. With tabs 7 and 9 and 9 active at index 1, a reader for 7 goes in at 1,
  // and the loop moves the active index to 2.
  const TabId active = ActiveTab(*w) ? ActiveTab(*w)->id : 0;
  auto at = std::find_if(w->tabs.begin(), w->tabs.end(), [&](const TabModel& t) { return t.id == tab; });
  w->tabs.insert(at == w->tabs.end() ? at : at + 1, reader);
  for (size_t i = 0; i < w->tabs.size(); ++i)
    if (w->tabs[i].id == active) w->active = i;
  AttachPage(*w, reader);
  Changed(*w, 1);
  ReaderState(tab, true, "");
}

void IxoStandInFramework::CloseReaderView(const std::string& json) {
  std::optional<base::DictValue> asked = ixo_client::ParseJsonDict(json, 0, 4);
  const TabId tab = asked ? asked->FindInt("tabId").value_or(0) : 0;
  std::vector<std::pair<WindowId, TabId>> readers;
  std::vector<WindowId> panels;
  // Collects first and closes afterwards, because closing a tab changes the tab list being walked
  // and reports to the client. A reader panel closes as a whole window, so its tabs are not listed
  // singly.
  for (const auto& [id, w] : windows_) {
    if (w.kind == ixo_framework::kReaderPanel && w.opener_tab == tab) {
      panels.push_back(id);
      continue;
    }
    for (const TabModel& t : w.tabs)
      if (t.reader_surface && t.owner_tab == tab) readers.push_back({id, t.id});
  }
  for (WindowId panel : panels) CloseWindow(panel);
  for (const auto& [window, reader] : readers) CloseTab(window, reader);
  reader_documents_.erase(tab);
  // Reported even when no reader was open, so the client gets a state for each close it asks for.
  ReaderState(tab, false, "");
}

}  // namespace ixo_engine
