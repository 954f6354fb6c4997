// IxoSyncSetupWindow: the window in which the user sets up end-to-end
// encrypted sync on this device, one page at a time: the first device's
// recovery code shown and typed back, joining by approval or by recovery
// code, pairing local profiles with the account's, and removing this device
// when setup cannot go on. At most one exists; it deletes itself with its
// window. The coordinator opens and closes it and answers its Host. Agents
// read and drive it through its automation state and actions. User-interface
// thread only; a failed creation shows nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ixo_framed_window.h"
#include "ixo_sync_setup_layout.h"
#include "ixo_sync_setup_pairing.h"
#include "ixo_sync_setup_service.h"

namespace ixo_client {

// "working", "introduction", ... as the automation state names pages;
// "unknown" outside them.
const char* SyncSetupPageName(int page);
// The two pages with the recovery-code field.
bool IsRecoveryCodeEntryPage(int page);
// The help page for a forgotten recovery code in the given locale.
std::wstring RecoveryHelpAddress(const std::string& locale);
// The countdown text value "m:ss" for milliseconds left (never negative).
std::wstring CountdownText(int64_t remainingMs);

class IxoSyncSetupWindow final : public IxoFramedWindow {
 public:
  class Host {
   public:
    virtual ~Host() = default;
    virtual IxoSyncSetupService* KeyService() = 0;
    virtual void CreateProfile(const std::string& name) = 0;
    virtual bool ProfileNameTaken(const std::string& name) = 0;
    virtual void OnSetupWindowClosed() = 0;
  };

  enum Page : int32_t {
    working = 0,
    introduction = 1,
    showingRecoveryCode = 2,
    chooseJoinMethod = 3,
    waitingForApproval = 4,
    enteringRecoveryCode = 5,
    confirmingRecoveryCode = 6,
    joinDenied = 7,
    joinExpired = 8,
    error = 9,
    profiles = 10,
    submitting = 11,
  };

  static constexpr UINT kMsgRunAction = WM_APP + 0x51;
  static constexpr int kFieldId = 101;

  explicit IxoSyncSetupWindow(Host* host);
  ~IxoSyncSetupWindow() override;

  bool Create(HWND owner);
  void BeginSetup();
  // Clears busy and destroys the window, whatever page it shows.
  void ForceClose();
  void OnProfileCreated(const std::string& name, const std::string& profile_id);

  std::wstring PageTitle() const;
  std::wstring PageBody() const;
  std::string AutomationStateJson() const;
  std::string RunAutomationAction(const std::string& action, const std::string& value);

  // What tests and the verbs read.
  Page page() const { return page_; }
  bool busy() const { return busy_; }
  bool CanClose() const;
  const std::vector<SetupButton>& buttons() const { return layout_.buttons; }
  const std::vector<ProfileRow>& rows() const { return layout_.rows; }
  const SetupButton* FindButton(int action) const;
  HWND recovery_code_field() const { return field_; }
  int focus_id() const { return focusId_; }
  const std::wstring& input_error() const { return inputError_; }
  const RECT& code_box() const { return layout_.codeBox; }
  const RECT& body_rect() const { return layout_.body; }
  const std::wstring& note_text() const { return layout_.noteText; }
  std::wstring ReadRecoveryCodeField() const;

 protected:
  void Paint(HDC dc, const RECT& dirty) override;
  void OnDpiChanged(int oldDpi) override;
  void OnHoverChanged(int newIndex, int oldIndex) override;
  void OnLButtonUp(int hitIndex, POINT point) override;
  bool OnKeyDown(UINT virtualKey) override;
  void OnEscape() override;
  void OnEnter() override;
  void OnTimerFired(UINT_PTR id) override;
  void OnDestroy() override;
  void OnFrameStyleChanged() override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) noexcept override;
  LRESULT OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;

 private:
  friend LRESULT CALLBACK SyncSetupFieldProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR,
                                             DWORD_PTR) noexcept;

  IxoSyncSetupService* Service() const { return host_ ? host_->KeyService() : nullptr; }
  void SetPage(Page page);
  // The service, with `working` shown; without one the window is destroyed.
  IxoSyncSetupService* ServiceForWorkingPage(bool removal_offered);
  void Relayout();
  void RunAction(int actionId);
  void CancelPendingJoin();
  void MoveKeyboardFocus(bool backward);
  void ClearFocusRing();
  void CloseIfAllowed();

  // Flows.
  void StartBootstrap();
  void StartJoinRequest();
  void Poll();
  void SubmitRecoveryCode();
  void LoadPairing();
  void ApplyDecisions();
  void RemoveThisDevice();
  void ResetSync();
  void RunRemoval(bool reset);
  void ContinueProfiles();
  void CreateNextProfile();
  void ChooseLocalMatch(int l);
  void ChooseRemoteAction(int r);
  void CopyRecoveryCode();

  // Completions.
  void OnSetupRoute(SyncSetupRoute route, const keys::KeyStatus& status);
  void OnBootstrapped(const keys::KeyStatus& status, const std::string& code);
  void OnJoinRequested(const keys::KeyStatus& status, const keys::JoinTicket& ticket);
  void OnPolled(const keys::KeyStatus& status, const keys::JoinPoll& poll);
  void OnRecoveryJoined(const keys::KeyStatus& status);
  void OnPairingLoaded(const keys::KeyStatus& status, keys::PairingCandidates candidates);
  void OnDecisionsApplied(const keys::KeyStatus& status);
  void OnLeft(const keys::KeyStatus& status, bool reset);

  // What the page shows, for its layout (ixo_sync_setup_window_layout.cc).
  SyncSetupLayoutInput LayoutInput() const;
  void AddProfileRows(SyncSetupLayoutInput* in) const;
  void AddRemovalSection(SyncSetupLayoutInput* in) const;
  SyncSetupTextMeasure Measure();
  bool RemovalSectionShown() const;
  bool RemovalEnabled() const;
  std::wstring ChoiceLabelForRemote(int r) const;
  std::wstring RemoteDisplayName(int r) const;

  // Painting (ixo_sync_setup_window_paint.cc).
  void PaintRows(HDC dc);
  HFONT Ui(int size, int weight) { return fonts().GetUiFont(size, weight); }
  HFONT CodeFont();

  // Input (ixo_sync_setup_window_input.cc).
  LRESULT OnCloseMessage(bool* handled);
  LRESULT OnRunActionMessage(WPARAM action, bool* handled);
  LRESULT OnClientSize();
  LRESULT OnFocusIn(bool* handled);
  LRESULT OnFieldCommand(WPARAM wParam, LPARAM lParam, bool* handled);
  LRESULT OnSetCursor(LPARAM lParam, bool* handled);
  LRESULT OnFieldColour(WPARAM wParam, LPARAM lParam, bool* handled);
  LRESULT OnFieldKey(HWND field, UINT message, WPARAM wParam, LPARAM lParam);
  void EnsureRecoveryCodeField();
  void ApplyFieldFont();

  Host* host_;  // Not owned; outlives this.
  Page page_ = working;
  int generation_ = 0;
  std::shared_ptr<int> aliveToken_ = std::make_shared<int>(0);
  bool busy_ = false;
  bool pollInFlight_ = false;
  std::wstring inputError_;
  std::wstring pendingNotice_;
  std::wstring errorText_;
  std::wstring recoveryCode_;
  bool codeCopied_ = false;
  std::string joinRequestId_;
  std::wstring verificationCode_;
  int64_t expiresAtMs_ = 0;
  SyncPairingChoices pairing_;
  std::vector<keys::PairingDecision> decisions_;
  size_t nextDecision_ = 0;
  std::string pendingProfileName_;
  bool removalOffered_ = false;
  bool leaving_ = false;
  bool resetOffered_ = false;
  std::wstring removalNote_;
  WindowTimer pollTimer_;
  WindowTimer countdownTimer_;
  WindowTimer copiedTimer_;
  HWND field_ = nullptr;
  HBRUSH backgroundBrush_ = nullptr;
  HBRUSH fieldBrush_ = nullptr;
  int focusId_ = -1;

  SyncSetupLayout layout_;
  // Counts down on its timer between layouts.
  std::wstring expiryText_;
};

// Opens the one setup window (or shows and raises the open one) when the
// host has a key service; a fresh window starts the setup check.
void OpenSyncSetupWindow(IxoSyncSetupWindow::Host* host, HWND owner);
IxoSyncSetupWindow* CurrentSyncSetupWindow();
// Destroys the open window without its closing rules.
void CloseSyncSetupWindow();
// The coordinator's answer to Host::CreateProfile.
void OnSyncSetupProfileCreated(const std::string& name, const std::string& profile_id);

}  // namespace ixo_client
