/*
 * Keeps a card's textures in a per-state cache and fills gaps in the background. A request first
 * drains finished builds, then answers from the cache; on a miss it can start a detached thread
 * and returns null. The worker appends its result to the shared queue before it posts the notify
 * message, so the drain that follows finds it. The set of pending keys stops a second thread for a
 * key until its entry has been drained.
 */
#include "ixo_card_render_worker.h"

#include "ixo_logging.h"
#include "ixo_profile_card_style.h"
#include "ixo_text_draw.h"

#include <objbase.h>
#include <wincodec.h>

#include "ixo_com_ptr.h"

namespace ixo_client {

void CardTextureResultQueue::Append(Entry entry) {
  EnterCriticalSection(&lock_);
  finished_.push_back(std::move(entry));
  LeaveCriticalSection(&lock_);
}

std::list<CardTextureResultQueue::Entry> CardTextureResultQueue::TakeAll() {
  std::list<Entry> taken;
  EnterCriticalSection(&lock_);
  // Swapping keeps the lock short: the caller walks and frees the entries without blocking a
  // worker.
  taken.swap(finished_);
  LeaveCriticalSection(&lock_);
  return taken;
}

std::string CardTextureKey(const ProfileCardStyle& style, int width, int height) {
  // Holds the same inputs BuildCardTextures reads. A new input there needs a part here, or the
  // cache would answer with the wrong set.
  return std::string(CardTextureName(style.texture)) + "-" + CardOrnamentName(style.ornament) +
         "-" + std::to_string(width) + "x" + std::to_string(height);
}

std::wstring CardTextureCacheDirectory(const std::wstring& artwork_directory) {
  return artwork_directory.empty() ? std::wstring() : artwork_directory + L"\\v1";
}

void DrainCardTextureResults(CardTextureState* state) {
  if (!state->resultQueue) return;
  std::list<CardTextureResultQueue::Entry> finished = state->resultQueue->TakeAll();
  for (auto& entry : finished) {
    state->pendingKeys.erase(entry.first);
    // A build that threw hands back nothing; the next request retries it.
    if (entry.second) state->textureCache[entry.first] = std::move(entry.second);
  }
}

std::shared_ptr<const CardTextureSet> RequestCardTextures(CardTextureState* state,
                                                          const ProfileCardStyle& style,
                                                          int width, int height, bool start) {
  DrainCardTextureResults(state);
  const std::string key = CardTextureKey(style, width, height);
  const auto found = state->textureCache.find(key);
  if (found != state->textureCache.end()) return found->second;
  // A refused size would only build an empty set; it never starts a worker.
  if (!start || state->pendingKeys.count(key) || !CardTextureSizeAllowed(width, height)) {
    return nullptr;
  }
  if (!GdiplusStartupOnce()) {
    LOG(ERROR) << "[HoloCard] GDI+ unavailable; the card stays hidden";
    return nullptr;
  }
  if (!state->resultQueue) state->resultQueue = std::make_shared<CardTextureResultQueue>();
  auto job = std::make_unique<CardTextureJob>();
  job->results = state->resultQueue;
  job->key = key;
  job->style = style;
  job->width = width;
  job->height = height;
  job->cacheDirectory = CardTextureCacheDirectory(state->artworkDirectory);
  job->notifyWindow = state->notifyWindow;
  job->notifyMessage = state->notifyMessage;
  // The job stays owned here until the thread exists, so a failed start frees it and leaves the
  // key free for another try.
  HANDLE thread = CreateThread(nullptr, 0, CardTextureWorker, job.get(), 0, nullptr);
  if (!thread) return nullptr;
  job.release();  // The worker owns it now.
  CloseHandle(thread);
  // Uses the local key, since the worker may already have deleted the job. A fast worker cannot
  // overtake this insert, because its entry waits in the queue until this thread drains it.
  state->pendingKeys.insert(key);
  return nullptr;
}

DWORD WINAPI CardTextureWorker(LPVOID parameter) noexcept {
  std::unique_ptr<CardTextureJob> job(static_cast<CardTextureJob*>(parameter));
  const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  try {
    std::shared_ptr<const CardTextureSet> set;
    {
      // The inner scope releases the factory before CoUninitialize closes COM on this thread.
      ComPtr<IWICImagingFactory> factory;
      if (FAILED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(factory.put())))) {
        factory.put();
      }
      // A null factory is allowed: the disk cache is then skipped and the textures are rendered.
      set = BuildCardTextures(factory.get(), job->cacheDirectory, job->style, job->width,
                              job->height);
    }
    job->results->Append({job->key, std::move(set)});
    if (job->notifyWindow && IsWindow(job->notifyWindow)) {
      PostMessageW(job->notifyWindow, job->notifyMessage, 0, 0);
    }
  } catch (...) {
    LOG(ERROR) << "[HoloCard] texture build failed";
    try {
      // The null entry is what clears the pending key at the next drain.
      job->results->Append({job->key, nullptr});
    } catch (...) {
    }
  }
  job.reset();
  if (com) CoUninitialize();
  return 0;
}

}  // namespace ixo_client
