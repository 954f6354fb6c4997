// The sync server's event stream of changes made elsewhere: one long-lived
// GET on a reader thread of its own, parsed into events and handed to the
// key service worker through hooks, reconnecting with jittered exponential
// back-off after every end of the connection. Start and Stop come from the
// worker's thread; the hooks run on the reader thread and must not call Stop.
// WinHTTP runs in asynchronous mode, so Stop never waits on the network.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "ixo_invalidation_events.h"

namespace ixo_client {

struct InvalidationStreamHooks {
  std::function<std::string()> accessToken;
  std::function<void()> onUnauthorized;
  std::function<std::string()> clientId;
  std::function<void()> onReady;
  std::function<void(const InvalidationEvent&)> onInvalidation;
  std::function<void(bool)> onLiveChanged;
};

// The wait after a connection, for back-off exponent `exponent` (0 to 6) and
// a uniform `unit` in [0, 1): 0.8 to 1.0 times min(2^e, 60) seconds.
int64_t InvalidationBackoffMs(int exponent, double unit);

class InvalidationStream {
 public:
  InvalidationStream(std::string base_url, InvalidationStreamHooks hooks);
  ~InvalidationStream();
  InvalidationStream(const InvalidationStream&) = delete;
  InvalidationStream& operator=(const InvalidationStream&) = delete;

  void Start();
  // Cuts an open connection short and waits for the reader thread, which
  // ends at once even while a read is pending; no hook runs afterwards.
  void Stop();

  // The request URL for a client id.
  std::string StreamUrl(const std::string& client_id) const;
  // Tests shorten the back-off waits by this factor.
  void SetBackoffScaleForTesting(double scale) { backoff_scale_ = scale; }
  // Requests of every stream whose WinHTTP handle has not finished closing.
  static int OpenRequestsForTesting();

 private:
  void Run();
  bool ConnectOnce();

  const std::string base_url_;
  const InvalidationStreamHooks hooks_;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  bool live_ = false;  // reader thread only
  std::mutex mutex_;
  std::condition_variable wake_;
  struct Call;
  Call* open_call_ = nullptr;  // the connection's request, guarded by mutex_
  double backoff_scale_ = 1.0;
};

}  // namespace ixo_client
