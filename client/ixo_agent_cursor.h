// The agent's cursor and its click, typing and scroll effects, drawn on the
// overlay's sprite layer (ixo_agent_overlay.h). The verbs' entry points act
// only on the overlay of their task; the rest is the arithmetic they follow.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "ixo_agent_overlay.h"

namespace ixo_client {

// x and y in DIPs from the page content's top-left corner.
void MoveAgentCursor(const std::string& task_id, double x, double y);
// `kind` is "click", "type" or "scroll"; other words are ignored.
void AddAgentEffect(const std::string& task_id, const std::string& kind, bool has_point, double x,
                    double y, double width, double height, double dy);

// Where the cursor is at `now`: the eased glide position, else the target.
void AgentCursorPosition(const AgentCursorState& cursor, uint64_t now, float* x, float* y);
// The glide time for a move of `distance` pixels; 0 when the cursor jumps.
uint32_t AgentCursorGlideMs(double distance, int dpi);
// How long an effect of that kind lives.
uint64_t AgentEffectLifetimeMs(int32_t kind);
// The size in pixels of a typing box for a field of width x height pixels
// (0 = not given).
void AgentTypingBoxSize(double width, double height, int dpi, double* box_width,
                        double* box_height);

}  // namespace ixo_client
