// The synchronous prompt functions the client asks the user through: button
// choices, confirmations, notices, a line of text, paired text fields and list
// choices. Each runs one IxoPrompt (several in a row when an answer must be
// corrected) and returns only after it is destroyed. User-interface thread.
// A prompt that cannot be created answers -1 or false and touches no output.
#pragma once

#include "ixo_prompt.h"

#include <string>
#include <vector>

namespace ixo_client {

struct PromptTextOptions {
  bool trim = false;
  size_t maxChars = 0;  // Code points; 0 = no limit.
};

// What the menus ask names with: trimmed, at most 100 code points.
inline constexpr PromptTextOptions kNamePromptOptions{true, 100};

int ShowPrompt(HWND owner, const wchar_t* title, const wchar_t* message,
               const std::vector<IxoPromptButton>& buttons, int defaultIndex, int cancelIndex);
int ShowPromptWithCheckbox(HWND owner, const wchar_t* title, const wchar_t* message,
                           const std::vector<IxoPromptButton>& buttons,
                           const wchar_t* checkboxLabel, bool* checked, int defaultIndex,
                           int cancelIndex);
void ShowMessagePrompt(HWND owner, const wchar_t* title, const wchar_t* message);
bool ConfirmPrompt(HWND owner, const wchar_t* title, const wchar_t* message,
                   const wchar_t* confirmLabel, bool destructive);
bool PromptText(HWND owner, const wchar_t* title, const wchar_t* message, std::wstring* text,
                const wchar_t* confirmLabel);
bool PromptTextWithOptions(HWND owner, const wchar_t* title, const wchar_t* message,
                           std::wstring* text, const wchar_t* confirmLabel,
                           const PromptTextOptions& options);
bool PromptFieldRows(HWND owner, const wchar_t* title, const wchar_t* message,
                     std::vector<IxoPromptFieldRow>* rows, const wchar_t* confirmLabel);
int PromptOpenOrKeepHere(HWND owner, const wchar_t* title, const wchar_t* message,
                         const std::vector<std::wstring>& items, int selectedIndex,
                         const wchar_t* openLabel, const wchar_t* keepLabel, bool defaultToKeep,
                         bool requireGenuineInput);
int PromptSpaceChoice(HWND owner, const wchar_t* title, const wchar_t* message,
                      const std::vector<IxoPromptListRow>& rows, int selectedIndex,
                      const wchar_t* openLabel, const wchar_t* keepLabel, bool defaultToKeep);

std::wstring TrimWhitespace(const std::wstring& text);
size_t CountCodePoints(const std::wstring& text);
std::wstring ReadControlText(HWND control);

// Called with every prompt of these functions once it exists and before it
// runs; tests use it to answer prompts. Null restores the default (none).
using PromptObserver = void (*)(IxoPrompt* prompt, void* context);
void SetPromptObserverForTesting(PromptObserver observer, void* context);

}  // namespace ixo_client
