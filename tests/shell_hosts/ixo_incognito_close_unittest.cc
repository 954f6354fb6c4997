/*
 * Runs the question asked before an incognito Space closes, with a real prompt window that is
 * answered by the test. AnswerPrompt is set as the prompt observer; once a prompt runs, it notes
 * what it saw in the fixture's Answer and posts the clicks the test chose. The code under test
 * then reports through TestServices, whose list and flag the tests read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_incognito_close.h"
#include "ixo_prompt_variants.h"
#include "ixo_test_catalog.h"

namespace ixo_client {
namespace {

class TestServices final : public IxoIncognitoCloseServices {
 public:
  bool SuppressIncognitoCloseWarning() override { return suppress; }
  void SetSuppressIncognitoCloseWarning(bool value) override { suppress = value; }
  void CloseIncognitoSpace(const std::string& id) override { closed.push_back(id); }
  bool suppress = false;
  std::vector<std::string> closed;
};

struct Answer {
  bool check = false;
  // Index of the button to press: 0 closes the Space, 1 cancels.
  int button = 0;
  int prompts = 0;
  std::wstring checkboxLabel;
};

// Ticks the box (a real click) and presses a button once the prompt runs.
void AnswerPrompt(IxoPrompt* prompt, void* context) {
  auto* answer = static_cast<Answer*>(context);
  ++answer->prompts;
  answer->checkboxLabel = prompt->spec().checkboxLabel;
  // Posted, not sent, so the clicks wait in the queue until the observer has returned. They are
  // handled in the order posted, and the box must change before the button ends the prompt.
  if (answer->check) PostMessageW(prompt->body_control(), BM_CLICK, 0, 0);
  PostMessageW(prompt->button(answer->button), BM_CLICK, 0, 0);
}

class IncognitoCloseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadShellTestCatalog();
    owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900,
                             700, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetPromptObserverForTesting(AnswerPrompt, &answer_);
  }
  void TearDown() override {
    // The observer is kept outside the fixture and is given a pointer to answer_, which dies with
    // the fixture, so it must be cleared here.
    SetPromptObserverForTesting(nullptr, nullptr);
    DestroyWindow(owner_);
  }
  HWND owner_ = nullptr;
  Answer answer_;
  TestServices services_;
};

TEST_F(IncognitoCloseTest, CloseWithDoNotAskAgainStoresTheChoice) {
  answer_.check = true;
  ConfirmCloseIncognitoSpace(owner_, &services_, "space.incognito.7");
  EXPECT_EQ(answer_.prompts, 1);
  EXPECT_EQ(answer_.checkboxLabel, L"Do not ask again");
  EXPECT_TRUE(services_.suppress);
  ASSERT_EQ(services_.closed.size(), 1u);
  // Suppressed: the next close asks nothing.
  ConfirmCloseIncognitoSpace(owner_, &services_, "space.incognito.8");
  EXPECT_EQ(answer_.prompts, 1);
  EXPECT_EQ(services_.closed.back(), "space.incognito.8");
}

// The box is ticked here too: the choice is stored only when the Space is really closed.
TEST_F(IncognitoCloseTest, CancelStoresNothingAndClosesNothing) {
  answer_.check = true;
  answer_.button = 1;
  ConfirmCloseIncognitoSpace(owner_, &services_, "space.incognito.7");
  EXPECT_EQ(answer_.prompts, 1);
  EXPECT_FALSE(services_.suppress);
  EXPECT_TRUE(services_.closed.empty());
}

TEST_F(IncognitoCloseTest, CloseWithoutTheBoxAsksAgainNextTime) {
  ConfirmCloseIncognitoSpace(owner_, &services_, "space.incognito.7");
  EXPECT_FALSE(services_.suppress);
  EXPECT_EQ(services_.closed.size(), 1u);
  ConfirmCloseIncognitoSpace(owner_, &services_, "space.incognito.7");
  EXPECT_EQ(answer_.prompts, 2);
}

TEST_F(IncognitoCloseTest, OnlyIncognitoSpacesAreOffered) {
  // The bare prefix without a number, an ordinary Space and an empty id are all turned away before
  // a prompt runs.
  for (const char* id : {"space.incognito", "space-a", ""}) {
    ConfirmCloseIncognitoSpace(owner_, &services_, id);
  }
  ConfirmCloseIncognitoSpace(owner_, nullptr, "space.incognito.1");
  EXPECT_EQ(answer_.prompts, 0);
  EXPECT_TRUE(services_.closed.empty());
}

TEST_F(IncognitoCloseTest, LastTabOffersTheSpaceClose) {
  // With the question suppressed no prompt runs, so the result depends on the case alone.
  services_.suppress = true;
  // A tab count of -1 is offered the close just like a count of 1; 2 is not.
  const struct { bool incognitoWindow; bool agent; const char* space; int tabs; bool offered; } cases[] = {
      {false, false, "space.incognito.3", 1, true},
      {false, false, "space.incognito.3", -1, true},
      {false, false, "space.incognito.3", 2, false},
      {true, false, "space.incognito.3", 1, false},
      {false, true, "space.incognito.3", 1, false},
      {false, false, "space-a", 1, false},
  };
  for (const auto& c : cases) {
    services_.closed.clear();
    IncognitoTabCloseContext context{c.incognitoWindow, c.agent, c.space, c.tabs};
    EXPECT_EQ(CloseLastIncognitoTab(owner_, &services_, context), c.offered) << c.space << c.tabs;
    EXPECT_EQ(services_.closed.size(), c.offered ? 1u : 0u);
  }
}

}  // namespace
}  // namespace ixo_client
