// Notices shown after the current message is handled rather than inside it:
// a refusal met while a call runs (the automation's verbs among them) would
// otherwise hold the call, and every call behind it, on the person's answer.
// User-interface thread only; the prompt runs from a message posted to a
// message-only window of that thread. A notice whose owner window has gone by
// then is dropped, since it was about that window. Notices wait in order: one
// shows only once the one before it is answered, and a turn taken by a loop
// pumping inside a call (or inside a posted notice) leaves the queue as it is
// until the outermost call ends.
#pragma once

#include <string>
#include <vector>

#include "ixo_prompt.h"

namespace ixo_client {

// Posts ShowPrompt's notice with these buttons; the answer is not wanted.
void ShowPromptLater(HWND owner, std::wstring title, std::wstring message,
                     std::vector<IxoPromptButton> buttons, int defaultIndex, int cancelIndex);
// ShowMessagePrompt's notice (one OK button), posted.
void ShowMessagePromptLater(HWND owner, std::wstring title, std::wstring message);

// While one is alive on the thread (the control dispatcher holds one around
// every verb handler), a notice ShowPrompt is asked for, one with a single
// button, is posted as ShowPromptLater posts it and answered 0 at once: a
// notice asks nothing the caller waits for. Prompts with a choice still run.
class PromptsFollowCallScope {
 public:
  PromptsFollowCallScope();
  ~PromptsFollowCallScope();
  PromptsFollowCallScope(const PromptsFollowCallScope&) = delete;
  PromptsFollowCallScope& operator=(const PromptsFollowCallScope&) = delete;
};
bool PromptsFollowCall();

// Undoes the scope above while alive: for work posted out of a call to ask
// the person there, which may still run inside another call's nested loop.
class PromptsAskHereScope {
 public:
  PromptsAskHereScope();
  ~PromptsAskHereScope();
  PromptsAskHereScope(const PromptsAskHereScope&) = delete;
  PromptsAskHereScope& operator=(const PromptsAskHereScope&) = delete;

 private:
  int saved_;
};

}  // namespace ixo_client
