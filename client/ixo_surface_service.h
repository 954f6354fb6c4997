// The side-surface coordinator as the client coordinator reaches it: the
// surface registry and flows (IxoSurfaceCoordinator) with the peek and reader
// panels it builds for arriving surface windows. The coordinator's control
// window messages carry no window ids here: the ids wait in queues of this
// object until their message arrives. The reader bridge lives here too: the
// companion's reader messages, reader requests and extraction results pass
// through it. UI thread only.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ixo_reader_bridge.h"
#include "ixo_surface_coordinator.h"
#include "ixo_surface_coordinator_service.h"

namespace ixo_client {

class IxoSurfaceShell;

// One object plays four roles: the client calls it as the coordinator service and the shell as
// ShellSurfaceServices, while the registry and the reader bridge call back into it as their Host.
// The roles share core_, reader_ and host_, so several entries of one role simply lead to a method
// of another, as RestackSurfaces does with RaiseReaderPanels.
class IxoSurfaceService final : public IxoSurfaceCoordinatorService,
                                public IxoSurfaceCoordinator::Host,
                                public ShellSurfaceServices,
                                public IxoReaderBridge::Host {
 public:
  IxoSurfaceService();
  ~IxoSurfaceService() override;
  // The reader bridge, the registry and the reader activity callback are all given this object's
  // address, so a copy would leave them tied to the first one. Deleting the copy operations also
  // keeps the compiler from generating moves.
  IxoSurfaceService(const IxoSurfaceService&) = delete;
  IxoSurfaceService& operator=(const IxoSurfaceService&) = delete;

  // Null until Bind. A second Bind destroys the registry this pointed to, so fetch it anew instead
  // of keeping it.
  IxoSurfaceCoordinator* coordinator() { return core_.get(); }
  IxoReaderBridge& reader() { return reader_; }

  // IxoSurfaceCoordinatorService.
  void Bind(EngineWindowCache* cache, IxoSurfaceCoordinatorService::Host* host) override;
  void SetFramework(ixo_framework::IxoFramework* framework) override;
  size_t SurfaceCount() const override;
  bool HasOpenPeek() const override;
  bool PeekTakesSideButton(HWND window, POINT point) override;
  void RunDeferredForTab(int32_t tab) override;
  void RefreshTabSurface(int32_t tab) override;
  void RunDeferredCloses() override;
  bool DismissPeeksForShell(HWND root, HWND window, POINT point) override;
  bool HasPeekToDismiss(HWND root) const override;
  void ActivatePaneUnderPress(HWND window) override;
  void FocusSidecarUnderPress(HWND window) override;
  void OnReaderArticle(int64_t id, const std::string& json) override;
  void OnReaderContextMenu(ixo_framework::WindowId window, ixo_framework::TabId tab) override;
  // False, with no extraction requested, until the companion has been seen. The reply id doubles
  // as the request number, which is what AnswerReaderRequest later looks up at the host.
  bool ExtractReaderForAgent(ixo_framework::TabId tab, int64_t reply_id) override {
    return reader_.companion_seen() &&
           reader_.RequestExtract(tab, static_cast<int>(reply_id), /*settle=*/true);
  }
  void SplitFromSurface(int64_t id, const std::string& text) override;
  void SetPeekPanelSize(const std::string& size) override;
  void RepositionPeeks() override;
  bool SurfaceOpener(ixo_framework::WindowId window, ixo_framework::WindowId* opener,
                     ixo_framework::TabId* opener_tab) const override;
  // Reader panels and peeks both come in here; whether a reader panel becomes the sidecar is
  // decided at this moment from the registry's pending origin, so that origin has to be set before
  // the window arrives.
  bool AttachSurface(uint8_t kind, ixo_framework::WindowId window, HWND handle,
                     ixo_framework::WindowId opener, ixo_framework::TabId opener_tab,
                     HWND opener_shell) override;
  bool PeekCloseFacts(ixo_framework::WindowId window, std::string* reason,
                      uint64_t* opened_tick) const override;
  bool ReleaseSurfaceWindow(ixo_framework::WindowId window, bool* reselect) override;
  std::vector<ixo_framework::WindowId> TakeSurfacesOver(ixo_framework::WindowId opener) override;
  bool OnSurfaceWindowChanged(ixo_framework::WindowId window,
                              ixo_framework::WindowId* peek_opener) override;
  void ReconcileWindowSurfaces(ixo_framework::WindowId window) override;
  bool OnSurfaceBusy(ixo_framework::WindowId window, int32_t value) override;
  void NoteContentLayoutChanged(int64_t shell_id) override;
  void CloseSurfacesForOrigin(ixo_framework::TabId tab, int kind, const std::string& reason,
                              bool flag) override;
  bool ClosePeekOnPaneNavigation(ixo_framework::WindowId window,
                                 ixo_framework::TabId pane_tab) override;
  void RaiseReaderPanels(int64_t shell_id) override;
  // Applies a style without storing it. SaveReaderStyle is the path that goes through the host's
  // settings first and then applies what those return.
  void SetReaderStyle(const ReaderSettings& style) override { reader_.ApplyStyle(style); }
  void ForgetClosedTab(ixo_framework::TabId tab) override;
  bool SurfacePage(ixo_framework::TabId origin_tab, ixo_framework::WindowId* window,
                   ixo_framework::TabId* tab) const override;
  ixo_framework::WindowId FocusedPeek(HWND root, HWND focus) const override;
  std::map<ixo_framework::TabId, int32_t> SurfaceKindsByTab(
      ixo_framework::WindowId window) const override;
  int64_t ActiveSurfaceId(ixo_framework::WindowId window) const override;
  void* ActiveSurfaceContent(ixo_framework::WindowId window) const override;
  int64_t VisibleSurfaceId(ixo_framework::WindowId window) const override;
  HWND VisibleSurfaceHwnd(ixo_framework::WindowId window) const override;
  std::vector<int64_t> SurfacesOfWindow(ixo_framework::WindowId window) const override;
  bool HandleExtensionMessage(int64_t reply, const std::string& sender, const std::string& type,
                              const std::string& payload) override;
  void ToggleSidecarPane(ixo_framework::TabId tab) override;
  void ToggleSidecar(ixo_framework::TabId tab) override { ToggleSidecarPane(tab); }
  // The shell reaches its services through this pointer, which is the same object and lives
  // exactly as long.
  ShellSurfaceServices* shell_surfaces() override { return this; }

  // ShellSurfaceServices: the side panel is the sidecar, the surface the peek.
  HWND VisiblePanelHwndFor(ixo_framework::WindowId browser) override;
  ixo_framework::WindowId VisiblePanelWindowFor(ixo_framework::WindowId browser) override;
  ixo_framework::WindowId FocusedSurfaceWindow(ixo_framework::WindowId browser) override;
  HWND FocusedSurfaceHwnd(ixo_framework::WindowId browser) override;
  bool DismissSurface(ixo_framework::WindowId surface) override;
  bool TabFavicon(ixo_framework::TabId tab, std::vector<uint8_t>* pixels, int32_t* width,
                  int32_t* height) override;
  bool CloseSurfacesOfTab(ixo_framework::TabId tab) override;
  bool ClosePeekOverPane(ixo_framework::WindowId browser, ixo_framework::TabId tab) override;
  void SurfaceWindowsOf(ixo_framework::WindowId browser,
                        std::vector<ixo_framework::WindowId>* out) override;
  void ToggleReaderView(ixo_framework::TabId tab, const std::string& url,
                        const char* entryPoint) override {
    reader_.ToggleReaderView(tab, url, entryPoint);
  }
  bool IsReaderOfferable(ixo_framework::TabId tab, const std::string& url) override {
    return reader_.IsOfferable(tab, url);
  }
  // A tab counts as a reader in two ways: its address is a reader page, or the bridge holds an
  // active reader view for it while the address is still the article's.
  bool IsReaderTab(ixo_framework::TabId tab, const std::string& url) override {
    return IsReaderPageUrl(url) || reader_.IsActive(tab);
  }
  void RestackSurfaces(int64_t shell_id) override { RaiseReaderPanels(shell_id); }

  // IxoSurfaceCoordinator::Host.
  IxoSurfaceShell* ShellForTab(ixo_framework::TabId tab) override;
  void RefreshShellOfTab(ixo_framework::TabId tab) override;
  int64_t SlotOfWindow(ixo_framework::WindowId window) override;
  // Returns before anything opens or closes: the id waits in its queue until RunDeferredForTab, or
  // RefreshTabSurface for PostCloseSurface, is called. A caller inside a surface's own code is
  // therefore not destroyed under its feet by this call.
  void PostExpandSurface(ixo_framework::WindowId id) override;
  void PostCloseSurface(ixo_framework::WindowId id) override;
  void PostRunDeferred() override;

  // IxoReaderBridge::Host (RefreshShellOfTab is shared with the registry's host).
  bool SendToCompanion(const std::string& type, const std::string& json) override;
  void ReplyToCompanion(int64_t reply, const std::string& json) override;
  ixo_framework::WindowId PresentedWindowOfTab(ixo_framework::TabId tab) override;
  void PanelReaderSurface(ixo_framework::TabId tab) override;
  void CloseReaderSurfaces(ixo_framework::TabId tab) override;
  void SaveReaderStyle(const ReaderSettings& style) override;
  void ShowReaderToast(ixo_framework::TabId tab, const char* text_key) override;
  void Track(const char* module, const char* event, base::DictValue properties) override;
  void DeliverReaderResult(int request, const std::string& json) override;

 private:
  // Answers the waiting reader request with the extraction result.
  void AnswerReaderRequest(int64_t request, const std::string& json);

  // The shell adapter of a shell window, made once per live window.
  std::shared_ptr<IxoSurfaceShell> ShellOf(HWND window);

  // Set by Bind and passed on to each panel that AttachSurface builds.
  EngineWindowCache* cache_ = nullptr;                   // Not owned.
  // Null until Bind. Shell lookups, posted messages, reader replies and tracking all go through
  // it.
  IxoSurfaceCoordinatorService::Host* host_ = nullptr;  // Not owned.
  // May be set before or after Bind. Each panel is built with the value held at the moment it
  // attaches.
  ixo_framework::IxoFramework* framework_ = nullptr;     // Not owned.
  // The destructor resets this explicitly because members die in reverse order of declaration:
  // left to that, the bridge, the shell adapters and the queues below would go before the panels.
  // The pointer is already null while the registry is being destroyed, so guarded calls coming
  // back in during that time do nothing.
  std::unique_ptr<IxoSurfaceCoordinator> core_;
  // Built with a reference to this object while it is still being constructed, and usable before
  // Bind, when host calls that need core_ or host_ have no effect.
  IxoReaderBridge reader_{*this, nullptr};
  // Keyed by window handle, with entries for destroyed windows removed on the next ShellOf call.
  // Shared with the panels, which can outlive the entry.
  std::map<HWND, std::shared_ptr<IxoSurfaceShell>> shells_;
  // Ids waiting for RunDeferredForTab, in the order they were posted. An id may be stale by then,
  // so it is looked up again by number rather than held as a pointer.
  std::deque<ixo_framework::WindowId> expandQueue_;
  // Ids waiting for RefreshTabSurface. Kept apart from expandQueue_ because each queue is drained
  // by its own message.
  std::deque<ixo_framework::WindowId> closeQueue_;
};

}  // namespace ixo_client
