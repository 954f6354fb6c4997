// Times the steps of the first run and reports its telemetry events: a step
// viewed, a step completed, the first run interrupted or finished. At most one
// ending event is reported; afterwards the tracker stays silent. UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "ixo_json_value.h"

namespace ixo_client {

enum OnboardingStep : int32_t {
  kStepLogin = 0,
  kStepSetName = 1,
  kStepSetTheme = 2,
  kStepLayoutSelection = 3,
  kStepPasswordManager = 4,
  kStepNextStep = 5,
  kStepGuestPrivacy = 6,
};

struct OnboardingEvent {
  const char* name = nullptr;
  const char* step = nullptr;
  int32_t stepIndex = 0;
  bool isGuest = false;
  double durationSeconds = 0;
  int32_t stepsCompleted = 0;
  double totalDurationSeconds = 0;
  const char* reason = nullptr;
};

// The telemetry name of a step ("login" for unknown values).
const char* OnboardingStepName(int32_t step);
// 1..6 by the step table; 0 for unknown values.
int32_t OnboardingStepIndex(int32_t step);

// The properties of one event, as the telemetry pipeline receives them.
base::DictValue OnboardingEventProperties(const OnboardingEvent& event);

// Seconds since boot; the clock of every tracker call.
double OnboardingNow();

class OnboardingStepTracker {
 public:
  using Sink = std::function<void(const OnboardingEvent&)>;

  void set_sink(Sink sink) { sink_ = std::move(sink); }
  void StepViewed(int32_t step, double now);
  void StepCompleted(double now);
  void Interrupted(bool appTerminated, double now);
  void Finished(bool isGuest, std::optional<int32_t> stepsCompleted, double now);

  bool finished() const { return finished_; }
  bool active() const { return active_; }
  int32_t last_step() const { return lastStep_; }
  bool started() const { return started_; }
  double total_seconds() const { return totalSeconds_; }

 private:
  OnboardingEvent StepEvent(const char* name, int32_t step) const;
  void Emit(const OnboardingEvent& event) {
    if (sink_) sink_(event);
  }

  Sink sink_;
  int32_t currentStep_ = 0;
  bool active_ = false;
  double stepStart_ = 0;
  int32_t lastStep_ = 0;
  bool started_ = false;
  double totalSeconds_ = 0;
  bool finished_ = false;
};

}  // namespace ixo_client
