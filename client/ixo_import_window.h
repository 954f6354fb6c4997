// The import window: one row per browser found on this disk (and a file row),
// in which the user picks a profile or Arc Space, the data to copy and how much
// history, then hands one request to the coordinator's import host, which
// feeds back progress and the outcome. At most one per process; it owns itself
// and goes with its window. User-interface thread only; a failed creation logs
// and shows nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ixo_browser_import.h"
#include "ixo_framed_window.h"

namespace ixo_client {

using IxoImportKind = BrowserKind;
using IxoImportDataType = ImportDataType;
using IxoArcSpace = ArcSpace;

// Stored by the automation state as "selecting", "importing", "failed".
enum class IxoImportPhase : int {
  kSelecting = 0,
  kImporting = 1,
  kFailed = 2,
};

struct IxoImportTarget {
  std::string profile;  // the engine profile of the target Space
  std::string spaceId;
  int64_t windowId = 0;  // the engine window the import runs through
  std::wstring displayName;
};

// What the window hands to the host for one press of Import.
struct IxoImportRequest {
  std::string profile;
  std::string spaceId;
  int64_t windowId = 0;
  std::wstring displayName;
  std::vector<IxoImportKind> kinds;  // row order, each at most once
  std::map<IxoImportKind, std::vector<IxoImportDataType>> typesByKind;  // ascending types
  std::map<IxoImportKind, std::string> profileByKind;  // absent: the default profile
  std::optional<IxoArcSpace> arcSpace;
  std::wstring file;
  int historyLimit = kHistoryLimitRecent2000;
  // The Arc migration's own request: runs while the migration does, and its
  // outcome goes back to the migration instead of a window or prompt.
  bool allowDuringMigration = false;
};

// Implemented by the coordinator; outlives every window it is given to.
class IxoImportHost {
 public:
  virtual ~IxoImportHost() = default;
  // True when the import started.
  virtual bool StartImport(const IxoImportRequest& request) = 0;
  // An import runs, or the Arc migration does.
  virtual bool IsImportBusy() = 0;
};

struct IxoImportSourceRow {
  IxoImportKind source = IxoImportKind::kChrome;
  std::wstring label;
  HICON icon = nullptr;  // owned
  std::vector<LocalStateProfile> profiles;
  std::vector<IxoArcSpace> arcSpaces;
  int selected = 0;
  bool enabled = true;
  std::set<IxoImportDataType> types;
  std::vector<IxoImportDataType> availableTypes;
  RECT blockRect{};
  RECT headerRect{};
  RECT choiceRect{};
  struct ToggleLine {
    IxoImportDataType type = IxoImportDataType::kBookmarks;
    RECT rect{};
  };
  std::vector<ToggleLine> toggleLines;
  RECT historyLineRect{};
  RECT historyChoiceRect{};
  RECT reminderRect{};
  RECT fileRect{};
  RECT fileButtonRect{};
};

struct IxoImportButton {
  int id = 0;  // 5 Import, 6 Cancel, 7 Done
  std::wstring label;
  int style = kButtonPrimary;
  bool enabled = true;
  RECT rect{};
};

// The installed browser's application icon from its App Paths entry, or null.
HICON ImportSourceAppIcon(IxoImportKind kind, int size);
// The picker text of a row; empty when the row has fewer than two choices.
std::wstring ImportRowChoiceLabel(const IxoImportSourceRow& row);
// 0 for an empty text.
int MeasureWrappedTextHeight(HWND window, HFONT font, const std::wstring& text, int width);
// Display names in list order, ", " between them.
std::wstring JoinKindNames(const std::vector<IxoImportKind>& kinds);
std::wstring CookiesSkippedText(const std::vector<IxoImportKind>& kinds);
// The kinds of the request whose chosen cookie store another process holds,
// ascending.
std::vector<IxoImportKind> CookieLockedKinds(const IxoImportRequest& request);

class IxoImportWindow final : public IxoFramedWindow {
 public:
  static constexpr int kImportButton = 5;
  static constexpr int kCancelButton = 6;
  static constexpr int kDoneButton = 7;

  // Opens the window for `target` over `owner`, or raises the open one (which
  // takes the new target unless an import runs, and keeps its first host).
  static void Open(IxoImportHost* host, const IxoImportTarget& target, HWND owner);
  // The open window; null when none.
  static IxoImportWindow* Current();

  ~IxoImportWindow() override;

  void RebuildRows();
  void Relayout();
  void ToggleExpanded(int row);
  void ShowChoiceMenu(int row);
  void SetChoice(int row, int choice);
  void ToggleType(int row, IxoImportDataType type);
  void ShowHistoryLimitMenu(int row);
  void SetHistoryLimit(int limit);
  void ChooseFile();
  void SetFile(const std::wstring& path);
  bool HasSelection() const;
  bool IsConfigured(const IxoImportSourceRow& row) const;

  void StartImport();
  void SetStatus(const std::wstring& text);
  void Complete(const std::vector<IxoImportKind>& failed,
                const std::vector<IxoImportKind>& cookiesSkipped);

  // What the test rig's import verbs read and press.
  std::string AutomationState() const;
  // The outcome of an action that asked the person: an error code, empty on
  // success.
  using AnswerLater = std::function<void(const std::string& error)>;
  // The error code; empty on success. An import that asks the person in a
  // prompt after this call takes `later` when given (leaving it empty), which
  // answers once the prompt is answered or the window goes.
  std::string AutomationAction(const std::string& action, const std::string& value,
                               AnswerLater* later = nullptr);
  // The row the kind id before the first ":" names, else -1; the text after
  // the colon goes to `rest`.
  int FindRowForArgument(const std::string& value, std::string* rest) const;

  IxoImportPhase phase() const { return phase_; }
  const IxoImportTarget& target() const { return target_; }
  const std::vector<IxoImportSourceRow>& rows() const { return rows_; }
  const std::vector<IxoImportButton>& buttons() const { return buttons_; }
  int expanded() const { return expanded_; }
  const std::wstring& status() const { return status_; }
  const std::wstring& file() const { return file_; }
  int history_limit() const { return historyLimit_; }
  const RECT& title_rect() const { return titleRect_; }
  const RECT& status_rect() const { return statusRect_; }

  void Paint(HDC dc, const RECT& dirty) override;
  void OnDpiChanged(int old_dpi) override;
  void OnHoverChanged(int new_index, int old_index) override;
  void OnLButtonUp(int index, POINT point) override;
  void OnEscape() override;
  void OnDestroy() override;
  void OnFrameStyleChanged() override;
  LRESULT OnClientMessage(UINT message, WPARAM wparam, LPARAM lparam, bool* handled) override;

 private:
  IxoImportWindow(IxoImportHost* host, const IxoImportTarget& target);
  bool Create(HWND owner);
  // What an import started now would bring, before the cookie stores' check.
  IxoImportRequest SelectedRequest() const;
  void DestroyRowIcons();
  int HoveredId() const;
  void PaintRow(HDC dc, int index, int hovered);
  void PaintPicker(HDC dc, const RECT& rect, const std::wstring& text, bool hovered);
  // Runs a popup of `items` at the bottom-left of `anchor`; 0 when dismissed.
  int RunMenu(const std::vector<std::wstring>& items, int checked, const RECT& anchor);

  IxoImportHost* host_;  // Not owned; the coordinator outlives the window.
  IxoImportTarget target_;
  IxoImportPhase phase_ = IxoImportPhase::kSelecting;
  std::vector<IxoImportSourceRow> rows_;
  int expanded_ = -1;
  bool resizing_ = false;
  std::wstring file_;
  int historyLimit_ = kHistoryLimitRecent2000;
  std::wstring status_;
  // The automation's callers waiting on posted imports, in post order.
  std::deque<AnswerLater> importAnswers_;
  std::vector<IxoImportButton> buttons_;
  RECT titleRect_{};
  RECT subtitleRect_{};
  RECT statusRect_{};
  HBRUSH backgroundBrush_ = nullptr;
};

}  // namespace ixo_client
