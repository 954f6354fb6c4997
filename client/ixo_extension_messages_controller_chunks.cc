// Extension messages too large for one engine message arrive as numbered
// base64 chunks ("bridge.chunk"); they are put back together and the whole
// message is routed like any other.
#include "ixo_extension_messages_controller.h"

#include <iterator>
#include <optional>
#include <utility>

#include "ixo_coordinator_context.h"
#include "ixo_coordinator_control.h"
#include "ixo_encoding.h"
#include "ixo_framework.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"

namespace ixo_client {
namespace {

constexpr uint64_t kChunkAssemblyMaxAgeMs = 60000;
constexpr UINT kChunkSweepMs = 10000;
constexpr int kMaxChunks = 1024;
constexpr size_t kMaxAssembledBytes = 64u * 1024 * 1024;
// What unfinished messages may hold: an extension cannot make the client keep
// more than this for it, nor all of them together more than twice that.
constexpr size_t kMaxAssembliesPerSender = 16;
constexpr size_t kMaxAssemblies = 64;
constexpr size_t kMaxSenderBytes = kMaxAssembledBytes;
constexpr size_t kMaxHeldBytes = 2 * kMaxAssembledBytes;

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

void IxoExtensionMessagesController::ExpireBridgeChunks() {
  const uint64_t now = host_.ChunkTickNow();
  // Abandoned transfers are dropped without a reply.
  for (auto it = bridge_chunks_.begin(); it != bridge_chunks_.end();) {
    it = now - it->second.started > kChunkAssemblyMaxAgeMs ? bridge_chunks_.erase(it)
                                                           : std::next(it);
  }
  if (bridge_chunks_.empty()) host_.KillControlTimer(kTimerBridgeChunks);
}

void IxoExtensionMessagesController::OnBridgeChunk(int64_t reply_handle, const std::string& sender,
                                   const std::string& payload) {
  ExpireBridgeChunks();
  std::optional<base::DictValue> chunk = ParseJsonDict(payload, 0, 200);
  const std::string* id = chunk ? chunk->FindString("id") : nullptr;
  const std::string* type = chunk ? chunk->FindString("type") : nullptr;
  const std::string* data = chunk ? chunk->FindString("data") : nullptr;
  // A missing number is out of range below.
  const int seq = chunk ? chunk->FindInt("seq").value_or(-1) : -1;
  const int total = chunk ? chunk->FindInt("total").value_or(0) : 0;
  if (!id || !type || !data || total < 1 || total > kMaxChunks || seq < 0 || seq >= total ||
      *type == "bridge.chunk") {
    ReplyBridgeError(context_.framework, reply_handle, "invalid");
    return;
  }
  const std::string index = sender + "/" + *id;
  size_t sender_count = 0;
  size_t sender_bytes = 0;
  size_t held_bytes = 0;
  for (const auto& [key, other] : bridge_chunks_) {
    held_bytes += other.bytes;
    if (other.sender != sender) continue;
    ++sender_count;
    sender_bytes += other.bytes;
  }
  if (!bridge_chunks_.count(index) &&
      (sender_count >= kMaxAssembliesPerSender || bridge_chunks_.size() >= kMaxAssemblies)) {
    ReplyBridgeError(context_.framework, reply_handle, "busy");
    return;
  }
  BridgeChunkAssembly& assembly = bridge_chunks_[index];
  if (assembly.total == 0) {
    assembly.inner_type = *type;
    assembly.sender = sender;
    assembly.total = total;
    assembly.chunks.assign(static_cast<size_t>(total), std::string());
    assembly.started = host_.ChunkTickNow();
    if (bridge_chunks_.size() == 1) host_.ArmControlTimer(kTimerBridgeChunks, kChunkSweepMs);
  }
  std::string decoded;
  if (assembly.total != total || assembly.inner_type != *type || !Base64Decode(*data, &decoded)) {
    bridge_chunks_.erase(index);
    ReplyBridgeError(context_.framework, reply_handle, "invalid");
    return;
  }
  std::string& slot = assembly.chunks[static_cast<size_t>(seq)];
  // The limits hold while the message grows, not only once it is whole.
  const size_t grown = assembly.bytes - slot.size() + decoded.size();
  const size_t others = sender_bytes - assembly.bytes;
  if (grown > kMaxAssembledBytes || others + grown > kMaxSenderBytes ||
      held_bytes - assembly.bytes + grown > kMaxHeldBytes) {
    bridge_chunks_.erase(index);
    ReplyBridgeError(context_.framework, reply_handle, "tooLarge");
    return;
  }
  if (slot.empty() && !decoded.empty()) ++assembly.received;
  if (!slot.empty() && decoded.empty()) --assembly.received;
  assembly.bytes = grown;
  slot = std::move(decoded);
  if (assembly.received < assembly.total) {
    if (seq == assembly.total - 1) {
      bridge_chunks_.erase(index);
      ReplyBridgeError(context_.framework, reply_handle, "incomplete");
    } else if (context_.framework && reply_handle) {
      context_.framework->ReplyToExtension(reply_handle, "{}");
    }
    return;
  }
  std::string whole;
  whole.reserve(assembly.bytes);
  for (const std::string& part : assembly.chunks) whole += part;
  const std::string inner_type = assembly.inner_type;
  bridge_chunks_.erase(index);
  if (bridge_chunks_.empty()) host_.KillControlTimer(kTimerBridgeChunks);
  // The payload is a C text: it ends at its first zero byte.
  if (const size_t zero = whole.find('\0'); zero != std::string::npos) whole.resize(zero);
  Handle(reply_handle, sender, inner_type, whole);
}

}  // namespace ixo_client
