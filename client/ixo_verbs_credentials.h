// The credential verbs: "credentials.status", "credentials.get",
// "credentials.getTotp" and "credentials.autofill". Lookups, prompts, grants
// and the audit are the credential service's; these choose what is asked, how
// the prompt reads, the grant key and what the agent gets back (a fill's
// secret goes only to the engine). UI thread (the dispatcher's).
#pragma once

#include <string>

#include "ixo_credential_access.h"

namespace ixo_client {

class IxoAgentsController;
class IxoControlDispatcher;
class IxoVerbArgs;

struct CredentialQuery {
  std::string domain;
  std::string id;
  std::string search;
  std::string username;
  bool valid = false;
};

CredentialQuery ParseCredentialQuery(const IxoVerbArgs& args);
// The key's string value in the item, or empty.
std::string CredentialField(const base::DictValue& item, const char* key);

// `agents`: not owned; outlives the dispatcher.
void RegisterCredentialVerbs(IxoControlDispatcher& dispatcher, IxoAgentsController& agents);

}  // namespace ixo_client
