// A read-only look at what the account keeps on the sync server under the
// product's own data type, decrypted with the account's domain key and
// summarised as JSON. Nothing is stored, no model is touched and no round
// runs. Worker thread only.

#include <string_view>

#include "ixo_json_value.h"
#include "ixo_json_writer.h"
#include "ixo_key_records.h"
#include "ixo_key_sealing.h"
#include "ixo_sync_key_service_worker.h"
#include "ixo_sync_payload.h"

namespace ixo_client {
namespace {

// Bounds the peek when the server keeps reporting more; what was read up to then is still
// summarised.
constexpr int kMaxPages = 40;
constexpr size_t kMaxTitles = 20;

// Used for failures before the first page. Later ones add "error" to the full summary instead.
std::string ErrorAnswer(const std::string& text) {
  base::DictValue answer;
  answer.Set("error", text);
  std::string json;
  (void)WriteJson(answer, &json);
  return json;
}

// A missing field and one of another kind both read as empty text, so the summary shows an entry
// with an empty name rather than leaving it out.
std::string TextOf(const OptionalSyncFieldValue& field) {
  return field && field->kind == SyncFieldKind::kString ? field->string_value : std::string();
}

// Only the list is capped, not the count: 35 bookmarks give 20 titles, while "kinds" still says
// 35.
void AppendCapped(base::ListValue& list, std::string text) {
  if (list.size() < kMaxTitles) list.Append(std::move(text));
}

}  // namespace

// Uses a client of its own and starts with an empty token and birthday, so it reads from the
// beginning and leaves the engine's saved position alone. The account must be unlocked, because
// the ark opens the envelope that holds the domain key.
std::string IxoSyncKeyService::Worker::PeekTask() {
  const std::optional<keys::ByteString> ark = account_keys_.CurrentArk();
  if (!ark) return ErrorAnswer("not_unlocked");
  std::optional<keys::ByteString> envelope;
  const keys::KeyStatus fetched = key_server_.GetDomainKeyEnvelope("ixo", &envelope);
  if (!fetched.ok()) return ErrorAnswer(keys::KeyStatusCodeName(fetched));
  if (!envelope) return ErrorAnswer("no_domain_key");
  std::vector<uint8_t> key;
  std::string name;
  // A wrong ark or a damaged envelope ends here, before any page is fetched.
  if (!keys::OpenProfileRecord(profile_key_codec_, *envelope, *ark, &key, &name)) {
    return ErrorAnswer("domain_key_unopenable");
  }
  const std::string device_id = DeviceKeyIdOrEmpty();
  SyncCommandClient client(&command_transport_, [device_id] { return device_id; });

  std::string token;
  std::string birthday;
  int pages = 0, tombstones = 0, undecryptable = 0;
  std::map<std::string, int> kinds;
  base::ListValue spaces, bookmark_titles, pin_titles, url_rule_hosts, setting_keys,
      setting_values;
  std::optional<std::string> error;
  // Four things end the loop: the last page, the page limit, a stopping worker and a failed
  // exchange.
  while (pages < kMaxPages && !stopping_.load()) {
    GetUpdatesResult result;
    const SyncExchangeResult exchange = client.SyncGetUpdates(token, birthday, result);
    // The text ends in the HTTP status only for kHttp, so a 503 gives "_503" and every other
    // failure "_0".
    if (exchange.code != SyncTransportResult::kOk) {
      error = std::string("get_updates_") +
              SyncTransportResultName(static_cast<int32_t>(exchange.code)) + "_" +
              std::to_string(exchange.code == SyncTransportResult::kHttp ? exchange.httpStatus
                                                                         : 0);
      // The failed page is not counted, but what earlier pages brought still goes into the answer
      // beside the error.
      break;
    }
    // Both values go back with the next request; without the new token the same page would come
    // again.
    token = result.token;
    birthday = result.storeBirthday;
    for (const SyncServerEntity& entity : result.entities) {
      // Deleted entities are counted before any attempt to decrypt and appear in no other count.
      if (entity.deleted) {
        ++tombstones;
        continue;
      }
      const std::optional<Bytes> plain = AeadOpen(
          Bytes(entity.sealedPayload.begin(), entity.sealedPayload.end()), key);
      EntityPayload payload;
      // A payload that does not open and one that opens but does not parse count alike.
      if (!plain ||
          !DecodeEntityPayload(
              std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size()),
              payload)) {
        ++undecryptable;
        continue;
      }
      switch (payload.payloadCase) {
        case kPayloadSettings:
          // Counts entities, not settings: one entity with five values adds 1 here and five keys
          // to the lists.
          ++kinds["setting"];
          for (const auto& [setting, value] : payload.settings.values) {
            setting_keys.Append(setting);
            base::DictValue item;
            item.Set("key", setting);
            // JSON numbers are written from doubles, which hold whole numbers exactly up to 2^53,
            // far beyond any present time in milliseconds.
            item.Set("updatedAtMs", static_cast<double>(value.updatedAtMs));
            // A value of another kind is listed with its key and time but without "value".
            if (value.kind == SyncFieldKind::kBool) item.Set("value", value.bool_value);
            if (value.kind == SyncFieldKind::kString) item.Set("value", value.string_value);
            if (value.kind == SyncFieldKind::kInt64) {
              item.Set("value", static_cast<double>(value.int64_value));
            }
            setting_values.Append(std::move(item));
          }
          break;
        case kPayloadSpace: {
          ++kinds["space"];
          base::DictValue space;
          space.Set("uuid", payload.space.id);
          space.Set("name", TextOf(payload.space.name));
          space.Set("rank", TextOf(payload.space.rank));
          spaces.Append(std::move(space));
          break;
        }
        case kPayloadBookmark:
          ++kinds["bookmark"];
          AppendCapped(bookmark_titles, TextOf(payload.bookmark.title));
          break;
        case kPayloadPinTab:
          ++kinds["pin"];
          AppendCapped(pin_titles, TextOf(payload.pinTab.title));
          break;
        case kPayloadUrlRule:
          ++kinds["urlRule"];
          AppendCapped(url_rule_hosts, TextOf(payload.urlRule.host));
          break;
        // Payloads this build does not know are still counted, so the kinds add up to all the
        // entities that decrypted.
        default:
          ++kinds["unknown"];
          break;
      }
    }
    ++pages;
    // Tested after the page is counted, so even an empty account reports one page.
    if (!result.more) break;
  }

  base::DictValue answer;
  answer.Set("pages", pages);
  answer.Set("tombstones", tombstones);
  answer.Set("undecryptable", undecryptable);
  base::DictValue kind_counts;
  for (const auto& [kind, count] : kinds) kind_counts.Set(kind, count);
  answer.Set("kinds", std::move(kind_counts));
  answer.Set("spaces", std::move(spaces));
  answer.Set("bookmarkTitles", std::move(bookmark_titles));
  answer.Set("pinTitles", std::move(pin_titles));
  answer.Set("urlRuleHosts", std::move(url_rule_hosts));
  answer.Set("settingKeys", std::move(setting_keys));
  answer.Set("settingValues", std::move(setting_values));
  // Tells only that the server named a birthday, without giving it away.
  answer.Set("hasBirthday", !birthday.empty());
  if (error) answer.Set("error", *error);
  std::string json;
  (void)WriteJson(answer, &json);
  return json;
}

}  // namespace ixo_client
