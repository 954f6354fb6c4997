// IxoPrompt: the one modal prompt (title, optional message, at most one body
// control, a row of buttons) over a dimming scrim on its disabled owner, run in
// a nested message loop until a button, Enter, Escape, closing or a message
// filter answers. The first button of a gated prompt answers only to genuine
// keyboard or mouse input. User-interface thread; the object lives on the
// caller's stack. Create false and RunModal -1 mean no answer.
#pragma once

#include "ixo_framed_window.h"

#include <functional>
#include <string>
#include <vector>

namespace ixo_client {

enum IxoPromptButtonStyle : int {
  kPromptButtonPrimary = 0,
  kPromptButtonSecondary = 1,
  kPromptButtonDestructive = 2,
};

struct IxoPromptButton {
  std::wstring label;
  int style = kPromptButtonPrimary;
};

enum class IxoPromptBody : int {
  kNone = 0,
  kTextField = 1,
  kList = 2,
  kLabel = 3,
  kCheckbox = 4,
  kFieldRows = 5,
};

struct IxoPromptListRow {
  std::wstring label;
  bool separatorBefore = false;
  bool current = false;
};

struct IxoPromptFieldRow {
  std::wstring firstLabel;
  std::wstring secondLabel;
  std::wstring firstValue;
  std::wstring secondValue;
};

struct IxoPromptSpec {
  std::wstring title;
  std::wstring message;
  std::vector<IxoPromptButton> buttons;
  int defaultIndex = -1;
  int cancelIndex = -1;
  int activateIndex = -1;
  IxoPromptBody body = IxoPromptBody::kNone;
  std::wstring text;
  std::wstring label;
  std::wstring checkboxLabel;
  bool checked = false;
  std::vector<std::wstring> listItems;
  int selectedIndex = -1;
  std::vector<IxoPromptListRow> listRows;
  bool requireGenuineInput = false;
  std::vector<IxoPromptFieldRow> fieldRows;
};

inline constexpr int kPromptBodyId = 100;
inline constexpr int kPromptFirstButtonId = 1000;

// Rectangles of a prompt in client pixels, from measured text heights.
struct IxoPromptLayout {
  RECT title{};
  RECT message{};
  RECT body{};
  struct FieldRow {
    RECT firstLabel{};
    RECT secondLabel{};
    RECT firstField{};
    RECT secondField{};
  };
  std::vector<FieldRow> rows;
  std::vector<RECT> buttons;
  int dividerY = 0;
  int buttonsTop = 0;
  int clientBottom = 0;
};

// scale maps a 96-dpi length to pixels; captionHeight is in pixels.
IxoPromptLayout ComputePromptLayout(const IxoPromptSpec& spec, int captionHeight,
                                    int titleHeight, int messageHeight,
                                    const std::function<int(int)>& scale);

class IxoPrompt : public IxoFramedWindow {
 public:
  using MessageFilter = std::function<bool(MSG*)>;

  IxoPrompt(HWND owner, IxoPromptSpec&& spec);
  ~IxoPrompt() override;

  [[nodiscard]] bool Create();
  int RunModal(const MessageFilter& filter);
  bool IsGenuineInputTarget(HWND control);

  // Ends the prompt with a result, as a button would (filters use it).
  void Finish(int result);

  HWND body_control() const { return bodyControl_; }
  HWND button(int index) const;
  HWND field_edit(size_t row, bool second) const;
  HWND scrim() const { return scrim_; }
  // The window RunModal gave the focus to when it opened.
  HWND initial_focus() const { return initialFocus_; }
  int result() const { return result_; }
  bool done() const { return done_; }
  int genuine_selection() const { return genuineSelection_; }
  const IxoPromptLayout& layout() const { return layout_; }
  const IxoPromptSpec& spec() const { return spec_; }

 protected:
  void Paint(HDC dc, const RECT& dirty) override;
  // RunModal's IsDialogMessage moves between the buttons on Tab and the arrows.
  LRESULT GetDlgCode() override { return 0; }
  void OnFrameStyleChanged() override;
  LRESULT OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;
  void OnDestroy() override;

 private:
  LRESULT HandleCommand(WPARAM wParam, LPARAM lParam, bool* handled);
  bool DrawListRow(const DRAWITEMSTRUCT* draw);
  bool GenuineEnterAllowed();
  void KeepScrimUnder();
  void ReleaseGdi();
  HWND MakeEdit(const RECT& rect, int id, const std::wstring& text);

  HWND owner_ = nullptr;
  IxoPromptSpec spec_;
  HFONT titleFont_ = nullptr;
  HFONT bodyFont_ = nullptr;
  HFONT listFont_ = nullptr;
  HBRUSH cardBrush_ = nullptr;
  HBRUSH bandBrush_ = nullptr;
  IxoPromptLayout layout_;
  std::vector<HWND> buttons_;
  std::vector<std::pair<HWND, HWND>> fieldEdits_;
  HWND bodyControl_ = nullptr;
  HWND scrim_ = nullptr;
  HWND initialFocus_ = nullptr;
  bool done_ = false;
  bool running_ = false;
  int result_ = -1;
  HWND genuineWindow_ = nullptr;
  bool genuineEnter_ = false;
  int genuineSelection_ = -1;
};

// Whether an input origin of GetCurrentInputMessageSource counts as genuine.
bool IsGenuineInputOrigin(int origin);

// Ends every prompt of this thread owned by `owner` or by a window it owns
// with its cancel answer, as closing it would.
void CancelPromptsOwnedBy(HWND owner);

// Ends every common file dialog of this thread owned by `owner` or by a
// window it owns as its Cancel would: the call that opened it gets no file.
void CancelFileDialogsOwnedBy(HWND owner);

}  // namespace ixo_client
