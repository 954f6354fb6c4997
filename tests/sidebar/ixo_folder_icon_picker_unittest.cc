#include "ixo_folder_icon_picker.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "ixo_popup_owner.h"
#include "common/ixo_test_util.h"

namespace ixo_client {
namespace {

TEST(FolderIconPickerTest, NamesOutsideTheTableAreTheDefault) {
  ASSERT_EQ(FolderIconChoices().size(), 24u);
  EXPECT_EQ(FolderIconChoices()[1].label, L"GitHub");
  EXPECT_EQ(FolderIconChoices()[23].name, "backspace");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"github", "github"}, {"GitHub", "default"}, {"", "default"},
               {"folder", "default"}, {"thumb-up", "thumb-up"}, {"default", "default"}};
  for (const auto& c : cases) EXPECT_EQ(CanonicalFolderIcon(c.in), c.out) << c.in;
  EXPECT_STREQ(DefaultFolderIconName(), "default");
}

TEST(FolderIconPickerTest, CellsFormASixByFourGridCentredInThePicker) {
  EXPECT_EQ(FolderIconCellRect(0).left, 14);
  EXPECT_EQ(FolderIconCellRect(0).top, 12);
  EXPECT_EQ(FolderIconCellRect(5).right, 264 - 14);
  EXPECT_EQ(FolderIconCellRect(6).top, 12 + 26 + 4);
  EXPECT_EQ(FolderIconCellRect(23).bottom, 140 - 12);
}

class FolderIconPickerWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    const RECT bounds{100, 100, 600, 500};
    owner_ = ixo_sidebar_test::CreatePopupOwner(&bounds);
    ASSERT_TRUE(owner_);
    SetForegroundWindow(owner_);
    palette_.surface = RGB(250, 250, 250);
    palette_.pressed = RGB(215, 215, 215);
    palette_.hover = RGB(235, 235, 235);
    palette_.accent = RGB(30, 100, 230);
    palette_.border = RGB(200, 200, 200);
    palette_.text = RGB(30, 30, 30);
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  void TearDown() override { DestroyWindow(owner_); }
  IxoFolderIconPicker::PaletteSource Colours() const {
    return [palette = palette_] { return palette; };
  }

  // Screen centre of cell i of a picker opened below anchor_.
  POINT CellCentre(int i) const {
    const RECT cell = FolderIconCellRect(i);
    return {anchor_.left + (cell.left + cell.right) / 2,
            anchor_.bottom + 4 + (cell.top + cell.bottom) / 2};
  }
  static bool Click(POINT p) {
    return ixo_test::RunXdotool(L"mousemove " + std::to_wstring(p.x) + L" " +
                                std::to_wstring(p.y) + L" click 1");
  }
  // Until the picker this thread opened shows at full strength.
  static ::testing::AssertionResult PickerShown() {
    return ixo_test::WaitForState(
        [] {
          HWND picker = FindWindowExW(nullptr, nullptr, kFolderIconPickerClass, nullptr);
          return picker && ixo_test::IsShownWhole(picker);
        },
        "the folder icon picker to show");
  }
  static ::testing::AssertionResult PickerGone() {
    return ixo_test::WaitForState(
        [] { return !FindWindowExW(nullptr, nullptr, kFolderIconPickerClass, nullptr); },
        "the folder icon picker to close");
  }

  HWND owner_ = nullptr;
  IxoPalette palette_;
  RECT anchor_{150, 150, 350, 180};
};

TEST_F(FolderIconPickerWindowTest, AClickOnACellAnswersItsNameOnce) {
  std::vector<std::string> answers;
  ShowFolderIconPicker(owner_, Colours(), anchor_, "not-an-icon",
                       [&](const std::string& name) { answers.push_back(name); });
  HWND picker = FindWindowExW(nullptr, nullptr, kFolderIconPickerClass, nullptr);
  ASSERT_TRUE(picker);
  RECT r{};
  GetWindowRect(picker, &r);
  EXPECT_EQ(r.right - r.left, 264);
  EXPECT_EQ(r.bottom - r.top, 140);
  EXPECT_EQ(r.left, anchor_.left);
  EXPECT_EQ(r.top, anchor_.bottom + 4);
  ASSERT_TRUE(PickerShown());
  ASSERT_TRUE(ixo_test::WaitForPainted(picker));
  ASSERT_TRUE(ixo_test::SaveScreenAreaPng(r, nullptr,
                                          ixo_test::ExeDir() + L"\\folder_icon_picker.png"));
  ASSERT_TRUE(Click(CellCentre(1)));
  ASSERT_TRUE(PickerGone());
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(answers, std::vector<std::string>{"github"});
  EXPECT_FALSE(IsWindow(picker));
}

TEST_F(FolderIconPickerWindowTest, TheBackgroundAndEscapeCloseWithoutAChoice) {
  std::vector<std::string> answers;
  ShowFolderIconPicker(owner_, Colours(), anchor_, "github",
                       [&](const std::string& name) { answers.push_back(name); });
  ASSERT_TRUE(PickerShown());
  // Between the first two cells.
  ASSERT_TRUE(Click({anchor_.left + 40 + 8, anchor_.bottom + 4 + 25}));
  ASSERT_TRUE(PickerGone());
  ShowFolderIconPicker(owner_, Colours(), anchor_, "github",
                       [&](const std::string& name) { answers.push_back(name); });
  ASSERT_TRUE(PickerShown());
  ASSERT_TRUE(ixo_test::RunXdotool(L"key Escape"));
  ASSERT_TRUE(PickerGone());
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(answers, (std::vector<std::string>{"", ""}));
  ShowFolderIconPicker(nullptr, Colours(), anchor_, "github",
                       [&](const std::string& name) { answers.push_back("none:" + name); });
  EXPECT_EQ(answers.back(), "none:");
}

TEST_F(FolderIconPickerWindowTest, ThePickCallWaitsForTheChoice) {
  // From beside the pick's own loop: the click once the picker shows whole.
  std::thread clicker([this] {
    HWND picker = nullptr;
    const ULONGLONG until = GetTickCount64() + ixo_test::kStateWaitMs;
    while (!picker && GetTickCount64() < until) {
      picker = FindWindowExW(nullptr, nullptr, kFolderIconPickerClass, nullptr);
      if (!picker) Sleep(10);
    }
    if (picker && ixo_test::WaitUntilShownWhole(picker, ixo_test::kStateWaitMs)) {
      Click(CellCentre(8));
    }
  });
  const std::string picked = IxoPickFolderIcon(owner_, Colours(), anchor_, "");
  clicker.join();
  EXPECT_EQ(picked, "key");
}

}  // namespace
}  // namespace ixo_client
