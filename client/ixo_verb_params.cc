/*
 * Reads a call's payload through the verb's declared parameters. Find is the one lookup under all
 * getters and Validate, so an alias counts the same in both. Validate rejects wrong types with a
 * sentence for the caller, while the getters quietly treat them as absent, which is why a handler
 * run after Validate can use fallbacks without checking kinds again. Strings, lists and dicts come
 * back as pointers into the payload and last only as long as it does.
 */
#include "ixo_verb_params.h"

#include <cmath>
#include <limits>

namespace ixo_client {
namespace {

using Kind = base::Value::Kind;

bool IsNumber(const base::Value& value) {
  return value.kind() == Kind::kInt || value.kind() == Kind::kDouble;
}

bool Accepts(IxoVerbKind kind, const base::Value& value) {
  switch (kind) {
    case IxoVerbKind::kString:
      return value.kind() == Kind::kString;
    case IxoVerbKind::kInteger:
    case IxoVerbKind::kNumber:
      // Whole-number fields take doubles too: 2.5 passes as kInteger, and GetInt then reads it as
      // 2.
      return IsNumber(value);
    case IxoVerbKind::kBoolean:
      return value.kind() == Kind::kBool;
    case IxoVerbKind::kStringList:
    case IxoVerbKind::kList:
      // The elements are not looked at, so a kStringList holding numbers passes and GetStringList
      // later drops them.
      return value.kind() == Kind::kList;
    case IxoVerbKind::kObject:
      return value.kind() == Kind::kDict;
  }
  return true;
}

std::string_view KindWord(IxoVerbKind kind) {
  switch (kind) {
    case IxoVerbKind::kString:
      return "a string";
    case IxoVerbKind::kInteger:
      return "an integer";
    case IxoVerbKind::kBoolean:
      return "a boolean";
    case IxoVerbKind::kNumber:
      return "a number";
    case IxoVerbKind::kStringList:
    case IxoVerbKind::kList:
      return "a list";
    case IxoVerbKind::kObject:
      return "an object";
  }
  return "a value";
}

std::string Quoted(std::string_view name) {
  std::string text = "`";
  text.append(name);
  text += '`';
  return text;
}

// Truncates toward zero, clamped to the type's range (NaN reads as 0).
template <typename T>
T TruncatedTo(double value) {
  if (std::isnan(value)) return 0;
  const double t = std::trunc(value);
  // Casting an out-of-range double is undefined, so both ends are cut off first. For int64_t the
  // maximum rounds up to 2^63 as a double, which >= still catches. For int32_t, 3e9 gives
  // 2147483647 and -2.7 gives -2.
  if (t <= static_cast<double>(std::numeric_limits<T>::min())) {
    return std::numeric_limits<T>::min();
  }
  if (t >= static_cast<double>(std::numeric_limits<T>::max())) {
    return std::numeric_limits<T>::max();
  }
  return static_cast<T>(t);
}

}  // namespace

const IxoVerbParam* IxoVerbArgs::FindParam(std::string_view name) const {
  for (size_t i = 0; i < count_; ++i) {
    if (params_[i].name == name) return &params_[i];
  }
  return nullptr;
}

const base::Value* IxoVerbArgs::Find(std::string_view name) const {
  // The declared name wins even when its value has the wrong type; an alias is tried only when the
  // name is missing. A key that is not declared can still be read this way, but Validate does not
  // check it.
  if (const base::Value* value = payload_->Find(name)) return value;
  const IxoVerbParam* param = FindParam(name);
  if (!param) return nullptr;
  std::string_view aliases = param->alias;
  while (!aliases.empty()) {
    const size_t bar = aliases.find('|');
    const std::string_view alias = aliases.substr(0, bar);
    // An empty piece ends the search, so in "a||b" the key b is not reached.
    if (alias.empty()) break;
    if (const base::Value* value = payload_->Find(alias)) return value;
    if (bar == std::string_view::npos) break;
    aliases.remove_prefix(bar + 1);
  }
  return nullptr;
}

const std::string* IxoVerbArgs::FindString(std::string_view name) const {
  const base::Value* value = Find(name);
  return value ? value->GetIfString() : nullptr;
}

std::string IxoVerbArgs::GetString(std::string_view name, std::string_view fallback) const {
  const std::string* text = FindString(name);
  // The fallback covers absence and wrong type, not an empty string, which is returned as it is.
  return text ? *text : std::string(fallback);
}

std::optional<int32_t> IxoVerbArgs::GetOptionalInt(std::string_view name) const {
  const base::Value* value = Find(name);
  if (!value) return std::nullopt;
  if (value->kind() == Kind::kInt) return value->GetInt();
  if (value->kind() == Kind::kDouble) return TruncatedTo<int32_t>(value->GetDouble());
  return std::nullopt;
}

int32_t IxoVerbArgs::GetInt(std::string_view name, int32_t fallback) const {
  return GetOptionalInt(name).value_or(fallback);
}

std::optional<int64_t> IxoVerbArgs::GetOptionalInt64(std::string_view name) const {
  const base::Value* value = Find(name);
  if (!value || !IsNumber(*value)) return std::nullopt;
  // Both number kinds pass through a double, so whole numbers are exact up to 2^53.
  return TruncatedTo<int64_t>(value->GetDouble());
}

int64_t IxoVerbArgs::GetInt64(std::string_view name, int64_t fallback) const {
  return GetOptionalInt64(name).value_or(fallback);
}

std::optional<double> IxoVerbArgs::GetOptionalDouble(std::string_view name) const {
  const base::Value* value = Find(name);
  if (!value || !IsNumber(*value)) return std::nullopt;
  return value->GetDouble();
}

double IxoVerbArgs::GetDouble(std::string_view name, double fallback) const {
  return GetOptionalDouble(name).value_or(fallback);
}

std::optional<bool> IxoVerbArgs::GetOptionalBool(std::string_view name) const {
  const base::Value* value = Find(name);
  return value ? value->GetIfBool() : std::nullopt;
}

bool IxoVerbArgs::GetBool(std::string_view name, bool fallback) const {
  return GetOptionalBool(name).value_or(fallback);
}

const base::ListValue* IxoVerbArgs::FindList(std::string_view name) const {
  const base::Value* value = Find(name);
  return value ? value->GetIfList() : nullptr;
}

const base::DictValue* IxoVerbArgs::FindDict(std::string_view name) const {
  const base::Value* value = Find(name);
  return value ? value->GetIfDict() : nullptr;
}

std::vector<std::string> IxoVerbArgs::GetStringList(std::string_view name) const {
  std::vector<std::string> out;
  if (const base::ListValue* list = FindList(name)) {
    for (const base::Value& element : *list) {
      if (const std::string* text = element.GetIfString()) out.push_back(*text);
    }
  }
  return out;
}

bool IxoVerbArgs::Validate(std::string* field, std::string* message) const {
  // Declaration order decides which problem is reported when several fields are bad.
  for (size_t i = 0; i < count_; ++i) {
    const IxoVerbParam& param = params_[i];
    const base::Value* value = Find(param.name);
    std::string sentence;
    if (!value) {
      if (param.required) sentence = "missing required field " + Quoted(param.name);
    } else if (!Accepts(param.kind, *value)) {
      // Applies to optional fields too: a present value of the wrong kind is an error, not an
      // absence.
      sentence = "field " + Quoted(param.name) + " must be ";
      sentence.append(KindWord(param.kind));
    } else if (param.kind == IxoVerbKind::kString && param.required &&
               value->GetString().empty()) {
      // Only required strings must be non-empty. An optional string may be empty, and a required
      // list may have no elements.
      sentence = "field " + Quoted(param.name) + " must not be empty";
    }
    if (sentence.empty()) continue;
    // The declared name is reported even if the caller used an alias.
    if (field) *field = std::string(param.name);
    if (message) *message = std::move(sentence);
    return false;
  }
  return true;
}

}  // namespace ixo_client
