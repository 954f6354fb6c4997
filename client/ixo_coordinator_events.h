// The coordinator's lifecycle states, dirty-store bits and the events its
// listeners hear, for the controllers that read the lifecycle, save stores or
// notify listeners without the whole coordinator.
#pragma once

#include <cstdint>

namespace ixo_client {

enum class Lifecycle : int32_t {
  kBooting = 0,
  kStoresLoaded = 1,
  kRestorePlanned = 2,
  kRestoring = 3,
  kSettled = 4,
  kRunning = 5,
  kClosing = 6,
  kFlushed = 7,
};

// "booting" ... "flushed"; "unknown" outside 0..7.
const char* LifecycleStateName(int32_t state);

// Dirty-store bits.
enum StoreBit : int {
  kStorePreferences = 0,
  kStoreSpaces = 1,
  kStoreRestore = 2,
  kStoreConsent = 3,
};

// Listener event codes.
enum CoordinatorEvent : uint32_t {
  kEventPreferences = 0,
  kEventSpacesOrRules = 1,
  kEventEngineProfiles = 2,
  kEventAccessOrSync = 3,
  kEventSavedRows = 4,
  kEventCredentialAccess = 5,
};

class IxoCoordinatorListener {
 public:
  virtual void OnCoordinatorEvent(uint32_t event) = 0;

 protected:
  ~IxoCoordinatorListener() = default;
};

}  // namespace ixo_client
