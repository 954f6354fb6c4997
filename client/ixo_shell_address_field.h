// What the shell window asks of its address field: the omnibox session's once
// the pane chrome is made (SessionAddressField); before that, and in tests
// that hand it in, the stand-in below keeps only what it was told. Owned by
// its shell window; UI thread.
#pragma once

namespace ixo_client {

class IxoShellAddressField {
 public:
  virtual ~IxoShellAddressField() = default;
  // The refresh pass: the field follows the active tab and the layout.
  virtual void Sync() = 0;
  // Hidden while the chrome is blocked (a content slide, fullscreen).
  virtual void SetFieldVisible(bool visible) = 0;
  // A press in the field starts editing the address.
  virtual void BeginEdit() = 0;
};

class IxoStandInAddressField final : public IxoShellAddressField {
 public:
  void Sync() override { ++syncs_; }
  void SetFieldVisible(bool visible) override { visible_ = visible; }
  void BeginEdit() override { ++edits_; }
  int syncs() const { return syncs_; }
  int edits() const { return edits_; }
  bool visible() const { return visible_; }

 private:
  int syncs_ = 0;
  int edits_ = 0;
  bool visible_ = true;
};

}  // namespace ixo_client
