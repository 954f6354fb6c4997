// Agent names to identities and marks, and the marks' coverage masks.
#include <gtest/gtest.h>

#include "ixo_agent_identity.h"
#include "ixo_glyphs.h"
#include "toolkit/ixo_toolkit_canvas.h"

namespace ixo_client {
namespace {

struct NameCase {
  const char* name;
  const char* id;
  const char* displayName;
};

TEST(IxoAgentIdentityTest, NamesMapToTheirAgentsInRuleOrder) {
  const NameCase cases[] = {
      {"Claude-Code/1.0", "claude", "Claude Code"},
      {"CLAUDE", "claude", "Claude Code"},
      {"claude codex cursor", "claude", "Claude Code"},
      {"ChatGPT desktop", "openai", "Codex"},
      {"codex-cli cursor", "openai", "Codex"},
      {"OpenAI agent", "openai", "Codex"},
      {"openclaw", "openclaw", "OpenClaw"},
      {"opencode", "opencode", "OpenCode"},
      {"Hermes", "hermes", "Hermes"},
      {"Cursor.exe", "cursor", "Cursor"},
      {"grok bot", "grokbot", "Grok Bot"},
      {"GrokBot", "grokbot", "Grok Bot"},
      {"grok-cli", "grok", "Grok Build"},
      {"Antigravity", "antigravity", "Antigravity"},
      {"GitHub Copilot", "copilot", "GitHub Copilot"},
      {"qwen-code", "qwen", "Qwen Code"},
      {"CodeBuddy", "codebuddy", "CodeBuddy"},
      {"pi", "pi", "Pi"},
      {"pi-coding-agent", "pi", "Pi"},
      {"pi.agent", "pi", "Pi"},
      {"https://pi.dev/x", "pi", "Pi"},
      {"tools.pi.run", "pi", "Pi"},
      {"ixo", "ixo", "Ixo"},
      {"IXO Browser", "ixo", "Ixo"},
      {"tools.ixo-agent.cli", "ixo", "Ixo"},
      {"ixo-agent", "ixo", "Ixo"},
      {"a.b.ixo-agent", "ixo", "Ixo"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const AgentIdentity identity = IdentifyAgent(c.name);
    EXPECT_EQ(identity.id, c.id);
    EXPECT_EQ(identity.displayName, c.displayName);
  }
}

TEST(IxoAgentIdentityTest, UnknownNamesGetTheGenericDisplayName) {
  const NameCase cases[] = {
      {"pilot", "", "pilot"},
      {"api", "", "api"},
      {"ixo browser x", "", "ixo browser x"},
      {"ixo-agents", "", "ixo-agents"},
      {"com.example.MyBot", "", "MyBot"},
      {"  \t\r\n", "", "Agent"},
      {"", "", "Agent"},
      {"Unknown process", "", "Agent"},
      {"  Unknown process \n", "", "Agent"},
      {"unknown process", "", "unknown process"},
      {"trailing.", "", "Agent"},
      {" Spaced Bot ", "", "Spaced Bot"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    const AgentIdentity identity = IdentifyAgent(c.name);
    EXPECT_EQ(identity.id, c.id);
    EXPECT_EQ(identity.displayName, c.displayName);
  }
}

TEST(IxoAgentIdentityTest, MarksAreConsecutivePrivateUseCharactersByExactName) {
  const char* names[] = {"claude",  "openai",   "cursor", "hermes",    "openclaw",
                         "pi",      "grok",     "grokbot", "antigravity", "copilot",
                         "opencode", "qwen",    "codebuddy", "generic", "ixo"};
  for (size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(AgentMarkForId(names[i]), std::wstring(1, static_cast<wchar_t>(0xF8E0 + i)));
  }
  EXPECT_EQ(AgentMarkForId(""), L"");
  EXPECT_EQ(AgentMarkForId("Claude"), L"");
  EXPECT_EQ(AgentMarkForId("claude "), L"");
  // Every known agent's id has a mark.
  for (const char* name : {"Claude", "codex", "cursor", "hermes", "openclaw", "pi", "grok",
                           "grokbot", "antigravity", "copilot", "opencode", "qwen", "codebuddy",
                           "ixo"}) {
    EXPECT_FALSE(AgentMarkForId(IdentifyAgent(name).id).empty()) << name;
  }
}

TEST(IxoAgentIdentityTest, EachMarkHasItsOwnFullMaskAndOtherTextsHaveNone) {
  std::vector<std::vector<uint8_t>> seen;
  for (wchar_t c = 0xF8E0; c <= 0xF8EE; ++c) {
    const AgentMarkMask* mask = FindAgentMarkMask(std::wstring(1, c));
    ASSERT_NE(mask, nullptr) << std::hex << int(c);
    EXPECT_EQ(mask->width, 54);
    EXPECT_EQ(mask->height, 54);
    std::vector<uint8_t> bytes(mask->alpha, mask->alpha + 54 * 54);
    EXPECT_EQ(bytes[0], 0) << "a corner is outside the badge";
    EXPECT_EQ(bytes[27 * 54 + 1], 255) << "the badge reaches its left edge";
    for (const auto& other : seen) EXPECT_NE(other, bytes) << "two marks look alike";
    seen.push_back(std::move(bytes));
  }
  EXPECT_EQ(FindAgentMarkMask(L"\xF8DF"), nullptr);
  EXPECT_EQ(FindAgentMarkMask(L"\xF8EF"), nullptr);
  EXPECT_EQ(FindAgentMarkMask(L"\xF8E0\xF8E0"), nullptr);
  EXPECT_EQ(FindAgentMarkMask(L""), nullptr);
  EXPECT_EQ(AgentMarkMaskByName("generic"), FindAgentMarkMask(L"\xF8ED"));
  EXPECT_EQ(AgentMarkMaskByName("nobody"), nullptr);
}

TEST(IxoAgentIdentityTest, TheGlyphDrawingPlacesAMarkWhereAnIconGoes) {
  InstallAgentMarkGlyphs();
  ixo_test::Canvas canvas(40, 40);
  const RECT cell{0, 0, 40, 40};
  ASSERT_TRUE(DrawGlyphMask(canvas.dc(), cell, AgentMarkForId("claude"), 40, 0x000000));
  const RECT ink = canvas.InkBounds();
  EXPECT_LE(ink.left, 2);
  EXPECT_GE(ink.right, 38);
  EXPECT_GT(canvas.Coverage(4, 20), 200) << "the badge is drawn";
  EXPECT_LT(canvas.Coverage(12, 20), 60) << "the initial is knocked out of it";
  EXPECT_FALSE(DrawGlyphMask(canvas.dc(), cell, L"\xF8EF", 40, 0x000000));
  SetAgentGlyphMaskProvider(nullptr);
}

}  // namespace
}  // namespace ixo_client
