// The stand-in engine's matching of navigations against the client's URL
// rules document: the Chromium pages' own navigations and the test hook.
// The real engine's matching is its own; this one is as small as a person's
// use needs and is written out in the header and the README.
#include "ixo_stand_in_framework.h"

#include <cctype>
#include <optional>

#include "ixo_stand_in_json.h"

namespace ixo_engine {

namespace {

// Decides which space a navigation belongs to by parsing the client's rules document and taking
// the first rule whose host form and path prefix fit the address. Page navigations enter through
// PageEvents::OnTopLevelNavigation and tests through NavigateForTesting; both end in FirstMatch
// and, when the rule names another space, hand the address to the delegate. The rules live in
// url_rules_json_ and are parsed anew for each match, so a changed document counts from the next
// navigation. PushNavigationChecks tells Chromium whether there are rules to check.
struct RuleModel {
  std::string space_id;
  std::string host;
  std::string path_prefix;
  bool ask = false;
};

std::string Lower(std::string text) {
  // std::tolower is undefined for negative values other than EOF, so each char goes through
  // unsigned char first.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Reads the flat objects of the document's "rules" array; the document is
// compact JSON from the client's writer.
class RulesReader {
 public:
  // Only a view is kept, so the text must outlive the reader.
  explicit RulesReader(std::string_view text) : text_(text) {}

  // Returns the rules in document order, which FirstMatch relies on for precedence. A document
  // without the list gives no rules, and a malformed object ends the reading but keeps the rules
  // before it.
  std::vector<RuleModel> Read() {
    std::vector<RuleModel> rules;
    const size_t list = text_.find("\"rules\":[");
    if (list == std::string_view::npos) return rules;
    // The searched text is 9 characters long, so pos_ lands just after the opening bracket.
    pos_ = list + 9;
    while (pos_ < text_.size() && text_[pos_] == '{') {
      // The first closing brace ends the object, which works only because the rules are flat and
      // hold no nested objects.
      const size_t end = text_.find('}', pos_);
      if (end == std::string_view::npos) break;
      std::string error;
      std::optional<FlatJsonObject> object =
          ParseFlatJsonObject(text_.substr(pos_, end - pos_ + 1), &error);
      if (!object) break;
      RuleModel rule;
      rule.space_id = Member(*object, "spaceId");
      rule.host = Lower(Member(*object, "host"));
      rule.path_prefix = Member(*object, "pathPrefix");
      auto ask = object->find("ask");
      rule.ask = ask != object->end() && ask->second.boolean;
      rules.push_back(std::move(rule));
      pos_ = end + 1;
      // After the comma pos_ stands on the next opening brace. A closing bracket, or anything
      // else, ends the loop.
      if (pos_ < text_.size() && text_[pos_] == ',') ++pos_;
    }
    return rules;
  }

 private:
  static std::string Member(const FlatJsonObject& object, const char* name) {
    auto it = object.find(name);
    return it == object.end() ? std::string() : it->second.text;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// The form is one of three kinds, tested in this order: "*mail*" looks for "mail" anywhere in the
// host, "*.a.com" takes a.com and its subdomains, and the rest must be equal. The host must
// already be in lower case, as FirstMatch makes it.
bool HostMatches(const std::string& form, const std::string& host) {
  if (form.size() > 2 && form.front() == '*' && form.back() == '*') {
    return host.find(form.substr(1, form.size() - 2)) != std::string::npos;
  }
  if (form.size() > 2 && form.compare(0, 2, "*.") == 0) {
    const std::string base = form.substr(2);
    // The dot keeps lookalikes out: with base "a.com", host "x.a.com" is compared from index 1 and
    // matches, while "ba.com" is compared from 0 and does not. The size test keeps the unsigned
    // subtraction from wrapping.
    return host == base ||
           (host.size() > base.size() && host.compare(host.size() - base.size() - 1,
                                                      std::string::npos, "." + base) == 0);
  }
  return host == form;
}

bool IsIncognitoTarget(const std::string& space_id) { return space_id == "space.incognito"; }

bool IsIncognitoSpace(const std::string& space_id) {
  // The trailing dot matters: "space.incognito.1" is an incognito space, but the bare
  // "space.incognito" is only the target that rules name.
  return space_id.rfind("space.incognito.", 0) == 0;
}

std::optional<RuleModel> FirstMatch(const std::string& rules_json, const std::string& url) {
  const size_t scheme = url.find("://");
  const size_t host_start = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t path_start = url.find('/', host_start);
  std::string host = url.substr(host_start, path_start == std::string::npos
                                                ? std::string::npos
                                                : path_start - host_start);
  if (const size_t port = host.find(':'); port != std::string::npos) host.resize(port);
  host = Lower(host);
  const std::string path = path_start == std::string::npos ? "/" : url.substr(path_start);

  for (const RuleModel& rule : RulesReader(rules_json).Read()) {
    if (!HostMatches(rule.host, host)) continue;
    // An empty prefix accepts every path. Otherwise the comparison is case-sensitive and by
    // characters, so "/doc" also takes "/docs".
    if (!rule.path_prefix.empty() && path.compare(0, rule.path_prefix.size(), rule.path_prefix) != 0) {
      continue;
    }
    return rule;
  }
  return std::nullopt;
}

}  // namespace

// Returns the space the address was routed to, or an empty string when the window is unknown or
// loads the address itself.
std::string IxoStandInFramework::NavigateForTesting(WindowId window, const std::string& url) {
  WindowModel* w = Find(window);
  if (!w) return std::string();
  const std::optional<RuleModel> rule = FirstMatch(url_rules_json_, url);
  if (rule) {
    Event("{\"event\":\"navigation\",\"window\":" + std::to_string(window) +
          ",\"url\":" + JsonQuote(url) + ",\"target\":" + JsonQuote(rule->space_id) + "}");
  }
  // A rule that names the window's own space has been logged above but moves nothing, so the
  // window navigates as usual.
  if (rule && rule->space_id != w->space_id) {
    if (!delegate_) return rule->space_id;
    if (rule->ask) {
      delegate_->QueueRouteRequest(url.c_str(), rule->space_id.c_str(), window, 0);
    } else {
      delegate_->RouteNavigation(window, rule->space_id.c_str(), url.c_str());
    }
    return rule->space_id;
  }
  NavigateWindow(window, url.c_str());
  return std::string();
}

// An empty result means the page may stay in its window, because no rule fits, the rule names this
// space, or the incognito exception holds.
std::string IxoStandInFramework::RouteTargetFor(const WindowModel& w,
                                                const std::string& url) const {
  const std::optional<RuleModel> rule = FirstMatch(url_rules_json_, url);
  if (!rule || rule->space_id == w.space_id) return std::string();
  // A page already in incognito stays there.
  if (IsIncognitoTarget(rule->space_id) && (w.incognito || IsIncognitoSpace(w.space_id)))
    return std::string();
  return rule->space_id;
}

// Chromium receives a plain flag, not the rules, so this has to run again when the document
// changes between having rules and having none.
void IxoStandInFramework::PushNavigationChecks() {
  if (chromium_) chromium_->CheckNavigations(!RulesReader(url_rules_json_).Read().empty());
}

// True means the client has been given the address and the tab keeps its page; each early false
// leaves the navigation alone.
bool IxoStandInFramework::RouteTopLevelNavigation(TabId tab, const std::string& url) {
  WindowModel* w = WindowOfTab(tab);
  if (!w || !delegate_) return false;
  // Surfaces over a page (peeks, the reader panel), kiosks and agents'
  // shadows are not where a person browses.
  if (w->kind != ixo_framework::kUser && w->kind != ixo_framework::kSpaceBrowser &&
      w->kind != ixo_framework::kAgentTask)
    return false;
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
  const std::string target = RouteTargetFor(*w, url);
  if (target.empty()) return false;
  // RouteTargetFor returns only the space, so the same document is matched again to learn whether
  // the rule asks first.
  const std::optional<RuleModel> rule = FirstMatch(url_rules_json_, url);
  const bool ask = rule && rule->ask;
  auto transition = pending_transition_.find(tab);
  const bool typed = transition != pending_transition_.end() && transition->second == "typed";
  // The note is used up by this navigation, so a later one in the same tab is not taken for typed.
  if (transition != pending_transition_.end()) pending_transition_.erase(transition);
  // The page stays: the tab shows again what its page shows, and loads
  // nothing while the client decides where the address goes.
  if (TabModel* t = FindTab(*w, tab)) {
    if (chromium_) chromium_->NavigationHeld(tab);
    const ChromiumPageState* state = chromium_ ? chromium_->State(tab) : nullptr;
    // With no page state, or only about:blank, the tab shows the new-tab address and title.
    // Otherwise it shows the page's own, with the address standing in for an empty title.
    const bool blank = !state || state->url.empty() || state->url == "about:blank";
    t->url = blank ? std::string(kDefaultNewTabUrl) : state->url;
    t->title = blank ? std::string("New Tab") : (state->title.empty() ? state->url : state->title);
    t->loading = false;
    Changed(*w, 2);
  }
  // The id is copied while w is still valid; the code below must not touch w after calling the
  // delegate.
  const WindowId window = w->id;
  Event("{\"event\":\"navigation\",\"window\":" + std::to_string(window) +
        ",\"url\":" + JsonQuote(url) + ",\"target\":" + JsonQuote(target) +
        ",\"held\":true}");
  // The window may be gone once the client has the address.
  if (ask) {
    delegate_->QueueRouteRequest(url.c_str(), target.c_str(), window, typed ? 1 : 0);
  } else if (typed) {
    delegate_->RouteNavigation(window, target.c_str(), url.c_str());
  } else {
    delegate_->RouteNavigation2(target.c_str(), url.c_str(), window);
  }
  return true;
}

bool IxoStandInFramework::PageEvents::OnTopLevelNavigation(TabId tab, const std::string& url) {
  return framework_->RouteTopLevelNavigation(tab, url);
}

}  // namespace ixo_engine
