// The operations of the sync key service that the sync setup window starts:
// the setup check, the first device's bootstrap, joining by request or by
// recovery code, pairing and removal. Every operation returns at once; its
// completion runs later on the user-interface thread, never synchronously,
// and never after the service is gone. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ixo_account_key_ring.h"
#include "ixo_key_status.h"
#include "ixo_sync_keys.h"

namespace ixo_client {

// Which page the setup goes on with; values as the key service answers them.
enum class SyncSetupRoute : int32_t {
  kDone = 0,
  kReadyToPair = 1,
  kConfirmRecoveryCode = 2,
  kNotSignedIn = 3,
  kChooseJoin = 4,
  kIntroduction = 5,
  kNeedsReconfiguration = 6,
  kError = 7,
};

class IxoSyncSetupService {
 public:
  using RouteDone = std::function<void(SyncSetupRoute, const keys::KeyStatus&)>;
  using BootstrapDone = std::function<void(const keys::KeyStatus&, const std::string& code)>;
  using JoinDone = std::function<void(const keys::KeyStatus&, const keys::JoinTicket&)>;
  using PollDone = std::function<void(const keys::KeyStatus&, const keys::JoinPoll&)>;
  using PairingDone = std::function<void(const keys::KeyStatus&, keys::PairingCandidates)>;
  using StatusDone = std::function<void(const keys::KeyStatus&)>;

  virtual ~IxoSyncSetupService() = default;

  virtual void BeginSetup(RouteDone done) = 0;
  virtual void Bootstrap(BootstrapDone done) = 0;
  virtual void RequestJoin(JoinDone done) = 0;
  virtual void PollJoin(const std::string& request_id, PollDone done) = 0;
  // An empty id sends no cancel request; it only ends the pending join.
  virtual void CancelJoin(const std::string& request_id) = 0;
  virtual void JoinWithRecoveryCode(const std::string& code, StatusDone done) = 0;
  virtual void StartPairing(PairingDone done) = 0;
  virtual void ApplyDecisions(std::vector<keys::PairingDecision> decisions, StatusDone done) = 0;
  virtual void RemoveThisDevice(StatusDone done) = 0;
  virtual void ResetSyncAndRemoveThisDevice(StatusDone done) = 0;
};

}  // namespace ixo_client
