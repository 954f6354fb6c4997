#include "ixo_key_records.h"

#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_key_sealing.h"
#include "ixo_recovery_code.h"

namespace ixo_client::keys {

namespace {

std::optional<base::DictValue> ParseRecord(const std::string& text) {
  return ParseJsonDict(text, 0, 200);
}

}  // namespace

std::string KeyRecordCodec::Encode(const std::vector<uint8_t>& key, const std::string& name,
                                   DefaultFlag default_flag) const {
  base::DictValue record;
  record.Set("v", 1);
  record.Set("key", Base64EncodeB(key));
  record.Set("name", name);
  if (default_flag) record.Set("default", *default_flag);
  std::string text;
  if (!WriteJson(record, &text)) return {};
  return text;
}

bool KeyRecordCodec::Decode(const std::string& text, std::vector<uint8_t>* key, std::string* name,
                            DefaultFlag* default_flag) const {
  const std::optional<base::DictValue> record = ParseRecord(text);
  if (!record) return false;
  // The integer 1 and the real 1.0 are both version 1.
  const std::optional<double> version = record->FindDouble("v");
  if (!version || *version != 1.0) return false;
  const std::string* encoded = record->FindString("key");
  if (!encoded) return false;
  std::optional<std::vector<uint8_t>> bytes = Base64DecodeB(*encoded);
  if (!bytes) return false;
  *key = std::move(*bytes);
  const std::string* stored_name = record->FindString("name");
  *name = stored_name ? *stored_name : std::string();
  if (default_flag) *default_flag = record->FindBool("default");
  return true;
}

std::string KeyRecordCodec::WithDefault(const std::string& text, bool default_flag) const {
  std::optional<base::DictValue> record = ParseRecord(text);
  if (!record) return {};
  record->Set("default", default_flag);
  std::string out;
  if (!WriteJson(*record, &out)) return {};
  return out;
}

std::optional<std::vector<uint8_t>> SealProfileRecord(const KeyRecordCodec& codec,
                                                      const std::vector<uint8_t>& key,
                                                      const std::string& name,
                                                      DefaultFlag default_flag,
                                                      const std::vector<uint8_t>& ark) {
  const std::string text = codec.Encode(key, name, default_flag);
  return AeadSeal(std::vector<uint8_t>(text.begin(), text.end()), ark);
}

bool OpenProfileRecord(const KeyRecordCodec& codec, const std::vector<uint8_t>& envelope,
                       const std::vector<uint8_t>& ark, std::vector<uint8_t>* key,
                       std::string* name, DefaultFlag* default_flag) {
  if (default_flag) default_flag->reset();
  const std::optional<std::vector<uint8_t>> plain = AeadOpen(envelope, ark);
  if (!plain) return false;
  DefaultFlag flag;
  if (!codec.Decode(std::string(plain->begin(), plain->end()), key, name, &flag)) return false;
  if (default_flag) *default_flag = flag;
  return true;
}

}  // namespace ixo_client::keys
