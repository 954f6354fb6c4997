#include "ixo_verb_result.h"

#include <array>
#include <optional>
#include <utility>

#include "ixo_json_reader.h"
#include "ixo_json_writer.h"

namespace ixo_client {
namespace {

constexpr std::array<std::string_view, 22> kCodeNames = {
    "invalid_payload",      "unknown_verb",
    "scope_not_allowed",    "not_owner",
    "unknown_task",         "space_not_open",
    "window_not_open",      "user_denied",
    "origin_mismatch",      "origin_changed",
    "capability_required",  "user_space_operations_disabled",
    "test_rig_only",        "pref_not_agent_settable",
    "confirm_required",     "busy",
    "timeout",              "create_failed",
    "create_timeout",       "not_installed",
    "totp_not_supported",   "internal",
};

struct FinerName {
  std::string_view name;
  IxoVerbErrorCode code;
};

constexpr IxoVerbErrorCode kInvalid = IxoVerbErrorCode::kInvalidPayload;
constexpr FinerName kFinerNames[] = {
    {"unknown_space", kInvalid},
    {"unknown_rule", kInvalid},
    {"unknown_bookmark", kInvalid},
    {"unknown_folder", kInvalid},
    {"unknown_pin", kInvalid},
    {"unknown_download", kInvalid},
    {"unknown_target", kInvalid},
    {"duplicate_name", kInvalid},
    {"unknown_profile", kInvalid},
    {"profile_agent_only", kInvalid},
    {"profile_not_agent_only", kInvalid},
    {"profile_in_use", IxoVerbErrorCode::kBusy},
    {"unknown_theme", kInvalid},
    {"invalid_color", kInvalid},
    {"invalid_icon", kInvalid},
    {"invalid_params", kInvalid},
    {"shadow_incognito_mismatch", kInvalid},
    {"fill_requires_autofill", kInvalid},
    {"not_a_login", kInvalid},
    {"field_unavailable", kInvalid},
    {"page_not_found", kInvalid},
    {"target_not_found", kInvalid},
    {"not_found", kInvalid},
    {"ambiguous", kInvalid},
    {"no_window", IxoVerbErrorCode::kWindowNotOpen},
    {"no_focused_window", IxoVerbErrorCode::kWindowNotOpen},
    {"not_ready", IxoVerbErrorCode::kBusy},
    {"capture_failed", IxoVerbErrorCode::kInternal},
    {"no_framework", IxoVerbErrorCode::kInternal},
    {"provider_error", IxoVerbErrorCode::kInternal},
    {"autofill_not_available", IxoVerbErrorCode::kNotInstalled},
    {"agent_session_required", IxoVerbErrorCode::kCapabilityRequired},
};

}  // namespace

std::string_view VerbErrorCodeName(IxoVerbErrorCode code) {
  const size_t index = static_cast<size_t>(code);
  return index < kCodeNames.size() ? kCodeNames[index] : kCodeNames.back();
}

const std::vector<std::string_view>& VerbErrorCodeNames() {
  static const std::vector<std::string_view> names(kCodeNames.begin(), kCodeNames.end());
  return names;
}

IxoVerbErrorCode ParseVerbErrorCode(std::string_view name) {
  // Length first: most names are rejected without a compare.
  for (size_t i = 0; i < kCodeNames.size(); ++i) {
    if (kCodeNames[i].size() == name.size() && kCodeNames[i] == name) {
      return static_cast<IxoVerbErrorCode>(i);
    }
  }
  for (const FinerName& finer : kFinerNames) {
    if (finer.name == name) return finer.code;
  }
  return IxoVerbErrorCode::kInternal;
}

IxoVerbResult IxoVerbResult::Ok(base::DictValue data) {
  IxoVerbResult result;
  result.data = std::move(data);
  return result;
}

IxoVerbResult IxoVerbResult::Error(IxoVerbErrorCode code) {
  IxoVerbResult result;
  result.ok = false;
  result.code = code;
  result.reason = std::string(VerbErrorCodeName(code));
  return result;
}

IxoVerbResult IxoVerbResult::ErrorWithReason(IxoVerbErrorCode code, std::string reason,
                                             base::DictValue details) {
  IxoVerbResult result;
  result.ok = false;
  result.code = code;
  result.reason = std::move(reason);
  result.data = std::move(details);
  return result;
}

IxoVerbResult IxoVerbResult::ErrorNamed(std::string name, base::DictValue details) {
  const IxoVerbErrorCode code = ParseVerbErrorCode(name);
  return ErrorWithReason(code, std::move(name), std::move(details));
}

IxoVerbResult IxoVerbResult::ErrorDetails(IxoVerbErrorCode code, base::DictValue details) {
  return ErrorWithReason(code, std::string(), std::move(details));
}

IxoVerbResult IxoVerbResult::Pending(int32_t id) {
  IxoVerbResult result;
  result.pendingReplyId = id;
  return result;
}

IxoVerbResult IxoVerbResult::Make(bool ok, base::DictValue data) {
  if (ok) return Ok(std::move(data));
  return ErrorDetails(IxoVerbErrorCode::kInvalidPayload, std::move(data));
}

base::DictValue IxoVerbResult::ToJson() const {
  base::DictValue reply;
  if (pendingReplyId != 0) {
    reply.Set("pendingReply", static_cast<int>(pendingReplyId));
    return reply;
  }
  reply = data.Clone();
  reply.Set("ok", ok);
  if (!ok && !reason.empty()) reply.Set("error", reason);
  return reply;
}

std::string IxoVerbResult::ToJsonText() const {
  std::string text;
  if (!WriteJson(ToJson(), &text)) return R"({"error":"internal","ok":false})";
  return text;
}

base::DictValue IxoVerbResult::ToErrorJson() const {
  base::DictValue error;
  error.Set("code", VerbErrorCodeName(code));
  if (!message.empty()) error.Set("message", message);
  base::DictValue details = data.Clone();
  if (!reason.empty() && reason != VerbErrorCodeName(code)) details.Set("reason", reason);
  if (!details.empty()) error.Set("details", std::move(details));
  return error;
}

IxoVerbResult IxoVerbResult::FromReplyJson(base::DictValue reply) {
  if (const base::Value* pending = reply.Find("pendingReply");
      pending && pending->kind() == base::Value::Kind::kInt) {
    return Pending(pending->GetInt());
  }
  const std::optional<bool> ok = reply.FindBool("ok");
  std::string error;
  if (const std::string* text = reply.FindString("error")) error = *text;
  reply.Remove("ok");
  reply.Remove("error");
  if (ok == false) {
    if (!error.empty()) {
      const IxoVerbErrorCode code = ParseVerbErrorCode(error);
      return ErrorWithReason(code, std::move(error), std::move(reply));
    }
    return ErrorDetails(IxoVerbErrorCode::kInternal, std::move(reply));
  }
  return Ok(std::move(reply));
}

IxoVerbResult IxoVerbResult::FromReplyText(std::string_view text) {
  std::optional<base::DictValue> reply = ParseJsonDict(text, 0, kJsonDepthLimit);
  if (!reply) return Error(IxoVerbErrorCode::kInternal);
  return FromReplyJson(std::move(*reply));
}

}  // namespace ixo_client
