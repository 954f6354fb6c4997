// What a shell window under test shows in its Spaces strip: a fixed list of
// Spaces (nothing is created) and the balanced layout's appearance.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ixo_space_manager.h"
#include "ixo_spaces_strip_host.h"

namespace ixo_client {

class TestStripSpaces final : public IxoSpacesHost {
 public:
  // {id, name} per Space, in strip order.
  explicit TestStripSpaces(std::vector<std::pair<std::string, std::string>> spaces)
      : spaces_(std::move(spaces)) {}
  std::vector<SpaceListEntry> ListSpaces() override {
    std::vector<SpaceListEntry> list(spaces_.size());
    for (size_t i = 0; i < spaces_.size(); ++i) {
      list[i].id = spaces_[i].first;
      list[i].name = spaces_[i].second;
    }
    return list;
  }
  std::string SpaceThemeId(const std::string&) override { return {}; }
  std::vector<std::string> ListProfiles() override { return {"Default\tPersonal"}; }
  std::string CreateSpaceAndSwitch(int64_t, const NewSpaceRequest&, const std::string&) override {
    return {};
  }

 private:
  std::vector<std::pair<std::string, std::string>> spaces_;
};

struct TestBalancedAppearance final : IxoAppearanceSource {
  int32_t LayoutMode() override { return 1; }
  std::string CurrentThemeId() override { return "pure"; }
  int32_t AppearanceChoice() override { return 1; }
  int32_t Saturation() override { return 50; }
};

}  // namespace ixo_client
