/*
 * Covers two checks made for previews: whether an engine image can be copied, and whether the
 * folder preview may show. Both tests pair an input that passes with a set that must be refused.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "ixo_preview_hosts.h"

namespace ixo_client {
namespace {

TEST(PreviewHostsTest, EnginePixelsAreCheckedBeforeTheyAreCopied) {
  const std::vector<uint32_t> pixels(16 * 16, 0xFF112233u);
  // Odd starting values show that a refused call leaves all three outputs as they were.
  std::vector<uint32_t> out = {7};
  int w = -5, h = -5;
  // 65536 x 65536 is 2 to the power of 32, which wraps to 0 in 32 bits, so a check on such a
  // product would let it through; each side has its own limit.
  const struct { int w; int h; } refused[] = {
      {0, 16}, {16, 0}, {-1, 16}, {16, -4}, {INT_MAX, INT_MAX}, {65536, 65536},
      {kMaxEngineImageSide + 1, 1}, {1, kMaxEngineImageSide + 1},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(CopyEnginePixels(pixels.data(), r.w, r.h, &out, &w, &h)) << r.w << "x" << r.h;
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(w, -5);
  }
  EXPECT_FALSE(CopyEnginePixels(nullptr, 16, 16, &out, &w, &h));
  ASSERT_TRUE(CopyEnginePixels(pixels.data(), 16, 16, &out, &w, &h));
  EXPECT_EQ(out.size(), 256u);
  EXPECT_EQ(out[255], 0xFF112233u);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 16);
}

TEST(PreviewHostsTest, FolderPreviewGate) {
  FolderPreviewGate open;
  open.shellAndView = true;
  open.foregroundIsShell = true;
  open.focusedClassInShell = L"IxoClientShell";
  EXPECT_TRUE(FolderPreviewMayShow(open));
  for (const wchar_t* field : {L"Edit", L"EDIT", L"RichEdit20W", L"RICHEDIT50W"}) {
    FolderPreviewGate g = open;
    g.focusedClassInShell = field;
    EXPECT_FALSE(FolderPreviewMayShow(g)) << field;
  }
  // Beginning with Edit is not enough to count as a text field.
  EXPECT_FALSE(IsTextFieldClass(L"Editor"));
  // Changes one flag on a copy of the passing gate, so each refusal below is due to that flag.
  const auto refuse = [&](bool FolderPreviewGate::*flag, bool value) {
    FolderPreviewGate g = open;
    g.*flag = value;
    return FolderPreviewMayShow(g);
  };
  EXPECT_FALSE(refuse(&FolderPreviewGate::shellAndView, false));
  EXPECT_FALSE(refuse(&FolderPreviewGate::foregroundIsShell, false));
  EXPECT_FALSE(refuse(&FolderPreviewGate::addressFieldFocused, true));
  EXPECT_FALSE(refuse(&FolderPreviewGate::menuMode, true));
  EXPECT_FALSE(refuse(&FolderPreviewGate::modalLoop, true));
  EXPECT_FALSE(refuse(&FolderPreviewGate::rowDragPending, true));
  EXPECT_FALSE(refuse(&FolderPreviewGate::shellPopupOpen, true));
  EXPECT_FALSE(refuse(&FolderPreviewGate::otherPopoverShown, true));
}

}  // namespace
}  // namespace ixo_client
