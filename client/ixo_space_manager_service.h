// The Space manager as the coordinator reaches it: created in the ready
// sequence with the framework and the Spaces save callback, it saves and
// publishes the Spaces and rebuilds their palettes. UI thread.
#pragma once

#include <functional>
#include <string>

#include "ixo_framework.h"

namespace ixo_client {

class IxoSpaceManagerService {
 public:
  virtual ~IxoSpaceManagerService() = default;
  // Shuts an earlier manager down first. `save` marks the Spaces store dirty.
  virtual void Create(ixo_framework::IxoFramework* framework, std::function<void()> save) = 0;
  // True once a manager has been created.
  virtual bool Exists() const = 0;
  virtual void RebuildPalettes() = 0;
  virtual std::string DefaultSpaceId() const = 0;
  // False when the manager does not know the Space; else its engine profile.
  virtual bool FindSpace(const std::string& space_id, std::string* profile) const = 0;
  // Writes Spaces and URL rules to the local store.
  [[nodiscard]] virtual bool Save() = 0;
  // Hands the engine the list of Spaces.
  virtual void PublishSpaces() = 0;
  virtual void Shutdown() = 0;
};

// Holds no Spaces and is never created, so the coordinator treats the
// manager as absent.
class IxoStandInSpaceManager final : public IxoSpaceManagerService {
 public:
  void Create(ixo_framework::IxoFramework*, std::function<void()>) override {}
  bool Exists() const override { return false; }
  void RebuildPalettes() override {}
  std::string DefaultSpaceId() const override { return std::string(); }
  bool FindSpace(const std::string&, std::string*) const override { return false; }
  bool Save() override { return false; }
  void PublishSpaces() override {}
  void Shutdown() override {}
};

}  // namespace ixo_client
