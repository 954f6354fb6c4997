// UI Automation for painted controls: one fragment root per host window and
// one element per hit rectangle (name, control type, automation id, states,
// bounds, navigation, hit testing, focus, Invoke/SelectionItem/Toggle), with
// change events after repaints and disconnection when the host goes away.
// User-interface thread; uiautomationcore.dll is loaded from the system
// directory at run time, and without it nothing here is active.
#pragma once

#include "ixo_window.h"

#include <uiautomationcore.h>

#include <string>
#include <vector>

// Pattern interfaces that the mingw-w64 headers leave out, as published.
MIDL_INTERFACE("54fcb24b-e18e-47a2-b4d3-eccbe77599a2")
IxoInvokeProvider : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};
MIDL_INTERFACE("2acad808-b2d4-452d-a407-91ff1ad167b2")
IxoSelectionItemProvider : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Select() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddToSelection() = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveFromSelection() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsSelected(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SelectionContainer(IRawElementProviderSimple** value) = 0;
};
MIDL_INTERFACE("56d00bd0-c4f4-433c-a836-1a52a57e0892")
IxoToggleProvider : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Toggle() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ToggleState(int* value) = 0;
};
__CRT_UUID_DECL(IxoInvokeProvider, 0x54fcb24b, 0xe18e, 0x47a2, 0xb4, 0xd3, 0xec, 0xcb, 0xe7,
                0x75, 0x99, 0xa2)
__CRT_UUID_DECL(IxoSelectionItemProvider, 0x2acad808, 0xb2d4, 0x452d, 0xa4, 0x07, 0x91, 0xff,
                0x1a, 0xd1, 0x67, 0xb2)
__CRT_UUID_DECL(IxoToggleProvider, 0x56d00bd0, 0xc4f4, 0x433c, 0xa8, 0x36, 0x1a, 0x52, 0xa5,
                0x7e, 0x08, 0x92)

namespace ixo_client {

enum HitRectRole : int {
  kRoleCustom = 0,
  kRoleButton = 1,
  kRoleCheckBox = 2,
  kRoleListItem = 3,
  kRoleTabItem = 4,
  kRoleText = 5,
  kRoleSlider = 6,
  kRoleGroup = 7,
  kRoleImage = 8,
};

struct HitRectSnapshot {
  int id = 0;
  int role = 0;
  std::wstring name;
  bool selected = false;
  bool enabled = true;
  bool indeterminate = false;
};

struct HitRectDiff {
  bool structural = false;
  std::vector<int> names;
  std::vector<int> states;
  std::vector<int> enabled;
  bool empty() const { return !structural && names.empty() && states.empty() && enabled.empty(); }
};

std::vector<HitRectSnapshot> SnapshotHitRects(const std::vector<HitRect>& rects);
HitRectDiff DiffHitRectSnapshots(const std::vector<HitRectSnapshot>& before,
                                 const std::vector<HitRectSnapshot>& after);
long ControlTypeForRole(int role);

LRESULT HitRectAutomationGetObject(IxoWindow* host, WPARAM wParam, LPARAM lParam, bool* handled);
void RefreshHitRectAutomation(IxoWindow* host);
void ReleaseHitRectAutomation(IxoWindow* host);
void NotifyHitRectFocus(IxoWindow* host, int index, bool raise);
int FocusedHitRectIndex(IxoWindow* host);
// Makes every IxoWindow answer WM_GETOBJECT through this provider.
void InstallHitRectAutomation();

// The functions of uiautomationcore.dll the provider calls.
struct UiaFunctions {
  LRESULT(WINAPI* returnRawElementProvider)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*) =
      nullptr;
  HRESULT(WINAPI* hostProviderFromHwnd)(HWND, IRawElementProviderSimple**) = nullptr;
  HRESULT(WINAPI* disconnectProvider)(IRawElementProviderSimple*) = nullptr;
  BOOL(WINAPI* clientsAreListening)() = nullptr;
  HRESULT(WINAPI* raiseStructureChanged)(IRawElementProviderSimple*, int, int*, int) = nullptr;
  HRESULT(WINAPI* raisePropertyChanged)(IRawElementProviderSimple*, PROPERTYID, VARIANT,
                                        VARIANT) = nullptr;
  HRESULT(WINAPI* raiseEvent)(IRawElementProviderSimple*, EVENTID) = nullptr;
  bool available = false;
};

const UiaFunctions& LoadUiAutomation();
// Replaces the loaded functions (tests record events through it); null
// restores the system's.
void SetUiaFunctionsForTesting(const UiaFunctions* functions);
// The root of a host, or null (a new reference is not taken).
IRawElementProviderSimple* FindHitRectAutomationRoot(IxoWindow* host);
// Creates the host's root as a WM_GETOBJECT would, without the system.
IRawElementProviderSimple* EnsureHitRectAutomationRootForTesting(IxoWindow* host);

}  // namespace ixo_client
