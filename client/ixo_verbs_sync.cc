#include "ixo_verbs_sync.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ixo_identity.h"
#include "ixo_json_reader.h"
#include "ixo_key_status.h"
#include "ixo_sync_bridge_access.h"
#include "ixo_sync_controller.h"
#include "ixo_sync_key_service.h"
#include "ixo_verb_registry.h"

namespace ixo_client {

namespace {

// The key-operation verb's record, shared by its handlers and the
// completions they hand the key service; a completion that outlives the
// dispatcher finds nothing to write to.
struct KeyOpState {
  int32_t seq = 0;
  base::DictValue last;
  std::vector<keys::PendingApproval> approvals;

  // Completes the record of call `call`; a newer call's record wins.
  void Record(int32_t call, const keys::KeyStatus& status, base::DictValue result) {
    if (call != seq) return;
    last.Set("done", true);
    last.Set("status", keys::KeyStatusCodeName(status));
    if (!status.ok() && !status.message.empty()) last.Set("detail", status.message);
    last.Set("result", std::move(result));
  }
};

// What each asynchronous completion captures: the record and the call's
// sequence number.
struct KeyOpFinish {
  std::weak_ptr<KeyOpState> state;
  int32_t seq = 0;
  void operator()(const keys::KeyStatus& status, base::DictValue result) const {
    if (std::shared_ptr<KeyOpState> live = state.lock()) live->Record(seq, status, std::move(result));
  }
};

base::DictValue KindCounters(const sync::OwnedKindCounters& counters) {
  base::DictValue out;
  out.Set("adopted", counters.matched);
  out.Set("applied", counters.landed);
  out.Set("excludedUnmappedOwner", counters.ownerSkipped);
  out.Set("localReadFailed", counters.failed);
  out.Set("pendingPublish", counters.deferred);
  out.Set("pulled", counters.received);
  out.Set("pushed", counters.upsertsCommitted);
  out.Set("refused", counters.rejected);
  out.Set("tombstones", counters.deletions);
  out.Set("unreadable", counters.unreadable);
  return out;
}

base::DictValue KeyLayer(const SyncServiceStatus& block) {
  base::DictValue out;
  out.Set("deviceKeyId", block.deviceKeyId);
  out.Set("exposedProfiles", static_cast<int>(block.exposedProfiles.size()));
  out.Set("lastError", block.lastError);
  out.Set("needsPairing", block.needsPairing);
  out.Set("needsPairingActionable", block.needsPairingActionable);
  out.Set("paired", block.paired);
  out.Set("unlock", SyncUnlockStateName(block.unlock));
  return out;
}

base::DictValue NativeSync(const SyncServiceStatus& block) {
  base::DictValue out;
  out.Set("active", block.active);
  if (block.lastSuccessMs) out.Set("lastSuccessMs", static_cast<double>(*block.lastSuccessMs));
  out.Set("needsReconfiguration", block.needsReconfiguration);
  out.Set("outcome", block.outcome);
  out.Set("pages", block.pages);
  out.Set("phase", sync::SyncStatusName(block.phase));
  base::DictValue spaces;
  spaces.Set("applied", block.applied);
  spaces.Set("conflicts", block.conflicts);
  spaces.Set("enabled", block.enabled);
  spaces.Set("parked", block.parked);
  spaces.Set("pulled", block.pulled);
  spaces.Set("pushed", block.pushed);
  spaces.Set("refused", block.refused);
  spaces.Set("tombstones", block.tombstones);
  out.Set("spaces", std::move(spaces));
  out.Set("streamHealthy", block.streamHealthy);
  for (const auto& [kind, counters] : block.kinds) out.Set(kind, KindCounters(counters));
  return out;
}

base::DictValue SyncStatus(IxoSyncController& sync, const KeyOpState& key_op) {
  IxoSyncBridgeAccess& bridge = sync.bridge();
  base::DictValue answer;
  std::string subject, email;
  const int32_t state = bridge.AccountState(&subject, &email);
  if (state == 0) answer.Set("account", "unresolved");
  if (state == kSyncSignedIn) {
    answer.Set("account", "signedIn");
    answer.Set("email", email);
    answer.Set("subject", subject);
  }
  if (state == kSyncSignedOut) answer.Set("account", "signedOut");
  // Only whether there is one: the token itself never leaves.
  answer.Set("hasToken", !bridge.CurrentToken().empty());
  if (IxoSyncKeyService* service = sync.key_service()) {
    if (const SyncServiceStatus* block = service->Status()) {
      answer.Set("keyLayer", KeyLayer(*block));
      answer.Set("nativeSync", NativeSync(*block));
    }
  }
  if (key_op.seq > 0) answer.Set("lastOp", key_op.last.Clone());
  base::ListValue keys;
  for (const auto& [profile, uuid] : bridge.ProfileKeyUuids()) {
    base::DictValue entry;
    entry.Set("profileId", profile);
    entry.Set("uuid", uuid);
    keys.Append(std::move(entry));
  }
  answer.Set("profileKeys", std::move(keys));
  answer.Set("serverUrl", BuildSyncServerUrl());
  return answer;
}

bool IsLowerHexKey(const std::string& text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

IxoVerbResult Refused(const char* reason) {
  return IxoVerbResult::ErrorWithReason(IxoVerbErrorCode::kInvalidPayload, reason);
}

// The decisions of "applyDecisions"; false when an element is not an object
// with a string kind.
bool ReadDecisions(const IxoVerbArgs& args, std::vector<keys::PairingDecision>* out) {
  const base::ListValue* list = args.FindList("decisions");
  if (!list) return true;
  for (const base::Value& element : *list) {
    const base::DictValue* item = element.GetIfDict();
    const std::string* kind = item ? item->FindString("kind") : nullptr;
    if (!kind) return false;
    keys::PairingDecision decision;
    decision.kind = *kind == "adopt"         ? keys::PairingDecisionKind::kAdopt
                    : *kind == "createLocal" ? keys::PairingDecisionKind::kCreateLocal
                                             : keys::PairingDecisionKind::kRegisterNew;
    const auto text = [item](const char* key) {
      const std::string* value = item->FindString(key);
      return value ? *value : std::string();
    };
    decision.localProfileId = text("localProfileId");
    decision.remoteUuid = text("remoteUuid");
    decision.displayName = text("displayName");
    out->push_back(std::move(decision));
  }
  return true;
}

IxoVerbResult RunKeyOp(IxoSyncKeyService& service, const std::shared_ptr<KeyOpState>& state,
                       const IxoVerbArgs& args) {
  const std::string op = args.GetString("op");
  // The call takes its number before the operation is looked at, so a
  // refused one still leaves its unfinished record.
  const int32_t seq = ++state->seq;
  state->last = base::DictValue();
  state->last.Set("done", false);
  state->last.Set("op", op);
  state->last.Set("seq", seq);
  const KeyOpFinish finish{state, seq};
  const auto at_once = [&] { finish(keys::KeyStatus{}, base::DictValue()); };
  const auto status_only = [finish](keys::KeyStatus status) { finish(status, base::DictValue()); };

  if (op == "unlock") {
    service.SilentUnlockAndResolve();
    at_once();
  } else if (op == "resolve") {
    service.ResolveMappings();
    at_once();
  } else if (op == "beginSetup") {
    service.BeginSetup([finish](IxoSyncKeyService::SetupRoute route, keys::KeyStatus status) {
      base::DictValue result;
      result.Set("route", SetupRouteName(route));
      finish(status, std::move(result));
    });
  } else if (op == "bootstrap") {
    if (args.GetString("confirm") != "bootstrap") return Refused("confirm");
    service.Bootstrap([finish](keys::KeyStatus status, std::string code) {
      base::DictValue result;
      result.Set("recoveryCode", std::move(code));
      finish(status, std::move(result));
    });
  } else if (op == "requestJoin") {
    service.RequestJoin([finish](keys::KeyStatus status, keys::JoinTicket ticket) {
      base::DictValue result;
      result.Set("requestId", ticket.requestId);
      result.Set("verificationCode", ticket.fingerprint);
      finish(status, std::move(result));
    });
  } else if (op == "pollJoin") {
    service.PollJoin(args.GetString("requestId"), [finish](keys::KeyStatus status, keys::JoinPoll poll) {
      static constexpr const char* kStates[] = {"pending", "approved", "denied", "expired"};
      const int index = static_cast<int>(poll.state);
      base::DictValue result;
      result.Set("deadlineMs", static_cast<double>(poll.expiresAtMs));
      result.Set("state", index >= 0 && index < 4 ? kStates[index] : "pending");
      finish(status, std::move(result));
    });
  } else if (op == "cancelJoin") {
    service.CancelJoin(args.GetString("requestId"));
    at_once();
  } else if (op == "recover") {
    service.JoinWithRecoveryCode(args.GetString("code"), status_only);
  } else if (op == "startPairing") {
    service.StartPairing([finish](keys::KeyStatus status, keys::PairingCandidates candidates) {
      base::ListValue locals;
      for (const keys::LocalProfile& local : candidates.locals) {
        base::DictValue entry;
        entry.Set("name", local.name);
        entry.Set("profileId", local.id);
        locals.Append(std::move(entry));
      }
      base::ListValue remotes;
      for (const keys::RemoteProfile& remote : candidates.remotes) {
        base::DictValue entry;
        if (remote.name) entry.Set("name", *remote.name);
        entry.Set("uuid", remote.uuid);
        remotes.Append(std::move(entry));
      }
      base::DictValue result;
      result.Set("locals", std::move(locals));
      result.Set("remotes", std::move(remotes));
      finish(status, std::move(result));
    });
  } else if (op == "applyDecisions") {
    std::vector<keys::PairingDecision> decisions;
    if (!ReadDecisions(args, &decisions)) return Refused("decisions");
    service.ApplyDecisions(std::move(decisions), status_only);
  } else if (op == "refresh") {
    std::weak_ptr<KeyOpState> weak = state;
    service.Refresh([finish, weak](IxoSyncKeyService::DeviceList list) {
      // The approvals are kept whether or not this call is still the latest.
      if (std::shared_ptr<KeyOpState> live = weak.lock()) live->approvals = list.pending;
      base::ListValue devices;
      for (const keys::DeviceRecord& device : list.devices) {
        base::DictValue entry;
        entry.Set("deviceKeyId", device.device_key_id);
        entry.Set("name", device.name);
        entry.Set("platform", device.platform);
        entry.Set("status", device.status);
        devices.Append(std::move(entry));
      }
      base::ListValue pending;
      for (const keys::PendingApproval& approval : list.pending) {
        base::DictValue entry;
        entry.Set("id", approval.requestId);
        entry.Set("name", approval.name);
        entry.Set("platform", approval.platform);
        entry.Set("verificationCode", approval.fingerprint);
        pending.Append(std::move(entry));
      }
      base::DictValue result;
      result.Set("devices", std::move(devices));
      result.Set("pending", std::move(pending));
      finish(list.status, std::move(result));
    });
  } else if (op == "approve" || op == "deny") {
    const std::string request = args.GetString("requestId");
    const keys::PendingApproval* found = nullptr;
    for (const keys::PendingApproval& approval : state->approvals) {
      if (approval.requestId == request) found = &approval;
    }
    if (!found) return Refused("requestId");
    if (op == "approve") {
      service.Approve(*found, status_only);
    } else {
      service.Deny(request, status_only);
    }
  } else if (op == "syncNow") {
    service.SyncNow();
    at_once();
  } else if (op == "peek") {
    service.PeekIxoData([finish](std::string text) {
      std::optional<base::DictValue> parsed = ParseJsonDict(text, 0, 200);
      finish(keys::KeyStatus{}, parsed ? std::move(*parsed) : base::DictValue());
    });
  } else if (op == "removeDevice") {
    service.RemoveThisDevice(status_only);
  } else if (op == "resetAccount") {
    service.ResetSyncAndRemoveThisDevice(status_only);
  } else {
    return Refused("op");
  }
  base::DictValue answer;
  answer.Set("seq", seq);
  return IxoVerbResult::Ok(std::move(answer));
}

}  // namespace

void RegisterSyncVerbs(IxoControlDispatcher& dispatcher, IxoSyncController& sync) {
  IxoSyncController* c = &sync;
  auto state = std::make_shared<KeyOpState>();
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.sync.status", [c, state](const IxoVerbContext&) {
    return IxoVerbResult::Ok(SyncStatus(*c, *state));
  });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.sync.setProfileKey",
                             [c, state](const IxoVerbContext& v) {
                               const std::string uuid = v.args.GetString("uuid");
                               const std::string passphrase = v.args.GetString("passphrase");
                               if (!passphrase.empty() && !IsLowerHexKey(passphrase)) {
                                 return Refused("passphrase");
                               }
                               c->bridge().SetProfileKey(
                                   v.args.GetString("profileId"), {uuid, passphrase});
                               return IxoVerbResult::Ok(SyncStatus(*c, *state));
                             });
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.sync.keyOp", [c, state](const IxoVerbContext& v) {
    IxoSyncKeyService* service = c->key_service();
    if (!service) return Refused("no_key_layer");
    return RunKeyOp(*service, state, v.args);
  });
}

}  // namespace ixo_client
