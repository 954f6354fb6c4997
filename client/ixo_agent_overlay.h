// The layers laid over the page content of the shell window an agent drives:
// a fog that dims the page and swallows the mouse while the agent has
// control, a ring in the task's status colour, a click-through sprite layer
// for the agent's cursor and effects (ixo_agent_cursor.cc) and a status pill
// whose buttons go to the shell window's agent host. One overlay per process,
// user-interface thread only; it shows what it is told and owns no task state.
#pragma once

#include "ixo_windows.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace ixo_client {

class IxoShellWindow;
class FogLayer;
class RingLayer;
class SpriteLayer;
class PillLayer;

// What the pill's buttons ask of the agent tasks; the coordinator's shell
// services, which a shell window holds as its presentation services, offer it.
class IxoAgentPillHost {
 public:
  virtual void TakeAgentControl(const std::string& task_id) = 0;
  virtual void HandBackAgentControl(const std::string& task_id) = 0;
  virtual void FinishAgentPillTask(const std::string& task_id) = 0;

 protected:
  ~IxoAgentPillHost() = default;
};

// The pill host of a shell window; null when it has none.
IxoAgentPillHost* AgentPillHostOf(IxoShellWindow* shell);

// The status colour of a status word (ring and compact pill dot).
COLORREF AgentStatusColour(const std::wstring& status);

// The pill's place over a content rectangle, all in pixels: `pill` in the
// host's client coordinates, the hit areas in pill client coordinates (an
// empty rect means absent). `title_width` is the title's one-line width in
// pixels, or -1 when it cannot be measured.
struct AgentPillLayout {
  RECT pill{};
  RECT chevron{};
  RECT main{};
  RECT finish{};
};
AgentPillLayout ComputeAgentPillLayout(const RECT& content, int dpi, bool collapsed,
                                       bool agent_in_control, int title_width);

// The pill's first line: the title, then " is working" or " · " and the status.
std::wstring AgentPillHeadline(const std::wstring& title, const std::wstring& status);

struct AgentEffect {
  int32_t kind = 0;  // 0 click, 1 type, 2 scroll
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool down = true;
  uint64_t start = 0;
};

struct AgentCursorState {
  bool placed = false;
  float startX = 0;
  float startY = 0;
  float targetX = 0;
  float targetY = 0;
  uint64_t glideStart = 0;  // 0: no glide
  uint32_t glideDuration = 0;
};

class Overlay {
 public:
  Overlay(IxoShellWindow* shell, HWND host, const std::string& task_id);
  ~Overlay();
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

  void Update(const std::wstring& title, const std::wstring& subtitle, bool agent_in_control,
              const std::wstring& mark, const std::wstring& status, bool needs_attention);
  void Layout();
  // Pill input, in pill client coordinates.
  void OnPillClick(POINT point);
  void OnPillEntered();
  void OnPillLeft();
  void OnPillTimer(UINT_PTR id);
  void PaintPill(HDC dc, int width, int height);
  double RingCoverage(double x, double y, int width, int height) const;
  // How far from the edges the ring can reach, in pixels.
  int RingBand() const { return std::max(ring_radius_, ring_thickness_) + 2; }

  // The cursor and effects (ixo_agent_cursor.cc).
  void MoveCursor(double x, double y, uint64_t now);
  void AddEffect(int32_t kind, bool has_point, double x, double y, double width, double height,
                 double dy, uint64_t now);
  void StartTicking();
  void RenderSprite();
  // Drops the effects whose time is over.
  void DropExpiredEffects(uint64_t now);

  IxoShellWindow* shell() const { return shell_; }
  HWND host() const { return host_; }
  const std::string& task_id() const { return task_id_; }
  const std::wstring& title() const { return title_; }
  bool agent_in_control() const { return agent_in_control_; }
  bool collapsed() const { return collapsed_; }
  bool needs_attention() const { return needs_attention_; }
  COLORREF ring_colour() const { return ring_colour_; }
  int dpi() const { return dpi_; }
  const AgentPillLayout& pill_layout() const { return pill_layout_; }
  const AgentCursorState& cursor() const { return cursor_; }
  const std::vector<AgentEffect>& effects() const { return effects_; }
  HWND fog_window() const;
  HWND ring_window() const;
  HWND sprite_window() const;
  HWND pill_window() const;

  static constexpr UINT_PTR kExpandTimer = 41;
  static constexpr UINT_PTR kCollapseTimer = 42;

 private:
  int Scale(int value) const { return MulDiv(value, dpi_, 96); }
  int TitleWidth() const;
  COLORREF StatusColour() const { return AgentStatusColour(status_); }

  IxoShellWindow* shell_;  // Not owned; outlives this (its destructor closes the overlay).
  HWND host_;
  std::string task_id_;
  std::wstring title_;
  std::wstring subtitle_;
  std::wstring mark_;
  std::wstring status_;
  bool agent_in_control_ = true;
  bool collapsed_ = true;
  bool needs_attention_ = false;
  COLORREF ring_colour_ = RGB(0x1E, 0x9E, 0x4A);
  int ring_thickness_ = 2;
  int ring_radius_ = 0;
  int ring_corner_mask_ = 0;
  int dpi_ = 96;
  AgentPillLayout pill_layout_;
  AgentCursorState cursor_;
  std::vector<AgentEffect> effects_;
  HFONT title_font_ = nullptr;
  HFONT subtitle_font_ = nullptr;
  // Each layer deletes itself with its window, so that a pill click whose
  // answer closes the overlay returns through a live object.
  FogLayer* fog_ = nullptr;
  RingLayer* ring_ = nullptr;
  SpriteLayer* sprite_ = nullptr;
  PillLayer* pill_ = nullptr;
};

// Creates the overlay over `shell` for the task, or brings the existing one up
// to date; an overlay of another shell window or task goes first. Nothing
// happens for a shell without a window.
void ShowAgentOverlay(IxoShellWindow* shell, const std::string& task_id,
                      const std::wstring& title, const std::wstring& subtitle,
                      bool agent_in_control, const std::wstring& mark,
                      const std::wstring& status, bool needs_attention);
void CloseAgentOverlay();
void CloseAgentOverlayForShell(IxoShellWindow* shell);
void RelayoutAgentOverlay();
// The overlay on screen; null when none.
Overlay* CurrentAgentOverlay();

}  // namespace ixo_client
