#include "ixo_control_bridge.h"

#include <utility>

#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_verb_result.h"

namespace ixo_client {

namespace {

std::string Compact(const base::DictValue& dict) {
  return WriteJsonToString(dict, kJsonDepthLimit).value_or("{}");
}

}  // namespace

std::string FoldVerbErrorName(const std::string& name) {
  return std::string(VerbErrorCodeName(ParseVerbErrorCode(name)));
}

IxoControlCommandResult ReadFlatReply(const std::string& flat_json) {
  IxoControlCommandResult result;
  result.flat_json = flat_json;
  std::optional<base::DictValue> dict = ParseJsonDict(flat_json, 0, kJsonDepthLimit);
  if (!dict) {
    result.error.Set("code", "internal");
    return result;
  }
  // A missing "ok" is success; a failure without a reason is internal.
  result.ok = dict->FindBool("ok").value_or(true);
  std::string reason;
  if (const std::string* error = dict->FindString("error")) reason = *error;
  dict->Remove("ok");
  dict->Remove("error");
  if (result.ok) {
    result.data = std::move(*dict);
    return result;
  }
  const std::string code = FoldVerbErrorName(reason.empty() ? "internal" : reason);
  result.error.Set("code", code);
  if (const std::string* message = dict->FindString("message")) {
    result.error.Set("message", *message);
    dict->Remove("message");
  }
  if (!reason.empty() && reason != code) dict->Set("reason", reason);
  if (!dict->empty()) result.error.Set("details", std::move(*dict));
  return result;
}

IxoControlBridge::IxoControlBridge(IxoControlDelegate& dispatcher,
                                   std::function<bool(int64_t)> is_host)
    : dispatcher_(dispatcher), is_host_(std::move(is_host)) {}

IxoControlCommandResult IxoControlBridge::RunCommand(uint64_t connection, const std::string& verb,
                                                     base::DictValue payload) {
  return ReadFlatReply(
      dispatcher_.RunCommand(static_cast<int64_t>(connection), verb, Compact(payload)));
}

bool IxoControlBridge::Admit(uint64_t connection, const IxoControlClientInfo& client,
                             std::string* capability) {
  IxoAgentClientInfo info;
  info.pid = client.pid;
  info.image = client.image;
  info.capability = client.capability.value_or(std::string());
  return dispatcher_.Admit(static_cast<int64_t>(connection), info, capability);
}

void IxoControlBridge::SetConnectionValue(uint64_t connection, int32_t protocol) {
  dispatcher_.SetConnectionValue(static_cast<int64_t>(connection), protocol);
}

void IxoControlBridge::OnConnectionOpened(uint64_t connection, void* session) {
  dispatcher_.OnConnectionOpened(static_cast<int64_t>(connection), session);
}

void IxoControlBridge::RemoveFromConnection(uint64_t connection, void* session) {
  dispatcher_.RemoveFromConnection(static_cast<int64_t>(connection), session);
}

std::vector<bool> IxoControlBridge::FilterTargets(
    uint64_t connection, const std::vector<std::pair<std::string, std::string>>& targets) {
  return dispatcher_.FilterTargets(static_cast<int64_t>(connection), targets);
}

bool IxoControlBridge::ConnectionAllowed(uint64_t connection) {
  return dispatcher_.ConnectionAllowed(static_cast<int64_t>(connection));
}

std::optional<std::set<uint64_t>> IxoControlBridge::EventRecipients(
    const std::string& event, const base::DictValue& payload) {
  std::optional<std::set<int64_t>> ids = dispatcher_.EventRecipients(event, Compact(payload));
  if (!ids) return std::nullopt;
  std::set<uint64_t> recipients;
  for (int64_t id : *ids) {
    if (id > 0) recipients.insert(static_cast<uint64_t>(id));
  }
  return recipients;
}

void IxoControlBridge::OnConnectionClosed(uint64_t connection) {
  dispatcher_.OnConnectionClosed(static_cast<int64_t>(connection));
}

bool IxoControlBridge::IsHostConnection(uint64_t connection) {
  return is_host_ && is_host_(static_cast<int64_t>(connection));
}

}  // namespace ixo_client
