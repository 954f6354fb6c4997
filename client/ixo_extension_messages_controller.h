// IxoExtensionMessagesController: the messages extensions send the client.
// Each goes to the first part that takes it: chunked messages are put back
// together and routed again, the companion extension's site-preview results
// reach their store, then Folio, the surfaces and the window theme request;
// a message nobody takes is answered with an error so its sender stops
// waiting. Owned by the coordinator, which answers IxoExtensionMessagesHost
// and sends the chunk sweep timer back here; UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ixo_client {

struct IxoCoordinatorContext;

// What the extension messages ask of the rest of the client; answered over the
// coordinator's public side (ixo_coordinator_engine_events.cc).
class IxoExtensionMessagesHost {
 public:
  // The monotonic tick unfinished chunked messages age on.
  virtual uint64_t ChunkTickNow() = 0;
  // The control window's sweep timer (kTimerBridgeChunks).
  virtual bool ArmControlTimer(UINT id, UINT milliseconds) = 0;
  virtual void KillControlTimer(UINT id) = 0;

 protected:
  ~IxoExtensionMessagesHost() = default;
};

class IxoExtensionMessagesController {
 public:
  IxoExtensionMessagesController(IxoCoordinatorContext& context, IxoExtensionMessagesHost& host)
      : context_(context), host_(host) {}
  IxoExtensionMessagesController(const IxoExtensionMessagesController&) = delete;
  IxoExtensionMessagesController& operator=(const IxoExtensionMessagesController&) = delete;

  // One message; `reply_handle` 0: the sender waits for no answer.
  void Handle(int64_t reply_handle, const std::string& sender, const std::string& type,
              const std::string& payload);
  // Drops chunked messages whose sender went quiet (the sweep timer, while any wait).
  void ExpireBridgeChunks();
  size_t pending_bridge_chunks() const { return bridge_chunks_.size(); }

 private:
  // Answers "getWindowTheme" with the colours of the shell window that hosts
  // the window it names (or the surface's opener).
  void ReplyWindowTheme(int64_t reply_handle, const std::string& payload);
  // The companion extension's site-preview results reach the store; every
  // such message is consumed and acknowledged "{}".
  bool RelaySitePreviewResult(int64_t reply_handle, const std::string& sender,
                              const std::string& type, const std::string& payload);
  // One "bridge.chunk" message (ixo_extension_messages_controller_chunks.cc).
  void OnBridgeChunk(int64_t reply_handle, const std::string& sender, const std::string& payload);

  // Not owned; the coordinator outlives this.
  IxoCoordinatorContext& context_;
  IxoExtensionMessagesHost& host_;
  // Chunked messages being put together, by sender + "/" + id.
  struct BridgeChunkAssembly {
    std::string inner_type;
    std::string sender;
    int32_t total = 0;  // 0: just created
    int32_t received = 0;
    std::vector<std::string> chunks;
    uint64_t started = 0;
    size_t bytes = 0;  // decoded bytes held in the slots
  };
  std::map<std::string, BridgeChunkAssembly> bridge_chunks_;
};

}  // namespace ixo_client
