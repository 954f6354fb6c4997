#include "ixo_hit_rect_automation.h"
#include "ixo_popover.h"
#include "ixo_window_toolkit_services.h"

#include <gtest/gtest.h>

#include <oleauto.h>

#include <string>
#include <vector>

namespace ixo_client {
namespace {

constexpr HRESULT kNotAvailable = static_cast<HRESULT>(0x80040201);
constexpr HRESULT kInvalidOperation = static_cast<HRESULT>(0x80131509);

class TestHost : public IxoWindow {
 public:
  struct Rect {
    RECT bounds;
    int id;
    const wchar_t* name;
    int role;
    bool selected = false;
    bool enabled = true;
    bool indeterminate = false;
  };
  TestHost() {
    WindowClassSpec spec;
    spec.className = L"IxoAutomationTestHost";
    Create(spec, 0, WS_POPUP | WS_VISIBLE, RECT{200, 150, 500, 350}, nullptr, L"host");
  }
  void SetRects(const std::vector<Rect>& rects) {
    ClearHitRects();
    for (const Rect& r : rects) {
      AddHitRect(r.bounds, r.id, r.name, r.role, r.selected, r.enabled, r.indeterminate);
    }
  }
  ~TestHost() override { Destroy(); }
  void Paint(HDC, const RECT&) override {}
  bool InvokeHitRect(int index) override {
    invoked.push_back(index);
    return true;
  }
  std::vector<int> invoked;
};

// Events the provider raises, recorded instead of sent to the system.
struct Recorder {
  static Recorder* current;
  std::vector<PROPERTYID> properties;
  std::vector<std::wstring> names;
  int structural = 0;
  std::vector<EVENTID> events;
  int disconnects = 0;
  UiaFunctions functions;

  Recorder() {
    current = this;
    functions.clientsAreListening = [] () -> BOOL WINAPI { return TRUE; };
    functions.returnRawElementProvider = [](HWND, WPARAM, LPARAM, IRawElementProviderSimple*)
        -> LRESULT WINAPI { return 0; };
    functions.hostProviderFromHwnd = [](HWND, IRawElementProviderSimple** out) -> HRESULT WINAPI {
      *out = nullptr;
      return S_OK;
    };
    functions.disconnectProvider = [](IRawElementProviderSimple*) -> HRESULT WINAPI {
      ++current->disconnects;
      return S_OK;
    };
    functions.raiseStructureChanged = [](IRawElementProviderSimple*, int type, int*, int)
        -> HRESULT WINAPI {
      EXPECT_EQ(type, 2);
      ++current->structural;
      return S_OK;
    };
    functions.raisePropertyChanged = [](IRawElementProviderSimple*, PROPERTYID id, VARIANT before,
                                        VARIANT after) -> HRESULT WINAPI {
      EXPECT_EQ(before.vt, VT_EMPTY);
      current->properties.push_back(id);
      current->names.push_back(after.vt == VT_BSTR ? after.bstrVal : L"");
      return S_OK;
    };
    functions.raiseEvent = [](IRawElementProviderSimple*, EVENTID id) -> HRESULT WINAPI {
      current->events.push_back(id);
      return S_OK;
    };
    functions.available = true;
    SetUiaFunctionsForTesting(&functions);
  }
  ~Recorder() {
    SetUiaFunctionsForTesting(nullptr);
    current = nullptr;
  }
};
Recorder* Recorder::current = nullptr;

std::wstring StringProperty(IRawElementProviderSimple* p, PROPERTYID id) {
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(p->GetPropertyValue(id, &v), S_OK);
  std::wstring out = v.vt == VT_BSTR ? v.bstrVal : L"<not a string>";
  VariantClear(&v);
  return out;
}

VARIANT Property(IRawElementProviderSimple* p, PROPERTYID id) {
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(p->GetPropertyValue(id, &v), S_OK);
  return v;
}

IRawElementProviderSimple* AsSimple(IRawElementProviderFragment* f) {
  IRawElementProviderSimple* s = nullptr;
  if (f) f->QueryInterface(__uuidof(IRawElementProviderSimple), reinterpret_cast<void**>(&s));
  return s;
}

class IxoAutomationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host_.Hwnd());
    host_.SetRects({{{10, 10, 60, 40}, 7, L"Back", kRoleButton},
                    {{70, 10, 120, 40}, 8, L"Wrap", kRoleCheckBox, true},
                    {{130, 10, 180, 40}, 9, L"Tab", kRoleTabItem},
                    {{190, 10, 240, 40}, 10, L"Off", kRoleButton, false, false},
                    {{10, 50, 60, 80}, 11, L"Label", kRoleText},
                    {{0, 500, 10, 510}, 12, L"Hidden", kRoleGroup}});
    root_ = EnsureHitRectAutomationRootForTesting(&host_);
    ASSERT_TRUE(root_);
    root_->QueryInterface(__uuidof(IRawElementProviderFragment), reinterpret_cast<void**>(&rootFragment_));
  }
  void TearDown() override {
    if (rootFragment_) rootFragment_->Release();
    ReleaseHitRectAutomation(&host_);
  }
  IRawElementProviderFragment* Child(int index) {
    IRawElementProviderFragment* f = nullptr;
    rootFragment_->Navigate(NavigateDirection_FirstChild, &f);
    for (int i = 0; i < index && f; ++i) {
      IRawElementProviderFragment* next = nullptr;
      f->Navigate(NavigateDirection_NextSibling, &next);
      f->Release();
      f = next;
    }
    return f;
  }

  Recorder recorder_;
  TestHost host_;
  IRawElementProviderSimple* root_ = nullptr;
  IRawElementProviderFragment* rootFragment_ = nullptr;
};

TEST(IxoAutomationDiffTest, DiffTable) {
  std::vector<HitRectSnapshot> base = {{1, 1, L"a", false, true, false},
                                       {2, 2, L"b", false, true, false}};
  auto changed = base;
  EXPECT_TRUE(DiffHitRectSnapshots(base, changed).empty());
  changed[1].name = L"bb";
  changed[0].selected = true;
  changed[1].enabled = false;
  HitRectDiff diff = DiffHitRectSnapshots(base, changed);
  EXPECT_FALSE(diff.structural);
  EXPECT_EQ(diff.names, std::vector<int>{1});
  EXPECT_EQ(diff.states, std::vector<int>{0});
  EXPECT_EQ(diff.enabled, std::vector<int>{1});
  auto swapped = base;
  std::swap(swapped[0], swapped[1]);
  EXPECT_TRUE(DiffHitRectSnapshots(base, swapped).structural);
  auto role = base;
  role[0].role = 3;
  EXPECT_TRUE(DiffHitRectSnapshots(base, role).structural);
  EXPECT_TRUE(DiffHitRectSnapshots(base, {base[0]}).structural);
  auto indeterminate = base;
  indeterminate[1].indeterminate = true;
  EXPECT_EQ(DiffHitRectSnapshots(base, indeterminate).states, std::vector<int>{1});
}

TEST(IxoAutomationDiffTest, ControlTypesOfRoles) {
  const long expected[] = {50025, 50000, 50002, 50007, 50019, 50020, 50015, 50026, 50006, 50025};
  for (int role = 0; role <= 9; ++role) EXPECT_EQ(ControlTypeForRole(role), expected[role]) << role;
}

TEST_F(IxoAutomationTest, RootDescribesItselfAndNavigatesToFirstAndLastChild) {
  ProviderOptions options{};
  ASSERT_EQ(root_->get_ProviderOptions(&options), S_OK);
  EXPECT_EQ(static_cast<int>(options), 34);
  EXPECT_EQ(StringProperty(root_, 30107), L"Ixo window (hit-rect fragment root)");
  VARIANT other = Property(root_, 30005);
  EXPECT_EQ(other.vt, VT_EMPTY);
  EXPECT_EQ(root_->GetPropertyValue(30005, nullptr), E_INVALIDARG);
  IRawElementProviderFragment* first = nullptr;
  ASSERT_EQ(rootFragment_->Navigate(NavigateDirection_FirstChild, &first), S_OK);
  IRawElementProviderSimple* s = AsSimple(first);
  EXPECT_EQ(StringProperty(s, 30011), L"ixo-hit-7");
  s->Release();
  first->Release();
  IRawElementProviderFragment* last = nullptr;
  ASSERT_EQ(rootFragment_->Navigate(NavigateDirection_LastChild, &last), S_OK);
  s = AsSimple(last);
  EXPECT_EQ(StringProperty(s, 30011), L"ixo-hit-12");
  s->Release();
  last->Release();
  IRawElementProviderFragment* parent = reinterpret_cast<IRawElementProviderFragment*>(1);
  EXPECT_EQ(rootFragment_->Navigate(NavigateDirection_Parent, &parent), S_OK);
  EXPECT_EQ(parent, nullptr);
}

TEST_F(IxoAutomationTest, ElementPropertiesPatternsAndRuntimeId) {
  IRawElementProviderFragment* f = Child(1);  // the checkbox, selected
  ASSERT_TRUE(f);
  IRawElementProviderSimple* s = AsSimple(f);
  VARIANT type = Property(s, 30003);
  EXPECT_EQ(type.vt, VT_I4);
  EXPECT_EQ(type.lVal, 50002);
  EXPECT_EQ(StringProperty(s, 30005), L"Wrap");
  EXPECT_EQ(StringProperty(s, 30107), L"Ixo hit-rect provider");
  VARIANT offscreen = Property(s, 30022);
  EXPECT_EQ(offscreen.boolVal, VARIANT_FALSE);
  IUnknown* toggle = nullptr;
  ASSERT_EQ(s->GetPatternProvider(10015, &toggle), S_OK);
  ASSERT_TRUE(toggle);
  IUnknown* selection = nullptr;
  ASSERT_EQ(s->GetPatternProvider(10010, &selection), S_OK);
  EXPECT_EQ(selection, nullptr);
  toggle->Release();

  SAFEARRAY* id = nullptr;
  ASSERT_EQ(f->GetRuntimeId(&id), S_OK);
  LONG values[2] = {0, 0};
  for (LONG i = 0; i < 2; ++i) SafeArrayGetElement(id, &i, &values[i]);
  EXPECT_EQ(values[0], 3);
  EXPECT_EQ(values[1], 8);
  SafeArrayDestroy(id);

  UiaRect bounds{};
  ASSERT_EQ(f->get_BoundingRectangle(&bounds), S_OK);
  POINT origin{0, 0};
  ClientToScreen(host_.Hwnd(), &origin);
  EXPECT_EQ(bounds.left, 70 + origin.x);
  EXPECT_EQ(bounds.top, 10 + origin.y);
  EXPECT_EQ(bounds.width, 50);
  s->Release();
  f->Release();

  IRawElementProviderFragment* hidden = Child(5);
  s = AsSimple(hidden);
  EXPECT_EQ(Property(s, 30022).boolVal, VARIANT_TRUE);
  EXPECT_EQ(Property(s, 30017).boolVal, VARIANT_FALSE);  // groups are not content
  IUnknown* none = nullptr;
  EXPECT_EQ(s->GetPatternProvider(10000, &none), S_OK);
  EXPECT_EQ(none, nullptr);
  s->Release();
  hidden->Release();
}

TEST_F(IxoAutomationTest, InvokeClicksOnlyRolesWithThePattern) {
  IRawElementProviderFragment* button = Child(0);
  IRawElementProviderSimple* s = AsSimple(button);
  IUnknown* pattern = nullptr;
  ASSERT_EQ(s->GetPatternProvider(10000, &pattern), S_OK);
  ASSERT_TRUE(pattern);
  IxoInvokeProvider* invoke = nullptr;
  ASSERT_EQ(pattern->QueryInterface(__uuidof(IxoInvokeProvider), reinterpret_cast<void**>(&invoke)),
            S_OK);
  EXPECT_EQ(invoke->Invoke(), S_OK);
  EXPECT_EQ(host_.invoked, std::vector<int>{0});
  invoke->Release();
  pattern->Release();
  s->Release();
  button->Release();

  IRawElementProviderFragment* text = Child(4);
  IxoInvokeProvider* textInvoke = nullptr;
  ASSERT_EQ(text->QueryInterface(__uuidof(IxoInvokeProvider), reinterpret_cast<void**>(&textInvoke)),
            S_OK);
  EXPECT_EQ(textInvoke->Invoke(), kInvalidOperation);
  EXPECT_EQ(host_.invoked, std::vector<int>{0});
  textInvoke->Release();
  text->Release();

  IRawElementProviderFragment* box = Child(1);
  IxoToggleProvider* toggle = nullptr;
  ASSERT_EQ(box->QueryInterface(__uuidof(IxoToggleProvider), reinterpret_cast<void**>(&toggle)), S_OK);
  int state = -1;
  EXPECT_EQ(toggle->get_ToggleState(&state), S_OK);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(toggle->Toggle(), S_OK);
  EXPECT_EQ(host_.invoked, (std::vector<int>{0, 1}));
  toggle->Release();
  box->Release();
}

TEST_F(IxoAutomationTest, HitTestingSkipsDisabledRectsAndEmptySpace) {
  POINT origin{0, 0};
  ClientToScreen(host_.Hwnd(), &origin);
  IRawElementProviderFragmentRoot* fr = nullptr;
  root_->QueryInterface(__uuidof(IRawElementProviderFragmentRoot), reinterpret_cast<void**>(&fr));
  ASSERT_TRUE(fr);
  IRawElementProviderFragment* hit = nullptr;
  ASSERT_EQ(fr->ElementProviderFromPoint(origin.x + 135.7, origin.y + 20.2, &hit), S_OK);
  ASSERT_TRUE(hit);
  IRawElementProviderSimple* s = AsSimple(hit);
  EXPECT_EQ(StringProperty(s, 30011), L"ixo-hit-9");
  s->Release();
  hit->Release();
  EXPECT_EQ(fr->ElementProviderFromPoint(origin.x + 200, origin.y + 20, &hit), S_OK);  // disabled
  EXPECT_EQ(hit, nullptr);
  EXPECT_EQ(fr->ElementProviderFromPoint(origin.x + 290, origin.y + 190, &hit), S_OK);
  EXPECT_EQ(hit, nullptr);
  fr->Release();
}

TEST_F(IxoAutomationTest, ElementsFollowTheirIdAndVanishWithIt) {
  IRawElementProviderFragment* f = Child(2);  // id 9
  IRawElementProviderSimple* s = AsSimple(f);
  host_.SetRects({{{0, 0, 5, 5}, 9, L"Moved", kRoleTabItem}, {{0, 0, 5, 5}, 9, L"Twin", kRoleTabItem}});
  EXPECT_EQ(StringProperty(s, 30005), L"Moved");
  host_.SetRects({{{0, 0, 5, 5}, 1, L"Other", kRoleButton}});
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(s->GetPropertyValue(30005, &v), kNotAvailable);
  SAFEARRAY* id = nullptr;
  EXPECT_EQ(f->GetRuntimeId(&id), S_OK);  // identity still answers
  SafeArrayDestroy(id);
  s->Release();
  f->Release();
}

TEST_F(IxoAutomationTest, RepaintsRaiseOnlyWhatChanged) {
  RefreshHitRectAutomation(&host_);  // first sync only records
  EXPECT_EQ(recorder_.structural, 0);
  EXPECT_TRUE(recorder_.properties.empty());
  std::vector<TestHost::Rect> rects = {{{10, 10, 60, 40}, 7, L"Back", kRoleButton},
                                       {{70, 10, 120, 40}, 8, L"Wrap", kRoleCheckBox, true},
                                       {{130, 10, 180, 40}, 9, L"Tab", kRoleTabItem},
                                       {{190, 10, 240, 40}, 10, L"Off", kRoleButton, false, false},
                                       {{10, 50, 60, 80}, 11, L"Label", kRoleText},
                                       {{0, 500, 10, 510}, 12, L"Hidden", kRoleGroup}};
  host_.SetRects(rects);
  RefreshHitRectAutomation(&host_);
  EXPECT_EQ(recorder_.structural, 0);
  EXPECT_TRUE(recorder_.properties.empty());

  rects[0].name = L"Back home";
  rects[1].selected = false;
  rects[2].selected = true;
  rects[3].enabled = true;
  host_.SetRects(rects);
  RefreshHitRectAutomation(&host_);
  EXPECT_EQ(recorder_.properties, (std::vector<PROPERTYID>{30005, 30086, 30079, 30010}));
  EXPECT_EQ(recorder_.names[0], L"Back home");

  std::swap(rects[0], rects[1]);
  host_.SetRects(rects);
  RefreshHitRectAutomation(&host_);
  EXPECT_EQ(recorder_.structural, 1);
  EXPECT_EQ(recorder_.properties.size(), 4u);
}

TEST_F(IxoAutomationTest, FocusIsRecordedFollowedAndAnnounced) {
  EXPECT_EQ(FocusedHitRectIndex(&host_), -1);
  SetForegroundWindow(host_.Hwnd());
  SetFocus(host_.Hwnd());
  ASSERT_EQ(GetFocus(), host_.Hwnd());
  NotifyHitRectFocus(&host_, 2, /*raise=*/false);
  EXPECT_TRUE(recorder_.events.empty());
  NotifyHitRectFocus(&host_, 2, /*raise=*/true);
  EXPECT_EQ(FocusedHitRectIndex(&host_), 2);
  EXPECT_EQ(recorder_.events, std::vector<EVENTID>{20005});
  IRawElementProviderFragmentRoot* fr = nullptr;
  root_->QueryInterface(__uuidof(IRawElementProviderFragmentRoot), reinterpret_cast<void**>(&fr));
  IRawElementProviderFragment* focused = nullptr;
  ASSERT_EQ(fr->GetFocus(&focused), S_OK);
  ASSERT_TRUE(focused);
  IRawElementProviderSimple* s = AsSimple(focused);
  EXPECT_EQ(StringProperty(s, 30011), L"ixo-hit-9");
  EXPECT_EQ(Property(s, 30008).boolVal, VARIANT_TRUE);
  EXPECT_EQ(Property(s, 30009).boolVal, VARIANT_TRUE);
  s->Release();
  focused->Release();
  fr->Release();
  host_.SetRects({{{0, 0, 5, 5}, 1, L"x", kRoleButton}, {{0, 0, 5, 5}, 9, L"Tab", kRoleTabItem}});
  EXPECT_EQ(FocusedHitRectIndex(&host_), 1);
  NotifyHitRectFocus(&host_, 99, false);
  EXPECT_EQ(FocusedHitRectIndex(&host_), -1);
}

TEST(IxoAutomationLifetimeTest, ReleasedHostDisconnectsAndProvidersAnswerNotAvailable) {
  Recorder recorder;
  IRawElementProviderSimple* root = nullptr;
  IRawElementProviderFragment* element = nullptr;
  {
    TestHost host;
    host.SetRects({{{0, 0, 5, 5}, 1, L"x", kRoleButton}});
    root = EnsureHitRectAutomationRootForTesting(&host);
    root->AddRef();  // a client's reference
    IRawElementProviderFragment* fragment = nullptr;
    root->QueryInterface(__uuidof(IRawElementProviderFragment), reinterpret_cast<void**>(&fragment));
    fragment->Navigate(NavigateDirection_FirstChild, &element);
    fragment->Release();
    ASSERT_TRUE(element);
    ReleaseHitRectAutomation(&host);
    EXPECT_EQ(FindHitRectAutomationRoot(&host), nullptr);
  }
  EXPECT_EQ(recorder.disconnects, 1);
  VARIANT v;
  VariantInit(&v);
  EXPECT_EQ(root->GetPropertyValue(30107, &v), kNotAvailable);
  IRawElementProviderSimple* s = AsSimple(element);
  EXPECT_EQ(s->GetPropertyValue(30005, &v), kNotAvailable);
  s->Release();
  EXPECT_EQ(element->Release(), 0u);
  EXPECT_EQ(root->Release(), 0u);
}

TEST(IxoAutomationSystemTest, WindowObjectRequestsReachTheProviderWhenTheSystemHasIt) {
  InstallHitRectAutomation();
  TestHost host;
  host.SetRects({{{0, 0, 5, 5}, 1, L"x", kRoleButton}});
  const LRESULT other = SendMessageW(host.Hwnd(), WM_GETOBJECT, 0, OBJID_CLIENT);
  (void)other;
  EXPECT_EQ(FindHitRectAutomationRoot(&host), nullptr);  // only the UIA root id is ours
  SendMessageW(host.Hwnd(), WM_GETOBJECT, 0, static_cast<LPARAM>(-25));
  const bool available = LoadUiAutomation().available;
  EXPECT_EQ(FindHitRectAutomationRoot(&host) != nullptr, available);
  DestroyWindow(host.Hwnd());  // the window's teardown releases the root
  EXPECT_EQ(FindHitRectAutomationRoot(&host), nullptr);
  SetHitRectAutomationHooks(HitRectAutomationHooks());
}

TEST(IxoAutomationSystemTest, TheLibrarysToolkitConnectsPaintedControlsToAutomation) {
  SetHitRectAutomationHooks(HitRectAutomationHooks());
  IxoBuiltInWindowToolkit toolkit;
  TestHost host;
  host.SetRects({{{0, 0, 5, 5}, 1, L"x", kRoleButton}});
  SendMessageW(host.Hwnd(), WM_GETOBJECT, 0, static_cast<LPARAM>(-25));
  EXPECT_EQ(FindHitRectAutomationRoot(&host) != nullptr, LoadUiAutomation().available);
  DestroyWindow(host.Hwnd());
  SetHitRectAutomationHooks(HitRectAutomationHooks());
  SetPopoverEffects(PopoverEffects());
}

TEST(IxoAutomationLifetimeTest, WindowsWithoutARootOnlyRecordFocus) {
  Recorder recorder;
  TestHost host;
  host.SetRects({{{0, 0, 5, 5}, 1, L"x", kRoleButton}});
  RefreshHitRectAutomation(&host);
  NotifyHitRectFocus(&host, 0, true);
  EXPECT_EQ(FocusedHitRectIndex(&host), 0);
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_EQ(FindHitRectAutomationRoot(&host), nullptr);
  ReleaseHitRectAutomation(&host);
}

}  // namespace
}  // namespace ixo_client
