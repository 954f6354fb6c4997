/*
 * Adapts the account's key service to the interface the setup window calls. An operation with a
 * completion moves it into a lambda that the service holds until it answers, so the adapter keeps
 * no record of pending calls. Arguments pass straight through, and the route is the one value
 * converted on the way back. The adapter's only state is the borrowed service pointer, and it adds
 * no thread hop, so an answer arrives when and where the service runs it.
 */
#include "ixo_sync_setup_key_service.h"

#include <utility>

#include "ixo_sync_key_service.h"

namespace ixo_client {
namespace {

// The window's routes are the service's, value for value.
static_assert(static_cast<int>(IxoSyncKeyService::SetupRoute::kDone) ==
              static_cast<int>(SyncSetupRoute::kDone));
// With kDone these checks pin 0, 5 and 7. If a route added to one enum shifts either later value,
// the build stops instead of the window opening the wrong page.
static_assert(static_cast<int>(IxoSyncKeyService::SetupRoute::kIntroduction) ==
              static_cast<int>(SyncSetupRoute::kIntroduction));
static_assert(static_cast<int>(IxoSyncKeyService::SetupRoute::kError) ==
              static_cast<int>(SyncSetupRoute::kError));

class KeyServiceSetup final : public IxoSyncSetupService {
 public:
  explicit KeyServiceSetup(IxoSyncKeyService* service) : service_(service) {}

  void BeginSetup(RouteDone done) override {
    service_->BeginSetup([done = std::move(done)](IxoSyncKeyService::SetupRoute route,
                                                  keys::KeyStatus status) {
      // The cast goes by number and relies on the two enums agreeing, as asserted above.
      done(static_cast<SyncSetupRoute>(route), status);
    });
  }
  void Bootstrap(BootstrapDone done) override {
    service_->Bootstrap([done = std::move(done)](keys::KeyStatus status, std::string code) {
      // The code reaches the window by reference to this lambda's parameter, so the window must
      // copy it to keep it beyond the call.
      done(status, code);
    });
  }
  void RequestJoin(JoinDone done) override {
    service_->RequestJoin([done = std::move(done)](keys::KeyStatus status,
                                                   keys::JoinTicket ticket) {
      done(status, ticket);
    });
  }
  void PollJoin(const std::string& request_id, PollDone done) override {
    service_->PollJoin(request_id, [done = std::move(done)](keys::KeyStatus status,
                                                            keys::JoinPoll poll) {
      done(status, poll);
    });
  }
  void CancelJoin(const std::string& request_id) override { service_->CancelJoin(request_id); }
  void JoinWithRecoveryCode(const std::string& code, StatusDone done) override {
    service_->JoinWithRecoveryCode(
        code, [done = std::move(done)](keys::KeyStatus status) { done(status); });
  }
  void StartPairing(PairingDone done) override {
    service_->StartPairing([done = std::move(done)](keys::KeyStatus status,
                                                    keys::PairingCandidates candidates) {
      // PairingDone takes the candidates by value, so moving them hands over the profile lists
      // without a copy.
      done(status, std::move(candidates));
    });
  }
  void ApplyDecisions(std::vector<keys::PairingDecision> decisions, StatusDone done) override {
    service_->ApplyDecisions(std::move(decisions),
                             [done = std::move(done)](keys::KeyStatus status) { done(status); });
  }
  void RemoveThisDevice(StatusDone done) override {
    service_->RemoveThisDevice([done = std::move(done)](keys::KeyStatus status) { done(status); });
  }
  void ResetSyncAndRemoveThisDevice(StatusDone done) override {
    service_->ResetSyncAndRemoveThisDevice(
        [done = std::move(done)](keys::KeyStatus status) { done(status); });
  }

 private:
  IxoSyncKeyService* service_;  // Not owned; outlives this.
};

}  // namespace

std::unique_ptr<IxoSyncSetupService> MakeSyncSetupService(IxoSyncKeyService* service) {
  return std::make_unique<KeyServiceSetup>(service);
}

}  // namespace ixo_client
