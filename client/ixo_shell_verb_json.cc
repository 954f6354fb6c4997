/*
 * Builds the arguments for a Space switch; the window id is set as a double, and the write option
 * makes 7 an integer in the text.
 */
#include "ixo_shell_verb_json.h"

#include "ixo_json_value.h"
#include "ixo_json_writer.h"

namespace ixo_client {

std::string SpaceSwitchVerbJson(int64_t windowId, const std::string& spaceId) {
  base::DictValue args;
  args.Set("spaceId", spaceId);
  args.Set("windowId", static_cast<double>(windowId));
  std::string json;
  WriteJsonWithOptions(args, JsonWriteOptions::kIntegralDoublesAsIntegers, &json);
  return json;
}

}  // namespace ixo_client
