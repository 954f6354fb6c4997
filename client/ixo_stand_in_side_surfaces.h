// Until the side surfaces land: a content slide that only keeps time (the
// window keeps showing the new Space while it runs) and a media card with
// nothing to show that still reads its host as the real one does. Owned by
// their shell window; UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ixo_browser_host_delegate.h"

namespace ixo_client {

class IxoStandInContentSlide final : public IxoContentSlideAccess {
 public:
  static constexpr int64_t kDurationMs = 200;

  // `now` gives milliseconds; a default clock when empty.
  explicit IxoStandInContentSlide(std::function<int64_t()> now);
  ~IxoStandInContentSlide() override;
  IxoStandInContentSlide(const IxoStandInContentSlide&) = delete;
  IxoStandInContentSlide& operator=(const IxoStandInContentSlide&) = delete;

  void Arm(HBITMAP old_content, int width, int height, bool forward) override;
  void Start() override;
  bool Tick() override;
  void Cancel() override;
  bool armed() const override { return armed_; }
  bool running() const override { return running_; }
  double progress() const override { return progress_; }
  bool forward() const { return forward_; }

 private:
  void Reset();

  std::function<int64_t()> now_;
  HBITMAP image_ = nullptr;
  bool armed_ = false;
  bool running_ = false;
  bool forward_ = true;
  int64_t started_ = 0;
  double progress_ = 0.0;
};

class IxoStandInMediaCard final : public IxoMediaCardAccess {
 public:
  explicit IxoStandInMediaCard(IxoMediaCardHost& host) : host_(host) {}
  void Refresh() override;
  void Configure(bool enabled, int mode) override {
    enabled_ = enabled;
    mode_ = mode;
  }
  int LayoutValue() const override { return 0; }
  bool OnPress(const RECT&, POINT, bool) override { return false; }
  // Its layout value is 0: the shell reserves no band, so nothing is drawn.
  void Paint(HDC, const RECT&, const IxoPalette&) override {}
  bool enabled() const { return enabled_; }
  int mode() const { return mode_; }
  int refreshes() const { return refreshes_; }
  const std::vector<int>& shown_tabs() const { return shown_tabs_; }
  int64_t current_browser() const { return current_browser_; }

 private:
  IxoMediaCardHost& host_;  // The shell window; outlives the card.
  int refreshes_ = 0;
  std::vector<int> shown_tabs_;
  int64_t current_browser_ = 0;
  bool enabled_ = false;
  int mode_ = 0;
};

}  // namespace ixo_client
