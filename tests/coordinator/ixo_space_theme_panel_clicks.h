// The Space theme panel as the coordinator's windows open it, the real clicks
// that change the theme it edits, and the Space a create-Space form makes
// with that theme.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_create_space_panel.h"
#include "ixo_space_manager.h"
#include "ixo_space_theme_panel.h"
#include "ixo_window.h"

namespace ixo_client {

// The Space theme panel on screen, or null.
inline IxoSpaceThemePanel* ShownThemePanel() {
  HWND hwnd = FindWindowW(L"IxoSpaceThemePanel", nullptr);
  if (!hwnd || !IsWindowVisible(hwnd)) return nullptr;
  auto* window = reinterpret_cast<IxoWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return dynamic_cast<IxoSpaceThemePanel*>(window);
}

// A real click at `client` (in `window`'s client coordinates), seen through.
inline bool ClickAt(HWND window, POINT client) {
  ClientToScreen(window, &client);
  const ::testing::AssertionResult sent = ixo_test::SendInputAndWait(
      L"mousemove " + std::to_wstring(client.x) + L" " + std::to_wstring(client.y) + L" click 1");
  EXPECT_TRUE(sent);
  return static_cast<bool>(sent);
}

// Presses the form's colour row for real and waits for the Space theme panel
// it opens to show whole; the panel in `out`.
inline void PressTheColourRow(IxoCreateSpacePanel* form, IxoSpaceThemePanel** out) {
  ASSERT_TRUE(ixo_test::WaitForPainted(form->Hwnd()));
  IxoCreateSpacePanel::Geometry g;
  form->ComputeGeometry(&g);
  ASSERT_TRUE(ClickAt(form->Hwnd(), POINT{(g.colorRow.left + g.colorRow.right) / 2,
                                          (g.colorRow.top + g.colorRow.bottom) / 2}));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return (*out = ShownThemePanel()) != nullptr; },
                                     "the colour row to open the theme panel"));
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole((*out)->Hwnd()));
}

// Expands the panel with a click on its toggle, then clicks off the centre of
// its colour field, which moves the theme's first point there.
inline ::testing::AssertionResult ExpandAndClickTheColourField(IxoSpaceThemePanel* panel) {
  const RECT toggle = panel->layout().toggle;
  if (!ClickAt(panel->Hwnd(),
               POINT{(toggle.left + toggle.right) / 2, (toggle.top + toggle.bottom) / 2})) {
    return ::testing::AssertionFailure() << "no click on the toggle";
  }
  if (!ixo_test::PumpMessagesUntil([&] { return panel->expanded(); }, 5000)) {
    return ::testing::AssertionFailure() << "the toggle left the panel compact";
  }
  const RECT field = panel->layout().points;
  if (!ClickAt(panel->Hwnd(), POINT{field.left + (field.right - field.left) / 5,
                                    field.top + (field.bottom - field.top) * 7 / 10})) {
    return ::testing::AssertionFailure() << "no click in the colour field";
  }
  return ::testing::AssertionSuccess();
}

// Presses the form's create button for real and waits for the Space named
// `name`: it carries the theme and colour of `asked` (the form's request).
inline void PressCreateAndCheckTheMadeSpace(IxoCreateSpacePanel* form, IxoSpaceManager* manager,
                                            const std::string& name,
                                            const NewSpaceRequest& asked, std::string* made) {
  IxoCreateSpacePanel::Geometry g;
  form->ComputeGeometry(&g);
  ASSERT_TRUE(ClickAt(form->Hwnd(), POINT{(g.createButton.left + g.createButton.right) / 2,
                                          (g.createButton.top + g.createButton.bottom) / 2}));
  ASSERT_TRUE(ixo_test::WaitForState(
      [&] {
        for (const IxoSpace& space : manager->spaces) {
          if (space.name == name) *made = space.id;
        }
        return !made->empty();
      },
      "the create button to make the Space"));
  const std::optional<SpaceTheme> stored = manager->SpaceThemeOf(*made);
  ASSERT_TRUE(stored) << "the new Space has the panel's theme";
  EXPECT_TRUE(SameSpaceTheme(*stored, asked.customTheme));
  EXPECT_EQ(manager->FindSpace(*made)->colorHex, asked.colorHex) << "the panel's first colour";
}

}  // namespace ixo_client
