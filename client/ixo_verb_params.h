// A verb's declared parameters and the typed view of a call's payload: the
// validator that runs before every handler, and the getters handlers read the
// payload with (a parameter's aliases count as its name; a value of the wrong
// type reads as absent). Any thread; views own nothing and never fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ixo_json_value.h"

namespace ixo_client {

enum class IxoVerbKind : uint8_t {
  kString = 0,
  kInteger = 1,
  kBoolean = 2,
  kNumber = 3,
  kStringList = 4,
  kList = 5,
  kObject = 6,
};

struct IxoVerbParam {
  std::string_view name;
  IxoVerbKind kind = IxoVerbKind::kString;
  bool required = false;
  // Further payload keys for the same value, separated by '|'.
  std::string_view alias;
  std::string_view description;
};

class IxoVerbArgs {
 public:
  // `payload` (not owned) outlives the view; `params` is constant data.
  IxoVerbArgs(const base::DictValue& payload, const IxoVerbParam* params, size_t count)
      : payload_(&payload), params_(params), count_(count) {}

  // The value under the name, else under the first of its aliases present.
  const base::Value* Find(std::string_view name) const;
  bool Has(std::string_view name) const { return Find(name) != nullptr; }

  const std::string* FindString(std::string_view name) const;
  std::string GetString(std::string_view name, std::string_view fallback = {}) const;
  std::optional<int32_t> GetOptionalInt(std::string_view name) const;
  int32_t GetInt(std::string_view name, int32_t fallback) const;
  std::optional<int64_t> GetOptionalInt64(std::string_view name) const;
  int64_t GetInt64(std::string_view name, int64_t fallback) const;
  std::optional<double> GetOptionalDouble(std::string_view name) const;
  double GetDouble(std::string_view name, double fallback) const;
  std::optional<bool> GetOptionalBool(std::string_view name) const;
  bool GetBool(std::string_view name, bool fallback) const;
  const base::ListValue* FindList(std::string_view name) const;
  const base::DictValue* FindDict(std::string_view name) const;
  // The string elements in order; others are skipped.
  std::vector<std::string> GetStringList(std::string_view name) const;

  // False at the first parameter that fails, with its declared name and the
  // sentence the caller is shown.
  bool Validate(std::string* field, std::string* message) const;

  const base::DictValue& payload() const { return *payload_; }

 private:
  const IxoVerbParam* FindParam(std::string_view name) const;

  const base::DictValue* payload_;  // Not owned; never null.
  const IxoVerbParam* params_;
  size_t count_;
};

}  // namespace ixo_client
