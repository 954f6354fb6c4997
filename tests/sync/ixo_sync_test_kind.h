// A base for test kinds that exercise one engine step: every operation of
// the owned-kind adapter answers as for a kind with no local items, so a
// test overrides only the operations its step reaches.
#pragma once

#include <string>

#include "ixo_sync_engine.h"

namespace ixo_client::sync {

class InertTestKind : public OwnedKindAdapter {
 public:
  InertTestKind(const char* name, std::wstring table_path)
      : file_(std::move(table_path)), name_(name) {}
  const char* Name() const override { return name_; }
  const char* EntityTag() const override { return "ixo-test"; }
  int32_t KindIndex() const override { return 0; }
  OwnedTableFile& TableFile() override { return file_; }
  std::optional<std::string> TableKeyOf(const EntityPayload&) const override { return {}; }
  std::string EntityKey(const std::string& key) const override { return "ixo-test:" + key; }
  std::vector<std::string> OwnerCandidates(const std::string&) const override { return {}; }
  bool RefreshLocal() override { return true; }
  std::set<std::string> KnownIds() override { return {}; }
  OwnedActionGroups ScanLocal(const OwnedTable&, const OwnedOwnerMaps&, int64_t, int64_t,
                              int64_t) override {
    return {};
  }
  bool ReconcileLocal(const OwnedTable&, const OwnedOwnerMaps&, int64_t, OwnedRowSet&) override {
    return true;
  }
  OwnedPlanOutput Plan(const OwnedPlanInput&) override { return {}; }
  OwnedLandingOutcome Land(const OwnedLandingInput&) override { return {}; }
  bool ReassignOwners(const std::set<std::string>&, const OwnedOwnerMaps&,
                      OwnedOwnerReassignment&) override {
    return false;
  }

  OwnedTableFile file_;

 private:
  const char* name_;
};

}  // namespace ixo_client::sync
