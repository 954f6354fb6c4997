// The stand-in engine's content blocking and site information. Each profile
// keeps its three switches, its lists (three built-in ones without rules, and
// the user's custom lists of pasted rules) and its exempted sites; while a
// switch is on, the checked lists' rules really block the requests of the
// profile's pages in Chromium, and the blocked requests are counted. Every
// request id is answered once, after the call, with the profile's state.
#include <algorithm>
#include <cctype>
#include <ctime>

#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"
#include "ixo_stand_in_visits.h"
#include "ixo_stand_in_websocket.h"

namespace ixo_engine {
namespace {

constexpr const char* kCategories[] = {"ads", "cookies", "trackers"};

std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// Text of a rule inside a URL pattern, its own characters only.
std::string PatternText(const std::string& text) {
  // Puts a backslash before characters that have a meaning in URL pattern syntax, so that they
  // match as themselves: "a?b=*" becomes "a\?b=\*". The wildcards that PatternsOf wants are added
  // outside this call.
  std::string out;
  for (char c : text) {
    if (std::string_view("\\?+(){}:*[]").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// A filter rule as the browser's URL patterns: "||host^" blocks the host and
// its subdomains; a rule of a path ("/ads/") the addresses whose path holds it.
std::vector<std::string> PatternsOf(const std::string& rules) {
  std::vector<std::string> out;
  // Text without a closing newline still gets its last line read: end becomes the size and start
  // then passes it, which ends the loop. Empty text, or text ending in a newline, gives one more
  // empty line that is skipped below.
  size_t start = 0;
  while (start <= rules.size()) {
    size_t end = rules.find('\n', start);
    if (end == std::string::npos) end = rules.size();
    std::string line = rules.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    while (!line.empty() && line.front() == ' ') line.erase(0, 1);
    // Blank lines, "!" comments, "[" headers and "##" element-hiding rules name no request to
    // block, so they give no pattern.
    if (line.empty() || line[0] == '!' || line[0] == '[' || line.find("##") != std::string::npos)
      continue;
    if (line.rfind("||", 0) == 0) {
      std::string rest = line.substr(2);
      const size_t caret = rest.find('^');
      // With neither mark present both positions are npos and the whole rest is the host.
      // "||ads.example/banner^" gives host "ads.example" and path "/banner"; "||ads.example^"
      // gives the path "/", which matches the whole host.
      std::string host = rest.substr(0, std::min(caret, rest.find('/')));
      std::string path = rest.find('/') == std::string::npos ? "/" : rest.substr(rest.find('/'));
      if (path.back() == '^') path.pop_back();
      if (host.empty()) continue;
      // Two patterns are needed because "*." in a pattern asks for a subdomain in front of the
      // host; the first covers the bare host. The ":*" lets a request on another port match too.
      out.push_back("*://" + PatternText(host) + ":*" + PatternText(path) + "*");
      out.push_back("*://*." + PatternText(host) + ":*" + PatternText(path) + "*");
    } else if (line[0] == '/') {
      out.push_back("*://*:*/*" + PatternText(line.substr(1)) + "*");
    } else {
      out.push_back("*://*:*/*" + PatternText(line) + "*");
    }
  }
  return out;
}

// Fetches a list of plain http from its address (the tests' own server);
// any other address is not downloaded here.
void DownloadList(IxoStandInFramework::BlockListModel& list) {
  std::string host;
  uint16_t port = 80;
  std::string body;
  std::string error = "lists are not downloaded here";
  const std::string url = list.source_url;
  // Only the scheme is compared in lower case. Host and path are cut from the address as given,
  // because a server may tell upper from lower case in a path.
  std::string lower = url;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.rfind("http://", 0) == 0) {
    const size_t slash = url.find('/', 7);
    const std::string authority = url.substr(7, slash == std::string::npos ? std::string::npos
                                                                           : slash - 7);
    const std::string path = slash == std::string::npos ? "/" : url.substr(slash);
    if (!SplitHostPort(authority, &host, &port)) host = authority;
    if (HttpGet(host, port, path, &body, &error)) {
      // Patterns are replaced once the download has succeeded. A failed refresh leaves the earlier
      // rules and the available flag as they were and sets just last_error.
      list.patterns = PatternsOf(body);
      list.available = true;
      list.last_error.clear();
      // Milliseconds since 1970, built from whole seconds; BlockingStateJson writes it as an
      // integer.
      list.fetched_at = static_cast<double>(time(nullptr)) * 1000.0;
      return;
    }
  }
  list.last_error = error.empty() ? "the download failed" : error;
}

// A custom list belongs to each of the three categories, so one switch that is on is enough to
// apply it. A "regional" list goes with the ads switch.
bool InCategory(const IxoStandInFramework::BlockListModel& list, int category) {
  return list.custom || list.category == kCategories[category] ||
         (category == 0 && list.category == "regional");
}

}  // namespace

// Returns null for a profile that is not in profiles_, and makes the blocking state of a known one
// on its first use. try_emplace reports whether the entry is new, so the three built-in lists are
// put in once and later changes to them are kept.
IxoStandInFramework::BlockingModel* IxoStandInFramework::Blocking(const std::string& profile) {
  if (std::none_of(profiles_.begin(), profiles_.end(),
                   [&](const ProfileModel& p) { return p.id == profile; }))
    return nullptr;
  auto [it, added] = blocking_.try_emplace(profile);
  if (added) {
    const char* names[] = {"Stand-in ads", "Stand-in cookie banners", "Stand-in trackers"};
    for (int i = 0; i < 3; ++i) {
      BlockListModel list;
      list.id = std::string("stand-in-") + kCategories[i];
      list.category = kCategories[i];
      list.name = names[i];
      list.checked = list.default_checked = true;
      it->second.lists.push_back(std::move(list));
    }
  }
  return &it->second;
}

// Sets the progress figures without fetching anything. They show in the next state that
// BlockingStateJson writes; no reply is sent from here.
bool IxoStandInFramework::SetBlockListDownloadForTesting(const std::string& profile,
                                                         const std::string& list_id,
                                                         int64_t downloaded, int64_t total) {
  BlockingModel* b = Blocking(profile);
  if (!b) return false;
  for (BlockListModel& l : b->lists) {
    if (l.id != list_id) continue;
    l.downloading = true;
    l.downloaded_bytes = downloaded;
    l.total_bytes = total;
    return true;
  }
  return false;
}

// Writes the state by hand as one JSON object. Free text such as names, addresses and errors goes
// through JsonQuote, which adds the surrounding quotes itself, so the pieces around those calls
// must not add their own.
std::string IxoStandInFramework::BlockingStateJson(const BlockingModel& b) const {
  std::string lists;
  for (const BlockListModel& l : b.lists) {
    if (!lists.empty()) lists += ",";
    lists += "{\"id\":" + JsonQuote(l.id) + ",\"category\":" + JsonQuote(l.category) +
             ",\"name\":" + JsonQuote(l.name) + ",\"custom\":" + (l.custom ? "true" : "false") +
             ",\"homepage\":\"\",\"license\":\"\",\"sourceUrl\":" + JsonQuote(l.source_url) +
             ",\"checked\":" + (l.checked ? "true" : "false") +
             ",\"defaultChecked\":" + (l.default_checked ? "true" : "false") +
             ",\"available\":" + (l.available ? "true" : "false") +
             ",\"downloading\":" + (l.downloading ? "true" : "false") +
             ",\"downloadedBytes\":" + std::to_string(l.downloaded_bytes) +
             ",\"totalBytes\":" + std::to_string(l.total_bytes) + ",\"fetchedAt\":" +
             std::to_string(static_cast<int64_t>(l.fetched_at)) +
             ",\"lastError\":" + JsonQuote(l.last_error) + "}";
  }
  std::string exceptions;
  for (const std::string& e : b.exceptions) exceptions += (exceptions.empty() ? "" : ",") + JsonQuote(e);
  // One switch that is on makes the status "enabled", whether or not a checked list has rules.
  const bool on = b.modes[0] || b.modes[1] || b.modes[2];
  return std::string("{\"blockAds\":") + (b.modes[0] ? "true" : "false") +
         ",\"blockCookieBanners\":" + (b.modes[1] ? "true" : "false") +
         ",\"blockTrackers\":" + (b.modes[2] ? "true" : "false") + ",\"status\":\"" +
         (on ? "enabled" : "disabled") + "\",\"statusDetail\":\"\",\"sessionBlockedCount\":" +
         std::to_string(b.blocked_count) + ",\"lastBuildLog\":\"\",\"siteExceptions\":[" +
         exceptions + "],\"lists\":[" + lists + "]}";
}

// The common path of the content blocking requests: run the change at once, bring the open pages
// in line, take the state as text, then reply later under the returned id. A return of 0 means the
// request was refused and no reply will come. As the change runs before this method returns, a
// lambda may capture its caller's locals by reference, as ContentBlockingOp151 does.
int64_t IxoStandInFramework::AnswerBlocking(const char* operation, const std::string& profile,
                                            std::function<std::string(BlockingModel&)> change) {
  BlockingModel* b = Blocking(profile);
  if (!b || RefusedForTesting(operation)) {
    if (!b) Refused(operation);
    return 0;
  }
  // An empty answer of `change` is a success; any other text names the fault.
  const std::string error = change(*b);
  // Runs after a failed change too; ApplyBlocking compares before sending, so pages whose patterns
  // did not change get no message.
  ApplyBlockingToPages(profile);
  const int64_t id = next_blocking_request_++;
  const std::string state = BlockingStateJson(*b);
  // The lambda holds the finished text and not the model, so the reply tells the state right after
  // this request even if another one changes it before the deferred work runs. The delegate is
  // tested when the reply is due, as it may be gone by then.
  Defer([this, id, error, state] {
    if (!delegate_) return;
    if (error.empty()) {
      delegate_->OnContentBlockingReply(id, 1, state.c_str());
    } else {
      delegate_->OnContentBlockingReply(id, 0, error.c_str());
    }
  });
  return id;
}

std::vector<std::string> IxoStandInFramework::BlockedPatternsFor(const WindowModel& w,
                                                                 const TabModel& t) {
  BlockingModel* b = Blocking(w.profile);
  if (!b) return {};
  // The exemption goes by the host of the page in the tab, not by the host of a request. An
  // exempted page gets an empty set, which lifts the blocking it had.
  const std::string host = VisitStore::HostOf(t.url);
  if (!host.empty() && std::find(b->exceptions.begin(), b->exceptions.end(), host) !=
                           b->exceptions.end())
    return {};
  std::vector<std::string> patterns;
  for (const BlockListModel& l : b->lists) {
    if (!l.checked) continue;
    bool wanted = false;
    // Settled as one yes or no before the insert, so a custom list is added once even when all
    // three switches are on.
    for (int c = 0; c < 3; ++c) wanted = wanted || (b->modes[c] && InCategory(l, c));
    if (wanted) patterns.insert(patterns.end(), l.patterns.begin(), l.patterns.end());
  }
  return patterns;
}

void IxoStandInFramework::ApplyBlocking(const WindowModel& w, const TabModel& t) {
  if (!chromium_ || !chromium_->HasPage(t.id)) return;
  const std::vector<std::string> patterns = BlockedPatternsFor(w, t);
  // The joined patterns serve as a fingerprint of what the tab was last given. PatternsOf cuts its
  // input at newlines, so no pattern holds one and two different sets cannot join to the same key.
  std::string key;
  for (const std::string& p : patterns) key += p + "\n";
  // try_emplace has already stored the key for a new tab, so the test below needs added as well:
  // without it the first set would look unchanged and would not be sent.
  auto [it, added] = applied_blocking_.try_emplace(t.id, key);
  if (!added && it->second == key) return;
  it->second = key;
  chromium_->SetBlockedUrls(t.id, patterns);
}

void IxoStandInFramework::ApplyBlockingToPages(const std::string& profile) {
  for (const auto& [id, w] : windows_)
    if (w.profile == profile)
      for (const TabModel& t : w.tabs) ApplyBlocking(w, t);
}

// Takes the page's running total and adds just what is new. With 5 seen, a total of 8 adds 3 to
// the profile's count; another report of 8, or a lower one, adds nothing.
void IxoStandInFramework::CountBlocked(const WindowModel& w, TabId tab, uint64_t blocked) {
  uint64_t& seen = blocked_seen_[tab];
  if (blocked <= seen) return;
  if (BlockingModel* b = Blocking(w.profile)) b->blocked_count += blocked - seen;
  seen = blocked;
}

int64_t IxoStandInFramework::ContentBlockingGet(const char* profile_id) {
  return AnswerBlocking("ContentBlockingGet", Text(profile_id),
                        [](BlockingModel&) { return std::string(); });
}

int64_t IxoStandInFramework::ContentBlockingSetMode(const char* profile_id, int32_t category,
                                                    bool enabled) {
  // Checked before the request goes on, because the category is used as an index into modes.
  if (category < 0 || category > 2) {
    Refused("ContentBlockingSetMode");
    return 0;
  }
  return AnswerBlocking("ContentBlockingSetMode", Text(profile_id),
                        [category, enabled](BlockingModel& b) {
                          b.modes[category] = enabled;
                          return std::string();
                        });
}

int64_t IxoStandInFramework::ContentBlockingSetRule(const char* profile_id, const char* list_id,
                                                    bool checked) {
  const std::string id = Text(list_id);
  return AnswerBlocking("ContentBlockingSetRule", Text(profile_id),
                        [id, checked](BlockingModel& b) {
                          for (BlockListModel& l : b.lists)
                            if (l.id == id) {
                              l.checked = checked;
                              return std::string();
                            }
                          // Any non-empty text returned by a change is sent as the failure reply
                          // in place of the state.
                          return "no list " + id;
                        });
}

// A custom list of pasted rules, or one fetched from its plain-http address.
int64_t IxoStandInFramework::ContentBlockingOp151(const char* profile_id, const char* name,
                                                  const char* url, const char* rules) {
  const std::string list_name = Text(name);
  const std::string source = Text(url);
  const std::string text = Text(rules);
  return AnswerBlocking("ContentBlockingOp151", Text(profile_id), [&](BlockingModel& b) {
    if (text.empty() && source.empty()) return std::string("a list needs rules or an address");
    BlockListModel l;
    // The id comes from a running counter and not from the name, so lists of the same name stay
    // apart and the id of a removed list is not given out again.
    l.id = "custom-" + std::to_string(next_custom_list_++);
    l.name = list_name.empty() ? l.id : list_name;
    l.custom = true;
    l.source_url = source;
    l.checked = true;
    l.patterns = PatternsOf(text);
    l.available = !text.empty();
    // Pasted rules win: the address is fetched when no rules were given, and the call waits for
    // that download. A failed one still adds the list, marked unavailable and with last_error set,
    // and the request counts as a success.
    if (text.empty()) DownloadList(l);
    b.lists.push_back(std::move(l));
    return std::string();
  });
}

int64_t IxoStandInFramework::ContentBlockingOp152(const char* profile_id, const char* list_id) {
  const std::string id = Text(list_id);
  return AnswerBlocking("ContentBlockingOp152", Text(profile_id), [id](BlockingModel& b) {
    const auto before = b.lists.size();
    // Built-in lists are kept even when their id is given; such a request changes nothing and is
    // answered with the "no custom list" error.
    b.lists.erase(std::remove_if(b.lists.begin(), b.lists.end(),
                                 [&](const BlockListModel& l) { return l.custom && l.id == id; }),
                  b.lists.end());
    return b.lists.size() < before ? std::string() : "no custom list " + id;
  });
}

int64_t IxoStandInFramework::ContentBlockingOp153(const char* profile_id,
                                                  const char* list_ids_json) {
  const std::string ids = Text(list_ids_json);
  return AnswerBlocking("ContentBlockingOp153", Text(profile_id), [ids](BlockingModel& b) {
    // The ids are looked for in their quoted form inside the JSON text, so "custom-1" is not found
    // in a list that names just "custom-10". Ids that match no list are passed over and the
    // request still succeeds.
    for (BlockListModel& l : b.lists)
      if (ids.find(JsonQuote(l.id)) != std::string::npos) {
        // A list with an address is fetched again, a list with neither address nor content gets an
        // error text, and a pasted list, which is available without an address, is left alone.
        if (!l.source_url.empty()) {
          DownloadList(l);
        } else if (!l.available) {
          l.last_error = "lists are not downloaded here";
        }
      }
    return std::string();
  });
}

int64_t IxoStandInFramework::ContentBlockingOp154(const char* profile_id) {
  // Changes nothing; the reply carries the state as it stands.
  return AnswerBlocking("ContentBlockingOp154", Text(profile_id),
                        [](BlockingModel&) { return std::string(); });
}

// --- Site information -------------------------------------------------------------------

const char* IxoStandInFramework::GetSiteInfoJson(WindowId window, TabId tab) {
  WindowModel* w = Find(window);
  TabModel* t = w ? FindTab(*w, tab) : nullptr;
  // A tab id that the window does not have falls back to its active tab; an unknown window is
  // refused with null.
  if (w && !t) t = ActiveTab(*w);
  if (!t) {
    Refused("GetSiteInfoJson");
    return nullptr;
  }
  const std::string& url = t->url;
  // Judged from the scheme of the address alone.
  const char* security = url.rfind("https://", 0) == 0  ? "secure"
                         : url.rfind("http://", 0) == 0 ? "insecure"
                         : url.rfind("file://", 0) == 0 ? "local"
                                                        : "internal";
  answer_ = "{\"url\":" + JsonQuote(url) + ",\"security\":\"" + security + "\"";
  BlockingModel* b = Blocking(w->profile);
  const std::string host = VisitStore::HostOf(url);
  // The contentBlocking member is written when a switch is on and the address has a host; its
  // absence tells the reader that blocking does not concern this page.
  if (b && !host.empty() && (b->modes[0] || b->modes[1] || b->modes[2])) {
    const bool exempt =
        std::find(b->exceptions.begin(), b->exceptions.end(), host) != b->exceptions.end();
    answer_ += std::string(",\"contentBlocking\":{\"blocking\":") + (exempt ? "false" : "true") + "}";
  }
  answer_ += "}";
  // The pointer leads into answer_, so the text lasts until answer_ is next written; a caller that
  // needs it longer must copy it.
  return answer_.c_str();
}

// Answers true when the page reloads to take the change.
bool IxoStandInFramework::SetSiteBlocking(WindowId window, bool blocking) {
  WindowModel* w = Find(window);
  TabModel* t = w ? ActiveTab(*w) : nullptr;
  BlockingModel* b = w ? Blocking(w->profile) : nullptr;
  const std::string host = t ? VisitStore::HostOf(t->url) : std::string();
  if (!b || host.empty()) return Refuse("SetSiteBlocking");
  // Both directions look the host up first, so asking twice for the same setting neither adds a
  // second entry nor erases one that is not there.
  auto at = std::find(b->exceptions.begin(), b->exceptions.end(), host);
  if (blocking && at != b->exceptions.end()) b->exceptions.erase(at);
  if (!blocking && at == b->exceptions.end()) b->exceptions.push_back(host);
  // The pages get their new patterns before the reload, so that the requests of the reloaded page
  // already meet them. Other tabs of the profile on this host are changed too but are not reloaded
  // here.
  ApplyBlockingToPages(w->profile);
  if (delegate_) delegate_->ContentBlockingListsChanged(w->profile.c_str());
  return Reload(window, false);
}

void IxoStandInFramework::ClearSiteData(WindowId window, bool cookies) {
  WindowModel* w = Find(window);
  TabModel* t = w ? ActiveTab(*w) : nullptr;
  const std::string& url = t ? t->url : std::string();
  const size_t scheme = url.find("://");
  if (!t || !chromium_ || scheme == std::string::npos) {
    Refused("ClearSiteData");
    return;
  }
  const std::string origin = url.substr(0, url.find_first_of("/?#", scheme + 3));
  chromium_->ClearOriginData(origin, cookies ? "cookies" : "cache_storage,service_workers");
  Event("{\"event\":\"clearSiteData\",\"origin\":" + JsonQuote(origin) +
        ",\"cookies\":" + (cookies ? "true" : "false") + "}");
}

}  // namespace ixo_engine
