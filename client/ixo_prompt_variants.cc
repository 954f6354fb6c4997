/*
 * Each kind of question builds an IxoPromptSpec, runs it as an IxoPrompt on the stack, and turns
 * the index of the pressed button into the caller's answer. Button questions use ButtonSpec, text
 * and field rows use ConfirmSpec, and lists use ListSpec; all three begin with BaseSpec, and Run
 * creates the prompt and runs its modal loop. Answers held in controls are read after that loop
 * ends but before the IxoPrompt leaves scope. Text and field prompts repeat with a new IxoPrompt
 * until the entry is accepted or the person declines. ShowPrompt may hand a one-button notice to
 * the later queue instead.
 */
#include "ixo_prompt_variants.h"

#include "ixo_i18n.h"
#include "ixo_prompt_later.h"

#include <cwctype>

namespace ixo_client {

namespace {

// Set as a pair, so the callback gets the context it was registered with. Plain globals without a
// lock, in keeping with the one-thread rule.
PromptObserver g_observer = nullptr;
void* g_observer_context = nullptr;

// Only null selects the fallback key; an empty label passed by the caller is kept as it is.
std::wstring TextOr(const wchar_t* text, const char* key) {
  if (text) return text;
  return key ? std::wstring(I18nString(key)) : std::wstring();
}

// Null becomes empty here because building a std::wstring from a null pointer is undefined.
IxoPromptSpec BaseSpec(const wchar_t* title, const wchar_t* message) {
  IxoPromptSpec spec;
  spec.title = title ? title : L"";
  spec.message = message ? message : L"";
  return spec;
}

// Runs a created prompt; false when it could not be created.
bool Run(IxoPrompt& prompt, int* result) {
  // On failure *result is left alone, and the observer is called only for a prompt that was
  // created.
  if (!prompt.Create()) return false;
  if (g_observer) g_observer(&prompt, g_observer_context);
  *result = prompt.RunModal(nullptr);
  return true;
}

// Confirm sits at index 0 and cancel at 1, so callers using this spec take 0 as yes and anything
// else as no.
IxoPromptSpec ConfirmSpec(const wchar_t* title, const wchar_t* message,
                          const wchar_t* confirmLabel) {
  IxoPromptSpec spec = BaseSpec(title, message);
  spec.buttons = {{TextOr(confirmLabel, "prompt.ok"), kPromptButtonPrimary},
                  {I18nString("prompt.cancel"), kPromptButtonSecondary}};
  spec.defaultIndex = 0;
  spec.cancelIndex = 1;
  return spec;
}

}  // namespace

void SetPromptObserverForTesting(PromptObserver observer, void* context) {
  g_observer = observer;
  g_observer_context = context;
}

// The second loop stops at begin, so text made only of whitespace gives an empty string. For "  a
// b " begin becomes 2 and end 5, which leaves "a b" with its inner space.
std::wstring TrimWhitespace(const std::wstring& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::iswspace(text[begin])) ++begin;
  while (end > begin && std::iswspace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Skips low surrogates, so a UTF-16 pair counts once, through its high half: "a" followed by
// U+1F600 is three units and counts 2. Combining marks still count separately.
size_t CountCodePoints(const std::wstring& text) {
  size_t count = 0;
  for (wchar_t c : text) {
    if (c < 0xDC00 || c > 0xDFFF) ++count;
  }
  return count;
}

std::wstring ReadControlText(HWND control) {
  if (!control) return {};
  const int length = GetWindowTextLengthW(control);
  if (length <= 0) return {};
  // The extra element takes the terminator GetWindowTextW writes: for 5 characters the buffer
  // holds 6. The string is then cut to the count really read, as the reported length may be larger
  // than the text.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int read = GetWindowTextW(control, text.data(), length + 1);
  text.resize(read > 0 ? static_cast<size_t>(read) : 0);
  return text;
}

namespace {

// Styles are normalised on the spec's copy, so the caller's buttons keep theirs. An index past the
// end becomes -1: with two buttons, 2 turns into -1 while 1 stays. Negative indexes pass through
// unchanged.
IxoPromptSpec ButtonSpec(const wchar_t* title, const wchar_t* message,
                         const std::vector<IxoPromptButton>& buttons, int defaultIndex,
                         int cancelIndex) {
  IxoPromptSpec spec = BaseSpec(title, message);
  spec.buttons = buttons;
  for (IxoPromptButton& b : spec.buttons) {
    if (b.style != kPromptButtonPrimary && b.style != kPromptButtonDestructive) {
      b.style = kPromptButtonSecondary;
    }
  }
  const int n = static_cast<int>(buttons.size());
  spec.defaultIndex = defaultIndex >= n ? -1 : defaultIndex;
  spec.cancelIndex = cancelIndex >= n ? -1 : cancelIndex;
  return spec;
}

}  // namespace

int ShowPrompt(HWND owner, const wchar_t* title, const wchar_t* message,
               const std::vector<IxoPromptButton>& buttons, int defaultIndex, int cancelIndex) {
  // The 0 returned here means the notice was posted, not that its button was pressed. Title and
  // message go over as strings, since the notice may run after the caller's buffers are gone.
  if (buttons.size() == 1 && PromptsFollowCall()) {
    ShowPromptLater(owner, title ? title : L"", message ? message : L"", buttons, defaultIndex,
                    cancelIndex);
    return 0;
  }
  IxoPrompt prompt(owner, ButtonSpec(title, message, buttons, defaultIndex, cancelIndex));
  int result = -1;
  return Run(prompt, &result) ? result : -1;
}

// Runs at once even with a single button, as the caller needs the box's state. `checked` is both
// input and output; when null, the box starts clear and its state is not reported. After a prompt
// that ran, *checked is written whichever button ended it, so the returned index tells whether the
// choice was confirmed.
int ShowPromptWithCheckbox(HWND owner, const wchar_t* title, const wchar_t* message,
                           const std::vector<IxoPromptButton>& buttons,
                           const wchar_t* checkboxLabel, bool* checked, int defaultIndex,
                           int cancelIndex) {
  IxoPromptSpec spec = ButtonSpec(title, message, buttons, defaultIndex, cancelIndex);
  spec.body = IxoPromptBody::kCheckbox;
  spec.checkboxLabel = checkboxLabel ? checkboxLabel : L"";
  spec.checked = checked && *checked;
  IxoPrompt prompt(owner, std::move(spec));
  int result = -1;
  if (!Run(prompt, &result)) return -1;
  if (checked) {
    HWND box = prompt.body_control();
    *checked = box && IsWindow(box) && SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  return result;
}

// Having one button, this takes ShowPrompt's posting path while PromptsFollowCall() holds, and
// then returns before the notice is answered.
void ShowMessagePrompt(HWND owner, const wchar_t* title, const wchar_t* message) {
  ShowPrompt(owner, title, message, {{I18nString("prompt.ok"), kPromptButtonPrimary}}, 0, 0);
}

// A destructive question gets default index -1, so no button is preselected. Cancel (1) and a
// prompt that could not be created (-1) both read as a refusal.
bool ConfirmPrompt(HWND owner, const wchar_t* title, const wchar_t* message,
                   const wchar_t* confirmLabel, bool destructive) {
  std::vector<IxoPromptButton> buttons = {
      {TextOr(confirmLabel, "prompt.ok"),
       destructive ? kPromptButtonDestructive : kPromptButtonPrimary},
      {I18nString("prompt.cancel"), kPromptButtonSecondary}};
  return ShowPrompt(owner, title, message, buttons, destructive ? -1 : 0, 1) == 0;
}

bool PromptText(HWND owner, const wchar_t* title, const wchar_t* message, std::wstring* text,
                const wchar_t* confirmLabel) {
  return PromptTextWithOptions(owner, title, message, text, confirmLabel, PromptTextOptions());
}

// False covers cancel, a failed creation and an empty entry alike, and leaves *text unchanged. An
// entry that is too long is the only case that asks again.
bool PromptTextWithOptions(HWND owner, const wchar_t* title, const wchar_t* message,
                           std::wstring* text, const wchar_t* confirmLabel,
                           const PromptTextOptions& options) {
  // Carries the entry between rounds, since each round moves its spec into a new prompt.
  std::wstring working = text ? *text : std::wstring();
  for (;;) {
    IxoPromptSpec spec = ConfirmSpec(title, message, confirmLabel);
    spec.body = IxoPromptBody::kTextField;
    spec.text = working;
    std::wstring entered;
    int result = -1;
    {
      // The enclosing block destroys this prompt before the too-long notice is asked for; the text
      // has to be read inside it, while the edit control exists.
      IxoPrompt prompt(owner, std::move(spec));
      if (!Run(prompt, &result)) return false;
      entered = ReadControlText(prompt.body_control());
    }
    // Trimming comes before both tests below. With kNamePromptOptions, three spaces count as
    // empty, and 100 letters with a trailing space are accepted.
    if (options.trim) entered = TrimWhitespace(entered);
    if (result != 0 || entered.empty()) return false;
    if (options.maxChars > 0 && CountCodePoints(entered) > options.maxChars) {
      const std::wstring notice = I18nFormat(
          "settings.account.renameDialog.nameTooLongError.message",
          {I18nFormatInteger(static_cast<int64_t>(options.maxChars))});
      ShowMessagePrompt(owner, I18nString("settings.account.renameDialog.nameTooLongError.title"),
                        notice.c_str());
      working = entered;
      continue;
    }
    if (text) *text = entered;
    return true;
  }
}

// Edits go to a working copy, so *rows changes only when every row was read and has a second
// value. The first value may stay blank.
bool PromptFieldRows(HWND owner, const wchar_t* title, const wchar_t* message,
                     std::vector<IxoPromptFieldRow>* rows, const wchar_t* confirmLabel) {
  if (!rows || rows->empty()) return false;
  std::vector<IxoPromptFieldRow> working = *rows;
  for (;;) {
    IxoPromptSpec spec = ConfirmSpec(title, message, confirmLabel);
    spec.body = IxoPromptBody::kFieldRows;
    spec.fieldRows = working;
    std::vector<std::pair<std::wstring, std::wstring>> read;
    int result = -1;
    {
      IxoPrompt prompt(owner, std::move(spec));
      if (!Run(prompt, &result) || result != 0) return false;
      for (size_t i = 0; i < working.size(); ++i) {
        HWND first = prompt.field_edit(i, false);
        HWND second = prompt.field_edit(i, true);
        // Stopping early leaves `read` shorter than `working`, which the size comparison below
        // turns into another round.
        if (!first || !second) break;
        read.emplace_back(ReadControlText(first), ReadControlText(second));
      }
    }
    bool valid = read.size() == working.size();
    // Trimmed values are stored even when the check fails, so the next round shows what was typed.
    // Rows ("", "a") and ("b", " ") fail because of the second row, and both come back filled in.
    for (size_t i = 0; i < read.size(); ++i) {
      working[i].firstValue = TrimWhitespace(read[i].first);
      working[i].secondValue = TrimWhitespace(read[i].second);
      if (working[i].secondValue.empty()) valid = false;
    }
    if (valid) {
      *rows = working;
      return true;
    }
    MessageBeep(MB_ICONWARNING);
  }
}

namespace {

// Open is index 0 and keep is index 1. defaultToKeep moves only the default; cancelling means keep
// in either case.
IxoPromptSpec ListSpec(const wchar_t* title, const wchar_t* message,
                       const std::vector<std::wstring>& items, int selectedIndex,
                       const wchar_t* openLabel, const wchar_t* keepLabel, bool defaultToKeep) {
  IxoPromptSpec spec = BaseSpec(title, message);
  spec.body = IxoPromptBody::kList;
  spec.listItems = items;
  spec.selectedIndex = selectedIndex;
  spec.buttons = {{TextOr(openLabel, "prompt.open"), kPromptButtonPrimary},
                  {TextOr(keepLabel, "prompt.keepHere"), kPromptButtonSecondary}};
  spec.defaultIndex = defaultToKeep ? 1 : 0;
  spec.cancelIndex = 1;
  spec.activateIndex = 0;
  return spec;
}

}  // namespace

// Returns the chosen item's index, or -1 for keep, cancel, a failed creation or no selection;
// callers can't tell these apart.
int PromptOpenOrKeepHere(HWND owner, const wchar_t* title, const wchar_t* message,
                         const std::vector<std::wstring>& items, int selectedIndex,
                         const wchar_t* openLabel, const wchar_t* keepLabel, bool defaultToKeep,
                         bool requireGenuineInput) {
  IxoPromptSpec spec =
      ListSpec(title, message, items, selectedIndex, openLabel, keepLabel, defaultToKeep);
  spec.requireGenuineInput = requireGenuineInput;
  IxoPrompt prompt(owner, std::move(spec));
  int result = -1;
  if (!Run(prompt, &result) || result != 0) return -1;
  HWND list = prompt.body_control();
  if (!list || !IsWindow(list)) return -1;
  // In this mode the answer comes from the prompt's genuine_selection(), and the list box's
  // current selection is not consulted.
  if (requireGenuineInput) return prompt.genuine_selection();
  const LRESULT selection = SendMessageW(list, LB_GETCURSEL, 0, 0);
  return selection == LB_ERR ? -1 : static_cast<int>(selection);
}

int PromptSpaceChoice(HWND owner, const wchar_t* title, const wchar_t* message,
                      const std::vector<IxoPromptListRow>& rows, int selectedIndex,
                      const wchar_t* openLabel, const wchar_t* keepLabel, bool defaultToKeep) {
  std::vector<std::wstring> labels;
  // Labels keep the order of `rows`, so the list box index returned at the end is also an index
  // into `rows`.
  for (const IxoPromptListRow& row : rows) labels.push_back(row.label);
  IxoPromptSpec spec =
      ListSpec(title, message, labels, selectedIndex, openLabel, keepLabel, defaultToKeep);
  spec.listRows = rows;
  IxoPrompt prompt(owner, std::move(spec));
  int result = -1;
  if (!Run(prompt, &result) || result != 0) return -1;
  HWND list = prompt.body_control();
  if (!list || !IsWindow(list)) return -1;
  const LRESULT selection = SendMessageW(list, LB_GETCURSEL, 0, 0);
  return selection == LB_ERR ? -1 : static_cast<int>(selection);
}

}  // namespace ixo_client
