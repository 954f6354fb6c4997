// Which coding agent a program name, client name or user-agent text belongs
// to, and each known agent's mark: one private-use character (U+F8E0 to
// U+F8EE) whose 54 x 54 coverage mask the glyph drawing routines draw. Pure
// lookups on constant tables; the masks are built once and never freed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ixo_client {

struct AgentIdentity {
  std::string id;           // lower-case agent id; empty for an agent outside the table
  std::string displayName;  // what the user is shown
};

struct AgentMarkMask {
  int width;             // always 54
  int height;            // always 54
  const uint8_t* alpha;  // width x height bytes, row by row; 255 = full coverage
};

inline constexpr int kAgentMarkSide = 54;
inline constexpr wchar_t kFirstAgentMark = 0xF8E0;
inline constexpr wchar_t kLastAgentMark = 0xF8EE;

// Never fails: an unknown name answers an empty id and its generic display
// name (the text after its last dot, or "Agent").
AgentIdentity IdentifyAgent(std::string_view name);

// The one-character mark of a mark-table name ("claude" ... "generic",
// "ixo"), compared exactly; empty for any other id.
std::wstring AgentMarkForId(std::string_view id);

// The mask of a text that is exactly one mark character; null otherwise.
const AgentMarkMask* FindAgentMarkMask(const std::wstring& text);
const AgentMarkMask* AgentMarkMaskByName(const std::string& name);

// Lets the toolkit's glyph drawing place a mark character wherever an icon
// glyph goes. Called once at start-up.
void InstallAgentMarkGlyphs();

}  // namespace ixo_client
