// The stand-in engine's address bar: suggestions from the profile's visits,
// the bookmarks it was told about, the open tabs and the search engines, in
// the suggestion JSON; each answer comes later through the delegate and only
// for the window's latest query; rows are opened or forgotten by their line.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

// The cap serves three places: the history lookup, the check for room while the list is built, and
// the final cut, so an answer carries at most eight rows.
constexpr size_t kMaxRows = 8;

// Works byte by byte, so the result has the same length as the input. The inline completion relies
// on that when it compares lowered text but cuts the original. The cast matters because tolower is
// undefined for negative values, which bytes above 127 would be where char is signed.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  // Text of nothing but blanks ends here; substr would throw if it were given npos as its start.
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Compared where the text lies: a keystroke looks through every known
// bookmark and open tab, and a lowered copy of each was most of its cost.
bool Contains(std::string_view haystack, std::string_view lower_needle) {
  // The needle must already be lowered: an upper case letter in it could never match, since only
  // the haystack side is folded. The folding covers A to Z alone, so other letters must match
  // exactly.
  return std::search(haystack.begin(), haystack.end(), lower_needle.begin(), lower_needle.end(),
                     [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; }) !=
         haystack.end();
}

// The address without scheme and one "www.", as typed text is compared with it.
std::string Bare(const std::string& url) {
  const size_t sep = url.find("://");
  std::string bare = sep == std::string::npos ? url : url.substr(sep + 3);
  if (Lower(bare).rfind("www.", 0) == 0) bare.erase(0, 4);
  return bare;
}

// Tells a scheme from a host with a port. "localhost:8080" has a well-formed name before its
// colon, but no "://" follows and the name is not in the list below, so it is left for
// LooksLikeHost.
bool HasScheme(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  const std::string scheme = Lower(text.substr(0, colon));
  if (!std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
      }))
    return false;
  // With "://" any well-formed name passes, known or not; without it only the listed schemes do.
  if (text.compare(colon, 3, "://") == 0) return true;
  static const char* const kOpaque[] = {"about", "data", "javascript", "mailto", "view-source",
                                        "blob"};
  return std::any_of(std::begin(kOpaque), std::end(kOpaque),
                     [&](const char* s) { return scheme == s; });
}

// "example.com", "localhost:8080/a", "127.0.0.1:5/x": a host, no spaces.
bool LooksLikeHost(const std::string& text) {
  if (text.empty() || text.find_first_of(" \t") != std::string::npos) return false;
  // Everything from the first slash, question mark or hash is dropped. "localhost:8080/a" leaves
  // "localhost:8080", then the port "8080" is checked and cut, and "localhost" remains.
  std::string host = text.substr(0, text.find_first_of("/?#"));
  if (const size_t colon = host.rfind(':'); colon != std::string::npos) {
    const std::string port = host.substr(colon + 1);
    // "example.com:" and "note:this" fail here, so they end up as searches.
    if (port.empty() || !std::all_of(port.begin(), port.end(), ::isdigit)) return false;
    host.erase(colon);
  }
  // The one name accepted without a dot; a single word is otherwise a search.
  if (Lower(host) == "localhost") return true;
  if (host.size() < 3 || host.front() == '.' || host.back() == '.') return false;
  // At least one dot is required and two in a row are refused, so "wait..what" is not an address.
  if (host.find('.') == std::string::npos || host.find("..") != std::string::npos) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
  });
}

// Escapes for the query part of an address, where a blank is written as a plus: "a b&c" gives
// "a+b%26c". The loop variable is unsigned so that the shift yields a hex digit index from 0 to
// 15, and a multi-byte character comes out as one escape for each of its bytes.
std::string QueryEscape(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// A drive path ("C:\dir\a b.html") as its file address; blanks, "%" and "#" escaped.
bool IsDrivePath(const std::string& text) {
  // The slash in third place is required, so "C:" alone or "c:80" is no path.
  return text.size() >= 3 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
         (text[2] == '\\' || text[2] == '/');
}

std::string FileAddress(const std::string& path) {
  std::string url = "file:///";
  for (char c : path) {
    if (c == '\\') {
      url += '/';
    } else if (c == ' ') {
      url += "%20";
    } else if (c == '%') {
      url += "%25";
    } else if (c == '#') {
      url += "%23";
    } else {
      url += c;
    }
  }
  return url;
}

// A "javascript:" address as the page would take it: URL parsing drops tabs
// and line breaks anywhere and control characters and blanks in front.
bool IsScriptAddress(const std::string& text) {
  // Only this stripped copy is tested and callers keep their own text. " Java\tScript:x" is probed
  // as "JavaScript:x" and matches once lowered.
  std::string probe;
  for (char c : text) {
    if (c == '\t' || c == '\r' || c == '\n') continue;
    // Applies only until the first kept character; a blank further in stays and breaks the match.
    if (probe.empty() && static_cast<unsigned char>(c) <= 0x20) continue;
    probe.push_back(c);
  }
  return Lower(probe).rfind("javascript:", 0) == 0;
}

// One candidate of the list while it is being built. Only the address and the tab fields outlive
// the answer, in the model rows that OpenSuggestion and DeleteSuggestion look up by line.
struct Row {
  std::string type;
  std::string contents;
  std::string description;
  std::string fill;
  std::string url;
  std::string keyword;
  std::string engine;
  // What follows the typed text in the completed address; set on at most one history row.
  std::string inline_text;
  bool has_tab = false;
  bool is_default = false;
  bool deletable = false;
  // Zero means no open tab shows the address; OpenSuggestion switches to a tab only for an id
  // above zero.
  TabId tab = 0;
  WindowId tab_window = 0;
};

// The line number is the row's position in the answer, and it is what comes back to open or forget
// the row. Keyword, engine and inline text are left out when empty, and the tab is told only as a
// yes or no.
std::string RowJson(const Row& r, int line) {
  std::string json = "{\"line\":" + std::to_string(line) + ",\"type\":" + JsonQuote(r.type) +
                     ",\"contents\":" + JsonQuote(r.contents) +
                     ",\"description\":" + JsonQuote(r.description) +
                     ",\"fillIntoEdit\":" + JsonQuote(r.fill) + ",\"url\":" + JsonQuote(r.url);
  if (!r.keyword.empty()) json += ",\"keyword\":" + JsonQuote(r.keyword);
  if (!r.engine.empty()) json += ",\"engine\":" + JsonQuote(r.engine);
  if (!r.inline_text.empty()) json += ",\"inline\":" + JsonQuote(r.inline_text);
  json += std::string(",\"hasTabMatch\":") + (r.has_tab ? "true" : "false") +
          ",\"isDefault\":" + (r.is_default ? "true" : "false") +
          ",\"deletable\":" + (r.deletable ? "true" : "false") + "}";
  return json;
}

}  // namespace

// The first engine marked default wins, then simply the first in the list, and null only when the
// list is empty. The pointer goes into search_engine_list_, so it must not be kept across a change
// of that list.
const IxoStandInFramework::SearchEngineModel* IxoStandInFramework::DefaultEngine() const {
  for (const SearchEngineModel& e : search_engine_list_)
    if (e.is_default) return &e;
  return search_engine_list_.empty() ? nullptr : &search_engine_list_.front();
}

const IxoStandInFramework::SearchEngineModel* IxoStandInFramework::EngineByKeyword(
    const std::string& keyword) const {
  // Case does not count on either side, and of two engines with the same keyword the earlier one
  // is found.
  const std::string wanted = Lower(keyword);
  for (const SearchEngineModel& e : search_engine_list_)
    if (Lower(e.keyword) == wanted) return &e;
  return nullptr;
}

std::string IxoStandInFramework::SearchUrl(const SearchEngineModel& engine,
                                           const std::string& query) const {
  std::string url = engine.url_template;
  // Only the first placeholder is filled, and 13 is its length with both braces. A template
  // without one is returned unchanged, and the query is then not part of the address.
  const size_t at = url.find("{searchTerms}");
  if (at == std::string::npos) return url;
  return url.replace(at, 13, QueryEscape(query));
}

std::string IxoStandInFramework::FixupTypedText(const std::string& typed) const {
  // The order of the tests matters. A drive path would otherwise fall through to a search, and a
  // script address must be caught before HasScheme, which lists "javascript" among its schemes and
  // would return it as it stands.
  const std::string text = Trim(typed);
  if (text.empty()) return text;
  if (Lower(text).rfind("ixo://", 0) == 0) return "chrome://" + text.substr(6);
  if (IsDrivePath(text)) return FileAddress(text);
  // A script address typed or pasted into the field would run in the page
  // shown: it is searched for instead.
  if (IsScriptAddress(text)) {
    const SearchEngineModel* engine = DefaultEngine();
    // Without an engine the result is empty, not the typed text as at the end of this method, so
    // the script is never handed back.
    return engine ? SearchUrl(*engine, text) : std::string();
  }
  if (HasScheme(text)) return text;
  if (LooksLikeHost(text)) {
    // Local servers rarely speak TLS; every other bare host is asked over https.
    std::string host = Lower(text.substr(0, text.find_first_of(":/?#")));
    const bool local = host == "localhost" ||
                       std::all_of(host.begin(), host.end(), [](char c) {
                         return (c >= '0' && c <= '9') || c == '.';
                       });
    return (local ? "http://" : "https://") + text;
  }
  const SearchEngineModel* engine = DefaultEngine();
  return engine ? SearchUrl(*engine, text) : text;
}

// Builds the answer and also replaces the rows that line numbers refer to, so the stored rows and
// the JSON have to keep the same order. An unknown window or blank text gives an empty match list.
std::string IxoStandInFramework::SuggestionsJson(WindowId window, const std::string& typed,
                                                 bool prevent_inline) {
  WindowModel* w = Find(window);
  const std::string text = Trim(typed);
  const std::string needle = Lower(text);
  std::vector<Row> rows;
  AutocompleteModel& model = autocomplete_[window];
  // Cleared before anything can be skipped, so lines of an earlier answer cannot be opened after
  // an empty one.
  model.rows.clear();
  if (w && !text.empty()) {
    // A script address is excluded so that it gets a search row, in step with what FixupTypedText
    // makes of it.
    const bool address = IsDrivePath(text) || LooksLikeHost(text) ||
                         (HasScheme(text) && !IsScriptAddress(text));
    // Marks the row with the first tab at exactly this address, looking only at windows of the
    // same profile and the same incognito state. With no such tab the row stays as it was.
    auto open_tab_of = [&](const std::string& url, Row* row) {
      for (auto& [id, other] : windows_) {
        if (other.profile != w->profile || other.incognito != w->incognito) continue;
        for (const TabModel& t : other.tabs) {
          if (t.url == url) {
            row->has_tab = true;
            row->tab = t.id;
            row->tab_window = id;
            return;
          }
        }
      }
    };
    Row typed_row;
    // Text that is no address, with no engine to search it, leaves the type empty; the checks for
    // an empty type below then keep this row out.
    if (address) {
      typed_row.type = "url-what-you-typed";
      typed_row.contents = text;
      typed_row.fill = text;
      typed_row.url = FixupTypedText(text);
    } else if (const SearchEngineModel* engine = DefaultEngine()) {
      typed_row.type = "search-what-you-typed";
      typed_row.contents = text;
      typed_row.description = engine->name + " Search";
      typed_row.fill = text;
      typed_row.url = SearchUrl(*engine, text);
    }
    typed_row.is_default = true;
    // History: the best address the text starts completes it inline.
    std::vector<Row> history;
    // An incognito window gets no rows from the visits at all.
    if (VisitStore* store = w->incognito ? nullptr : Visits(w->profile)) {
      for (const VisitStore::UrlVisits& v : store->MatchUrls(text, static_cast<int>(kMaxRows))) {
        Row r;
        r.type = "history-url";
        r.contents = v.url;
        r.description = v.title;
        r.fill = v.url;
        r.url = v.url;
        r.deletable = true;
        open_tab_of(v.url, &r);
        history.push_back(std::move(r));
      }
    }
    // Text that already is a visited address, typed whole, is what the user
    // means: a longer address of the same host never replaces it.
    const bool typed_whole = std::any_of(history.begin(), history.end(), [&](const Row& r) {
      std::string bare = Lower(Bare(r.url));
      if (bare == needle) return true;
      if (!bare.empty() && bare.back() == '/') bare.pop_back();
      return bare == needle;
    });
    // Index into history of the row that completes the text, or -1 for none. The first fitting row
    // in the store's order is taken.
    int completes = -1;
    if (!prevent_inline && !typed_whole && text.find(' ') == std::string::npos) {
      for (size_t i = 0; i < history.size() && completes < 0; ++i) {
        const std::string bare = Bare(history[i].url);
        if (Lower(bare).rfind(needle, 0) == 0 && bare.size() > text.size()) {
          completes = static_cast<int>(i);
          history[i].inline_text = bare.substr(text.size());
          history[i].fill = bare;
        }
      }
    }
    // Exactly one of the two rows is the default: the completing one moves to the top and the
    // typed text drops to second place, still there to be chosen.
    if (completes >= 0) {
      history[completes].is_default = true;
      history[completes].type = "history-url";
      typed_row.is_default = false;
      rows.push_back(history[completes]);
      if (!typed_row.type.empty()) rows.push_back(typed_row);
    } else if (!typed_row.type.empty()) {
      rows.push_back(typed_row);
    }
    // The completing row is already at the top, so it is passed over here.
    for (size_t i = 0; i < history.size(); ++i)
      if (static_cast<int>(i) != completes) rows.push_back(history[i]);
    // Only the first kMaxRows destinations can be shown (engine rows only
    // push the rest further down), so the lists below stop once they are there.
    auto room = [&rows] {
      // Counts destinations by the same rule as the final pass below: a repeated address counts
      // once, and a row without an address counts on its own. The pointers go into rows, so they
      // are good only within one call.
      std::vector<const std::string*> seen;
      for (const Row& r : rows) {
        const bool again = !r.url.empty() && std::any_of(seen.begin(), seen.end(), [&](auto* u) {
          return *u == r.url;
        });
        if (!again) seen.push_back(&r.url);
      }
      return seen.size() < kMaxRows;
    };
    bool open = room();
    for (const auto& [title, url] : known_bookmarks_) {
      if (!open) break;
      // Unlike inline completion, a hit anywhere in the title or address is enough.
      if (!Contains(title, needle) && !Contains(url, needle)) continue;
      Row r;
      r.type = "bookmark-title";
      r.contents = url;
      r.description = title;
      r.fill = url;
      r.url = url;
      open_tab_of(url, &r);
      rows.push_back(std::move(r));
      open = room();
    }
    for (auto& [id, other] : windows_) {
      if (other.profile != w->profile || other.incognito != w->incognito) continue;
      for (const TabModel& t : other.tabs) {
        // Leaves only the inner loop; the remaining windows then stop at their first tab in the
        // same way.
        if (!open) break;
        if (t.url.empty() || (!Contains(t.title, needle) && !Contains(t.url, needle))) continue;
        Row r;
        r.type = "open-tab";
        r.contents = t.url;
        r.description = t.title;
        r.fill = t.url;
        r.url = t.url;
        r.has_tab = true;
        r.tab = t.id;
        r.tab_window = id;
        rows.push_back(std::move(r));
        open = room();
      }
    }
    // Engines whose keyword the text begins: Tab turns the field into their search.
    if (text.find(' ') == std::string::npos) {
      for (const SearchEngineModel& e : search_engine_list_) {
        // The whole keyword counts as begun too. With the keyword "wiki", both "wi" and "wiki"
        // offer the engine.
        if (Lower(e.keyword).rfind(needle, 0) != 0) continue;
        Row r;
        r.type = "search-other-engine";
        r.keyword = e.keyword;
        r.engine = e.name;
        r.fill = e.keyword;
        // Goes right below the top row, or first when there is none. Each later engine lands ahead
        // of the one before it. The address stays empty, so these rows are never merged as
        // duplicates and OpenSuggestion does not open them.
        rows.insert(rows.begin() + std::min<size_t>(rows.size(), 1), std::move(r));
      }
    }
    // One row per destination, the first kept.
    std::vector<Row> unique;
    for (Row& r : rows) {
      // Keeping the first means a history row wins over a bookmark or open tab at the same
      // address. The tab is not lost by that, since history and bookmark rows already carry their
      // match from open_tab_of.
      const bool seen = !r.url.empty() && std::any_of(unique.begin(), unique.end(), [&](const Row& u) {
        return u.url == r.url;
      });
      if (!seen) unique.push_back(std::move(r));
      if (unique.size() == kMaxRows) break;
    }
    rows = std::move(unique);
  }
  // The input is echoed as it was typed, blanks included, not in its trimmed form.
  std::string json = "{\"input\":" + JsonQuote(typed) + ",\"matches\":[";
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i) json += ",";
    json += RowJson(rows[i], static_cast<int>(i));
    model.rows.push_back({rows[i].url, rows[i].tab, rows[i].tab_window});
  }
  return json + "]}";
}

void IxoStandInFramework::AnswerAutocomplete(WindowId window) {
  // The number is taken now and compared when the deferred task runs. Callers must therefore raise
  // it first, or an older pending answer would still pass as current.
  const uint64_t generation = autocomplete_[window].generation;
  Defer([this, window, generation] {
    auto it = autocomplete_.find(window);
    // A newer query or a stop replaced this one.
    if (it == autocomplete_.end() || it->second.generation != generation) return;
    // A copy, because SuggestionsJson rewrites the entry for this window while it works from the
    // text.
    const AutocompleteModel query = it->second;
    const std::string json = SuggestionsJson(window, query.text, query.prevent_inline);
    if (delegate_) delegate_->OnWindowText12(window, json.c_str());
  });
}

void IxoStandInFramework::QueryAutocomplete(WindowId window, const char* text,
                                            bool prevent_inline) {
  // Counts refused queries and those for unknown windows as well.
  ++autocomplete_queries_;
  if (RefusedForTesting("QueryAutocomplete") || !Find(window)) return;
  AutocompleteModel& model = autocomplete_[window];
  ++model.generation;
  // Null is an empty query, which is still answered, with no matches.
  model.text = text ? text : "";
  model.prevent_inline = prevent_inline;
  AnswerAutocomplete(window);
}

void IxoStandInFramework::StopAutocomplete(WindowId window) {
  auto it = autocomplete_.find(window);
  // Only the pending answer is dropped. The stored rows remain, so the lines of the last answer
  // can still be opened.
  if (it != autocomplete_.end()) ++it->second.generation;
}

void IxoStandInFramework::DeleteSuggestion(WindowId window, int32_t line) {
  auto it = autocomplete_.find(window);
  WindowModel* w = Find(window);
  // The line is checked against the rows of the latest answer built, and the test for a negative
  // value must come before it is used as an index.
  if (it == autocomplete_.end() || !w || line < 0 ||
      line >= static_cast<int32_t>(it->second.rows.size()))
    return;
  if (VisitStore* store = Visits(w->profile)) store->DeleteUrl(it->second.rows[line].url);
  // The list changes with the next answer, for the same text.
  ++it->second.generation;
  AnswerAutocomplete(window);
}

bool IxoStandInFramework::OpenSuggestion(WindowId window, int32_t line, int32_t disposition) {
  auto it = autocomplete_.find(window);
  WindowModel* w = Find(window);
  if (it == autocomplete_.end() || !w || line < 0 ||
      line >= static_cast<int32_t>(it->second.rows.size()))
    return false;
  // Copied out, so the steps below work from the chosen row even if the list is rebuilt meanwhile.
  // Raising the generation then drops an answer that is still on its way.
  const SuggestionModel row = it->second.rows[line];
  ++it->second.generation;
  // Disposition 2 asks for the open tab. If the row has none, it falls through and the address is
  // loaded in the window instead.
  if (disposition == 2 && row.open_tab > 0) {
    if (row.open_window != window) {
      if (WindowModel* other = Find(row.open_window)) {
        ActivateTab(other->id, row.open_tab);
        return true;
      }
    }
    // Also reached when the tab's window no longer exists; the result is then whatever activating
    // the tab here returns.
    return ActivateTab(window, row.open_tab);
  }
  if (row.url.empty()) return false;
  if (disposition == 1) {
    const TabId tab = AddTab(*w, "", row.url);
    // AddTab gives an id while the active tab is kept as a position, so the position is looked up.
    for (size_t i = 0; i < w->tabs.size(); ++i)
      if (w->tabs[i].id == tab) w->active = i;
    Changed(*w, 1);
    return tab > 0;
  }
  NavigateWindow(window, row.url.c_str());
  return true;
}

// Returns the position of the new tab in the window, not its id, and -1 when refused or when the
// window is unknown. A null or empty address opens the default page.
int32_t IxoStandInFramework::NewTab(WindowId window, const char* url) {
  WindowModel* w = Find(window);
  if (RefusedForTesting("NewTab") || !w) return -1;
  const std::string page = url && *url ? std::string(url) : std::string(kDefaultNewTabUrl);
  const TabId tab = AddTab(*w, "", page);
  int32_t index = -1;
  for (size_t i = 0; i < w->tabs.size(); ++i) {
    if (w->tabs[i].id == tab) {
      w->active = i;
      index = static_cast<int32_t>(i);
    }
  }
  Changed(*w, 1);
  return index;
}

bool IxoStandInFramework::KeywordSearchAllowed(WindowId window) { return Find(window) != nullptr; }

const char* IxoStandInFramework::KeywordSearchUrl(WindowId window, const char* keyword,
                                                  const char* query) {
  // A null keyword is looked up as an empty one. An unknown window or keyword clears the shared
  // answer and returns an empty string, not null.
  const SearchEngineModel* engine = EngineByKeyword(keyword ? keyword : "");
  if (!Find(window) || !engine) {
    answer_.clear();
    return "";
  }
  answer_ = SearchUrl(*engine, query ? query : "");
  // The text belongs to answer_, which other methods such as ListTabGroupsJson overwrite, so the
  // caller has to copy it before the next call.
  return answer_.c_str();
}

}  // namespace ixo_engine
