// The outcome of every verb call: a success with data, a failure with one of
// the 22 error codes (a finer error name survives as the reason), or a
// pending reply answered later; and the three JSON shapes a result travels
// in. Plain values, any thread; nothing here throws or fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ixo_json_value.h"

namespace ixo_client {

enum class IxoVerbErrorCode : uint8_t {
  kInvalidPayload = 0,
  kUnknownVerb = 1,
  kScopeNotAllowed = 2,
  kNotOwner = 3,
  kUnknownTask = 4,
  kSpaceNotOpen = 5,
  kWindowNotOpen = 6,
  kUserDenied = 7,
  kOriginMismatch = 8,
  kOriginChanged = 9,
  kCapabilityRequired = 10,
  kUserSpaceOperationsDisabled = 11,
  kTestRigOnly = 12,
  kPrefNotAgentSettable = 13,
  kConfirmRequired = 14,
  kBusy = 15,
  kTimeout = 16,
  kCreateFailed = 17,
  kCreateTimeout = 18,
  kNotInstalled = 19,
  kTotpNotSupported = 20,
  kInternal = 21,
};

// "internal" for any value out of range.
std::string_view VerbErrorCodeName(IxoVerbErrorCode code);
// The 22 names in code order.
const std::vector<std::string_view>& VerbErrorCodeNames();
// A code name, else a finer name folded into its code, else internal.
IxoVerbErrorCode ParseVerbErrorCode(std::string_view name);

struct IxoVerbResult {
  bool ok = true;
  IxoVerbErrorCode code = IxoVerbErrorCode::kInternal;
  std::string reason;
  std::string message;
  int32_t pendingReplyId = 0;
  base::DictValue data;

  IxoVerbResult() = default;
  IxoVerbResult(IxoVerbResult&&) noexcept = default;
  IxoVerbResult& operator=(IxoVerbResult&&) noexcept = default;
  IxoVerbResult(const IxoVerbResult&) = delete;
  IxoVerbResult& operator=(const IxoVerbResult&) = delete;

  static IxoVerbResult Ok(base::DictValue data = {});
  static IxoVerbResult Error(IxoVerbErrorCode code);
  static IxoVerbResult ErrorWithReason(IxoVerbErrorCode code, std::string reason,
                                       base::DictValue details = {});
  // The handlers' usual failure: the code folded from the name, which stays
  // the reason.
  static IxoVerbResult ErrorNamed(std::string name, base::DictValue details = {});
  static IxoVerbResult ErrorDetails(IxoVerbErrorCode code, base::DictValue details);
  static IxoVerbResult Pending(int32_t id);
  // Success with `data`, else invalid_payload with `data` as details.
  static IxoVerbResult Make(bool ok, base::DictValue data = {});

  // The flat reply: {"pendingReply": id}, or the data with "ok" and, for a
  // failure with a reason, "error".
  base::DictValue ToJson() const;
  std::string ToJsonText() const;
  // The error object: "code", "message" when set, "details" when not empty.
  base::DictValue ToErrorJson() const;
  static IxoVerbResult FromReplyJson(base::DictValue reply);
  // Text that is no JSON object reads as an internal failure.
  static IxoVerbResult FromReplyText(std::string_view text);
};

}  // namespace ixo_client
