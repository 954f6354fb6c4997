#include "ixo_verbs_credentials.h"

#include <algorithm>

#include "ixo_analytics_properties.h"
#include "ixo_control_dispatcher.h"
#include "ixo_agents_controller.h"
#include "ixo_coordinator_context.h"
#include "ixo_neighbour_services.h"
#include "ixo_credential_service.h"
#include "ixo_i18n.h"
#include "ixo_text_conversion.h"
#include "ixo_verb_registry.h"

namespace ixo_client {

namespace {

IxoVerbResult Named(const char* name) { return IxoVerbResult::ErrorNamed(name); }

IxoVerbResult NamedWith(const char* name, const char* key, const std::string& value) {
  base::DictValue details;
  details.Set(key, value);
  return IxoVerbResult::ErrorNamed(name, std::move(details));
}

IxoVerbResult Ambiguous(int matches) {
  base::DictValue details;
  details.Set("matches", matches);
  return IxoVerbResult::ErrorNamed("ambiguous", std::move(details));
}

// The vault item a decision is about: its id, so two items of one name are
// never taken for each other; the name only tells the audit's reader.
std::string ItemOfDecision(const base::DictValue& item, const std::string& shown) {
  std::string id = CredentialField(item, "id");
  if (id.empty()) id = CredentialField(item, "credentialId");
  if (id.empty()) {
    // A bridge that names no id: what the user saw tells the item apart.
    id = CredentialField(item, "username") + "/" + CredentialField(item, "domain") + "/" +
         CredentialField(item, "uri");
  }
  return shown + " [" + id + "]";
}

// A grant reaches the process the user said yes to; a denial reaches every
// agent of the capability, as they may drive each other's tasks anyway.
CredentialKey DecisionKey(const IxoAgentConnection& agent, const std::string& what,
                          std::vector<std::string> fields) {
  std::sort(fields.begin(), fields.end());
  fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
  std::string list;
  for (size_t i = 0; i < fields.size(); ++i) list += (i ? "," : "") + fields[i];
  CredentialKey key;
  key.grant = what + "|" + list + "|" + IxoAgentConnections::Identity(agent, /*with_peer=*/true);
  key.denial = what + "|" + IxoAgentConnections::Identity(agent, /*with_peer=*/false);
  key.fields = std::move(fields);
  return key;
}

void ReportCredentialDecision(IxoControlDispatcher& dispatcher, IxoAgentsController& agents,
                              const IxoVerbContext& c, const char* kind,
                              const CredentialDecision& decision) {
  // The property builders normalise the name.
  const std::string agent = dispatcher.connections().AgentName(c.connection);
  agents.host().Track("agent", "agent_credential_access_requested",
                      AnalyticsCredentialRequestProps(kind, decision.allowed, decision.prompted,
                                                      agent));
  if (decision.allowed && decision.scope) {
    agents.host().Track("agent", "agent_credential_access_approved",
                        AnalyticsCredentialApprovalProps(kind, decision.scope, agent));
  }
}

// True with the vault item; false with the error to answer. Several matches
// are settled by the user in the pick prompt; candidates never reach the agent.
bool ResolveCredentialItem(IxoCredentialAccess& credentials, const CredentialQuery& query,
                           const std::wstring& prefix, CredentialKind kind,
                           base::DictValue* item, IxoVerbResult* result) {
  base::DictValue status;
  if (credentials.Lookup(query.domain, query.id, query.search, query.username, item, &status)) {
    return true;
  }
  const std::string* error = status.FindString("error");
  if (error && *error == "ambiguous") {
    const int matches = status.FindInt("matches").value_or(0);
    const std::string label = !query.domain.empty()   ? query.domain
                              : !query.search.empty() ? query.search
                                                      : query.id;
    const base::ListValue* candidates = status.FindList("candidates");
    if (!candidates) {
      *result = Ambiguous(matches);
      return false;
    }
    std::string chosen;
    const int picked = credentials.PickCredential(prefix, *candidates, kind, label, &chosen);
    if (picked == 1) {
      *result = Named("user_denied");
      return false;
    }
    if (picked != 0) {
      *result = Ambiguous(matches);
      return false;
    }
    base::DictValue again;
    if (credentials.Lookup("", chosen, "", "", item, &again)) return true;
    again.Remove("candidates");
    *result = IxoVerbResult::FromReplyJson(std::move(again));
    return false;
  }
  status.Remove("candidates");
  *result = IxoVerbResult::FromReplyJson(std::move(status));
  return false;
}

IxoVerbResult VerbCredentialsStatus(IxoCredentialAccess& credentials) {
  base::DictValue answer;
  std::string status;
  if (!credentials.EnsureVaultHelper()) {
    status = "not_installed";
  } else {
    const std::string text = credentials.VaultStatus();
    if (text.empty() || text == "notInstalled") {
      status = text.empty() ? "unavailable" : "not_installed";
    } else if (text == "unlocked") {
      status = "ready";
    } else if (text == "locked") {
      status = "locked";
    } else if (text == "loggedOut" || text == "notConfigured") {
      status = "logged_out";
    } else {
      status = "unavailable";
    }
  }
  answer.Set("ready", status == "ready");
  answer.Set("status", status);
  return IxoVerbResult::Ok(std::move(answer));
}

IxoVerbResult VerbCredentialsGet(IxoControlDispatcher& dispatcher, IxoAgentsController& agents,
                                 const IxoVerbContext& c) {
  IxoCredentialAccess& credentials = agents.context().services.credentials();
  if (!credentials.EnsureVaultHelper()) return Named("not_installed");
  if (c.args.GetString("mode") == "fill") return Named("fill_requires_autofill");
  const CredentialQuery query = ParseCredentialQuery(c.args);
  if (!query.valid) return Named("invalid_payload");
  const std::string purpose = c.args.GetString("purpose");
  std::wstring prefix = L"An agent is requesting a credential from your Ixo vault.";
  if (!purpose.empty()) prefix += L"\n" + Utf8ToWide(purpose);

  base::DictValue item;
  IxoVerbResult failure;
  if (!ResolveCredentialItem(credentials, query, prefix, CredentialKind::kReveal, &item,
                             &failure)) {
    return failure;
  }
  std::string type = CredentialField(item, "type");
  if (type.empty()) type = "login";
  std::string display = CredentialField(item, "name");
  if (display.empty()) display = CredentialField(item, "domain");
  const std::string username = CredentialField(item, "username");

  std::vector<std::string> fields = c.args.GetStringList("fields");
  if (fields.empty()) {
    fields = type == "note" ? std::vector<std::string>{"notes"}
                            : std::vector<std::string>{"username", "password", "uri", "domain"};
  }
  std::string field_line;
  for (const std::string& field : fields) {
    if (field == "totp") continue;
    if (!field_line.empty()) field_line += ", ";
    field_line += field;
  }
  std::wstring message = L"An agent is requesting a credential from your Ixo vault:\n\n" +
                         Utf8ToWide(display);
  if (!username.empty()) message += L"  (" + Utf8ToWide(username) + L")";
  message += L"\n" + I18nFormat("agent.credentialPrompt.typeLine", {Utf8ToWide(type)});
  message += L"\n" + I18nFormat("agent.credentialPrompt.fieldsLine", {Utf8ToWide(field_line)});
  if (!purpose.empty()) message += L"\n" + Utf8ToWide(purpose);

  // A grant covers what the user saw in the prompt: this item's fields, for
  // this agent as the product knows it; other fields or agents are asked again.
  std::vector<std::string> granted;
  for (const std::string& field : fields)
    if (field != "totp") granted.push_back(field);
  const CredentialKey key =
      DecisionKey(c.connection, ItemOfDecision(item, display), std::move(granted));
  CredentialDecision decision;
  const bool allowed =
      credentials.Authorize(message, CredentialKind::kReveal, key, false, &decision);
  ReportCredentialDecision(dispatcher, agents, c, "reveal", decision);
  if (!allowed) return Named("user_denied");

  base::DictValue credential;
  credential.Set("type", type);
  credential.Set("name", CredentialField(item, "name"));
  for (const std::string& field : fields) {
    if (field == "totp") continue;
    const std::string value = CredentialField(item, field.c_str());
    if (!value.empty()) credential.Set(field, value);
  }
  base::DictValue answer;
  answer.Set("credential", std::move(credential));
  answer.Set("matches", 1);
  return IxoVerbResult::Ok(std::move(answer));
}

IxoVerbResult VerbCredentialsAutofill(IxoControlDispatcher& dispatcher,
                                      IxoAgentsController& agents, const IxoVerbContext& c) {
  IxoCredentialAccess& credentials = agents.context().services.credentials();
  if (!credentials.EnsureVaultHelper()) return Named("not_installed");
  const std::string token = c.args.GetString("token");
  const std::string target = c.args.GetString("targetId");
  const std::string field = c.args.GetString("field", "password");
  if (field != "password" && field != "username") return Named("invalid_payload");
  const CredentialQuery query = ParseCredentialQuery(c.args);
  if (!query.valid) return Named("invalid_payload");
  ixo_framework::IxoFramework* framework = agents.context().framework;
  if (!framework) return Named("autofill_not_available");
  auto page_host = [framework, &target] {
    const char* url = framework->DescribeLoginForm(target.c_str());
    return HostOfUrl(url ? url : "");
  };
  const std::string host = page_host();
  if (host.empty()) return Named("page_not_found");
  const std::wstring prefix = L"An agent is requesting a credential fill (" + Utf8ToWide(field) +
                              L") on " + Utf8ToWide(host) + L".";

  base::DictValue item;
  IxoVerbResult failure;
  if (!ResolveCredentialItem(credentials, query, prefix, CredentialKind::kFill, &item,
                             &failure)) {
    return failure;
  }
  std::string type = CredentialField(item, "type");
  if (type.empty()) type = "login";
  if (type != "login") return NamedWith("not_a_login", "type", type);
  std::string value = CredentialField(item, field == "username" ? "username" : "password");
  if (value.empty()) return NamedWith("field_unavailable", "field", field);
  std::string item_host = CredentialField(item, "domain");
  if (item_host.empty()) item_host = HostOfUrl(CredentialField(item, "uri"));
  const bool same_site = HostsMatch(host, item_host);
  if (!same_site && !c.args.GetBool("allowCrossOrigin", false)) {
    SecureZeroMemory(value.data(), value.size());
    return NamedWith("origin_mismatch", "pageHost", host);
  }
  std::string name = CredentialField(item, "name");
  if (name.empty()) name = item_host;

  std::wstring message = L"An agent is requesting a credential fill:\n\n" + Utf8ToWide(name) +
                         L"  \u2192 " + Utf8ToWide(field) + L" on " + Utf8ToWide(host);
  message += L"\n" + I18nFormat("agent.credentialPrompt.typeLine", {Utf8ToWide(type)});
  message += L"\n" + I18nFormat("agent.credentialPrompt.fieldsLine", {Utf8ToWide(field)});
  if (!same_site) {
    message += L"\n\nCROSS-ORIGIN: " + Utf8ToWide(item_host) + L" \u2192 " + Utf8ToWide(host);
  }
  // For this agent, item, page host and field only, as a reveal's grant.
  const CredentialKey key =
      DecisionKey(c.connection, ItemOfDecision(item, name) + "|" + host, {field});
  CredentialDecision decision;
  const bool allowed =
      credentials.Authorize(message, CredentialKind::kFill, key, !same_site, &decision);
  ReportCredentialDecision(dispatcher, agents, c, "fill", decision);
  IxoVerbResult answer;
  if (!allowed) {
    answer = Named("user_denied");
  } else if (const std::string now_host = page_host(); now_host != host) {
    credentials.Audit(key.grant, CredentialKind::kFill, "refused (page moved after approval)");
    answer = NamedWith("origin_changed", "pageHost", now_host);
  } else if (!framework->FillLoginForm(target.c_str(), token.c_str(), field.c_str(),
                                       value.c_str())) {
    answer = Named("target_not_found");
  } else {
    base::DictValue filled;
    filled.Set("field", field);
    filled.Set("filled", true);
    filled.Set("matches", 1);
    answer = IxoVerbResult::Ok(std::move(filled));
  }
  SecureZeroMemory(value.data(), value.size());
  if (std::string* password = item.FindString("password")) {
    SecureZeroMemory(password->data(), password->size());
  }
  return answer;
}

}  // namespace

CredentialQuery ParseCredentialQuery(const IxoVerbArgs& args) {
  CredentialQuery query;
  if (const base::DictValue* object = args.FindDict("query")) {
    query.domain = CredentialField(*object, "domain");
    query.id = CredentialField(*object, "id");
    query.search = CredentialField(*object, "search");
    query.username = CredentialField(*object, "username");
  } else {
    query.domain = args.GetString("domain");
  }
  query.valid = !query.domain.empty() || !query.id.empty() || !query.search.empty();
  return query;
}

std::string CredentialField(const base::DictValue& item, const char* key) {
  const std::string* value = item.FindString(key);
  return value ? *value : std::string();
}

void RegisterCredentialVerbs(IxoControlDispatcher& dispatcher, IxoAgentsController& agents) {
  IxoControlDispatcher* d = &dispatcher;
  IxoAgentsController* co = &agents;
  (void)RegisterRegistryVerb(dispatcher, "credentials.status", [co](const IxoVerbContext&) {
    return VerbCredentialsStatus(co->context().services.credentials());
  });
  (void)RegisterRegistryVerb(dispatcher, "credentials.getTotp", [co](const IxoVerbContext&) {
    // One-time codes are never handed to agents; the bridge is not asked.
    return Named(co->context().services.credentials().EnsureVaultHelper() ? "totp_not_supported"
                                                                   : "not_installed");
  });
  (void)RegisterRegistryVerb(dispatcher, "credentials.get", [d, co](const IxoVerbContext& c) {
    return VerbCredentialsGet(*d, *co, c);
  });
  (void)RegisterRegistryVerb(dispatcher, "credentials.autofill",
                             [d, co](const IxoVerbContext& c) {
                               return VerbCredentialsAutofill(*d, *co, c);
                             });
}

}  // namespace ixo_client
