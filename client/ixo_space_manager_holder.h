// The coordinator's Space service backed by the real IxoSpaceManager: makes
// the manager at Create from the stores attached before, and forwards to it.
// UI thread; owned by the neighbour services set. Without a manager every
// operation answers as the stand-in does.
#pragma once

#include <memory>
#include <vector>

#include "ixo_space_manager.h"
#include "ixo_space_manager_service.h"

namespace ixo_client {

// Owns the manager and hides its coming and going from callers, who can keep one service object
// while managers are replaced behind it. It holds no Space data of its own, so each answer
// reflects the manager's current lists.
class IxoSpaceManagerHolder final : public IxoSpaceManagerService {
 public:
  IxoSpaceManagerHolder();
  IxoSpaceManagerHolder(const IxoSpaceManagerHolder&) = delete;
  IxoSpaceManagerHolder& operator=(const IxoSpaceManagerHolder&) = delete;
  ~IxoSpaceManagerHolder() override;

  void Attach(const SpaceManagerStores& stores) override;
  void Create(ixo_framework::IxoFramework* framework, SpaceManagerHost* host,
              std::function<void()> save) override;
  void Load() override;
  // Do not keep this pointer across Create or Shutdown, as both destroy the manager it points to.
  IxoSpaceManager* manager() override { return manager_.get(); }
  void AddObserver(SpacesObserver* observer) override;
  // Turns false again after Shutdown, or after a Create that found a store missing.
  bool Exists() const override { return manager_ != nullptr; }
  bool IsApplyingRemoteChanges() const override;
  void RebuildPalettes() override;
  std::string DefaultSpaceId() const override;
  bool FindSpace(const std::string& space_id, std::string* profile) const override;
  std::vector<SpaceSummary> VisibleSpaces() const override;
  std::vector<std::string> IncognitoSpaceIds() const override;
  std::string CreateIncognitoSpace() override;
  IxoUrlRuleList* url_rules() override;
  std::vector<std::string> SpaceIds() const override;
  std::vector<SpaceSummary> AllSpaces() const override;
  void SetSpaceTheme(const std::string& space_id, const std::string& theme_id,
                     int saturation) override;
  void SetSpaceThemePalette(const std::string& space_id, const SpaceTheme& palette) override;
  void CloseIncognitoSpace(const std::string& space_id) override;
  bool Save() override;
  void PublishSpaces() override;
  void Shutdown() override;
  std::optional<SpaceRestoreRecord> DescribeSpace(const std::string& space_id) const override;
  int SpaceIndex(const std::string& space_id) const override;
  int SpaceCount() const override;
  std::string CreateSpaceFrom(const SpaceRestoreRecord& record) override;
  bool MoveSpace(const std::string& space_id, int index) override;
  bool CanDeleteSpace(const std::string& space_id) const override;
  bool DeleteSpace(const std::string& space_id) override;
  bool RebindToProfile(const std::string& space_id, const std::string& profile_id) override;
  std::vector<SpaceUrlRuleRecord> UrlRulesOfSpace(const std::string& space_id) const override;
  bool AddUrlRule(const std::string& space_id, const SpaceUrlRuleRecord& rule) override;

 private:
  // Borrowed pointers, kept through Shutdown for the next Create.
  SpaceManagerStores stores_;
  // The holder's own copy, used only after a URL rule is added; the manager has another. May be
  // empty, so test it before calling.
  std::function<void()> save_;
  // Mirrors what was registered with the current manager, only to detect duplicates; events are
  // sent from the manager's own list. Must be cleared whenever the manager goes, or an observer
  // could not register with the next one.
  std::vector<SpacesObserver*> observers_;
  // Null before the first Create, after Shutdown and after a refused Create. Declared last, so it
  // is destroyed before the other members.
  std::unique_ptr<IxoSpaceManager> manager_;
};

}  // namespace ixo_client
