// A content slide that only keeps time on the test's clock (the window keeps
// showing the new Space while it runs): a test steps the Space switch's
// animation itself, and the slide reports each step and its end to the
// shell's slide host as the window's own slide does. Owned by its shell
// window; UI thread.
#pragma once

#include <cstdint>
#include <functional>

#include "ixo_browser_host_delegate.h"

namespace ixo_client {

class IxoStandInContentSlide final : public IxoContentSlideAccess {
 public:
  static constexpr int64_t kDurationMs = 200;

  // `host` is not owned; `now` gives milliseconds, a default clock when empty.
  IxoStandInContentSlide(IxoContentSlideHost* host, std::function<int64_t()> now);
  ~IxoStandInContentSlide() override;
  IxoStandInContentSlide(const IxoStandInContentSlide&) = delete;
  IxoStandInContentSlide& operator=(const IxoStandInContentSlide&) = delete;

  void Arm(HBITMAP old_content, int width, int height, bool forward) override;
  void Start() override;
  void Cancel() override;
  bool armed() const override { return armed_; }
  bool running() const override { return running_; }
  double progress() const override { return progress_; }
  bool forward() const { return forward_; }
  // One animation step at the clock's time; the last one ends the slide.
  void Step();

 private:
  void Reset();

  IxoContentSlideHost* host_;
  std::function<int64_t()> now_;
  HBITMAP image_ = nullptr;
  bool armed_ = false;
  bool running_ = false;
  bool forward_ = true;
  int64_t started_ = 0;
  double progress_ = 0.0;
};

}  // namespace ixo_client
