// The key record inside profile and domain key envelopes (a small JSON
// object with the key, a display name and, for profile keys, the default
// flag), and sealing and opening such records under the account root key.
// No state; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ixo_client::keys {

using DefaultFlag = std::optional<bool>;

class KeyRecordCodec {
 public:
  KeyRecordCodec() = default;
  virtual ~KeyRecordCodec() = default;
  KeyRecordCodec(const KeyRecordCodec&) = delete;
  KeyRecordCodec& operator=(const KeyRecordCodec&) = delete;

  virtual std::string Encode(const std::vector<uint8_t>& key, const std::string& name,
                             DefaultFlag default_flag) const;
  // The outputs are written only on success.
  [[nodiscard]] virtual bool Decode(const std::string& text, std::vector<uint8_t>* key,
                                    std::string* name, DefaultFlag* default_flag) const;
  // The same record with "default" set; empty when the text is no object.
  virtual std::string WithDefault(const std::string& text, bool default_flag) const;
};

std::optional<std::vector<uint8_t>> SealProfileRecord(const KeyRecordCodec& codec,
                                                      const std::vector<uint8_t>& key,
                                                      const std::string& name,
                                                      DefaultFlag default_flag,
                                                      const std::vector<uint8_t>& ark);
[[nodiscard]] bool OpenProfileRecord(const KeyRecordCodec& codec,
                                     const std::vector<uint8_t>& envelope,
                                     const std::vector<uint8_t>& ark, std::vector<uint8_t>* key,
                                     std::string* name, DefaultFlag* default_flag = nullptr);

}  // namespace ixo_client::keys
