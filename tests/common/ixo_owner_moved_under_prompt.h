// For tests of a prompt whose owner moves or changes size while the prompt is
// open: what the screen must show afterwards (the owner at its new place,
// dimmed over exactly its client area, and what the owner left undimmed),
// learnt from the screen with the owner put there beforehand, and a watch
// that moves the owner from inside the prompt's loop and compares the screen
// with it until they agree or time runs out. For areas that link the client
// library.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "ixo_prompt.h"
#include "ixo_themed_menu.h"

namespace ixo_test {

inline RECT ClientAreaOnScreen(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  return client;
}

inline bool InRect(const RECT& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Puts `window` at `rect` with its own SetWindowPos and waits until the
// screen of `area` has settled (two reads in a row agree); the pixels read.
inline std::vector<uint32_t> PlaceAndRead(HWND window, const RECT& rect, const RECT& area) {
  SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left,
               rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  std::vector<uint32_t> last;
  PumpMessagesUntil(
      [&] {
        std::vector<uint32_t> now = ScreenAreaPixels(area);
        const bool same = !now.empty() && now == last;
        last = std::move(now);
        return same;
      },
      5000);
  return last;
}

struct OwnerMovedUnderPrompt {
  HWND owner = nullptr;
  RECT start{};   // the owner's window rectangle when the prompt opens
  RECT target{};  // where it goes while the prompt is open
  RECT area{};    // the screen compared: around both
  std::vector<uint32_t> expected;  // `area` with the owner at `target`, undimmed
  RECT startClient{};
  RECT targetClient{};
  std::wstring screenshot;  // what the screen showed at the end, as a PNG

  // What it found.
  ixo_client::IxoPrompt* prompt = nullptr;
  bool moved = false;
  bool matched = false;
  bool finished = false;
  RECT scrimAt{};
  RECT clientAt{};
  double mismatch = 1.0;      // of every pixel compared
  double bandMismatch = 1.0;  // of those whose dimming the move changed
  RECT offAt{};               // around every pixel that differs
  ULONGLONG giveUpAt = 0;
  UINT_PTR timer = 0;

  // Learns `expected` with the owner at `target`, then puts it back at
  // `start`; false when the screen gave nothing to compare.
  bool Prepare(HWND window, const RECT& from, const RECT& to) {
    owner = window;
    start = from;
    target = to;
    UnionRect(&area, &start, &target);
    InflateRect(&area, 8, 8);
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    IntersectRect(&area, &area, &screen);
    expected = PlaceAndRead(owner, target, area);
    targetClient = ClientAreaOnScreen(owner);
    PlaceAndRead(owner, start, area);
    startClient = ClientAreaOnScreen(owner);
    return !expected.empty();
  }

  // One look, on a tick of the prompt's loop.
  void Tick() {
    if (finished || !prompt) return;
    HWND card = prompt->Hwnd();
    const bool ready = card && IsShownWhole(card) && !ixo_client::IsRevealing(card) &&
                       prompt->scrim() && IsWindowVisible(prompt->scrim());
    if (ready && !moved) {
      // The owner's own SetWindowPos, as a move or resize by any means ends in.
      SetWindowPos(owner, nullptr, target.left, target.top, target.right - target.left,
                   target.bottom - target.top, SWP_NOZORDER | SWP_NOACTIVATE);
      moved = true;
      return;
    }
    if (ready) Compare(card);
    if (matched || GetTickCount64() >= giveUpAt) {
      if (!screenshot.empty()) SaveXScreenAreaPng(area, screenshot);
      finished = true;
      KillTimer(nullptr, timer);
      prompt->Finish(prompt->spec().cancelIndex);
    }
  }

  void Compare(HWND card) {
    GetWindowRect(prompt->scrim(), &scrimAt);
    clientAt = ClientAreaOnScreen(owner);
    RECT cardArea{};
    GetWindowRect(card, &cardArea);
    InflateRect(&cardArea, 12, 12);  // its frame and shadow
    const std::vector<uint32_t> now = ScreenAreaPixels(area);
    const int width = area.right - area.left;
    int all = 0, off = 0, band = 0, bandOff = 0;
    SetRectEmpty(&offAt);
    for (size_t i = 0; i < now.size() && i < expected.size(); ++i) {
      const int x = area.left + static_cast<int>(i) % width;
      const int y = area.top + static_cast<int>(i) / width;
      if (InRect(cardArea, x, y)) continue;
      const bool dimmed = InRect(targetClient, x, y);
      bool differs = false;
      for (int shift : {0, 8, 16}) {
        const int was = static_cast<int>((expected[i] >> shift) & 0xFF);
        const int want = dimmed ? was * 178 / 255 : was;
        if (std::abs(static_cast<int>((now[i] >> shift) & 0xFF) - want) > 14) differs = true;
      }
      ++all;
      off += differs ? 1 : 0;
      if (differs) {
        const RECT one{x, y, x + 1, y + 1};
        UnionRect(&offAt, &offAt, &one);
      }
      if (dimmed != InRect(startClient, x, y)) {
        ++band;
        bandOff += differs ? 1 : 0;
      }
    }
    mismatch = all ? static_cast<double>(off) / all : 1.0;
    bandMismatch = band ? static_cast<double>(bandOff) / band : 1.0;
    matched = EqualRect(&scrimAt, &clientAt) && EqualRect(&clientAt, &targetClient) &&
              mismatch < 0.01 && bandMismatch < 0.01;
  }
};

inline OwnerMovedUnderPrompt*& CurrentOwnerMove() {
  static OwnerMovedUnderPrompt* current = nullptr;
  return current;
}

inline void CALLBACK TickOwnerMove(HWND, UINT, UINT_PTR, DWORD) {
  if (OwnerMovedUnderPrompt* w = CurrentOwnerMove()) w->Tick();
}

// A prompt observer (SetPromptObserverForTesting) with the watch as context.
inline void WatchOwnerMove(ixo_client::IxoPrompt* prompt, void* context) {
  auto* w = static_cast<OwnerMovedUnderPrompt*>(context);
  if (w->prompt) return;
  w->prompt = prompt;
  w->giveUpAt = GetTickCount64() + 10000;
  CurrentOwnerMove() = w;
  w->timer = SetTimer(nullptr, 0, 50, &TickOwnerMove);
}

}  // namespace ixo_test
