// Builds the card's texture sets on worker threads, one thread per missing
// key, and hands them back through a locked queue and a posted window
// message. Request and drain run on the UI thread only; a worker touches
// only its job and the queue. Results outlive the card through the queue.
#pragma once

#include "ixo_card_textures.h"

#include "ixo_windows.h"

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace ixo_client {

// Shared by a card and all its running jobs; freed with its last holder.
class CardTextureResultQueue {
 public:
  CardTextureResultQueue() { InitializeCriticalSection(&lock_); }
  ~CardTextureResultQueue() { DeleteCriticalSection(&lock_); }
  CardTextureResultQueue(const CardTextureResultQueue&) = delete;
  CardTextureResultQueue& operator=(const CardTextureResultQueue&) = delete;

  using Entry = std::pair<std::string, std::shared_ptr<const CardTextureSet>>;
  void Append(Entry entry);
  std::list<Entry> TakeAll();

 private:
  CRITICAL_SECTION lock_;
  std::list<Entry> finished_;
};

// What a card keeps of its textures. UI thread only.
struct CardTextureState {
  HWND notifyWindow = nullptr;
  UINT notifyMessage = 0;
  std::wstring artworkDirectory;
  std::map<std::string, std::shared_ptr<const CardTextureSet>> textureCache;
  std::set<std::string> pendingKeys;
  std::shared_ptr<CardTextureResultQueue> resultQueue;
};

struct CardTextureJob {
  std::shared_ptr<CardTextureResultQueue> results;
  std::string key;
  ProfileCardStyle style;
  int32_t width = 0;
  int32_t height = 0;
  std::wstring cacheDirectory;
  HWND notifyWindow = nullptr;
  UINT notifyMessage = 0;
};

// "guilloche-lace-292x423": the palette never changes textures.
std::string CardTextureKey(const ProfileCardStyle& style, int width, int height);
// artworkDirectory\v1, or empty when the directory is empty.
std::wstring CardTextureCacheDirectory(const std::wstring& artwork_directory);

// The set of that key, or null while none is built; with `start` a worker
// begins for a missing key that is not already pending.
std::shared_ptr<const CardTextureSet> RequestCardTextures(CardTextureState* state,
                                                          const ProfileCardStyle& style,
                                                          int width, int height, bool start);
void DrainCardTextureResults(CardTextureState* state);
// The thread routine; takes ownership of the CardTextureJob.
DWORD WINAPI CardTextureWorker(LPVOID job) noexcept;

}  // namespace ixo_client
