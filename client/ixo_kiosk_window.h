// IxoKioskShell (class "IxoKioskShell"): one engine page on its own in a plain
// top-level window with a slim toolbar: back, the profile badge, the page's
// host, copy link, and a split button that moves the page into a Space. The
// coordinator owns it through the shell table; UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_engine_window_cache.h"
#include "ixo_framed_window.h"
#include "ixo_hosted_shell.h"
#include "ixo_kiosk_window_model.h"
#include "ixo_shell_windows_service.h"
#include "ixo_space_manager.h"

namespace ixo_client {

inline constexpr wchar_t kKioskShellClass[] = L"IxoKioskShell";

// What a kiosk window asks of the coordinator (KioskParams::host).
class IxoKioskHost {
 public:
  virtual ~IxoKioskHost() = default;
  virtual std::vector<SpaceListEntry> SpaceList() = 0;
  // "profile id<TAB>display name" per visible profile.
  virtual std::vector<std::string> ProfileEntries() = 0;
  virtual std::string CurrentSpaceId() = 0;
  virtual std::string FirstOrNewIncognitoSpace() = 0;
  virtual void MoveKioskPageToSpace(ixo_framework::WindowId window, const std::string& space,
                                    const std::string& url) = 0;
  virtual void TrackKioskMove() = 0;
};

enum class KioskToolbarItem : int {
  kNone = -1,
  kBack = 0,
  kExtensions = 1,
  kCopyLink = 2,
  kOpenInSpace = 3,
  kSpaceMenu = 4,
};

class IxoKioskShell final : public IxoFramedWindow, public IxoHostedKiosk {
 public:
  // `host` may be null: no Spaces are offered and no badge shown.
  IxoKioskShell(const KioskParams& params, IxoKioskHost* host);
  ~IxoKioskShell() override;
  IxoKioskShell(const IxoKioskShell&) = delete;
  IxoKioskShell& operator=(const IxoKioskShell&) = delete;

  // IxoHostedKiosk.
  HWND window_handle() const override { return Hwnd(); }
  void SetTargetSpace(const std::string& space_id) override { SetPreferredSpace(space_id); }
  void OnWindowChanged() override { RefreshFromEngine(); }
  std::string PreferredSpaceId() const override { return preferredSpace_; }
  std::string TargetSpaceId() const override { return selectedSpace_; }

  void RefreshFromEngine();
  void SetPreferredSpace(const std::string& space_id);
  void CopyLink();
  // Opens the extensions popover under the extensions button, or closes it.
  void ToggleExtensionsPopover();
  void MoveToSpace(const std::string& space_id);
  // Runs the item's action as a click does.
  void Activate(KioskToolbarItem item);
  KioskToolbarItem ItemAt(POINT client) const;
  KioskToolbarLayout Layout() const;

  const std::wstring& url() const { return url_; }
  const std::wstring& profile_name() const { return profileName_; }
  const std::vector<KioskSpaceEntry>& spaces() const { return spaces_; }
  const std::string& selected_space() const { return selectedSpace_; }
  bool copied() const { return copied_; }
  // The toolbar's regular text font (the system's message font), null before it was made.
  HFONT text_font() const { return textFont_; }

  // IxoWindow / IxoFramedWindow.
  void Paint(HDC dc, const RECT& dirty) override;
  void OnSize(int width, int height) override;
  void OnDpiChanged(int oldDpi) override;
  void OnTimerFired(UINT_PTR id) override;
  void GetFrameStyle(IxoFrameStyle* out) override;
  bool IsInteractiveCaptionPoint(POINT clientPoint) override;
  void OnNonClientHover() override;
  LRESULT OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;

 private:
  const ixo_framework::WindowSnapshot* EngineState(ixo_framework::WindowSnapshot* scratch) const;
  void ReadProfileBadge();
  void RebuildSpaces();
  void MakeFonts();
  void FreeFonts();
  void Measure();
  void PlaceEngineWindow();
  void FocusOnce();
  void ShowSpaceMenu();
  bool SpaceStillListed(const std::string& space_id) const;
  const KioskSpaceEntry* ShownEntry() const;

  ixo_framework::WindowId windowId_;
  HWND engine_;
  ixo_framework::IxoFramework* framework_;  // Not owned.
  EngineWindowCache* cache_;                // Not owned.
  IxoKioskHost* host_;                      // Not owned; may be null.
  bool incognito_;
  std::wstring title_;
  std::wstring url_;
  bool canGoBack_ = false;
  std::wstring profileName_;
  std::vector<KioskSpaceEntry> spaces_;
  std::string selectedSpace_;
  std::string preferredSpace_;
  bool copied_ = false;
  UINT_PTR copyTimer_ = 0;
  bool focusedOnce_ = false;
  uint64_t lastMoveAt_ = 0;
  KioskToolbarItem hover_ = KioskToolbarItem::kNone;
  // The system's message font at 13 DIP, regular and semibold, and the icon
  // font at 12 DIP, for fontsDpi_.
  HFONT textFont_ = nullptr;
  HFONT semiboldFont_ = nullptr;
  HFONT iconFont_ = nullptr;
  int fontsDpi_ = 0;
  int profileNameWidth_ = 0;
  int openLabelWidth_ = 0;
  int spaceNameWidth_ = 0;
};

// The product's shell windows and kiosk windows.
class IxoBuiltInShellWindows final : public IxoShellWindowsService {
 public:
  std::unique_ptr<IxoHostedShell> CreateShellWindow(const ShellWindowParams& params) override {
    return CreateIxoShellWindow(params);
  }
  std::unique_ptr<IxoHostedKiosk> CreateKiosk(const KioskParams& params) override {
    return std::make_unique<IxoKioskShell>(params, params.host);
  }
};

}  // namespace ixo_client
