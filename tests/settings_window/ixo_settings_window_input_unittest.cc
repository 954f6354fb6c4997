// The settings window driven as a person drives it: UI Automation reads the
// painted controls with their names and roles; Tab, the arrows and the Space
// bar alone walk the general page and change preferences that reach
// IxoPreferences.json; the wheel glides the page, the thumb drags it; typing
// filters the page and Escape backs out one level at a time. Screenshots of
// the focus ring and the thumb land beside the test program as
// settings-input-*.png.
#include <gtest/gtest.h>

#include <oleauto.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "ixo_hit_rect_automation.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_settings_window_fixture.h"
#include "ixo_settings_window_shot.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_space_manager.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

constexpr long kUiaCheckBox = 50002;
constexpr long kUiaListItem = 50007;
constexpr long kUiaTabItem = 50019;
constexpr long kUiaButton = 50000;

struct Element {
  std::wstring automationId;
  std::wstring name;
  long controlType = 0;
  int toggleState = -1;
  UiaRect bounds{};
};

// What a UI Automation client reads of the window: every element under the
// window's root with its properties and toggle state.
std::vector<Element> ReadAutomation(IxoWindow* window) {
  std::vector<Element> out;
  IRawElementProviderSimple* root = EnsureHitRectAutomationRootForTesting(window);
  if (!root) return out;
  IRawElementProviderFragment* fragment = nullptr;
  root->QueryInterface(__uuidof(IRawElementProviderFragment), reinterpret_cast<void**>(&fragment));
  if (!fragment) return out;
  IRawElementProviderFragment* child = nullptr;
  fragment->Navigate(NavigateDirection_FirstChild, &child);
  fragment->Release();
  while (child) {
    Element e;
    IRawElementProviderSimple* simple = nullptr;
    child->QueryInterface(__uuidof(IRawElementProviderSimple), reinterpret_cast<void**>(&simple));
    if (simple) {
      VARIANT v;
      VariantInit(&v);
      if (simple->GetPropertyValue(30005, &v) == S_OK && v.vt == VT_BSTR) e.name = v.bstrVal;
      VariantClear(&v);
      if (simple->GetPropertyValue(30011, &v) == S_OK && v.vt == VT_BSTR) {
        e.automationId = v.bstrVal;
      }
      VariantClear(&v);
      if (simple->GetPropertyValue(30003, &v) == S_OK && v.vt == VT_I4) e.controlType = v.lVal;
      VariantClear(&v);
      IUnknown* pattern = nullptr;
      if (simple->GetPatternProvider(10015, &pattern) == S_OK && pattern) {
        IxoToggleProvider* toggle = nullptr;
        pattern->QueryInterface(__uuidof(IxoToggleProvider), reinterpret_cast<void**>(&toggle));
        if (toggle) {
          toggle->get_ToggleState(&e.toggleState);
          toggle->Release();
        }
        pattern->Release();
      }
      simple->Release();
    }
    child->get_BoundingRectangle(&e.bounds);
    out.push_back(e);
    IRawElementProviderFragment* next = nullptr;
    child->Navigate(NavigateDirection_NextSibling, &next);
    child->Release();
    child = next;
  }
  return out;
}

class SettingsWindowInputTest : public SettingsWindowTest {
 protected:
  void TearDown() override {
    if (IxoSettingsWindow* w = Settings()) ReleaseHitRectAutomation(w);
    SettingsWindowTest::TearDown();
  }
  // The element of the item with that command (and arg), by its automation id.
  const Element* ElementOf(const std::vector<Element>& elements, const std::string& command,
                           const std::string& arg = {}) {
    IxoSettingsWindow* w = Settings();
    for (size_t i = 0; i < w->items().size(); ++i) {
      const Item& item = w->items()[i];
      if (item.command != command || (!arg.empty() && item.arg != arg)) continue;
      const std::wstring id = L"ixo-hit-" + std::to_wstring(i);
      for (const Element& e : elements) {
        if (e.automationId == id) return &e;
      }
    }
    return nullptr;
  }
  void Key(const wchar_t* keys) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(std::wstring(L"key --delay 40 ") + keys));
  }
  const Item* Focused() {
    IxoSettingsWindow* w = Settings();
    const int index = w ? w->focused_item() : -1;
    return index >= 0 && index < static_cast<int>(w->items().size()) ? &w->items()[index]
                                                                     : nullptr;
  }
  // Tab until the focused item carries `command` (at most `limit` presses).
  bool TabTo(const std::string& command, int limit = 20) {
    for (int i = 0; i < limit; ++i) {
      Key(L"Tab");
      if (Focused() && Focused()->command == command) return true;
    }
    return false;
  }
  std::optional<std::string> Automation(const char* key) {
    IxoSettingsWindow* w = Settings();
    std::optional<base::DictValue> dict = ParseJsonDict(w->AutomationState(), 0, 8);
    if (!dict) return std::nullopt;
    if (std::optional<int> n = dict->FindInt(key)) return std::to_string(*n);
    if (std::optional<bool> b = dict->FindBool(key)) return *b ? "true" : "false";
    return std::nullopt;
  }
  POINT Screen(IxoSettingsWindow* w, int x, int y) {
    POINT p{x, y};
    ClientToScreen(w->Hwnd(), &p);
    return p;
  }
  void Shot(const std::wstring& name) {
    ShotSettingsWindow(Settings(), L"settings-input-" + name + L".png");
  }
};

TEST_F(SettingsWindowInputTest, AutomationReadsEachControlWithItsNameAndRole) {
  MakeShell();
  OpenFromAppMenu();
  IxoSettingsWindow* w = Settings();
  ASSERT_NE(w, nullptr);
  const std::vector<Element> elements = ReadAutomation(w);
  ASSERT_FALSE(elements.empty());

  struct Case {
    const char* command;
    const char* arg;
    long controlType;
    std::wstring name;
  };
  const IxoPreferencesData& data = coordinator_->preferences().data();
  const Case cases[] = {
      // Rail entries are tabs named by their section.
      {"section", "sync", kUiaTabItem, I18nString("settings.sync.title")},
      // A switch is a check box named by its own row's title.
      {"restoresession", "", kUiaCheckBox,
       I18nString("settings.general.restoreLastSession.toggle")},
      {"analytics", "", kUiaCheckBox, I18nString("settings.general.analytics.toggle")},
      // A choice is a list item; a dropdown reads its row title and value.
      {"newtab", "omnibox", kUiaListItem,
       I18nString("settings.general.newTabShortcut.addressBarOption")},
      {"language", "", kUiaButton,
       I18nFormat("settings.a11y.labelValue",
                  {I18nString("settings.displayLanguage"), I18nString("settings.languageSystemDefault")})},
  };
  for (const Case& c : cases) {
    const Element* e = ElementOf(elements, c.command, c.arg);
    ASSERT_NE(e, nullptr) << c.command;
    EXPECT_EQ(e->controlType, c.controlType) << c.command;
    EXPECT_EQ(e->name, c.name) << c.command;
  }
  EXPECT_EQ(ElementOf(elements, "restoresession")->toggleState, data.restore_last_session ? 1 : 0)
      << "a switch reports its on-state";
  EXPECT_EQ(ElementOf(elements, "analytics")->toggleState, data.analytics_enabled ? 1 : 0);

  // The rail's search field is a custom element named by its placeholder.
  bool searchField = false;
  for (const Element& e : elements) {
    if (e.name == I18nString("settings.search.placeholder") && e.controlType == 50025) {
      searchField = true;
    }
  }
  EXPECT_TRUE(searchField);

  // Scrolled under the caption band a control keeps an element, but one with
  // no area, so it can be neither hovered nor clicked.
  // A shorter window leaves most of the page below it.
  SetWindowPos(w->Hwnd(), nullptr, 0, 0, 1000, 600, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(ixo_test::WaitForPainted(w->Hwnd()));
  const int end = std::stoi(Automation("maxScroll").value_or("0"));
  const auto settled = [&] { return Automation("gliding") == "false"; };
  for (int i = 0; i < 30 && w->scroll() < end; ++i) {
    const POINT middle = Screen(w, 700, 400);
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(middle.x) + L" " +
                                           std::to_wstring(middle.y) + L" click 5"));
    ASSERT_TRUE(ixo_test::WaitForState(settled, "the page's glide to end"));
  }
  ASSERT_EQ(w->scroll(), end);
  std::string under;
  for (const Item& item : w->items()) {
    if (item.kind != IxoSettingsWindow::RailEntry && !item.command.empty() &&
        item.rect.bottom <= w->Scale(32)) {
      under = item.command;
      break;
    }
  }
  ASSERT_FALSE(under.empty()) << "a control went under the caption band";
  const std::vector<Element> scrolled = ReadAutomation(w);
  const Element* hidden = ElementOf(scrolled, under);
  ASSERT_NE(hidden, nullptr) << under;
  EXPECT_EQ(hidden->bounds.height, 0) << under;
  const Element* rail = ElementOf(scrolled, "section", "general");
  ASSERT_NE(rail, nullptr);
  EXPECT_GT(rail->bounds.height, 0) << "rail entries never scroll";
}

// The later pages' controls reach UI Automation named as a person reads
// them: a switch by its own row, a menu by its row and value, a Space by its
// name, a field by its placeholder; each page opened by a click on its tab.
TEST_F(SettingsWindowInputTest, AutomationNamesTheControlsOfTheLaterPages) {
  MakeShell();
  // The developer page is listed in developer mode only, its skill menu
  // shown while agents are let in.
  coordinator_->preferences().SetDeveloperModeEnabled(true);
  coordinator_->preferences().SetCdpAgentAccessEnabled(true);
  OpenFromAppMenu();
  IxoSettingsWindow* w = Settings();
  ASSERT_NE(w, nullptr);
  constexpr long kUiaCustom = 50025;
  const auto label_value = [](const char* title, const std::wstring& value) {
    return I18nFormat("settings.a11y.labelValue", {I18nString(title), value});
  };
  struct Case {
    const char* section;
    const char* command;
    const char* arg;
    long controlType;
    // The name, from the item's own value where it shows one.
    std::function<std::wstring(const Item&)> name;
  };
  const Case cases[] = {
      {"navigation", "peekview", "", kUiaCheckBox,
       [](const Item&) { return I18nString("settings.navigations.peek.enableToggle.title"); }},
      {"navigation", "autopeek", "", kUiaCheckBox,
       [](const Item&) { return I18nString("settings.navigations.peek.autoToggle.title"); }},
      {"spaces", "pinscope", "", kUiaButton,
       [&](const Item& item) { return label_value("settings.spaces.pinnedTabScope.title", item.text); }},
      {"spaces", "tabswitcherscope", "", kUiaCheckBox,
       [](const Item&) { return I18nString("settings.spaces.tabSwitcherScope.title"); }},
      {"spaces", "urlrules", "", kUiaButton, [](const Item& item) { return item.text; }},
      {"advanced", "autopip", "", kUiaButton,
       [&](const Item& item) { return label_value("settings.advanced.pictureInPicture.title", item.text); }},
      {"developer", "agentcontrol", "", kUiaCheckBox,
       [](const Item&) { return I18nString("settings.developer.agentControl.enableToggle"); }},
      {"developer", "installskill", "", kUiaButton,
       [&](const Item& item) { return label_value("settings.developer.skillInstall.sectionTitle", item.text); }},
      {"developer", "agentuserspaces", "", kUiaCheckBox,
       [](const Item&) { return I18nString("settings.developer.agentBrowsingDataAccess.enableToggle"); }},
      {"developer", "mv2support", "", kUiaCheckBox,
       [](const Item&) { return I18nString("settings.advanced.mv2Support.toggle"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " " + c.command);
    if (w->section() != c.section) {
      const Item* tab = Find("section", c.section);
      ASSERT_NE(tab, nullptr);
      ASSERT_TRUE(ClickItem(*tab));
      ASSERT_TRUE(PumpUntil([&] { return w->section() == c.section; }, 3000));
      ASSERT_TRUE(ixo_test::WaitForPainted(w->Hwnd()));
      Shot(L"later-pages-" + Utf8ToWide(c.section));
    }
    const Item* item = Find(c.command, c.arg);
    ASSERT_NE(item, nullptr);
    const std::vector<Element> elements = ReadAutomation(w);
    const Element* e = ElementOf(elements, c.command, c.arg);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->controlType, c.controlType);
    EXPECT_EQ(e->name, c.name(*item));
    if (c.controlType == kUiaCheckBox) {
      EXPECT_EQ(e->toggleState, item->checked ? 1 : 0);
    }
  }

  // The shortcuts page's filter field is a custom element named by its
  // placeholder, and each key chip a button.
  const Item* tab = Find("section", "shortcuts");
  ASSERT_NE(tab, nullptr);
  ASSERT_TRUE(ClickItem(*tab));
  ASSERT_TRUE(PumpUntil([&] { return w->section() == "shortcuts"; }, 3000));
  ASSERT_TRUE(ixo_test::WaitForPainted(w->Hwnd()));
  const std::vector<Element> elements = ReadAutomation(w);
  bool filter = false;
  for (const Element& e : elements) {
    if (e.name == I18nString("settings.shortcuts.searchField.placeholder") &&
        e.controlType == kUiaCustom) {
      filter = true;
    }
  }
  EXPECT_TRUE(filter);
  const Element* chip = ElementOf(elements, "shortcut");
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->controlType, kUiaButton);
  const Item* chord = Find("shortcut");
  ASSERT_NE(chord, nullptr);
  EXPECT_EQ(chip->name, chord->note.empty() ? chord->text : chord->note);
  EXPECT_FALSE(chip->name.empty());
  Shot(L"later-pages-shortcuts");
}

TEST_F(SettingsWindowInputTest, TheKeyboardAloneWalksThePageAndChangesPreferences) {
  MakeShell();
  IxoPreferences& prefs = coordinator_->preferences();
  ASSERT_EQ(prefs.data().command_t_mode, 0);
  const bool restore = prefs.data().restore_last_session;
  OpenFromAppMenu();
  IxoSettingsWindow* w = Settings();
  ASSERT_NE(w, nullptr);
  SetForegroundWindow(w->Hwnd());
  ASSERT_TRUE(ixo_test::WaitForForeground(w->Hwnd()));

  // The first stop is the rail's account card, then its search field; the
  // rail is the next, one stop entered at the current section.
  Key(L"Tab");
  ASSERT_NE(Focused(), nullptr);
  EXPECT_EQ(Focused()->kind, static_cast<uint32_t>(IxoSettingsWindow::AccountCard));
  Key(L"Tab");
  ASSERT_NE(Focused(), nullptr);
  EXPECT_EQ(Focused()->kind, static_cast<uint32_t>(IxoSettingsWindow::TextField));
  Key(L"Tab");
  ASSERT_NE(Focused(), nullptr);
  EXPECT_EQ(Focused()->command, "section");
  EXPECT_EQ(Focused()->arg, "general");
  EXPECT_TRUE(w->focus_visible());
  Key(L"Up");
  EXPECT_EQ(Focused()->arg, "sync") << "Up walks the rail";
  Key(L"Down");
  EXPECT_EQ(Focused()->arg, "general");

  // The next stops: the rail search, the language menu, the Ctrl+T choice,
  // entered at its chosen option; Right moves within it and stops at its end.
  ASSERT_TRUE(TabTo("newtab", 4));
  EXPECT_EQ(Focused()->value, 0) << "a choice is entered at its chosen option";
  Key(L"Right");
  EXPECT_EQ(Focused()->value, 1);
  Key(L"Right");
  EXPECT_EQ(Focused()->command, "newtab") << "Right never leaves the choice";
  EXPECT_EQ(Focused()->value, 1);
  Key(L"space");
  EXPECT_EQ(prefs.data().command_t_mode, 1) << "Space chose the focused option";
  ASSERT_NE(Focused(), nullptr);
  EXPECT_EQ(Focused()->command, "newtab") << "focus survived the rebuild";
  EXPECT_EQ(Focused()->value, 1);
  EXPECT_TRUE(Focused()->selected);
  EXPECT_TRUE(w->search_text().empty()) << "the space was not typed into the search";

  ASSERT_TRUE(TabTo("restoresession", 4));
  Shot(L"focus-light");
  Key(L"Return");
  EXPECT_EQ(prefs.data().restore_last_session, !restore) << "Enter flipped the switch";
  EXPECT_TRUE(SavedBoolIs("restoreLastSession", !restore));
  EXPECT_TRUE(SavedBoolIs("openNewTabPageOnCmdT", false));

  // Tab past the last stop wraps to the rail; Shift+Tab back wraps again.
  bool wrapped = false;
  for (int i = 0; i < 20 && !wrapped; ++i) {
    Key(L"Tab");
    wrapped = Focused() && Focused()->kind == IxoSettingsWindow::AccountCard;
  }
  EXPECT_TRUE(wrapped) << "Tab past the last stop wraps to the first";
  Key(L"shift+Tab");
  ASSERT_NE(Focused(), nullptr);
  // The sites link takes no focus while automatic saving is off.
  EXPECT_EQ(Focused()->command,
            prefs.data().auto_save_on_site_actions ? "foliosites" : "folioautosave")
      << "Shift+Tab from the first stop goes to the last";

  // In the dark look the ring inverts.
  prefs.SetUserAppearanceChoice(2);
  ASSERT_TRUE(TabTo("restoresession", 20));
  Shot(L"focus-dark");
}

TEST_F(SettingsWindowInputTest, TheWheelGlidesAndTheThumbDragsThePage) {
  MakeShell();
  OpenFromAppMenu();
  IxoSettingsWindow* w = Settings();
  ASSERT_NE(w, nullptr);
  SetForegroundWindow(w->Hwnd());
  ASSERT_TRUE(ixo_test::WaitForForeground(w->Hwnd()));
  ASSERT_EQ(Automation("gliding"), "false");
  ASSERT_EQ(Automation("glideTarget"), "0");
  ASSERT_GT(std::stoi(Automation("maxScroll").value_or("0")), 100) << "the page scrolls";
  const RECT before = w->thumb_rect();
  ASSERT_LT(before.top, before.bottom) << "the thumb is shown";

  // One notch glides 48 pixels (three lines of 16) within a few frames.
  const POINT middle = Screen(w, 700, 400);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(middle.x) + L" " +
                                   std::to_wstring(middle.y) + L" click 5"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return Automation("gliding") == "false"; },
                                     "the notch's glide to end"));
  EXPECT_EQ(w->scroll(), 48);
  EXPECT_EQ(Automation("gliding"), "false");
  EXPECT_EQ(Automation("scroll"), "48");
  std::optional<base::DictValue> state = ParseJsonDict(w->AutomationState(), 0, 8);
  ASSERT_TRUE(state);
  const base::DictValue* glide = state->FindDict("lastGlide");
  ASSERT_NE(glide, nullptr);
  EXPECT_GT(glide->FindInt("frames").value_or(0), 1) << "the notch glided over several frames";
  EXPECT_GT(w->thumb_rect().top, before.top) << "the thumb followed";

  // Up again glides back to the top.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"click 4"));
  ASSERT_TRUE(ixo_test::WaitForState([&] { return Automation("gliding") == "false"; },
                                     "the glide back to end"));
  EXPECT_EQ(w->scroll(), 0);

  // Dragging the thumb to the bottom scrolls to the end.
  const RECT thumb = w->thumb_rect();
  const POINT grab = Screen(w, (thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
  RECT client{};
  GetClientRect(w->Hwnd(), &client);
  const POINT drop = Screen(w, (thumb.left + thumb.right) / 2, client.bottom + 40);
  const POINT half = Screen(w, (thumb.left + thumb.right) / 2,
                            (thumb.top + thumb.bottom) / 2 + 60);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(grab.x) + L" " +
                                   std::to_wstring(grab.y) + L" mousedown 1"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(half.x) + L" " +
                                   std::to_wstring(half.y)));
  const int midway = w->scroll();
  EXPECT_GT(midway, 0) << "the page follows the dragged thumb";
  Shot(L"thumb-drag-light");
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(drop.x) + L" " +
                                   std::to_wstring(drop.y)));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  EXPECT_EQ(std::to_string(w->scroll()), Automation("maxScroll").value_or("?"))
      << "dragged past the bottom, the page stops at its end";
  EXPECT_EQ(w->FindItem("restoresession")->checked,
            coordinator_->preferences().data().restore_last_session)
      << "the drag pressed no item";

  // The offset survives a rebuild from a preference change.
  const int end = w->scroll();
  coordinator_->preferences().SetUserAppearanceChoice(2);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  w->RebuildAndRepaint();
  EXPECT_EQ(w->scroll(), end);
  Shot(L"thumb-dark");
  // Home and End are keyboard scrolls.
  Key(L"Home");
  EXPECT_EQ(w->scroll(), 0);
  Key(L"End");
  EXPECT_EQ(w->scroll(), end);
}

TEST_F(SettingsWindowInputTest, TypingFiltersThePageAndEscapeBacksOutALevelAtATime) {
  MakeShell();
  OpenFromAppMenu();
  IxoSettingsWindow* w = Settings();
  ASSERT_NE(w, nullptr);
  SetForegroundWindow(w->Hwnd());
  ASSERT_TRUE(ixo_test::WaitForForeground(w->Hwnd()));
  const std::wstring title = I18nString("settings.general.analytics.toggle");
  // Part of the analytics switch's title, in another letter case.
  std::wstring typed = title.substr(0, 5);
  for (wchar_t& c : typed) c = static_cast<wchar_t>(towupper(c));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 40 " + typed));
  EXPECT_EQ(w->search_text(), typed) << "typing anywhere types into the rail search";
  ASSERT_NE(Focused(), nullptr);
  EXPECT_EQ(Focused()->kind, static_cast<uint32_t>(IxoSettingsWindow::TextField))
      << "focus moved to the search field";
  const Item* analytics = w->FindItem("analytics");
  ASSERT_NE(analytics, nullptr);
  EXPECT_LT(analytics->rect.left, analytics->rect.right) << "the matching row stays";
  const Item* restore = w->FindItem("restoresession");
  EXPECT_TRUE(!restore || restore->rect.right <= restore->rect.left)
      << "rows that do not match have no place";
  EXPECT_EQ(w->FindItem("language"), nullptr) << "a group without a match is gone";
  ASSERT_NE(w->FindItem("clearsearch"), nullptr);
  Shot(L"search");

  // A click on the switch that stayed still works.
  const bool analyticsBefore = coordinator_->preferences().data().analytics_enabled;
  ASSERT_TRUE(ClickItem(*analytics));
  EXPECT_EQ(coordinator_->preferences().data().analytics_enabled, !analyticsBefore);
  EXPECT_EQ(w->search_text(), typed) << "the click kept the search";

  Key(L"Escape");
  EXPECT_TRUE(w->search_text().empty()) << "the first Escape clears the search";
  EXPECT_NE(w->FindItem("language"), nullptr) << "the whole page is back";
  EXPECT_TRUE(IsWindowVisible(w->Hwnd()));
  Key(L"Escape");
  EXPECT_FALSE(IsWindowVisible(w->Hwnd())) << "the next Escape hides the window";
}

// Ctrl+A is no key of the search fields: it selects nothing and types
// nothing, so what follows is added to the text, in the rail search and in
// the shortcuts page's own filter, and Backspace takes one letter.
TEST_F(SettingsWindowInputTest, CtrlASelectsNothingSoTypingAppends) {
  MakeShell();
  OpenFromAppMenu();
  IxoSettingsWindow* w = Settings();
  ASSERT_NE(w, nullptr);
  const struct {
    const char* section;
    const std::wstring& (IxoSettingsWindow::*text)() const;
  } cases[] = {{"general", &IxoSettingsWindow::search_text},
               {"shortcuts", &IxoSettingsWindow::shortcut_search}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    const Item* rail = w->FindItem("section", c.section);
    ASSERT_NE(rail, nullptr);
    ASSERT_TRUE(ClickItem(*rail));
    SetForegroundWindow(w->Hwnd());
    auto typed = [&] { return (w->*c.text)(); };
    ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 40 tab"));
    ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return typed() == L"tab"; }, 15000))
        << WideToUtf8(typed());
    ASSERT_TRUE(ixo_test::RunXdotool(L"key --delay 40 ctrl+a"));
    ASSERT_TRUE(ixo_test::RunXdotool(L"type --delay 40 zo"));
    EXPECT_TRUE(ixo_test::PumpMessagesUntil([&] { return typed() == L"tabzo"; }, 15000))
        << "typing after Ctrl+A appends: " << WideToUtf8(typed());
    ASSERT_TRUE(ixo_test::RunXdotool(L"key --delay 40 ctrl+a BackSpace"));
    EXPECT_TRUE(ixo_test::PumpMessagesUntil([&] { return typed() == L"tabz"; }, 15000))
        << "Backspace takes the last letter: " << WideToUtf8(typed());
    Shot(std::wstring(L"ctrl-a-") + Utf8ToWide(c.section));
  }
}

TEST_F(SettingsWindowInputTest, TheWindowRemembersItsSizeAndClosingOnlyHidesIt) {
  MakeShell();
  OpenFromAppMenu();
  IxoSettingsWindow* w = Settings();
  ASSERT_NE(w, nullptr);
  IxoPreferences& prefs = coordinator_->preferences();
  RECT rect{};

  // Never smaller than 760 x 560.
  SetWindowPos(w->Hwnd(), nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  GetWindowRect(w->Hwnd(), &rect);
  EXPECT_GE(rect.right - rect.left, w->Scale(760));
  EXPECT_GE(rect.bottom - rect.top, w->Scale(560));

  // The end of a resize stores the client size without the caption band.
  SetWindowPos(w->Hwnd(), nullptr, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  SendMessageW(w->Hwnd(), WM_EXITSIZEMOVE, 0, 0);
  RECT client{};
  GetClientRect(w->Hwnd(), &client);
  int width = 0;
  int height = 0;
  ASSERT_TRUE(prefs.SettingsWindowSize(&width, &height));
  EXPECT_EQ(width, MulDiv(client.right, 96, w->dpi()));
  EXPECT_EQ(height, MulDiv(client.bottom, 96, w->dpi()) - 32);
  const int savedWidth = width;
  const int savedHeight = height;

  // Maximized, the window leaves the remembered size alone.
  ShowWindow(w->Hwnd(), SW_MAXIMIZE);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  SendMessageW(w->Hwnd(), WM_EXITSIZEMOVE, 0, 0);
  ASSERT_TRUE(prefs.SettingsWindowSize(&width, &height));
  EXPECT_EQ(width, savedWidth);
  EXPECT_EQ(height, savedHeight);
  ShowWindow(w->Hwnd(), SW_RESTORE);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());

  // The close button hides the window; opening again shows the same page
  // at the same place.
  Key(L"End");
  const int scrolled = w->scroll();
  ASSERT_GT(scrolled, 0);
  GetClientRect(w->Hwnd(), &client);
  const POINT close = Screen(w, client.right - w->Scale(20), w->Scale(16));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(close.x) + L" " +
                                   std::to_wstring(close.y) + L" click 1"));
  ASSERT_TRUE(IsWindow(w->Hwnd()));
  EXPECT_FALSE(IsWindowVisible(w->Hwnd()));
  OpenFromAppMenu();
  ASSERT_EQ(Settings(), w) << "the same window came back";
  EXPECT_TRUE(IsWindowVisible(w->Hwnd()));
  EXPECT_EQ(w->scroll(), scrolled);

  // A new window opens at the remembered size.
  DestroyWindow(w->Hwnd());
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  OpenFromAppMenu();
  IxoSettingsWindow* again = Settings();
  ASSERT_NE(again, nullptr);
  GetClientRect(again->Hwnd(), &client);
  EXPECT_EQ(MulDiv(client.right, 96, again->dpi()), savedWidth);
  EXPECT_EQ(MulDiv(client.bottom, 96, again->dpi()) - 32, savedHeight);
}

TEST_F(SettingsWindowInputTest, TheSliderFollowsADragAndTheArrowKeys) {
  MakeShell();
  IxoPreferences& prefs = coordinator_->preferences();
  prefs.SetLayoutMode(static_cast<IxoShellLayoutMode>(1));
  prefs.SetSidebarTransparency(50);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  OpenFromAppMenu();
  IxoSettingsWindow* w = Settings();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(Find("section", "appearance"), nullptr);
  ASSERT_TRUE(ClickItem(*Find("section", "appearance")));
  ASSERT_NE(Find("sidebartransparency"), nullptr);
  ASSERT_TRUE(ClickItem(*Find("sidebartransparency")));  // scrolled into view and pressed
  const Item slider = *Find("sidebartransparency");
  ASSERT_TRUE(slider.enabled);
  const int width = slider.rect.right - slider.rect.left;
  const int y = (slider.rect.top + slider.rect.bottom) / 2;
  auto at = [&](int x) {
    const POINT p = Screen(w, x, y);
    return std::to_wstring(p.x) + L" " + std::to_wstring(p.y);
  };
  auto percent = [&](int x) {
    return std::clamp(static_cast<int>((x - slider.rect.left) * 100 / width), 0, 100);
  };

  // The press jumps to the pressed place; the drag carries the value along,
  // past the end of the track too, before the button is let go.
  const int from = slider.rect.left + width / 4;
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + at(from) + L" mousedown 1"));
  EXPECT_EQ(prefs.data().sidebar_transparency, percent(from));
  const int middle = slider.rect.left + width * 3 / 5;
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + at(middle)));
  EXPECT_EQ(prefs.data().sidebar_transparency, percent(middle)) << "the value follows the drag";
  Shot(L"slider-drag");
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + at(slider.rect.right + 80)));
  EXPECT_EQ(prefs.data().sidebar_transparency, 100) << "past the track's end the value stops";
  const int released = slider.rect.left + width / 2;
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + at(released) + L" mouseup 1"));
  EXPECT_EQ(prefs.data().sidebar_transparency, percent(released));
  EXPECT_TRUE(SavedIntIs("sidebarTransparency", percent(released)));
  // Once let go, moving the pointer changes nothing.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + at(slider.rect.left + 5)));
  EXPECT_EQ(prefs.data().sidebar_transparency, percent(released));

  // Automation reads the slider by its row title and value.
  const std::vector<Element> elements = ReadAutomation(w);
  const Element* e = ElementOf(elements, "sidebartransparency");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->controlType, 50015L);
  EXPECT_EQ(e->name,
            I18nFormat("settings.a11y.sliderValue",
                       {std::wstring(I18nString("settings.appearance.sidebarTransparency.title")),
                        std::wstring(I18nFormatInteger(percent(released)))}));

  // The press focused the slider: Right and Up nudge it by 5, Left and Down back.
  ASSERT_NE(Focused(), nullptr);
  ASSERT_EQ(Focused()->command, "sidebartransparency");
  Key(L"Right");
  EXPECT_EQ(prefs.data().sidebar_transparency, percent(released) + 5);
  Key(L"Up");
  EXPECT_EQ(prefs.data().sidebar_transparency, percent(released) + 10);
  Key(L"Down");
  Key(L"Left");
  EXPECT_EQ(prefs.data().sidebar_transparency, percent(released));
  ASSERT_NE(Focused(), nullptr);
  EXPECT_EQ(Focused()->command, "sidebartransparency") << "the slider keeps the focus";
  Shot(L"slider-focus");
}

TEST_F(SettingsWindowInputTest, APressReleasedOverAnotherItemActivatesNeither) {
  MakeShell();
  IxoPreferences& prefs = coordinator_->preferences();
  const bool restore = prefs.data().restore_last_session;
  const bool analytics = prefs.data().analytics_enabled;
  OpenFromAppMenu();
  IxoSettingsWindow* w = Settings();
  ASSERT_NE(w, nullptr);
  SetForegroundWindow(w->Hwnd());
  ASSERT_TRUE(ixo_test::WaitForForeground(w->Hwnd()));
  const Item* first = w->FindItem("restoresession");
  const Item* second = w->FindItem("analytics");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const POINT a =
      Screen(w, (first->rect.left + first->rect.right) / 2, (first->rect.top + first->rect.bottom) / 2);
  const POINT b = Screen(w, (second->rect.left + second->rect.right) / 2,
                         (second->rect.top + second->rect.bottom) / 2);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(a.x) + L" " +
                                   std::to_wstring(a.y) + L" mousedown 1"));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(b.x) + L" " +
                                   std::to_wstring(b.y) + L" mouseup 1"));
  EXPECT_EQ(prefs.data().restore_last_session, restore);
  EXPECT_EQ(prefs.data().analytics_enabled, analytics);
  // The press focused the pressed switch without showing the ring.
  ASSERT_NE(Focused(), nullptr);
  EXPECT_EQ(Focused()->command, "restoresession");
  EXPECT_FALSE(w->focus_visible());
  // A press and release on one switch is a click.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(b.x) + L" " +
                                   std::to_wstring(b.y) + L" click 1"));
  EXPECT_EQ(prefs.data().analytics_enabled, !analytics);
  EXPECT_EQ(prefs.data().restore_last_session, restore);
}

}  // namespace
}  // namespace ixo_client
