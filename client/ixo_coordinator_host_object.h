// The base of a controller's host that one of the coordinator's files answers
// over the coordinator's public side. The coordinator owns each one from its
// Make…Host call and frees it through the virtual destructor; UI thread only.
#pragma once

#include <memory>

namespace ixo_client {

class IxoCoordinator;

template <typename Host>
class IxoCoordinatorHostObject : public Host {
 public:
  using HostInterface = Host;
  // Frees a host made as one of these (the interface's destructor is protected).
  struct Deleter {
    void operator()(Host* host) const { delete static_cast<IxoCoordinatorHostObject*>(host); }
  };

  explicit IxoCoordinatorHostObject(IxoCoordinator& c) : c_(c) {}
  IxoCoordinatorHostObject(const IxoCoordinatorHostObject&) = delete;
  IxoCoordinatorHostObject& operator=(const IxoCoordinatorHostObject&) = delete;
  virtual ~IxoCoordinatorHostObject() = default;

 protected:
  // Not owned; owns this.
  IxoCoordinator& c_;
};

template <typename Host>
using IxoCoordinatorHostPtr =
    std::unique_ptr<Host, typename IxoCoordinatorHostObject<Host>::Deleter>;

template <typename Impl>
IxoCoordinatorHostPtr<typename Impl::HostInterface> MakeCoordinatorHost(IxoCoordinator& c) {
  return IxoCoordinatorHostPtr<typename Impl::HostInterface>(new Impl(c));
}

}  // namespace ixo_client
