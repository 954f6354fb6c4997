#include "ixo_site_preview_messages.h"

#include <algorithm>

#include "ixo_encoding.h"
#include "ixo_json_reader.h"
#include "ixo_text_conversion.h"
#include "ixo_url_display.h"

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
  // The host the address bar shows, so a backslash ends the authority as the
  // browser reads it: "https://evil.example\@mail.google.com/" is evil.example.
  const std::wstring wide = Utf8ToWide(url);
  const std::optional<std::wstring> found = HostOfUrl(wide);
  if (!found || found->empty()) return nullptr;
  const std::string host = LowerAscii(WideToUtf8(*found));
  const std::string rest = WideToUtf8(UrlAfterAuthority(wide));
  std::string path = "/";
  if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\')) {
    path = rest.substr(0, rest.find_first_of("?#"));
    std::replace(path.begin(), path.end(), '\\', '/');
  }
  for (const SitePreviewServiceSpec& spec : capabilities.services) {
    if (!spec.service) continue;
    for (const SitePreviewUrlMatch& match : spec.matches) {
      if (match.host == host &&
          (match.pathPrefix.empty() || path.substr(0, match.pathPrefix.size()) == match.pathPrefix)) {
        return &spec;
      }
    }
  }
  return nullptr;
}

}  // namespace ixo_client
