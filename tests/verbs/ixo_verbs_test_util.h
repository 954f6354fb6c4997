// Payloads and replies of the verb tests as JSON text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "ixo_json_reader.h"
#include "ixo_json_writer.h"

namespace ixo_client {

inline base::DictValue Payload(const char* json) {
  std::optional<base::DictValue> dict = ParseJsonDict(json, 0, kJsonDepthLimit);
  EXPECT_TRUE(dict) << json;
  return dict ? std::move(*dict) : base::DictValue();
}

inline std::string Text(const base::DictValue& dict) {
  std::string text;
  EXPECT_TRUE(WriteJson(dict, &text));
  return text;
}

}  // namespace ixo_client
