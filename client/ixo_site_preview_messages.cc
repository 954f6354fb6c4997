#include "ixo_site_preview_messages.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "ixo_encoding.h"
#include "ixo_json_reader.h"

namespace ixo_client {
namespace {

constexpr size_t kNestingLimit = 200;

std::string Str(const base::DictValue& dict, const char* key) { return JsonStringMember(dict, key); }

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const int high = i + 2 < text.size() && text[i] == '%' ? HexValue(text[i + 1]) : -1;
    const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
    if (low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// 1 for a path segment a URL parser reads as ".", 2 for "..", also
// percent-encoded; else 0.
int DotSegment(std::string_view segment) {
  const std::string lower = LowerAscii(std::string(segment));
  if (lower == "." || lower == "%2e") return 1;
  if (lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e") return 2;
  return 0;
}

struct WebAddress {
  std::string host;  // lower case
  std::string path;  // from its "/", dot segments resolved
};

// The http or https address a URL parser reads from `url`, or nothing: the
// services are web pages, so text it reads under another scheme, or with a
// host it refuses, is no address of theirs.
std::optional<WebAddress> ReadWebAddress(std::string_view url) {
  // The parser drops leading and trailing C0 controls and spaces, and tabs
  // and line breaks anywhere.
  while (!url.empty() && static_cast<unsigned char>(url.front()) <= 0x20) url.remove_prefix(1);
  while (!url.empty() && static_cast<unsigned char>(url.back()) <= 0x20) url.remove_suffix(1);
  std::string text;
  text.reserve(url.size());
  for (char c : url) {
    if (c != '\t' && c != '\n' && c != '\r') text += c;
  }
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const std::string scheme = LowerAscii(text.substr(0, colon));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  // Web schemes read any run of slashes and backslashes before the authority.
  const size_t authority = text.find_first_not_of("/\\", colon + 1);
  if (authority == std::string::npos) return std::nullopt;
  const size_t authority_end = std::min(text.find_first_of("/\\?#", authority), text.size());
  std::string_view host_port(text.data() + authority, authority_end - authority);
  const size_t at = host_port.rfind('@');
  if (at != std::string_view::npos) host_port.remove_prefix(at + 1);
  const size_t port = host_port.find(':');
  if (port != std::string_view::npos &&
      host_port.find_first_not_of("0123456789", port + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  WebAddress address;
  address.host = LowerAscii(PercentDecoded(host_port.substr(0, port)));
  if (address.host.empty()) return std::nullopt;
  // A host that needs an international mapping, or one the parser refuses,
  // never equals a service's host.
  constexpr std::string_view kForbidden = "#%/:<>?@[\\]^|";
  for (const char c : address.host) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F || kForbidden.find(c) != std::string_view::npos) {
      return std::nullopt;
    }
  }
  std::string raw_path =
      text.substr(authority_end, text.find_first_of("?#", authority_end) - authority_end);
  std::replace(raw_path.begin(), raw_path.end(), '\\', '/');
  std::string_view rest(raw_path);
  if (!rest.empty()) rest.remove_prefix(1);
  std::vector<std::string_view> segments;
  bool ends_in_dots = false;
  while (true) {
    const size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    const int dots = DotSegment(segment);
    ends_in_dots = dots != 0;
    if (dots == 2 && !segments.empty()) segments.pop_back();
    if (dots == 0) segments.push_back(segment);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  for (const std::string_view segment : segments) {
    address.path += '/';
    address.path += segment;
  }
  if (address.path.empty() || ends_in_dots) address.path += '/';
  return address;
}

// Calls `each` with every object element of the list member `key`, in order.
template <typename F>
void ForEachObject(const base::DictValue& dict, const char* key, F each) {
  const base::ListValue* list = dict.FindList(key);
  if (!list) return;
  for (const base::Value& v : *list) {
    if (const base::DictValue* d = v.GetIfDict()) each(*d);
  }
}

SitePreviewAccount ParseAccount(const base::DictValue* account) {
  SitePreviewAccount out;
  if (!account) return out;
  out.key = Str(*account, "key");
  out.email = Str(*account, "email");
  out.displayName = Str(*account, "displayName");
  out.matchesUrl = account->FindBool("matchesUrl").value_or(false);
  return out;
}

GmailPreviewAccount ParseGmailAccount(const base::DictValue& d) {
  GmailPreviewAccount a;
  a.status = ParseSitePreviewStatus(d.FindDict("status"));
  a.account = ParseAccount(d.FindDict("account"));
  a.inboxUrl = Str(d, "inboxUrl");
  a.composeUrl = Str(d, "composeUrl");
  a.unreadCount = d.FindInt("unreadCount").value_or(0);
  ForEachObject(d, "messages", [&](const base::DictValue& m) {
    GmailPreviewMessage message;
    message.id = Str(m, "id");
    message.subject = Str(m, "subject");
    message.snippet = Str(m, "snippet");
    if (const base::DictValue* from = m.FindDict("from")) {
      message.fromName = Str(*from, "name");
      message.fromEmail = Str(*from, "email");
    }
    message.receivedAt = Str(m, "receivedAt");
    message.url = Str(m, "url");
    a.messages.push_back(std::move(message));
  });
  return a;
}

NotionPageIcon ParseIcon(const base::DictValue* icon) {
  NotionPageIcon out;
  if (!icon) return out;
  const std::string kind = Str(*icon, "kind");
  if (kind == "emoji") {
    if (const std::string* v = icon->FindString("value")) out = {NotionIconKind::kEmoji, *v};
  } else if (kind == "url") {
    if (const std::string* v = icon->FindString("url")) out = {NotionIconKind::kUrl, *v};
  } else if (kind == "data") {
    const std::string data = Str(*icon, "dataUrl");
    const size_t comma = data.find(',');
    std::string bytes;
    if (comma != std::string::npos && Base64Decode(std::string_view(data).substr(comma + 1), &bytes)) {
      out = {NotionIconKind::kData, std::move(bytes)};
    }
  }
  return out;
}

NotionPreviewWorkspace ParseNotionWorkspace(const base::DictValue& d) {
  NotionPreviewWorkspace w;
  w.status = ParseSitePreviewStatus(d.FindDict("status"));
  w.account = ParseAccount(d.FindDict("account"));
  if (const base::DictValue* info = d.FindDict("workspace")) {
    w.workspace = {Str(*info, "id"), Str(*info, "name"), Str(*info, "url")};
  }
  w.newPageUrl = Str(d, "newPageUrl");
  ForEachObject(d, "pages", [&](const base::DictValue& p) {
    NotionPreviewPage page;
    page.id = Str(p, "id");
    page.title = Str(p, "title");
    page.icon = ParseIcon(p.FindDict("icon"));
    const std::string kind = Str(p, "kind");
    page.kind = kind == "page"       ? NotionPageKind::kPage
                : kind == "database" ? NotionPageKind::kDatabase
                                     : NotionPageKind::kOther;
    page.visitedAt = Str(p, "visitedAt");
    page.url = Str(p, "url");
    w.pages.push_back(std::move(page));
  });
  return w;
}

LinearStateType ParseStateType(const std::string& type) {
  static constexpr const char* kNames[] = {"triage",    "backlog",   "unstarted",
                                           "started",   "completed", "canceled"};
  for (int i = 0; i < 6; ++i) {
    if (type == kNames[i]) return static_cast<LinearStateType>(i);
  }
  return LinearStateType::kOther;
}

LinearPreviewWorkspace ParseLinearWorkspace(const base::DictValue& d) {
  LinearPreviewWorkspace w;
  w.status = ParseSitePreviewStatus(d.FindDict("status"));
  w.account = ParseAccount(d.FindDict("account"));
  if (const base::DictValue* org = d.FindDict("organization")) {
    w.organization = {Str(*org, "id"), Str(*org, "name"), Str(*org, "urlKey")};
  }
  w.assigned = ParseLinearIssueList(d.FindDict("assigned"));
  w.created = ParseLinearIssueList(d.FindDict("created"));
  return w;
}

CalendarPreviewAccount ParseCalendarAccount(const base::DictValue& d) {
  CalendarPreviewAccount a;
  a.status = ParseSitePreviewStatus(d.FindDict("status"));
  a.account = ParseAccount(d.FindDict("account"));
  a.calendarUrl = Str(d, "calendarUrl");
  a.newEventUrl = Str(d, "newEventUrl");
  ForEachObject(d, "events", [&](const base::DictValue& e) {
    a.events.push_back({Str(e, "id"), Str(e, "title"), Str(e, "start"), Str(e, "end"),
                        Str(e, "color"), Str(e, "url")});
  });
  return a;
}

}  // namespace

SitePreviewStatus ParseSitePreviewStatus(const base::DictValue* status) {
  SitePreviewStatus out;
  if (!status) return out;
  const std::string state = Str(*status, "state");
  if (state == "ok") {
    out.state = SitePreviewStatusState::kOk;
  } else if (state == "signedOut") {
    if (const std::string* url = status->FindString("signInUrl")) {
      out.state = SitePreviewStatusState::kSignedOut;
      out.signInUrl = *url;
    }
  }
  return out;
}

LinearIssueList ParseLinearIssueList(const base::DictValue* list) {
  LinearIssueList out;
  if (!list) return out;
  out.present = true;
  out.url = Str(*list, "url");
  ForEachObject(*list, "issues", [&](const base::DictValue& i) {
    LinearPreviewIssue issue;
    issue.id = Str(i, "id");
    issue.identifier = Str(i, "identifier");
    issue.title = Str(i, "title");
    issue.url = Str(i, "url");
    issue.updatedAt = Str(i, "updatedAt");
    if (const base::DictValue* state = i.FindDict("state")) {
      issue.stateName = Str(*state, "name");
      issue.stateType = ParseStateType(Str(*state, "type"));
      issue.stateColor = Str(*state, "color");
    }
    out.issues.push_back(std::move(issue));
  });
  return out;
}

std::optional<SitePreview> ParseSitePreview(const base::DictValue& d) {
  const std::optional<SitePreviewServiceKind> kind = ParseSitePreviewServiceKind(Str(d, "service"));
  if (!kind) return std::nullopt;
  SitePreview preview;
  preview.service = *kind;
  preview.status = ParseSitePreviewStatus(d.FindDict("status"));
  switch (*kind) {
    case SitePreviewServiceKind::kGmail:
      ForEachObject(d, "accounts", [&](const base::DictValue& a) {
        preview.gmailAccounts.push_back(ParseGmailAccount(a));
      });
      break;
    case SitePreviewServiceKind::kGoogleCalendar:
      ForEachObject(d, "accounts", [&](const base::DictValue& a) {
        preview.calendarAccounts.push_back(ParseCalendarAccount(a));
      });
      break;
    case SitePreviewServiceKind::kNotion:
      ForEachObject(d, "workspaces", [&](const base::DictValue& w) {
        preview.notionWorkspaces.push_back(ParseNotionWorkspace(w));
      });
      break;
    case SitePreviewServiceKind::kLinear:
      ForEachObject(d, "workspaces", [&](const base::DictValue& w) {
        preview.linearWorkspaces.push_back(ParseLinearWorkspace(w));
      });
      break;
  }
  return preview;
}

std::optional<SitePreview> ParseSitePreviewJson(std::string_view json) {
  const std::optional<base::DictValue> root = ParseJsonDict(json, 0, kNestingLimit);
  if (!root) return std::nullopt;
  return ParseSitePreview(*root);
}

bool ParseSitePreviewDescribeResult(std::string_view json, SitePreviewDescribeResult* out) {
  if (!out) return false;
  const std::optional<base::DictValue> root = ParseJsonDict(json, 0, kNestingLimit);
  if (!root) return false;
  const std::string* id = root->FindString("requestId");
  const std::string* version = root->FindString("capabilitiesVersion");
  const base::ListValue* services = root->FindList("services");
  if (!id || !version || !services) return false;
  out->requestId = *id;
  out->capabilitiesVersion = *version;
  out->services.clear();
  for (const base::Value& v : *services) {
    const base::DictValue* s = v.GetIfDict();
    if (!s) continue;
    SitePreviewServiceSpec spec;
    spec.service = ParseSitePreviewServiceKind(Str(*s, "service"));
    ForEachObject(*s, "match", [&](const base::DictValue& m) {
      SitePreviewUrlMatch match{LowerAscii(Str(m, "host")), Str(m, "pathPrefix")};
      if (!match.host.empty()) spec.matches.push_back(std::move(match));
    });
    if (const base::ListValue* sections = s->FindList("sections")) {
      for (const base::Value& section : *sections) {
        if (const std::string* text = section.GetIfString()) spec.sections.push_back(*text);
      }
    }
    out->services.push_back(std::move(spec));
  }
  return true;
}

bool ParseSitePreviewQueryResult(std::string_view json, SitePreviewQueryResult* out) {
  if (!out) return false;
  const std::optional<base::DictValue> root = ParseJsonDict(json, 0, kNestingLimit);
  if (!root) return false;
  const std::string* id = root->FindString("requestId");
  if (!id) return false;
  out->requestId = *id;
  out->capabilitiesVersion = Str(*root, "capabilitiesVersion");
  out->error = Str(*root, "error");
  out->preview.reset();
  if (const base::DictValue* preview = root->FindDict("preview")) {
    out->preview = ParseSitePreview(*preview);
  }
  return true;
}

const SitePreviewServiceSpec* MatchSitePreviewService(const SitePreviewCapabilities& capabilities,
                                                      std::string_view url) {
  if (url.size() < 3 || url.find("://") == std::string_view::npos) return nullptr;
  const std::optional<WebAddress> address = ReadWebAddress(url);
  if (!address) return nullptr;
  for (const SitePreviewServiceSpec& spec : capabilities.services) {
    if (!spec.service) continue;
    for (const SitePreviewUrlMatch& match : spec.matches) {
      if (match.host == address->host &&
          (match.pathPrefix.empty() ||
           address->path.compare(0, match.pathPrefix.size(), match.pathPrefix) == 0)) {
        return &spec;
      }
    }
  }
  return nullptr;
}

}  // namespace ixo_client
