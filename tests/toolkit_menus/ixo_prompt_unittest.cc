#include "ixo_prompt.h"

#include "ixo_i18n.h"
#include "ixo_layered.h"
#include "ixo_menus_screenshot.h"
#include "ixo_themed_menu.h"
#include "ixo_placement.h"
#include "ixo_prompt_variants.h"
#include "ixo_system_helpers.h"
#include "ixo_text_conversion.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_menus_test_ticker.h"

namespace ixo_client {
namespace {

int S96(int v) { return v; }

TEST(IxoPromptLayoutTest, PlainPromptHeightAndButtonWidths) {
  IxoPromptSpec spec;
  spec.buttons.resize(1);
  IxoPromptLayout layout = ComputePromptLayout(spec, 32, 20, 0, S96);
  EXPECT_EQ(layout.clientBottom - 32, 24 + 28 + 104);
  ASSERT_EQ(layout.buttons.size(), 1u);
  EXPECT_EQ(layout.buttons[0].left, 24);
  EXPECT_EQ(layout.buttons[0].right, 424);
  EXPECT_EQ(layout.buttons[0].top, layout.dividerY + 24);
  EXPECT_EQ(layout.buttons[0].bottom - layout.buttons[0].top, 32);

  // A tall title counts with its measured height.
  layout = ComputePromptLayout(spec, 32, 54, 0, S96);
  EXPECT_EQ(layout.clientBottom - 32, 24 + 54 + 104);

  struct Case {
    int count;
    std::vector<int> widths;
  } cases[] = {{3, {128, 128, 128}}, {5, {73, 73, 73, 73, 76}}, {2, {196, 196}}};
  for (const Case& c : cases) {
    spec.buttons.assign(c.count, IxoPromptButton{});
    layout = ComputePromptLayout(spec, 32, 20, 0, S96);
    ASSERT_EQ(layout.buttons.size(), c.widths.size());
    for (size_t i = 0; i < c.widths.size(); ++i) {
      EXPECT_EQ(layout.buttons[i].right - layout.buttons[i].left, c.widths[i]) << c.count << "/" << i;
    }
    EXPECT_EQ(layout.buttons.back().right, 424);
  }
}

TEST(IxoPromptLayoutTest, BodyHeightsFollowTheBodyKind) {
  struct Case {
    IxoPromptBody body;
    int items;
    int height;
  } cases[] = {
      {IxoPromptBody::kTextField, 0, 32}, {IxoPromptBody::kLabel, 0, 32},
      {IxoPromptBody::kCheckbox, 0, 20},  {IxoPromptBody::kList, 0, 40},
      {IxoPromptBody::kList, 1, 40},      {IxoPromptBody::kList, 8, 264},
      {IxoPromptBody::kList, 9, 264},     {IxoPromptBody::kList, 30, 264},
  };
  for (const Case& c : cases) {
    IxoPromptSpec spec;
    spec.body = c.body;
    spec.listItems.assign(c.items, L"row");
    spec.message = L"m";
    IxoPromptLayout layout = ComputePromptLayout(spec, 32, 20, 17, S96);
    EXPECT_EQ(layout.message.top, 32 + 24 + 28 + 12);
    EXPECT_EQ(layout.body.top, layout.message.bottom + 16);
    EXPECT_EQ(layout.body.bottom - layout.body.top, c.height) << static_cast<int>(c.body) << " " << c.items;
    EXPECT_EQ(layout.dividerY, layout.body.bottom + 24);
  }
  IxoPromptSpec none;
  IxoPromptLayout layout = ComputePromptLayout(none, 32, 20, 0, S96);
  EXPECT_TRUE(IsRectEmpty(&layout.body));
  EXPECT_EQ(layout.dividerY, 32 + 24 + 28 + 24);
}

TEST(IxoPromptLayoutTest, FieldRowsStackTenApartAndScaleWithDpi) {
  IxoPromptSpec spec;
  spec.body = IxoPromptBody::kFieldRows;
  spec.fieldRows.resize(2);
  IxoPromptLayout layout = ComputePromptLayout(spec, 32, 20, 0, S96);
  ASSERT_EQ(layout.rows.size(), 2u);
  const int first = 32 + 24 + 28 + 16;
  EXPECT_EQ(layout.rows[0].firstLabel.top, first);
  EXPECT_EQ(layout.rows[0].firstField.top, first + 20);
  EXPECT_EQ(layout.rows[0].firstField.right, 164);
  EXPECT_EQ(layout.rows[0].secondField.left, 172);
  EXPECT_EQ(layout.rows[1].firstLabel.top, first + 52 + 10);
  EXPECT_EQ(layout.dividerY, first + 52 + 10 + 52 + 24);

  auto s144 = [](int v) { return MulDiv(v, 144, 96); };
  IxoPromptSpec plain;
  plain.buttons.resize(5);
  layout = ComputePromptLayout(plain, 48, 30, 0, s144);
  EXPECT_EQ(layout.buttons.back().right, 636);
  EXPECT_EQ(layout.clientBottom - 48, 36 + 42 + 156);
}

TEST(IxoPromptTextTest, TrimAndCountCodePoints) {
  EXPECT_EQ(TrimWhitespace(L"  a \t\r\n"), L"a");
  EXPECT_EQ(TrimWhitespace(L" \t "), L"");
  EXPECT_EQ(TrimWhitespace(L"a b"), L"a b");
  EXPECT_EQ(CountCodePoints(L"abc"), 3u);
  EXPECT_EQ(CountCodePoints(L"a\xD83D\xDE00"), 2u);
  EXPECT_EQ(CountCodePoints(L"\xDC00"), 0u);
  EXPECT_EQ(ReadControlText(nullptr), L"");
}

// A real click through the X server.
bool HardwareClick(HWND target) {
  RECT r{};
  GetWindowRect(target, &r);
  wchar_t arguments[96];
  swprintf(arguments, 96, L"mousemove %ld %ld click 1", (r.left + r.right) / 2,
           (r.top + r.bottom) / 2);
  return ixo_test::RunXdotool(arguments);
}

// ----- Prompts through real windows and messages -----

// Steps run one by one from a timer inside the prompt's own loop.
struct Script {
  std::vector<std::function<void(IxoPrompt*)>> steps;
  size_t next = 0;
  int idleTicks = 0;
  IxoPrompt* prompt = nullptr;
  std::vector<IxoPromptSpec> seen;
  std::vector<std::function<void(IxoPrompt*)>> perPrompt;  // run at creation, by order
};

Script* g_script = nullptr;

void CALLBACK ScriptTimer(HWND, UINT, UINT_PTR id, DWORD) {
  Script* script = g_script;
  if (!script) {
    KillTimer(nullptr, id);
    return;
  }
  if (script->next >= script->steps.size()) {
    // A prompt still open long after its script ended would hang the test.
    if (++script->idleTicks == 30 && script->prompt && IsWindow(script->prompt->Hwnd())) {
      ADD_FAILURE() << "prompt still open after its script";
      DestroyWindow(script->prompt->Hwnd());
    }
    return;
  }
  script->idleTicks = 0;
  auto step = script->steps[script->next++];
  step(script->prompt);
}

void ObservePrompt(IxoPrompt* prompt, void* context) {
  auto* script = static_cast<Script*>(context);
  script->prompt = prompt;
  const size_t index = script->seen.size();
  script->seen.push_back(prompt->spec());
  if (index < script->perPrompt.size() && script->perPrompt[index]) script->perPrompt[index](prompt);
}

// A plain visible top-level window with a white background.
HWND MakeTopLevelWindow(const wchar_t* className, const wchar_t* title, WNDPROC proc, int x,
                        int y, int width, int height) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = className;
  RegisterClassW(&wc);
  return CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width, height,
                         nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

class IxoPromptRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = MakeTopLevelWindow(L"IxoPromptTestOwner", L"owner", DefWindowProcW, 40, 40, 640, 480);
    ASSERT_TRUE(owner_);
    g_script = &script_;
    SetPromptObserverForTesting(ObservePrompt, &script_);
    timer_ = SetTimer(nullptr, 0, 60, ScriptTimer);
  }
  void TearDown() override {
    KillTimer(nullptr, timer_);
    SetPromptObserverForTesting(nullptr, nullptr);
    g_script = nullptr;
    DestroyWindow(owner_);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  void Then(std::function<void(IxoPrompt*)> step) { script_.steps.push_back(std::move(step)); }
  // A step that holds the script until `ready` holds (about 6 s at most).
  void ThenWhen(std::function<bool(IxoPrompt*)> ready) {
    auto waited = std::make_shared<int>(0);
    Then([this, ready, waited](IxoPrompt* p) {
      if (ready(p)) return;
      if (++*waited < 100) {
        --script_.next;
        return;
      }
      ADD_FAILURE() << "the prompt never came to the state the script waits for";
    });
  }
  // The prompt in front, shown whole, with the keys in `control`: real keys
  // reach it now.
  static bool TakesKeys(IxoPrompt* p, HWND control) {
    return GetForegroundWindow() == p->Hwnd() && GetFocus() == control &&
           !IsRevealing(p->Hwnd());
  }
  static void Post(IxoPrompt* p, UINT message, WPARAM wp, LPARAM lp) {
    PostMessageW(p->Hwnd(), message, wp, lp);
  }
  // The focused control of the prompt; when another program's window took
  // the activation (parallel test runs), the control the prompt focuses.
  static HWND FocusTarget(IxoPrompt* p) {
    HWND focus = GetFocus();
    if (focus && (focus == p->Hwnd() || IsChild(p->Hwnd(), focus))) return focus;
    if (p->body_control()) return p->body_control();
    if (HWND def = p->button(p->spec().defaultIndex)) return def;
    const int count = static_cast<int>(p->spec().buttons.size());
    return count > 0 ? p->button(count - 1) : p->Hwnd();
  }
  static void PostKey(HWND target, UINT vk) {
    PostMessageW(target, WM_KEYDOWN, vk, 1);
    PostMessageW(target, WM_KEYUP, vk, 0xC0000001);
  }

  HWND owner_ = nullptr;
  UINT_PTR timer_ = 0;
  Script script_;
};

TEST_F(IxoPromptRunTest, EnterAnswersDefaultEscapeAnswersCancel) {
  Then([](IxoPrompt* p) { PostKey(FocusTarget(p), VK_RETURN); });
  EXPECT_EQ(ShowPrompt(owner_, L"Title", L"Message", {{L"A", 0}, {L"B", 1}, {L"C", 1}}, 2, 1), 2);
  script_.steps.clear();
  script_.next = 0;
  Then([](IxoPrompt* p) { PostKey(FocusTarget(p), VK_ESCAPE); });
  EXPECT_EQ(ShowPrompt(owner_, L"Title", nullptr, {{L"A", 0}, {L"B", 1}}, 0, 1), 1);
}

TEST_F(IxoPromptRunTest, OutOfRangeDefaultAndCancelGiveNoAnswer) {
  Then([](IxoPrompt* p) {
    EXPECT_EQ(SendMessageW(p->Hwnd(), DM_GETDEFID, 0, 0), 0);
    EXPECT_EQ(p->spec().cancelIndex, -1);
    PostKey(FocusTarget(p), VK_RETURN);  // no default: nothing happens
  });
  Then([](IxoPrompt* p) {
    EXPECT_FALSE(p->done());
    PostKey(FocusTarget(p), VK_ESCAPE);
  });
  EXPECT_EQ(ShowPrompt(owner_, L"T", nullptr, {{L"A", 0}, {L"B", 1}}, 5, 2), -1);
  EXPECT_EQ(script_.next, 2u);
}

TEST_F(IxoPromptRunTest, CloseCommandAnswersCancelIndexAndButtonClickItsIndex) {
  Then([](IxoPrompt* p) { Post(p, WM_SYSCOMMAND, SC_CLOSE, 0); });
  EXPECT_EQ(ShowPrompt(owner_, L"T", nullptr, {{L"A", 0}, {L"B", 1}, {L"C", 1}}, 0, 2), 2);
  script_.steps.clear();
  script_.next = 0;
  Then([](IxoPrompt* p) { SendMessageW(p->button(1), BM_CLICK, 0, 0); });
  EXPECT_EQ(ShowPrompt(owner_, L"T", nullptr, {{L"A", 0}, {L"B", 1}, {L"C", 1}}, 0, 2), 1);
}

TEST_F(IxoPromptRunTest, OwnerIsDisabledAndDimmedWhileRunningAndRestoredAfter) {
  HWND owner = owner_;
  Then([owner](IxoPrompt* p) {
    EXPECT_FALSE(IsWindowEnabled(owner));
    HWND scrim = p->scrim();
    ASSERT_TRUE(scrim);
    wchar_t name[32] = {};
    GetClassNameW(scrim, name, 32);
    EXPECT_STREQ(name, L"IxoDialogScrim");
    if (DesktopComposes()) {
      BYTE alpha = 0;
      DWORD flags = 0;
      GetLayeredWindowAttributes(scrim, nullptr, &alpha, &flags);
      EXPECT_EQ(alpha, 77);
    } else {
      // Nothing blends a see-through window here: the scrim is an opaque
      // picture of what it covers, dimmed.
      EXPECT_EQ(GetWindowLongPtrW(scrim, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
      EXPECT_NE(GetPropW(scrim, L"IxoScrimPicture"), nullptr);
    }
    RECT client{};
    GetClientRect(owner, &client);
    POINT origin{0, 0};
    ClientToScreen(owner, &origin);
    RECT scrimRect{};
    GetWindowRect(scrim, &scrimRect);
    EXPECT_EQ(scrimRect.left, origin.x);
    EXPECT_EQ(scrimRect.top, origin.y);
    EXPECT_EQ(scrimRect.right - scrimRect.left, client.right);
    EXPECT_EQ(GetWindow(scrim, GW_OWNER), owner);
    wchar_t cls[32] = {};
    GetClassNameW(p->Hwnd(), cls, 32);
    EXPECT_STREQ(cls, L"IxoPrompt");
    PostKey(FocusTarget(p), VK_RETURN);
  });
  EXPECT_TRUE(ConfirmPrompt(owner_, L"Delete?", L"It goes for good.", nullptr, false));
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_FALSE(FindWindowW(L"IxoDialogScrim", nullptr));
}

TEST_F(IxoPromptRunTest, DestructiveConfirmationHasNoDefaultAndFocusesCancel) {
  Then([](IxoPrompt* p) {
    EXPECT_EQ(SendMessageW(p->Hwnd(), DM_GETDEFID, 0, 0), 0);
    EXPECT_EQ(p->initial_focus(), p->button(1));
    EXPECT_EQ(p->spec().buttons[0].style, kPromptButtonDestructive);
    PostKey(FocusTarget(p), VK_RETURN);  // no default button: Enter confirms nothing
  });
  Then([](IxoPrompt* p) {
    EXPECT_FALSE(p->done());
    PostKey(FocusTarget(p), VK_ESCAPE);
  });
  EXPECT_FALSE(ConfirmPrompt(owner_, L"Delete?", nullptr, L"Delete", true));
  EXPECT_EQ(script_.next, 2u);
}

TEST_F(IxoPromptRunTest, QuitMessageEndsThePromptAndIsNotPostedAgain) {
  Then([](IxoPrompt*) { PostQuitMessage(7); });
  EXPECT_EQ(ShowPrompt(owner_, L"T", nullptr, {{L"A", 0}}, 0, 0), -1);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  MSG msg{};
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(IxoPromptRunTest, PromptDestroyedFromOutsideEndsTheLoop) {
  Then([](IxoPrompt* p) { DestroyWindow(p->Hwnd()); });
  EXPECT_EQ(ShowPrompt(owner_, L"T", nullptr, {{L"A", 0}, {L"B", 1}}, 0, 1), -1);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_FALSE(FindWindowW(L"IxoDialogScrim", nullptr));
}

TEST_F(IxoPromptRunTest, CheckboxStateIsReportedAlsoAfterEscape) {
  Then([](IxoPrompt* p) {
    SendMessageW(p->body_control(), BM_SETCHECK, BST_CHECKED, 0);
    PostKey(FocusTarget(p), VK_ESCAPE);
  });
  bool checked = false;
  EXPECT_EQ(ShowPromptWithCheckbox(owner_, L"T", nullptr, {{L"A", 0}, {L"B", 1}}, L"Remember",
                                   &checked, 0, 1),
            1);
  EXPECT_TRUE(checked);
}

TEST_F(IxoPromptRunTest, TextPromptReturnsTrimmedTextAndRefusesBlank) {
  Then([](IxoPrompt* p) {
    EXPECT_EQ(p->initial_focus(), p->body_control());
    SetWindowTextW(p->body_control(), L"  x  ");
    PostKey(FocusTarget(p), VK_RETURN);
  });
  std::wstring text = L"old";
  PromptTextOptions options;
  options.trim = true;
  EXPECT_TRUE(PromptTextWithOptions(owner_, L"Rename", nullptr, &text, nullptr, options));
  EXPECT_EQ(text, L"x");
  EXPECT_EQ(script_.seen[0].text, L"old");

  script_.steps.clear();
  script_.next = 0;
  Then([](IxoPrompt* p) {
    SetWindowTextW(p->body_control(), L"   ");
    PostKey(FocusTarget(p), VK_RETURN);
  });
  EXPECT_FALSE(PromptTextWithOptions(owner_, L"Rename", nullptr, &text, nullptr, options));
  EXPECT_EQ(text, L"x");
}

TEST_F(IxoPromptRunTest, TooLongTextShowsTheNoticeAndIsOfferedAgain) {
  // Prompt 1: four letters, too long. Prompt 2: the notice. Prompt 3: the
  // same letters again, shortened to three (one outside the BMP).
  Then([](IxoPrompt* p) {
    SetWindowTextW(p->body_control(), L"abcd");
    PostKey(FocusTarget(p), VK_RETURN);
  });
  Then([](IxoPrompt* p) { PostKey(FocusTarget(p), VK_RETURN); });
  Then([](IxoPrompt* p) {
    SetWindowTextW(p->body_control(), L"ab\xD83D\xDE00");
    PostKey(FocusTarget(p), VK_RETURN);
  });
  std::wstring text;
  PromptTextOptions options;
  options.maxChars = 3;
  EXPECT_TRUE(PromptTextWithOptions(owner_, L"Name", nullptr, &text, nullptr, options));
  EXPECT_EQ(text, L"ab\xD83D\xDE00");
  ASSERT_EQ(script_.seen.size(), 3u);
  EXPECT_EQ(script_.seen[1].title,
            std::wstring(I18nString("settings.account.renameDialog.nameTooLongError.title")));
  EXPECT_EQ(script_.seen[1].message,
            I18nFormat("settings.account.renameDialog.nameTooLongError.message", {L"3"}));
  EXPECT_EQ(script_.seen[2].text, L"abcd");
}

TEST_F(IxoPromptRunTest, FieldRowsWithAnEmptySecondFieldAreShownAgainTrimmed) {
  Then([](IxoPrompt* p) {
    SetWindowTextW(p->field_edit(0, false), L" Mail ");
    SetWindowTextW(p->field_edit(0, true), L" ");
    SetWindowTextW(p->field_edit(1, true), L" b.example ");
    SendMessageW(p->Hwnd(), WM_COMMAND, MAKEWPARAM(kPromptFirstButtonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(p->button(0)));
  });
  Then([](IxoPrompt* p) {
    SetWindowTextW(p->field_edit(0, true), L"a.example");
    SendMessageW(p->Hwnd(), WM_COMMAND, MAKEWPARAM(kPromptFirstButtonId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(p->button(0)));
  });
  std::vector<IxoPromptFieldRow> rows(2);
  rows[0].firstLabel = L"Name";
  rows[1].firstValue = L"second";
  EXPECT_TRUE(PromptFieldRows(owner_, L"Split", nullptr, &rows, nullptr));
  ASSERT_EQ(script_.seen.size(), 2u);
  EXPECT_EQ(script_.seen[1].fieldRows[0].firstValue, L"Mail");
  EXPECT_EQ(script_.seen[1].fieldRows[0].secondValue, L"");
  EXPECT_EQ(script_.seen[1].fieldRows[1].secondValue, L"b.example");
  EXPECT_EQ(rows[0].firstValue, L"Mail");
  EXPECT_EQ(rows[0].secondValue, L"a.example");
  EXPECT_EQ(rows[1].firstValue, L"second");
}

TEST_F(IxoPromptRunTest, KeepButtonAnswersMinusOneAndOpenTheSelectedRow) {
  Then([](IxoPrompt* p) { SendMessageW(p->button(1), BM_CLICK, 0, 0); });
  EXPECT_EQ(PromptOpenOrKeepHere(owner_, L"Open", nullptr, {L"a", L"b", L"c"}, 2, nullptr, nullptr,
                                 false, false),
            -1);
  script_.steps.clear();
  script_.next = 0;
  Then([](IxoPrompt* p) {
    SendMessageW(p->body_control(), LB_SETCURSEL, 1, 0);
    SendMessageW(p->button(0), BM_CLICK, 0, 0);
  });
  EXPECT_EQ(PromptOpenOrKeepHere(owner_, L"Open", nullptr, {L"a", L"b", L"c"}, 2, nullptr, nullptr,
                                 false, false),
            1);
}

// The gate: the first button of a gated prompt must not answer to anything a
// program can send. Each attempt leaves the prompt open; closing ends it.
TEST_F(IxoPromptRunTest, GateRefusesPostedSentAndInjectedApprovals) {
  auto stillOpen = [](IxoPrompt* p) { EXPECT_FALSE(p->done()); };
  Then([](IxoPrompt* p) { Post(p, WM_COMMAND, IDOK, 0); });
  Then(stillOpen);
  Then([](IxoPrompt* p) {
    Post(p, WM_COMMAND, MAKEWPARAM(kPromptFirstButtonId, BN_CLICKED),
         reinterpret_cast<LPARAM>(p->button(0)));
  });
  Then(stillOpen);
  Then([](IxoPrompt* p) { SendMessageW(p->button(0), BM_CLICK, 0, 0); });
  Then(stillOpen);
  Then([](IxoPrompt* p) { PostKey(p->body_control(), VK_RETURN); });
  Then(stillOpen);
  Then([](IxoPrompt* p) {
    // Injected input: a real click through SendInput on button 0.
    RECT r{};
    GetWindowRect(p->button(0), &r);
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
  });
  Then(stillOpen);
  Then([](IxoPrompt* p) {
    PostMessageW(p->body_control(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
  });
  Then(stillOpen);
  Then([](IxoPrompt* p) { Post(p, WM_CLOSE, 0, 0); });
  EXPECT_EQ(PromptOpenOrKeepHere(owner_, L"Allow the agent?", nullptr, {L"Allow", L"Deny"}, 0,
                                 nullptr, nullptr, /*defaultToKeep=*/false,
                                 /*requireGenuineInput=*/true),
            -1);
  EXPECT_EQ(script_.next, script_.steps.size());
}

TEST_F(IxoPromptRunTest, WithoutTheGateTheSameApprovalsAnswer) {
  Then([](IxoPrompt* p) { Post(p, WM_COMMAND, IDOK, 0); });
  EXPECT_EQ(PromptOpenOrKeepHere(owner_, L"Open", nullptr, {L"a", L"b"}, 1, nullptr, nullptr,
                                 false, false),
            1);
}

TEST_F(IxoPromptRunTest, GateAcceptsAHardwareClickOnAnUnalteredList) {
  Then([](IxoPrompt* p) {
    // A program moves the selection; the next genuine click is refused and
    // the selection made by genuine input (the initial one) is restored.
    SendMessageW(p->body_control(), LB_SETCURSEL, 0, 0);
    ASSERT_TRUE(HardwareClick(p->button(0)));
  });
  // The X server delivers the click on its own time: give it a few steps.
  for (int i = 0; i < 6; ++i) Then([](IxoPrompt*) {});
  Then([](IxoPrompt* p) {
    EXPECT_FALSE(p->done());
    EXPECT_EQ(SendMessageW(p->body_control(), LB_GETCURSEL, 0, 0), 1);
  });
  // Past the double-click time, so the next click is a click of its own.
  for (int i = 0; i < 12; ++i) Then([](IxoPrompt*) {});
  Then([](IxoPrompt* p) { ASSERT_TRUE(HardwareClick(p->button(0))); });
  EXPECT_EQ(PromptOpenOrKeepHere(owner_, L"Allow the agent?", nullptr, {L"Allow", L"Deny"}, 1,
                                 nullptr, nullptr, /*defaultToKeep=*/false,
                                 /*requireGenuineInput=*/true),
            1);
}

// A real Enter answers a gated prompt whose default is the first button, with
// the row chosen by real input; after a program moved the selection the same
// Enter answers nothing and the row chosen for real comes back.
TEST_F(IxoPromptRunTest, ARealEnterAnswersTheGatedDefaultOnlyOnAnUnalteredList) {
  ixo_test::RunFrameClockOnItsOwn();  // the reveal the keys wait for
  for (const bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "selection moved by a program" : "unaltered list");
    script_.steps.clear();
    script_.next = 0;
    ThenWhen([](IxoPrompt* p) { return TakesKeys(p, p->body_control()); });
    Then([moved](IxoPrompt* p) {
      if (moved) SendMessageW(p->body_control(), LB_SETCURSEL, 0, 0);
      ASSERT_TRUE(ixo_test::RunXdotool(L"key Return"));
    });
    if (moved) {
      // The refused attempt puts the selection back; the prompt stays open.
      ThenWhen([](IxoPrompt* p) {
        return SendMessageW(p->body_control(), LB_GETCURSEL, 0, 0) == 1;
      });
      Then([](IxoPrompt* p) {
        EXPECT_FALSE(p->done());
        Post(p, WM_CLOSE, 0, 0);
      });
    }
    EXPECT_EQ(PromptOpenOrKeepHere(owner_, L"Allow the agent?", nullptr, {L"Allow", L"Deny"}, 1,
                                   nullptr, nullptr, /*defaultToKeep=*/false,
                                   /*requireGenuineInput=*/true),
              moved ? -1 : 1);
    EXPECT_EQ(script_.next, script_.steps.size());
  }
}

TEST_F(IxoPromptRunTest, ARealAltF4AnswersTheCancelIndex) {
  ixo_test::RunFrameClockOnItsOwn();  // the reveal the keys wait for
  ThenWhen([](IxoPrompt* p) { return TakesKeys(p, p->button(0)); });
  Then([](IxoPrompt*) { ASSERT_TRUE(ixo_test::RunXdotool(L"key alt+F4")); });
  EXPECT_EQ(ShowPrompt(owner_, L"T", nullptr, {{L"A", 0}, {L"B", 1}, {L"C", 1}}, 0, 2), 2);
  EXPECT_EQ(script_.next, script_.steps.size());
}

bool g_otherWindowPressed = false;

LRESULT CALLBACK OtherWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN) g_otherWindowPressed = true;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Only the owner is disabled and dimmed: a second window beside it stays
// enabled and takes a real click while the prompt waits for its answer.
TEST_F(IxoPromptRunTest, ASecondWindowStaysEnabledAndTakesARealClickWhileThePromptRuns) {
  ixo_test::RunFrameClockOnItsOwn();  // the reveal the click waits for
  HWND other = MakeTopLevelWindow(L"IxoPromptTestOther", L"other", OtherWindowProc,
                                  GetSystemMetrics(SM_CXSCREEN) - 320, 40, 300, 300);
  ASSERT_TRUE(other);
  RECT ownerRect{};
  RECT otherRect{};
  GetWindowRect(owner_, &ownerRect);
  GetWindowRect(other, &otherRect);
  ASSERT_GT(otherRect.left, ownerRect.right) << "the second window must lie beside the owner";
  g_otherWindowPressed = false;
  HWND owner = owner_;
  ThenWhen([](IxoPrompt* p) { return IsWindowVisible(p->Hwnd()) && !IsRevealing(p->Hwnd()); });
  Then([owner, other](IxoPrompt* p) {
    EXPECT_FALSE(IsWindowEnabled(owner));
    EXPECT_TRUE(IsWindowEnabled(other));
    ASSERT_TRUE(p->scrim());
    EXPECT_EQ(GetWindow(p->scrim(), GW_OWNER), owner);
    ASSERT_TRUE(HardwareClick(other));
  });
  ThenWhen([](IxoPrompt*) { return g_otherWindowPressed; });
  Then([owner, other](IxoPrompt* p) {
    EXPECT_FALSE(p->done());
    EXPECT_FALSE(IsWindowEnabled(owner));
    EXPECT_TRUE(IsWindowEnabled(other));
    Post(p, WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(ShowPrompt(owner_, L"T", nullptr, {{L"A", 0}, {L"B", 1}}, 0, 1), 1);
  EXPECT_EQ(script_.next, script_.steps.size());
  EXPECT_TRUE(g_otherWindowPressed);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_TRUE(IsWindowEnabled(other));
  DestroyWindow(other);
}

TEST_F(IxoPromptRunTest, TamperedSelectionIsPutBackWhenGateIsTested) {
  IxoPromptSpec spec;
  spec.body = IxoPromptBody::kList;
  spec.listItems = {L"Allow", L"Deny"};
  spec.selectedIndex = 1;
  spec.buttons = {{L"Open", 0}, {L"Keep", 1}};
  spec.requireGenuineInput = true;
  IxoPrompt prompt(owner_, std::move(spec));
  ASSERT_TRUE(prompt.Create());
  HWND list = prompt.body_control();
  SendMessageW(list, LB_SETCURSEL, 0, 0);
  EXPECT_FALSE(prompt.IsGenuineInputTarget(list));  // not genuine input now
  EXPECT_EQ(prompt.genuine_selection(), 1);
  EXPECT_FALSE(prompt.IsGenuineInputTarget(nullptr));
}

TEST_F(IxoPromptRunTest, ConfirmationOverItsScrimScreenshot) {
  std::wstring dir;
  ASSERT_TRUE(GetExecutableDirectory(&dir));
  const std::wstring path = dir + L"\\ixo_confirm_prompt.png";
  DeleteFileW(path.c_str());
  bool saved = false;
  HWND owner = owner_;
  Then([](IxoPrompt* p) {
    ShowOpaque(p->Hwnd());
    RedrawWindow(p->Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  });
  Then([&saved, path, owner](IxoPrompt* p) {
    RECT r{};
    GetWindowRect(owner, &r);
    saved = ixo_test::SaveScreenRectPng(r, path);
    PostKey(FocusTarget(p), VK_ESCAPE);
  });
  EXPECT_FALSE(ConfirmPrompt(owner_, L"Clear browsing history?",
                             L"History, cookies and cached files of all Spaces will be removed.",
                             L"Clear", true));
  EXPECT_TRUE(saved);
}

}  // namespace
}  // namespace ixo_client
