/*
 * Answers UI Automation requests for a host window by exposing its painted hit rectangles as a
 * tree: a Root for the window and short-lived Element objects made on demand by MakeElement. A
 * WM_GETOBJECT request creates the Root and puts it in a registry keyed by host. Later refreshes
 * find it there and call Sync, which compares the rectangles with the last snapshot and raises
 * events for the differences. Elements hold a reference to their Root and look their rectangle up
 * again by id on calls that need it. Releasing the host clears the Root's pointers, so objects
 * that clients still hold answer "not available". The registries have no lock and rely on the
 * single-thread rule.
 */
#include "ixo_hit_rect_automation.h"

#include "ixo_logging.h"

#include <oleauto.h>

#include <atomic>
#include <map>
#include <mutex>

namespace ixo_client {

namespace {

constexpr HRESULT kNotAvailable = static_cast<HRESULT>(0x80040201);  // UIA_E_ELEMENTNOTAVAILABLE
constexpr HRESULT kInvalidOperation = static_cast<HRESULT>(0x80131509);  // UIA_E_INVALIDOPERATION
// UseComThreading makes UI Automation follow the COM apartment rules when it calls the provider,
// which matters because the registries and host access below take no lock.
constexpr int kProviderOptions = ProviderOptions_ServerSideProvider | ProviderOptions_UseComThreading;
// The structure change type that tells clients to read all children again, used in place of
// separate added and removed notices.
constexpr int kChildrenInvalidated = 2;
// First entry of an element's runtime id; it asks UI Automation to prefix the id with that of the
// host window, so only uniqueness within one window is needed.
constexpr LONG kUiaAppendRuntimeId = 3;
constexpr LONG kUiaRootObjectId = -25;
constexpr PROPERTYID kControlType = 30003, kName = 30005, kHasFocus = 30008, kFocusable = 30009,
                     kEnabled = 30010, kAutomationId = 30011, kIsControl = 30016,
                     kIsContent = 30017, kOffscreen = 30022, kDescription = 30107,
                     kIsSelected = 30079, kToggleState = 30086;
constexpr PATTERNID kInvokePattern = 10000, kSelectionItemPattern = 10010, kTogglePattern = 10015;
constexpr EVENTID kFocusChanged = 20005;

// Not owned. While it is set, LoadUiAutomation returns this table, so the table must outlive its
// use.
const UiaFunctions* g_override = nullptr;

// The lambda runs once, on first use, and the table and module stay loaded for the life of the
// process. If the library can't be loaded, the pointers stay null and available stays false.
const UiaFunctions& SystemFunctions() {
  static const UiaFunctions* functions = [] {
    auto* f = new UiaFunctions();
    HMODULE module = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module) {
      auto find = [module](const char* name) {
        return reinterpret_cast<void*>(GetProcAddress(module, name));
      };
      f->returnRawElementProvider =
          reinterpret_cast<decltype(f->returnRawElementProvider)>(find("UiaReturnRawElementProvider"));
      f->hostProviderFromHwnd =
          reinterpret_cast<decltype(f->hostProviderFromHwnd)>(find("UiaHostProviderFromHwnd"));
      f->disconnectProvider =
          reinterpret_cast<decltype(f->disconnectProvider)>(find("UiaDisconnectProvider"));
      f->clientsAreListening =
          reinterpret_cast<decltype(f->clientsAreListening)>(find("UiaClientsAreListening"));
      f->raiseStructureChanged = reinterpret_cast<decltype(f->raiseStructureChanged)>(
          find("UiaRaiseStructureChangedEvent"));
      f->raisePropertyChanged = reinterpret_cast<decltype(f->raisePropertyChanged)>(
          find("UiaRaiseAutomationPropertyChangedEvent"));
      f->raiseEvent = reinterpret_cast<decltype(f->raiseEvent)>(find("UiaRaiseAutomationEvent"));
    }
    // Only the three functions needed to serve a request decide availability. The disconnect and
    // event functions may be missing on their own, so callers test those pointers separately.
    f->available = f->clientsAreListening && f->hostProviderFromHwnd && f->returnRawElementProvider;
    return f;
  }();
  return *functions;
}

// Decides both which elements offer the Invoke pattern and which roles Invoke accepts, so the two
// can't drift apart.
bool IsInvokable(int role) {
  return role == kRoleButton || role == kRoleCheckBox || role == kRoleListItem ||
         role == kRoleTabItem;
}

// Expects an initialised VARIANT and hands the new string to the caller, who frees it with
// VariantClear. The length is passed explicitly, so embedded null characters survive.
HRESULT PutBstr(VARIANT* out, const std::wstring& text) {
  out->vt = VT_BSTR;
  out->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!out->bstrVal) {
    // Back to empty, so that a caller clearing the VARIANT after the failure finds no string type
    // without a string.
    out->vt = VT_EMPTY;
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// VARIANT_TRUE is -1 rather than 1, so a C++ bool must not be stored directly.
void PutBool(VARIANT* out, bool value) {
  out->vt = VT_BOOL;
  out->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

// Which rectangle of a host has focus. The id is what identifies it; the index is a first guess
// that may go stale when the list is rebuilt. An index of -1 means the host is known but nothing
// in it is focused.
struct FocusEntry {
  int index = -1;
  int id = 0;
};

// Allocated once and never destroyed, so late calls during process exit don't meet a destroyed
// map. An entry's mere presence also matters: elements report themselves focusable only if their
// host has one.
std::map<IxoWindow*, FocusEntry>& FocusRegistry() {
  static auto* registry = new std::map<IxoWindow*, FocusEntry>();
  return *registry;
}

class Root;
// Holds the creation reference of each Root, from EnsureRoot until ReleaseHitRectAutomation.
// Lookups hand out borrowed pointers.
std::map<IxoWindow*, Root*>& RootRegistry() {
  static auto* registry = new std::map<IxoWindow*, Root*>();
  return *registry;
}

IRawElementProviderFragment* MakeElement(Root* root, int index);

// The provider for the window itself. It can outlive its host, since clients and Elements hold
// references; after Disconnect its host and window are null, and methods that need them must check
// first.
class Root : public IRawElementProviderSimple,
             public IRawElementProviderFragment,
             public IRawElementProviderFragmentRoot {
 public:
  explicit Root(IxoWindow* host) : host_(host), hwnd_(host->Hwnd()) {}
  virtual ~Root() = default;

  IxoWindow* host() const { return host_; }
  HWND hwnd() const { return hwnd_; }
  // Leaves the object alive but detached. Elements reach the host through this Root, so clearing
  // it here detaches them all at once.
  void Disconnect() {
    host_ = nullptr;
    hwnd_ = nullptr;
    snapshot_.clear();
  }
  void Sync();

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // IUnknown must give the same pointer on every query, because COM compares that pointer for
    // identity. With several bases the choice of cast matters, and it goes through
    // IRawElementProviderSimple.
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IRawElementProviderSimple)) {
      *out = static_cast<IRawElementProviderSimple*>(this);
    } else if (iid == __uuidof(IRawElementProviderFragment)) {
      *out = static_cast<IRawElementProviderFragment*>(this);
    } else if (iid == __uuidof(IRawElementProviderFragmentRoot)) {
      *out = static_cast<IRawElementProviderFragmentRoot*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }

  // IRawElementProviderSimple
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* out) override {
    if (!out) return E_INVALIDARG;
    *out = static_cast<ProviderOptions>(kProviderOptions);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID, IUnknown** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // Success with a null result means the pattern isn't supported; the window itself offers none.
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID id, VARIANT* out) override {
    if (!out) return E_INVALIDARG;
    VariantInit(out);
    if (!host_) return kNotAvailable;
    if (id == kDescription) return PutBstr(out, L"Ixo window (hit-rect fragment root)");
    // Other ids leave the VARIANT empty and still succeed, which UI Automation takes as no answer
    // from this provider, leaving the window's host provider to supply the value.
    if (id == kIsControl) PutBool(out, true);
    return S_OK;
  }
  // Ties the Root to the system's own provider for the window, which contributes the standard
  // window properties.
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!host_ || !hwnd_) return kNotAvailable;
    const UiaFunctions& f = LoadUiAutomation();
    if (!f.available) return S_OK;
    return f.hostProviderFromHwnd(hwnd_, out);
  }

  // IRawElementProviderFragment
  HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction,
                                     IRawElementProviderFragment** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!host_) return kNotAvailable;
    const int count = static_cast<int>(host_->HitRects().size());
    // Only the two child directions are answered. Parent and siblings stay null because the system
    // places a fragment root through its window.
    if (count == 0) return S_OK;
    if (direction == NavigateDirection_FirstChild) *out = MakeElement(this, 0);
    if (direction == NavigateDirection_LastChild) *out = MakeElement(this, count - 1);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // A fragment root returns no id of its own; UI Automation derives it from the window.
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* out) override {
    if (!out) return E_INVALIDARG;
    *out = UiaRect{};
    if (!host_ || !hwnd_) return kNotAvailable;
    RECT r{};
    if (!GetWindowRect(hwnd_, &r)) return kNotAvailable;
    *out = UiaRect{double(r.left), double(r.top), double(r.right - r.left), double(r.bottom - r.top)};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFocus() override {
    if (!host_ || !hwnd_) return kNotAvailable;
    if (::GetFocus() != hwnd_) ::SetFocus(hwnd_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) override {
    if (!out) return E_INVALIDARG;
    *out = static_cast<IRawElementProviderFragmentRoot*>(this);
    AddRef();
    return S_OK;
  }

  // IRawElementProviderFragmentRoot
  HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x, double y,
                                                     IRawElementProviderFragment** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!host_ || !hwnd_) return kNotAvailable;
    // UI Automation passes screen coordinates as doubles. They are cut to whole pixels and then
    // converted, since the host's hit test is given client coordinates.
    POINT point{static_cast<LONG>(x), static_cast<LONG>(y)};
    ScreenToClient(hwnd_, &point);
    const int index = host_->HitTest(point);
    // A miss leaves the result null with success, which means the point belongs to the window
    // itself.
    if (index >= 0) *out = MakeElement(this, index);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!host_ || !hwnd_) return kNotAvailable;
    // The remembered rectangle counts as focused only while the window really holds keyboard
    // focus.
    if (::GetFocus() != hwnd_) return S_OK;
    const int index = FocusedHitRectIndex(host_);
    if (index >= 0) *out = MakeElement(this, index);
    return S_OK;
  }

 private:
  // Starts at one for the creator's reference, which the registry takes over.
  std::atomic<ULONG> count_{1};
  IxoWindow* host_;  // Not owned; null once released.
  HWND hwnd_;
  // Copies of the state last seen by Sync; the indexes in a diff refer to positions in this list
  // and in the host's current one.
  std::vector<HitRectSnapshot> snapshot_;
  int generation_ = 0;
  // False until the first Sync, which has nothing to compare with and only records a baseline.
  bool initialised_ = false;

  friend void RaisePropertyChanged(Root* root, int index, PROPERTYID property);
};

// One painted control, identified by its rectangle id and not by its position. A new object is
// made for each request, so two objects may stand for the same control; clients match them by
// runtime id.
class Element : public IRawElementProviderSimple,
                public IRawElementProviderFragment,
                public IxoInvokeProvider,
                public IxoSelectionItemProvider,
                public IxoToggleProvider {
 public:
  // The reference keeps the Root valid for as long as a client holds this element, even after the
  // host has gone.
  Element(Root* root, int index, int id) : root_(root), index_(index), id_(id) { root_->AddRef(); }
  virtual ~Element() { root_->Release(); }

  // The element's hit rectangle, or null; remembers where it was found.
  const HitRect* Resolve() {
    IxoWindow* host = root_->host();
    if (!host) return nullptr;
    const auto& rects = host->HitRects();
    // Tries the remembered position first. For example, id 7 was at index 2 and a rectangle is
    // inserted in front: index 2 now has another id, the search below finds 7 at index 3, and
    // index_ becomes 3. The returned pointer refers into the host's list and must not be kept once
    // that list can change.
    if (index_ >= 0 && index_ < static_cast<int>(rects.size()) && rects[index_].id == id_) {
      return &rects[index_];
    }
    for (size_t i = 0; i < rects.size(); ++i) {
      if (rects[i].id == id_) {
        index_ = static_cast<int>(i);
        return &rects[i];
      }
    }
    return nullptr;
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IRawElementProviderSimple)) {
      *out = static_cast<IRawElementProviderSimple*>(this);
    } else if (iid == __uuidof(IRawElementProviderFragment)) {
      *out = static_cast<IRawElementProviderFragment*>(this);
    } else if (iid == __uuidof(IxoInvokeProvider)) {
      *out = static_cast<IxoInvokeProvider*>(this);
    } else if (iid == __uuidof(IxoSelectionItemProvider)) {
      *out = static_cast<IxoSelectionItemProvider*>(this);
    } else if (iid == __uuidof(IxoToggleProvider)) {
      *out = static_cast<IxoToggleProvider*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    // Deleting the element gives up its Root reference, which may in turn delete a Root already
    // dropped from the registry.
    if (left == 0) delete this;
    return left;
  }

  // IRawElementProviderSimple
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* out) override {
    if (!out) return E_INVALIDARG;
    *out = static_cast<ProviderOptions>(kProviderOptions);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    const HitRect* rect = Resolve();
    if (!rect) return kNotAvailable;
    const int role = rect->role;
    // A role can support more than one pattern: a check box offers Invoke and Toggle, a list item
    // Invoke and SelectionItem. The same object implements them all, so each answer is a cast plus
    // one reference.
    if (pattern == kInvokePattern && IsInvokable(role)) {
      *out = static_cast<IxoInvokeProvider*>(this);
    } else if (pattern == kSelectionItemPattern && (role == kRoleListItem || role == kRoleTabItem)) {
      *out = static_cast<IxoSelectionItemProvider*>(this);
    } else if (pattern == kTogglePattern && role == kRoleCheckBox) {
      *out = static_cast<IxoToggleProvider*>(this);
    }
    if (*out) AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID id, VARIANT* out) override {
    if (!out) return E_INVALIDARG;
    VariantInit(out);
    const HitRect* rect = Resolve();
    if (!rect) return kNotAvailable;
    IxoWindow* host = root_->host();
    HWND hwnd = root_->hwnd();
    const int role = rect->role;
    switch (id) {
      case kControlType:
        out->vt = VT_I4;
        out->lVal = ControlTypeForRole(role);
        return S_OK;
      case kName:
        return PutBstr(out, rect->name);
      case kHasFocus:
        // Comparing with index_ is valid only because Resolve has just brought it up to date.
        PutBool(out, hwnd && ::GetFocus() == hwnd && FocusedHitRectIndex(host) == index_);
        return S_OK;
      case kFocusable:
        // The host must have reported focus through NotifyHitRectFocus at least once, even if only
        // to say that nothing is focused. Text, groups and images never qualify.
        PutBool(out, FocusRegistry().count(host) && rect->enabled && role != kRoleText &&
                         role != kRoleGroup && role != kRoleImage);
        return S_OK;
      case kEnabled:
        PutBool(out, rect->enabled);
        return S_OK;
      case kAutomationId:
        // Built from the id and not the position, so rectangle 7 is "ixo-hit-7" wherever it moves
        // in the list.
        return PutBstr(out, L"ixo-hit-" + std::to_wstring(rect->id));
      case kIsControl:
        PutBool(out, true);
        return S_OK;
      case kIsContent:
        // Groups remain in the control view but are left out of the content view, as they only
        // arrange other controls.
        PutBool(out, role != kRoleGroup);
        return S_OK;
      case kOffscreen: {
        RECT client{};
        if (hwnd) GetClientRect(hwnd, &client);
        RECT overlap{};
        // Merely touching the edge counts as off screen: in an 800 by 600 client area, bounds with
        // top 600 and bottom 630 share no pixel row with it. Without a window the client rectangle
        // stays empty, so the answer is true as well.
        PutBool(out, IsRectEmpty(&rect->bounds) || !IntersectRect(&overlap, &rect->bounds, &client));
        return S_OK;
      }
      case kDescription:
        return PutBstr(out, L"Ixo hit-rect provider");
      default:
        return S_OK;
    }
  }
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // Null because an element is painted and has no window of its own.
    return S_OK;
  }

  // IRawElementProviderFragment
  HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection direction,
                                     IRawElementProviderFragment** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // Called for its side effect too: the sibling steps below count from index_, which has to be
    // current.
    if (!Resolve()) return kNotAvailable;
    const int count = static_cast<int>(root_->host()->HitRects().size());
    switch (direction) {
      case NavigateDirection_Parent:
        *out = static_cast<IRawElementProviderFragment*>(root_);
        // The caller receives its own reference, separate from the one this element holds.
        root_->AddRef();
        break;
      case NavigateDirection_NextSibling:
        if (index_ + 1 < count) *out = MakeElement(root_, index_ + 1);
        break;
      case NavigateDirection_PreviousSibling:
        if (index_ > 0) *out = MakeElement(root_, index_ - 1);
        break;
      default:
        break;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) override {
    if (!out) return E_INVALIDARG;
    *out = SafeArrayCreateVector(VT_I4, 0, 2);
    if (!*out) return E_OUTOFMEMORY;
    // Rectangle 7 yields {3, 7}. Using the id keeps the runtime id stable when the list is
    // reordered.
    LONG values[2] = {kUiaAppendRuntimeId, id_};
    for (LONG i = 0; i < 2; ++i) {
      const HRESULT hr = SafeArrayPutElement(*out, &i, &values[i]);
      if (FAILED(hr)) {
        // On failure the array is destroyed here and the result set back to null, so the caller
        // never gets a half-filled one.
        SafeArrayDestroy(*out);
        *out = nullptr;
        return hr;
      }
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* out) override {
    if (!out) return E_INVALIDARG;
    *out = UiaRect{};
    const HitRect* rect = Resolve();
    if (!rect || !root_->hwnd()) return kNotAvailable;
    POINT origin{0, 0};
    // Bounds are in client coordinates while UI Automation expects screen position plus size. With
    // the client origin at (100, 50), bounds of left 10, top 20, right 60, bottom 40 become x 110,
    // y 70, width 50, height 20.
    ClientToScreen(root_->hwnd(), &origin);
    const RECT& b = rect->bounds;
    *out = UiaRect{double(b.left + origin.x), double(b.top + origin.y), double(b.right - b.left),
                   double(b.bottom - b.top)};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFocus() override {
    HWND hwnd = root_->hwnd();
    if (hwnd && ::GetFocus() != hwnd) ::SetFocus(hwnd);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) override {
    if (!out) return E_INVALIDARG;
    *out = static_cast<IRawElementProviderFragmentRoot*>(root_);
    root_->AddRef();
    return S_OK;
  }

  // Invoke, SelectionItem, Toggle
  HRESULT STDMETHODCALLTYPE Invoke() override {
    const HitRect* rect = Resolve();
    if (!rect) return kNotAvailable;
    // Checked again here because Select and Toggle also end up in this method, and the role may
    // have changed since the client obtained the pattern.
    if (!IsInvokable(rect->role)) return kInvalidOperation;
    // Passes the position that Resolve has just refreshed; an older one could activate a different
    // control.
    return root_->host()->InvokeHitRect(index_) ? S_OK : kInvalidOperation;
  }
  HRESULT STDMETHODCALLTYPE Select() override { return Invoke(); }
  // Selection changes only by activating an item, so adding to or removing from it is refused.
  HRESULT STDMETHODCALLTYPE AddToSelection() override { return kInvalidOperation; }
  HRESULT STDMETHODCALLTYPE RemoveFromSelection() override { return kInvalidOperation; }
  HRESULT STDMETHODCALLTYPE get_IsSelected(BOOL* out) override {
    if (!out) return E_INVALIDARG;
    *out = FALSE;
    const HitRect* rect = Resolve();
    if (!rect) return kNotAvailable;
    *out = rect->selected ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_SelectionContainer(IRawElementProviderSimple** out) override {
    if (!out) return E_INVALIDARG;
    *out = static_cast<IRawElementProviderSimple*>(root_);
    root_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Toggle() override { return Invoke(); }
  HRESULT STDMETHODCALLTYPE get_ToggleState(int* out) override {
    if (!out) return E_INVALIDARG;
    *out = 0;
    const HitRect* rect = Resolve();
    // The states are 0 for off, 1 for on and 2 for indeterminate. Indeterminate is tested first
    // and so wins over selected.
    if (!rect) return kNotAvailable;
    *out = rect->indeterminate ? 2 : (rect->selected ? 1 : 0);
    return S_OK;
  }

 private:
  std::atomic<ULONG> count_{1};
  Root* root_;  // One reference held.
  int index_;
  int id_;
};

// Returns an element whose single reference belongs to the caller, or null when the host is gone
// or the index is out of range. Every pointer it returns is an Element, which the downcasts in
// RaisePropertyChanged and NotifyHitRectFocus depend on.
IRawElementProviderFragment* MakeElement(Root* root, int index) {
  IxoWindow* host = root->host();
  if (!host || index < 0 || index >= static_cast<int>(host->HitRects().size())) return nullptr;
  return static_cast<IRawElementProviderFragment*>(
      new Element(root, index, host->HitRects()[index].id));
}

// Reads the new value through the same GetPropertyValue that clients call. The old value is passed
// as empty, since only the new one is looked up.
void RaisePropertyChanged(Root* root, int index, PROPERTYID property) {
  const UiaFunctions& f = LoadUiAutomation();
  if (!f.raisePropertyChanged || !root->host()) return;
  IRawElementProviderFragment* fragment = MakeElement(root, index);
  if (!fragment) return;
  auto* element = static_cast<Element*>(fragment);
  IRawElementProviderSimple* simple = static_cast<IRawElementProviderSimple*>(element);
  VARIANT before;
  VARIANT after;
  VariantInit(&before);
  VariantInit(&after);
  if (SUCCEEDED(simple->GetPropertyValue(property, &after))) {
    f.raisePropertyChanged(simple, property, before, after);
  }
  VariantClear(&before);
  VariantClear(&after);
  // Drops the creation reference; if a client kept the element during the event, it lives on until
  // that client releases it.
  simple->Release();
}

void Root::Sync() {
  if (!host_) return;
  const int generation = host_->HitRectGeneration();
  // The generation number saves copying and comparing the list on repaints that left the
  // rectangles alone.
  if (initialised_ && generation == generation_) return;
  std::vector<HitRectSnapshot> now = SnapshotHitRects(host_->HitRects());
  const bool was = initialised_;
  HitRectDiff diff;
  if (was) diff = DiffHitRectSnapshots(snapshot_, now);
  // The new state is stored before any event goes out, so a nested Sync caused by a client sees
  // nothing left to report. It is also stored when nobody listens, so a client arriving later
  // isn't sent old changes.
  snapshot_ = std::move(now);
  generation_ = generation;
  initialised_ = true;
  const UiaFunctions& f = LoadUiAutomation();
  // Availability is tested first because it guarantees, for the system table, that the
  // clientsAreListening pointer may be called.
  if (!was || !f.available || !f.clientsAreListening() || diff.empty()) return;
  IRawElementProviderSimple* self = static_cast<IRawElementProviderSimple*>(this);
  // After a structural change positions can't be matched one to one, so a single notice replaces
  // the separate property events.
  if (diff.structural) {
    if (f.raiseStructureChanged) f.raiseStructureChanged(self, kChildrenInvalidated, nullptr, 0);
    return;
  }
  AddRef();  // Events may reach clients that release what they got.
  for (int i : diff.names) RaisePropertyChanged(this, i, kName);
  for (int i : diff.states) {
    // The host is checked on each pass because handling an earlier event may have detached it; an
    // empty list then stands in.
    const auto& rects = host_ ? host_->HitRects() : std::vector<HitRect>();
    const bool checkBox = i < static_cast<int>(rects.size()) && rects[i].role == kRoleCheckBox;
    RaisePropertyChanged(this, i, checkBox ? kToggleState : kIsSelected);
  }
  for (int i : diff.enabled) RaisePropertyChanged(this, i, kEnabled);
  Release();
}

Root* FindRoot(IxoWindow* host) {
  auto it = RootRegistry().find(host);
  return it == RootRegistry().end() ? nullptr : it->second;
}

// Returns a borrowed pointer; the creation reference stays with the registry, so callers must not
// release it.
Root* EnsureRoot(IxoWindow* host) {
  Root* root = FindRoot(host);
  if (!root) {
    root = new Root(host);
    RootRegistry()[host] = root;
  }
  return root;
}

}  // namespace

const UiaFunctions& LoadUiAutomation() { return g_override ? *g_override : SystemFunctions(); }

void SetUiaFunctionsForTesting(const UiaFunctions* functions) { g_override = functions; }

// Gives the UI Automation control type id. kRoleCustom and unknown roles share the default, the
// custom control type.
long ControlTypeForRole(int role) {
  switch (role) {
    case kRoleButton: return 50000;
    case kRoleCheckBox: return 50002;
    case kRoleListItem: return 50007;
    case kRoleTabItem: return 50019;
    case kRoleText: return 50020;
    case kRoleSlider: return 50015;
    case kRoleGroup: return 50026;
    case kRoleImage: return 50006;
    default: return 50025;
  }
}

// Copies the compared fields, including the name text, so the old values remain after the host
// rebuilds its list. Bounds are left out, so a control that only moves raises no event.
std::vector<HitRectSnapshot> SnapshotHitRects(const std::vector<HitRect>& rects) {
  std::vector<HitRectSnapshot> out;
  out.reserve(rects.size());
  for (const HitRect& r : rects) {
    out.push_back({r.id, r.role, r.name, r.selected, r.enabled, r.indeterminate});
  }
  return out;
}

// Compares position by position. Ids {1, 2} against {2, 1} are structural although the same
// controls exist, while a new name at position 1 alone gives names = {1}. One position may appear
// in several lists.
HitRectDiff DiffHitRectSnapshots(const std::vector<HitRectSnapshot>& before,
                                 const std::vector<HitRectSnapshot>& after) {
  HitRectDiff diff;
  if (before.size() != after.size()) {
    diff.structural = true;
    return diff;
  }
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i].id != after[i].id || before[i].role != after[i].role) {
      // Throws away indexes gathered for earlier positions, so a structural result never carries
      // partial lists.
      diff = HitRectDiff();
      diff.structural = true;
      return diff;
    }
    const int index = static_cast<int>(i);
    if (before[i].name != after[i].name) diff.names.push_back(index);
    // Selected and indeterminate share one list, so a check box changing both is reported once.
    if (before[i].selected != after[i].selected || before[i].indeterminate != after[i].indeterminate) {
      diff.states.push_back(index);
    }
    if (before[i].enabled != after[i].enabled) diff.enabled.push_back(index);
  }
  return diff;
}

LRESULT HitRectAutomationGetObject(IxoWindow* host, WPARAM wParam, LPARAM lParam, bool* handled) {
  // The cast keeps the low 32 bits, so the object id compares equal to -25 whether or not the
  // sender sign-extended 0xFFFFFFE7 to 64 bits. Other object ids return 0 with handled untouched.
  if (!host || !host->Hwnd() || static_cast<LONG>(lParam) != kUiaRootObjectId) return 0;
  const UiaFunctions& f = LoadUiAutomation();
  if (!f.available) return 0;
  Root* root = EnsureRoot(host);
  const LRESULT r = f.returnRawElementProvider(host->Hwnd(), wParam, lParam,
                                               static_cast<IRawElementProviderSimple*>(root));
  if (r != 0 && handled) *handled = true;
  return r;
}

void RefreshHitRectAutomation(IxoWindow* host) {
  // Until a client has asked for the window no Root exists, and a repaint costs just this lookup.
  if (Root* root = FindRoot(host)) root->Sync();
}

void ReleaseHitRectAutomation(IxoWindow* host) {
  FocusRegistry().erase(host);
  auto it = RootRegistry().find(host);
  if (it == RootRegistry().end()) return;
  Root* root = it->second;
  // Removed from the registry before the system is told, so a call that re-enters during the
  // disconnect can't find the departing Root.
  RootRegistry().erase(it);
  if (root->host()) {
    const UiaFunctions& f = LoadUiAutomation();
    // The system is told while the Root still has its host; only then are the pointers cleared.
    if (f.disconnectProvider) f.disconnectProvider(static_cast<IRawElementProviderSimple*>(root));
    root->Disconnect();
  }
  // Gives up the registry's reference. The Root is deleted now or when the last client or Element
  // lets go.
  root->Release();
}

// Returns the current position of the focused rectangle, or -1. It follows the id when the list
// shifts but leaves the stored index as it was.
int FocusedHitRectIndex(IxoWindow* host) {
  if (!host) return -1;
  auto it = FocusRegistry().find(host);
  if (it == FocusRegistry().end() || it->second.index < 0) return -1;
  const auto& rects = host->HitRects();
  const FocusEntry& entry = it->second;
  if (entry.index < static_cast<int>(rects.size()) && rects[entry.index].id == entry.id) {
    return entry.index;
  }
  for (size_t i = 0; i < rects.size(); ++i) {
    if (rects[i].id == entry.id) return static_cast<int>(i);
  }
  return -1;
}

void NotifyHitRectFocus(IxoWindow* host, int index, bool raise) {
  if (!host) return;
  // Creates the entry if there is none, and does so even for an index out of range, since its
  // presence is what makes the host's elements focusable.
  FocusEntry& entry = FocusRegistry()[host];
  const auto& rects = host->HitRects();
  if (index < 0 || index >= static_cast<int>(rects.size())) {
    entry.index = -1;
    return;
  }
  // Recorded before the checks below, so later focus queries are right even when no event is
  // raised.
  entry.index = index;
  entry.id = rects[index].id;
  Root* root = FindRoot(host);
  const UiaFunctions& f = LoadUiAutomation();
  if (!raise || !root || !f.raiseEvent || !f.available || !f.clientsAreListening() ||
      ::GetFocus() != host->Hwnd()) {
    return;
  }
  // Sends pending structure and property changes first, so clients know the current tree before
  // they hear which element has focus.
  root->Sync();
  if (IRawElementProviderFragment* element = MakeElement(root, index)) {
    auto* simple = static_cast<IRawElementProviderSimple*>(static_cast<Element*>(element));
    f.raiseEvent(simple, kFocusChanged);
    simple->Release();
  }
}

IRawElementProviderSimple* FindHitRectAutomationRoot(IxoWindow* host) {
  Root* root = FindRoot(host);
  return root ? static_cast<IRawElementProviderSimple*>(root) : nullptr;
}

// The registry keeps the reference, so the caller must not release the result unless it adds one.
IRawElementProviderSimple* EnsureHitRectAutomationRootForTesting(IxoWindow* host) {
  return static_cast<IRawElementProviderSimple*>(EnsureRoot(host));
}

// Connects the three entry points to the window code. Focus isn't among the hooks; it arrives
// through direct calls to NotifyHitRectFocus.
void InstallHitRectAutomation() {
  HitRectAutomationHooks hooks;
  hooks.getObject = &HitRectAutomationGetObject;
  hooks.refresh = &RefreshHitRectAutomation;
  hooks.release = &ReleaseHitRectAutomation;
  SetHitRectAutomationHooks(hooks);
}

}  // namespace ixo_client
