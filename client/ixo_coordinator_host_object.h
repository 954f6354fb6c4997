// The base of a controller's host that one of the coordinator's files answers
// over the coordinator's public side, and the coordinator's set of them. The
// coordinator owns each one from its Make…Host call and frees it through the
// virtual destructor; UI thread only.
#pragma once

#include <memory>

namespace ixo_client {

class IxoAccountControllerHost;
class IxoAgentsControllerHost;
class IxoCoordinator;
class IxoCoordinatorReactionsHost;
class IxoDataAccountHost;
class IxoExtensionMessagesHost;
class IxoImportControllerHost;
class IxoSavedRowsControllerHost;
class IxoSettingsControllerHost;
class IxoSpaceUndoControllerHost;
class IxoSpacesControllerHost;
class IxoSyncControllerHost;
class IxoTabClearingHost;
class IxoWindowHostingHost;
class IxoWindowLifecycleHost;
class IxoWindowsControllerHost;
class UrlRuleRouterHost;

template <typename Host>
class IxoCoordinatorHostObject;

// Frees a host made as an IxoCoordinatorHostObject (the interface's destructor
// is protected). Named apart from it so that a holder needs no host's header.
template <typename Host>
struct IxoCoordinatorHostDeleter {
  void operator()(Host* host) const { delete static_cast<IxoCoordinatorHostObject<Host>*>(host); }
};

template <typename Host>
using IxoCoordinatorHostPtr = std::unique_ptr<Host, IxoCoordinatorHostDeleter<Host>>;

template <typename Host>
class IxoCoordinatorHostObject : public Host {
 public:
  using HostInterface = Host;

  explicit IxoCoordinatorHostObject(IxoCoordinator& c) : c_(c) {}
  IxoCoordinatorHostObject(const IxoCoordinatorHostObject&) = delete;
  IxoCoordinatorHostObject& operator=(const IxoCoordinatorHostObject&) = delete;
  virtual ~IxoCoordinatorHostObject() = default;

 protected:
  // Not owned; owns this.
  IxoCoordinator& c_;
};

template <typename Impl>
IxoCoordinatorHostPtr<typename Impl::HostInterface> MakeCoordinatorHost(IxoCoordinator& c) {
  return IxoCoordinatorHostPtr<typename Impl::HostInterface>(new Impl(c));
}

// Each host is made in the coordinator's file that answers it.
// ixo_coordinator.cc
IxoCoordinatorHostPtr<IxoCoordinatorReactionsHost> MakeReactionsHost(IxoCoordinator& c);
IxoCoordinatorHostPtr<IxoSpacesControllerHost> MakeSpacesHost(IxoCoordinator& c);
IxoCoordinatorHostPtr<IxoAgentsControllerHost> MakeAgentsHost(IxoCoordinator& c);
// ixo_coordinator_account.cc
IxoCoordinatorHostPtr<IxoDataAccountHost> MakeDataAccountHost(IxoCoordinator& c);
IxoCoordinatorHostPtr<IxoImportControllerHost> MakeImportHost(IxoCoordinator& c);
// ixo_coordinator_hosting_host.cc
IxoCoordinatorHostPtr<IxoWindowHostingHost> MakeHostingHost(IxoCoordinator& c);
IxoCoordinatorHostPtr<IxoWindowLifecycleHost> MakeLifecycleHost(IxoCoordinator& c);
IxoCoordinatorHostPtr<UrlRuleRouterHost> MakeRouterHost(IxoCoordinator& c);
// ixo_coordinator_shell_hosts.cc
IxoCoordinatorHostPtr<IxoTabClearingHost> MakeClearingHost(IxoCoordinator& c);
IxoCoordinatorHostPtr<IxoSpaceUndoControllerHost> MakeSpaceUndoHost(IxoCoordinator& c);
IxoCoordinatorHostPtr<IxoSavedRowsControllerHost> MakeSavedRowsHost(IxoCoordinator& c);
// ixo_coordinator_engine_events.cc
IxoCoordinatorHostPtr<IxoExtensionMessagesHost> MakeExtensionMessagesHost(IxoCoordinator& c);
// ixo_coordinator_sync_host.cc, _onboarding.cc, _windows.cc, _commands.cc
IxoCoordinatorHostPtr<IxoSyncControllerHost> MakeSyncHost(IxoCoordinator& c);
IxoCoordinatorHostPtr<IxoAccountControllerHost> MakeAccountHost(IxoCoordinator& c);
IxoCoordinatorHostPtr<IxoWindowsControllerHost> MakeWindowsHost(IxoCoordinator& c);
IxoCoordinatorHostPtr<IxoSettingsControllerHost> MakeSettingsHost(IxoCoordinator& c);

// The coordinator's controller hosts, one per controller. They hold nothing but
// the coordinator, so it makes them all before its first controller and frees
// them after its last (ixo_coordinator.cc).
struct IxoCoordinatorHosts {
  explicit IxoCoordinatorHosts(IxoCoordinator& c);
  IxoCoordinatorHosts(const IxoCoordinatorHosts&) = delete;
  IxoCoordinatorHosts& operator=(const IxoCoordinatorHosts&) = delete;
  ~IxoCoordinatorHosts();

  IxoCoordinatorHostPtr<IxoDataAccountHost> data_account;
  IxoCoordinatorHostPtr<IxoImportControllerHost> import;
  IxoCoordinatorHostPtr<IxoWindowsControllerHost> windows;
  IxoCoordinatorHostPtr<IxoWindowHostingHost> hosting;
  IxoCoordinatorHostPtr<IxoWindowLifecycleHost> lifecycle;
  // Handed to the URL rule router in the ready sequence.
  IxoCoordinatorHostPtr<UrlRuleRouterHost> router;
  IxoCoordinatorHostPtr<IxoCoordinatorReactionsHost> reactions;
  IxoCoordinatorHostPtr<IxoSpacesControllerHost> spaces;
  IxoCoordinatorHostPtr<IxoAgentsControllerHost> agents;
  IxoCoordinatorHostPtr<IxoTabClearingHost> clearing;
  IxoCoordinatorHostPtr<IxoSpaceUndoControllerHost> space_undo;
  IxoCoordinatorHostPtr<IxoSavedRowsControllerHost> saved_rows;
  IxoCoordinatorHostPtr<IxoExtensionMessagesHost> extension_messages;
  IxoCoordinatorHostPtr<IxoSyncControllerHost> sync;
  IxoCoordinatorHostPtr<IxoAccountControllerHost> account;
  IxoCoordinatorHostPtr<IxoSettingsControllerHost> settings;
};

}  // namespace ixo_client
