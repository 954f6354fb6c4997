// Extension messages too large for one engine message arrive as numbered
// base64 chunks ("bridge.chunk"); the coordinator puts them back together
// and routes the whole message like any other.
#include "ixo_coordinator.h"

#include "ixo_encoding.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"

namespace ixo_client {
namespace {

constexpr uint64_t kChunkAssemblyMaxAgeMs = 60000;
constexpr int kMaxChunks = 1024;
constexpr size_t kMaxAssembledBytes = 64u * 1024 * 1024;

void ReplyBridgeError(ixo_framework::IxoFramework* framework, int64_t reply_handle,
                      const char* code) {
  if (!framework || !reply_handle) return;
  base::DictValue error;
  error.Set("error", code);
  std::string json;
  WriteJson(error, &json);
  framework->ReplyToExtension(reply_handle, json.c_str());
}

}  // namespace

void IxoCoordinator::OnBridgeChunk(int64_t reply_handle, const std::string& sender,
                                   const std::string& payload) {
  const uint64_t now = Now();
  // Abandoned transfers are dropped without a reply.
  for (auto it = bridge_chunks_.begin(); it != bridge_chunks_.end();) {
    it = now - it->second.started > kChunkAssemblyMaxAgeMs ? bridge_chunks_.erase(it)
                                                           : std::next(it);
  }
  std::optional<base::DictValue> chunk = ParseJsonDict(payload, 0, 200);
  const std::string* id = chunk ? chunk->FindString("id") : nullptr;
  const std::string* type = chunk ? chunk->FindString("type") : nullptr;
  const std::string* data = chunk ? chunk->FindString("data") : nullptr;
  const std::optional<int> seq = chunk ? chunk->FindInt("seq") : std::nullopt;
  const std::optional<int> total = chunk ? chunk->FindInt("total") : std::nullopt;
  if (!id || !type || !data || !seq || !total || *total < 1 || *total > kMaxChunks ||
      *seq < 0 || *seq >= *total || *type == "bridge.chunk") {
    ReplyBridgeError(framework_, reply_handle, "invalid");
    return;
  }
  const std::string index = sender + "/" + *id;
  BridgeChunkAssembly& assembly = bridge_chunks_[index];
  if (assembly.total == 0) {
    assembly.inner_type = *type;
    assembly.sender = sender;
    assembly.total = *total;
    assembly.chunks.assign(static_cast<size_t>(*total), std::string());
    assembly.started = now;
  }
  std::string decoded;
  if (assembly.total != *total || assembly.inner_type != *type || !Base64Decode(*data, &decoded)) {
    bridge_chunks_.erase(index);
    ReplyBridgeError(framework_, reply_handle, "invalid");
    return;
  }
  std::string& slot = assembly.chunks[static_cast<size_t>(*seq)];
  if (slot.empty() && !decoded.empty()) ++assembly.received;
  if (!slot.empty() && decoded.empty()) --assembly.received;
  slot = std::move(decoded);
  if (assembly.received < assembly.total) {
    if (*seq == assembly.total - 1) {
      bridge_chunks_.erase(index);
      ReplyBridgeError(framework_, reply_handle, "incomplete");
    } else if (framework_ && reply_handle) {
      framework_->ReplyToExtension(reply_handle, "{}");
    }
    return;
  }
  std::string whole;
  for (const std::string& part : assembly.chunks) {
    if (whole.size() + part.size() > kMaxAssembledBytes) {
      bridge_chunks_.erase(index);
      ReplyBridgeError(framework_, reply_handle, "tooLarge");
      return;
    }
    whole += part;
  }
  const std::string inner_type = assembly.inner_type;
  bridge_chunks_.erase(index);
  // The payload is a C text: it ends at the first zero byte.
  ExtensionMessage(reply_handle, sender, inner_type, std::string(whole.c_str()));
}

}  // namespace ixo_client
