#include "ixo_window_subclass.h"

#include <iterator>
#include <list>

namespace ixo_client {
namespace {

constexpr wchar_t kChainProperty[] = L"IxoWindowSubclassChain";

struct Subclass {
  IxoSubclassProc proc;
  UINT_PTR id;
  DWORD_PTR data;
  bool removed;
};

// The subclass one running call is in, on that call's stack: a call needs no
// allocation, so the chain's procedure cannot throw.
struct Running {
  std::list<Subclass>::iterator at;
  Running* outer;
};

// A list, so that a subclass set or removed while the chain runs leaves the
// running calls' places valid; removed entries are dropped once no call runs.
struct Chain {
  WNDPROC original = nullptr;
  std::list<Subclass> subclasses;
  // The innermost running call; its outer ones follow.
  Running* running = nullptr;
  int depth = 0;
  bool destroyed = false;
};

Chain* ChainOf(HWND window) noexcept {
  return static_cast<Chain*>(GetPropW(window, kChainProperty));
}

LRESULT CALLBACK ChainProc(HWND window, UINT message, WPARAM wp, LPARAM lp) noexcept;

LRESULT CallFrom(Chain* chain, std::list<Subclass>::iterator at, HWND window, UINT message,
                 WPARAM wp, LPARAM lp) noexcept {
  while (at != chain->subclasses.end() && at->removed) ++at;
  if (at == chain->subclasses.end()) {
    return CallWindowProcW(chain->original, window, message, wp, lp);
  }
  Running call{at, chain->running};
  chain->running = &call;
  const LRESULT result = at->proc(window, message, wp, lp, at->id, at->data);
  chain->running = call.outer;
  return result;
}

// With no call running: drops removed entries, and gives the window its own
// procedure back when none is left and nobody has set another over ours.
void Settle(HWND window, Chain* chain) noexcept {
  if (chain->depth > 0) return;
  if (chain->destroyed) {
    delete chain;
    return;
  }
  chain->subclasses.remove_if([](const Subclass& s) { return s.removed; });
  if (!chain->subclasses.empty()) return;
  if (GetWindowLongPtrW(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&ChainProc)) return;
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(chain->original));
  RemovePropW(window, kChainProperty);
  delete chain;
}

LRESULT CALLBACK ChainProc(HWND window, UINT message, WPARAM wp, LPARAM lp) noexcept {
  // Nothing here can throw: a call allocates nothing and every subclass is
  // noexcept (IxoSubclassProc), so there is no boundary to catch at.
  Chain* chain = ChainOf(window);
  if (!chain) return DefWindowProcW(window, message, wp, lp);
  ++chain->depth;
  const LRESULT result = CallFrom(chain, chain->subclasses.begin(), window, message, wp, lp);
  --chain->depth;
  if (message == WM_NCDESTROY && !chain->destroyed) {
    // The last message: the chain goes with the window, once every call
    // still running on it has returned.
    chain->destroyed = true;
    for (Subclass& s : chain->subclasses) s.removed = true;
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(chain->original));
    RemovePropW(window, kChainProperty);
  }
  Settle(window, chain);
  return result;
}

}  // namespace

bool IxoSetWindowSubclass(HWND window, IxoSubclassProc proc, UINT_PTR id, DWORD_PTR data) {
  if (!window || !proc || !IsWindow(window)) return false;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId()) return false;
  Chain* chain = ChainOf(window);
  if (!chain) {
    chain = new Chain();
    if (!SetPropW(window, kChainProperty, chain)) {
      delete chain;
      return false;
    }
    SetLastError(0);
    const LONG_PTR old =
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ChainProc));
    if (old == 0 && GetLastError() != 0) {
      RemovePropW(window, kChainProperty);
      delete chain;
      return false;
    }
    chain->original = reinterpret_cast<WNDPROC>(old);
  }
  for (Subclass& s : chain->subclasses) {
    if (!s.removed && s.proc == proc && s.id == id) {
      s.data = data;
      return true;
    }
  }
  chain->subclasses.push_front({proc, id, data, false});
  return true;
}

bool IxoRemoveWindowSubclass(HWND window, IxoSubclassProc proc, UINT_PTR id) {
  Chain* chain = window ? ChainOf(window) : nullptr;
  if (!chain) return false;
  for (Subclass& s : chain->subclasses) {
    if (s.removed || s.proc != proc || s.id != id) continue;
    s.removed = true;
    Settle(window, chain);
    return true;
  }
  return false;
}

bool IxoGetWindowSubclass(HWND window, IxoSubclassProc proc, UINT_PTR id, DWORD_PTR* data) {
  Chain* chain = window ? ChainOf(window) : nullptr;
  if (!chain) return false;
  for (const Subclass& s : chain->subclasses) {
    if (s.removed || s.proc != proc || s.id != id) continue;
    if (data) *data = s.data;
    return true;
  }
  return false;
}

LRESULT IxoDefSubclassProc(HWND window, UINT message, WPARAM wp, LPARAM lp) noexcept {
  Chain* chain = window ? ChainOf(window) : nullptr;
  if (!chain) return DefWindowProcW(window, message, wp, lp);
  if (!chain->running) return CallWindowProcW(chain->original, window, message, wp, lp);
  return CallFrom(chain, std::next(chain->running->at), window, message, wp, lp);
}

}  // namespace ixo_client
