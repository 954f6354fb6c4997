// The coordinator's control window: its private messages and its timers, and
// the intervals the timers run on. The coordinator and the controllers it
// owns arm these; every one comes back through the coordinator's control
// timer handler. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>

namespace ixo_client {

// Private messages of the control window.
enum ControlMessage : UINT {
  kMsgAccountProfileFetched = WM_APP + 0x03,
  kMsgSurfaceDeferredForTab = WM_APP + 0x05,
  kMsgSurfaceRefreshTab = WM_APP + 0x06,
  kMsgPublish = WM_APP + 0x08,
  kMsgOpenInSpaceMenu = WM_APP + 0x09,
  kMsgAgentAutoView = WM_APP + 0x0A,
  kMsgOpenOnboarding = WM_APP + 0x0B,
  kMsgQuitForUpdate = WM_APP + 0x0C,
  kMsgMousePress = WM_APP + 0x0D,
  kMsgRefreshFrames = WM_APP + 0x0E,
  kMsgRefreshCards = WM_APP + 0x0F,
  kMsgSurfaceDeferredCloses = WM_APP + 0x10,
  kMsgSideButton = WM_APP + 0x11,
  kMsgUsageStatsChanged = WM_APP + 0x12,
  kMsgArcMigrationCheck = WM_APP + 0x13,
  // wParam: the shell window whose Escape key the keyboard hook took.
  kMsgShellEscape = WM_APP + 0x14,
  kMsgForgetGoneTabs = WM_APP + 0x15,
};

// Timers of the control window.
enum ControlTimer : UINT {
  kTimerHousekeeping = 2,
  kTimerAgentSweep = 3,
  kTimerDeferredSaves = 5,
  kTimerRestoreFallback = 6,
  kTimerWindowlessRestore = 7,
  kTimerStartupTakeover = 8,
  kTimerReapClosedWindows = 9,
  kTimerQuitWatchdog = 10,
  kTimerExternalLinks = 13,
  kTimerBridgeChunks = 18,
};

inline constexpr UINT kHousekeepingIntervalMs = 10000;
inline constexpr UINT kAgentSweepIntervalMs = 2000;
inline constexpr UINT kDeferredSaveDelayMs = 250;
inline constexpr UINT kReapIntervalMs = 50;
inline constexpr UINT kTakeoverRetryMs = 250;
inline constexpr uint64_t kTakeoverDeadlineMs = 20000;
inline constexpr int kMaxTakeoverAttempts = 20;
inline constexpr UINT kQuitWatchdogMs = 10000;

}  // namespace ixo_client
