// IxoUrlRulesWindow: the standalone editor of the URL rules, at most one per
// process. It edits a private copy of the rules as rows, read once when it
// opens, and writes the whole list back only on save; rules added elsewhere
// while it was open stay beside that list. User-interface thread; the window owns itself and is deleted with
// its handle. A failed creation logs and shows nothing.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ixo_coordinator_events.h"
#include "ixo_framed_window.h"
#include "ixo_url_rule_rows.h"

namespace ixo_client {

class IxoSpaceManagerService;
class IxoUrlRuleRouterService;
class IxoUrlRulesList;

enum UrlRulesControlId : int {
  kUrlRulesAddButton = 101,
  kUrlRulesCancelButton = 102,
  kUrlRulesSaveButton = 103,
  kUrlRulesFirstEditId = 1000,
};

class IxoUrlRulesWindow final : public IxoFramedWindow, private IxoCoordinatorListener {
 public:
  // What the window reaches of the coordinator.
  class Host {
   public:
    virtual IxoSpaceManagerService& SpaceManager() = 0;
    virtual IxoUrlRuleRouterService& UrlRuleRouter() = 0;
    // "" when the profile has no name.
    virtual std::string ProfileNameById(const std::string& id) = 0;
    // The coordinator's listener list, through which the window hears that
    // Spaces changed.
    virtual void AddListener(IxoCoordinatorListener* listener) = 0;
    virtual void RemoveListener(IxoCoordinatorListener* listener) = 0;

   protected:
    ~Host() = default;
  };

  explicit IxoUrlRulesWindow(Host& host);
  ~IxoUrlRulesWindow() override;

  [[nodiscard]] bool Create(HWND owner);

  // Operations of the list.
  const std::vector<UrlRuleRow>& rows() const { return rows_; }
  std::vector<UrlRuleRow>& mutable_rows() { return rows_; }
  void SetRowPattern(int rowId, const std::string& text);
  void ShowMatchTypeMenu(int index, const RECT& field);
  void ShowTargetMenu(int index, const RECT& field);
  void RemoveRow(int index);
  std::vector<UrlRuleTargetOption> TargetOptions();

  void AddRule();
  void Save();
  [[nodiscard]] bool ConfirmDiscard();

  IxoUrlRulesList* list() const { return list_.get(); }
  HWND button(int id) const { return GetDlgItem(Hwnd(), id); }
  const std::string& baseline_signature() const { return baselineSignature_; }
  HFONT body_font() const { return bodyFont_; }

 protected:
  void Paint(HDC dc, const RECT& dirty) override;
  void OnDpiChanged(int oldDpi) override;
  void OnEscape() override;
  void OnDestroy() override;
  void OnFrameStyleChanged() override;
  LRESULT OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;

 private:
  // A Space renamed, recoloured or deleted anywhere: the rows' target labels
  // name the Spaces as they are now.
  void OnCoordinatorEvent(uint32_t event) override;
  void CreateFonts();
  void CreateControls();
  void Layout();
  void LoadRows();
  void ClearRowInvalid(UrlRuleRow& row);
  bool AnyRowInvalid() const;
  void CloseIfConfirmed();
  // After a modal loop: whether this window (handle `self`) was not destroyed in it.
  bool StillLive(HWND self) const;

  Host& host_;  // Not owned; outlives this.
  bool listening_ = false;
  std::vector<UrlRuleRow> rows_;
  int nextRowId_ = 1;
  std::string baselineSignature_;
  // The rules the rows were read from.
  std::vector<IxoUrlRule> loadedRules_;
  std::unique_ptr<IxoUrlRulesList> list_;
  HBRUSH backgroundBrush_ = nullptr;
  HBRUSH separatorBrush_ = nullptr;
  HFONT bodyFont_ = nullptr;
  HFONT titleFont_ = nullptr;
  HFONT smallFont_ = nullptr;
  RECT headerRect_{};
  RECT listRect_{};
  RECT footerRect_{};
};

// Raises the live window, or builds, loads and shows a new one. `owner` only
// decides the monitor.
void ShowUrlRulesWindow(IxoUrlRulesWindow::Host& host, HWND owner);
// Closes the live window without asking about unsaved edits.
void CloseUrlRulesWindow();
// Destroys the editor at once: its host, the coordinator, is going.
void DestroyUrlRulesWindow();
// The live window, or null.
IxoUrlRulesWindow* LiveUrlRulesWindow();

}  // namespace ixo_client
