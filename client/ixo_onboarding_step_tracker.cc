/*
 * Turns step calls into timed telemetry events. Each call carries its own clock reading; a viewed
 * step opens an interval, and the next step viewed, a completion or an ending closes it and adds
 * it to one running total. StepEvent fills in names and indexes from a table, and Emit passes the
 * event to the sink. Once an ending is reported, later step calls do nothing.
 */
#include "ixo_onboarding_step_tracker.h"

#include <algorithm>

#include "ixo_analytics_properties.h"
#include "ixo_windows.h"

namespace ixo_client {
namespace {

struct StepInfo {
  const char* name;
  int32_t index;
};

// Indexed by OnboardingStep, so the rows must stay in enum order. guest_privacy shares index 2
// with set_name, so an index alone does not identify a step.
constexpr StepInfo kSteps[] = {
    {"login", 1},      {"set_name", 2},  {"set_theme", 3},     {"layout_selection", 4},
    {"password_manager", 5}, {"next_step", 6}, {"guest_privacy", 2},
};

bool KnownStep(int32_t step) { return step >= 0 && step < 7; }

}  // namespace

const char* OnboardingStepName(int32_t step) {
  return KnownStep(step) ? kSteps[step].name : "login";
}

int32_t OnboardingStepIndex(int32_t step) { return KnownStep(step) ? kSteps[step].index : 0; }

double OnboardingNow() { return static_cast<double>(GetTickCount64()) / 1000.0; }

base::DictValue OnboardingEventProperties(const OnboardingEvent& event) {
  OobeAnalyticsInput input;
  input.event = event.name;
  input.step = event.step ? event.step : "";
  input.step_index = event.stepIndex;
  input.is_guest = event.isGuest;
  input.duration_seconds = event.durationSeconds;
  input.steps_completed = event.stepsCompleted;
  input.total_duration_seconds = event.totalDurationSeconds;
  input.reason = event.reason ? event.reason : "";
  return AnalyticsOobeProps(input);
}

OnboardingEvent OnboardingStepTracker::StepEvent(const char* name, int32_t step) const {
  OnboardingEvent event;
  event.name = name;
  event.step = OnboardingStepName(step);
  event.stepIndex = OnboardingStepIndex(step);
  event.isGuest = step == kStepGuestPrivacy;
  return event;
}

void OnboardingStepTracker::StepViewed(int32_t step, double now) {
  if (finished_) return;
  if (active_) {
    // Showing the open step again must not restart its clock or report a second view.
    if (step == currentStep_) return;
    // The step left is not completed, but its time still counts.
    totalSeconds_ += std::max(0.0, now - stepStart_);
  }
  currentStep_ = step;
  lastStep_ = step;
  active_ = true;
  started_ = true;
  stepStart_ = now;
  Emit(StepEvent("oobe_step_viewed", step));
}

void OnboardingStepTracker::StepCompleted(double now) {
  if (finished_ || !active_) return;
  const double duration = std::max(0.0, now - stepStart_);
  totalSeconds_ += duration;
  OnboardingEvent event = StepEvent("oobe_step_completed", currentStep_);
  event.durationSeconds = duration;
  active_ = false;
  Emit(event);
}

void OnboardingStepTracker::Interrupted(bool appTerminated, double now) {
  if (finished_ || !started_) return;
  if (active_) {
    totalSeconds_ += std::max(0.0, now - stepStart_);
    active_ = false;
  }
  OnboardingEvent event = StepEvent("oobe_interrupted", lastStep_);
  event.totalDurationSeconds = totalSeconds_;
  event.reason = appTerminated ? "app_terminated" : "window_closed";
  // Set before the sink runs, so a tracker call made from inside it reports nothing more.
  finished_ = true;
  Emit(event);
}

void OnboardingStepTracker::Finished(bool isGuest, std::optional<int32_t> stepsCompleted,
                                     double now) {
  if (finished_) return;
  // Closes the open step first, so its completed event precedes the ending and its time is in the
  // total: steps of 4 and 6 seconds give 10.
  StepCompleted(now);
  OnboardingEvent event;
  event.name = "oobe_finished";
  event.isGuest = isGuest;
  if (stepsCompleted) {
    event.stepsCompleted = *stepsCompleted;
  } else if (started_) {
    event.stepsCompleted = OnboardingStepIndex(lastStep_);
  }
  event.totalDurationSeconds = totalSeconds_;
  finished_ = true;
  active_ = false;
  Emit(event);
}

}  // namespace ixo_client
