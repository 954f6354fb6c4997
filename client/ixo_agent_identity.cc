/*
 * Turns a free-form program name into an agent id in fixed stages, and a mark character into its
 * decoded coverage mask. IdentifyAgent lower-cases the name once, takes the first stage that
 * matches, and otherwise cuts a display name from the original text. Mark lookups go from
 * character to name by index and from name to mask by map, so a mark needs the same name in the
 * name table and in the mask index. Both mask types point into one store, decoded on first use.
 */
#include "ixo_agent_identity.h"

#include <array>
#include <map>
#include <mutex>
#include <vector>

#include "ixo_glyph_masks.h"
#include "ixo_glyphs.h"
#include "ixo_text_util.h"

namespace ixo_client {

namespace {

#include "ixo_agent_mark_runs.inc"

// The word must be lower case, because it is searched for in a lower-cased name.
struct KnownAgent {
  const char* word;
  const char* id;
  const char* displayName;
};

// Substring rules, tested in this order: the order settles overlaps
// ("grok bot" before "grok", "codex" before "cursor", "claude" before all).
constexpr std::array<KnownAgent, 15> kContainsRules = {{
    {"claude", "claude", "Claude Code"},
    {"codex", "openai", "Codex"},
    {"openai", "openai", "Codex"},
    {"chatgpt", "openai", "Codex"},
    {"openclaw", "openclaw", "OpenClaw"},
    {"hermes", "hermes", "Hermes"},
    {"cursor", "cursor", "Cursor"},
    {"grok bot", "grokbot", "Grok Bot"},
    {"grokbot", "grokbot", "Grok Bot"},
    {"grok", "grok", "Grok Build"},
    {"antigravity", "antigravity", "Antigravity"},
    {"copilot", "copilot", "GitHub Copilot"},
    {"opencode", "opencode", "OpenCode"},
    {"qwen", "qwen", "Qwen Code"},
    {"codebuddy", "codebuddy", "CodeBuddy"},
}};

// Mark names in code-point order: entry i is U+F8E0 + i.
constexpr std::array<const char*, 15> kMarkNames = {
    "claude", "openai",  "cursor",   "hermes", "openclaw", "pi",      "grok", "grokbot",
    "antigravity", "copilot", "opencode", "qwen", "codebuddy", "generic", "ixo"};

// Compares whole dot-separated segments: "tools.ixo-agent.exe" matches on its second segment,
// while "ixo-agents" does not match.
bool HasIxoAgentSegment(const std::string& lower) {
  size_t start = 0;
  while (true) {
    const size_t dot = lower.find('.', start);
    const size_t end = dot == std::string::npos ? lower.size() : dot;
    if (lower.compare(start, end - start, "ixo-agent") == 0) return true;
    if (dot == std::string::npos) return false;
    start = dot + 1;
  }
}

// Two letters turn up inside many other words, so a plain substring test would match too much:
// "pi-cli" passes here, "pip" does not.
bool IsPiName(const std::string& lower) {
  return lower == "pi" || lower.rfind("pi.", 0) == 0 || lower.rfind("pi-", 0) == 0 ||
         lower.find("pi.dev") != std::string::npos || lower.find(".pi.") != std::string::npos;
}

// Keeps the original spelling: "com.example.MyTool" gives "MyTool". A blank name and one ending in
// a dot both give "Agent".
std::string GenericDisplayName(std::string_view name) {
  const std::string trimmed = TrimNarrowWhitespace(name);
  if (trimmed.empty() || trimmed == "Unknown process") return "Agent";
  const size_t dot = trimmed.rfind('.');
  const std::string tail = dot == std::string::npos ? trimmed : trimmed.substr(dot + 1);
  return tail.empty() ? std::string("Agent") : tail;
}

struct MarkMasks {
  std::map<std::string, std::vector<uint8_t>> bytes;
  std::map<std::string, AgentMarkMask> masks;
  std::map<std::string, CoverageMask> coverage;  // the same bytes, as the toolkit reads them
};

const MarkMasks& Masks() {
  static const MarkMasks* masks = [] {
    auto* built = new MarkMasks();
    const MaskTable table{kAgentMarkIndex, std::size(kAgentMarkIndex), kAgentMarkRuns,
                          sizeof(kAgentMarkRuns)};
    constexpr size_t kBytes = static_cast<size_t>(kAgentMarkSide) * kAgentMarkSide;
    for (const MaskRecord& record : kAgentMarkIndex) {
      std::vector<uint8_t> decoded;
      // A record that fails to decode is left out, and lookups of its name then answer null.
      if (!DecodeMaskRecord(table, record, kBytes, &decoded)) continue;
      built->bytes[record.name] = std::move(decoded);
    }
    // The views hold raw pointers into the vectors, so they are made only once every vector is in
    // its final place.
    for (const auto& [name, data] : built->bytes) {
      built->masks[name] = AgentMarkMask{kAgentMarkSide, kAgentMarkSide, data.data()};
      built->coverage[name] = CoverageMask{kAgentMarkSide, kAgentMarkSide, data.data()};
    }
    return built;
  }();
  return *masks;
}

const char* MarkNameOf(const std::wstring& text) {
  // The range test keeps the index inside kMarkNames: U+F8E2 gives index 2, "cursor".
  if (text.size() != 1 || text[0] < kFirstAgentMark || text[0] > kLastAgentMark) return nullptr;
  return kMarkNames[text[0] - kFirstAgentMark];
}

const CoverageMask* MarkGlyphMask(const std::wstring& glyph) {
  const char* name = MarkNameOf(glyph);
  if (!name) return nullptr;
  const auto& coverage = Masks().coverage;
  auto it = coverage.find(name);
  return it == coverage.end() ? nullptr : &it->second;
}

}  // namespace

AgentIdentity IdentifyAgent(std::string_view name) {
  const std::string lower = AsciiLowerCopy(name);
  if (lower == "ixo browser" || lower == "ixo" || HasIxoAgentSegment(lower)) {
    return {"ixo", "Ixo"};
  }
  for (const KnownAgent& rule : kContainsRules) {
    if (lower.find(rule.word) != std::string::npos) return {rule.id, rule.displayName};
  }
  // Comes after the table, so "pi-claude" is identified as Claude Code.
  if (IsPiName(lower)) return {"pi", "Pi"};
  return {std::string(), GenericDisplayName(name)};
}

std::wstring AgentMarkForId(std::string_view id) {
  for (size_t i = 0; i < kMarkNames.size(); ++i) {
    // The reverse of MarkNameOf: "grok" is entry 6 and gives U+F8E6.
    if (id == kMarkNames[i]) return std::wstring(1, static_cast<wchar_t>(kFirstAgentMark + i));
  }
  return std::wstring();
}

const AgentMarkMask* FindAgentMarkMask(const std::wstring& text) {
  const char* name = MarkNameOf(text);
  return name ? AgentMarkMaskByName(name) : nullptr;
}

const AgentMarkMask* AgentMarkMaskByName(const std::string& name) {
  const auto& masks = Masks().masks;
  auto it = masks.find(name);
  return it == masks.end() ? nullptr : &it->second;
}

void InstallAgentMarkGlyphs() { SetAgentGlyphMaskProvider(&MarkGlyphMask); }

}  // namespace ixo_client
