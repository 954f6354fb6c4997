// The Arc migration window: a preview of what a migration from Arc would
// bring, with a tick per Arc profile and Space, the counts, notices, the
// history limit, and Start and Cancel. Start hands the ticks to the host,
// which vets them again and runs the migration; on success the window goes.
// At most one exists; it paints everything itself. UI thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ixo_arc_migration.h"
#include "ixo_framed_window.h"

namespace ixo_client {

class IxoMigrationWindow final : public IxoFramedWindow {
 public:
  // Entry kinds; a control id is kind * 100000 + row * 1000 + Space.
  enum Kind : int {
    kProfileLine = 1,
    kSpaceLine = 2,
    kNoSpacesLine = 3,
    kStartButton = 4,
    kCancelButton = 5,
    kHistoryPicker = 6,
  };

  struct ListEntry {
    int kind = 0;
    int row = 0;
    int space = -1;
    RECT rect{};  // list coordinates
    int id() const { return kind * 100000 + row * 1000 + (space < 0 ? 0 : space); }
  };

  struct Notice {
    std::wstring text;
    bool warning = false;
    RECT rect{};
  };

  struct Button {
    int kind = 0;
    std::wstring label;
    bool primary = false;
    bool enabled = true;
    RECT rect{};
  };

  // Opens the window, or gives the open one the snapshot and raises it.
  static void Open(IxoMigrationHost* host, IxoMigrationSnapshot snapshot, HWND owner);
  static IxoMigrationWindow* Current();
  static void CloseCurrent();

  ~IxoMigrationWindow() override;

  void UpdateSnapshot(IxoMigrationSnapshot snapshot);
  void ToggleProfile(int row);
  void ToggleSpace(int row, int space);
  void ShowHistoryLimitMenu();
  IxoMigrationStartResult StartMigration();
  std::vector<Notice> BuildNotices() const;
  std::wstring SummaryText() const;
  std::vector<int> FocusOrder() const;
  void FocusControl(int id, bool keyboard);

  // Automation: the state as JSON and one named action ("" on success).
  std::string AutomationState() const;
  // A start that asks the person after this call takes `later` when given
  // (leaving it empty), which gets the start's outcome once they answered.
  using AnswerLater = std::function<void(const std::string& error)>;
  std::string AutomationAction(const std::string& action, const std::string& value,
                               AnswerLater* later = nullptr);
  // The automation's error name for a start's outcome.
  static std::string StartErrorName(IxoMigrationStartResult result);

  IxoMigrationHost* host() const { return host_; }
  HWND hwnd() const { return Hwnd(); }
  const IxoMigrationSelection& selection() const { return selection_; }
  const IxoArcMigrationPlan& plan() const { return plan_; }
  const std::vector<IxoMigrationProfileGroup>& rows() const { return rows_; }
  const std::vector<ListEntry>& entries() const { return entries_; }
  const std::vector<Button>& buttons() const { return buttons_; }
  RECT list_rect() const { return listRect_; }
  RECT history_picker_rect() const { return historyPickerRect_; }
  int scroll_offset() const { return scrollOffset_; }
  bool plan_changed() const { return planChanged_; }
  bool busy() const { return busy_; }

 protected:
  void Paint(HDC dc, const RECT& dirty) override;
  void OnDpiChanged(int oldDpi) override;
  void OnHoverChanged(int newIndex, int oldIndex) override;
  void OnLButtonUp(int hitIndex, POINT point) override;
  void OnMouseWheel(int delta, POINT point) override;
  bool OnKeyDown(UINT virtualKey) override;
  void OnEscape() override;
  void OnDestroy() override;
  void OnFrameStyleChanged() override;
  LRESULT OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;

 private:
  IxoMigrationWindow(IxoMigrationHost* host, IxoMigrationSnapshot snapshot, HWND owner);
  bool Create();
  void RebuildRows();
  void Relayout();
  void Act(int id);
  void SetHistoryLimit(int limit);
  bool MigratedBefore() const;
  std::wstring ControlLabel(const ListEntry& entry) const;
  int WrappedHeight(HDC dc, const std::wstring& text, int size, int weight, int width);
  int HoveredId() const;
  const ListEntry* EntryById(int id) const;
  bool IsListId(int id) const { return id / 100000 >= kProfileLine && id / 100000 <= kNoSpacesLine; }

  IxoMigrationHost* host_ = nullptr;  // Not owned.
  IxoMigrationSnapshot snapshot_;
  HWND owner_ = nullptr;
  IxoMigrationSelection selection_;
  std::vector<IxoMigrationProfileGroup> rows_;
  IxoArcMigrationPlan plan_;
  bool planChanged_ = false;
  bool busy_ = false;
  bool startPosted_ = false;  // a start that asks the person waits in the queue
  AnswerLater startAnswer_;   // the automation waiting on that start
  std::vector<ListEntry> entries_;
  int contentHeight_ = 0;
  int scrollOffset_ = 0;
  int focusedId_ = 0;
  bool focusVisible_ = false;
  bool resizing_ = false;
  RECT headingRect_{};
  RECT subtitleRect_{};
  RECT bannerRect_{};
  RECT listRect_{};
  RECT summaryRect_{};
  RECT historyRowRect_{};
  RECT historyPickerRect_{};
  std::vector<Notice> notices_;
  std::vector<Button> buttons_;
  HBRUSH backgroundBrush_ = nullptr;
};

}  // namespace ixo_client
