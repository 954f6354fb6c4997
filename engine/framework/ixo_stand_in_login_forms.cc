// Login forms of Chromium pages: the page address of a DevTools target, and
// a fill that types a value into the field the token names (an element id,
// name or data-ixo-field), else into the page's first password field or the
// first text-like field for a user name.
#include "ixo_stand_in_framework.h"

#include <cstdio>
#include <memory>
#include <string>

namespace ixo_engine {

namespace {

// A JavaScript string literal of `text`.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '<': out += "\\u003c"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          snprintf(escaped, sizeof(escaped), "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace

const char* IxoStandInFramework::DescribeLoginForm(const char* target_id) {
  static std::string url;  // UI thread; valid until the next call
  url.clear();
  const TabId tab = TabIdForTarget(target_id);
  if (tab > 0 && chromium_) {
    if (const ChromiumPageState* state = chromium_->State(tab)) url = state->url;
  }
  return url.c_str();  // never null
}

bool IxoStandInFramework::FillLoginForm(const char* target_id, const char* field_token,
                                        const char* field_kind, const char* value) {
  const TabId tab = TabIdForTarget(target_id);
  if (tab <= 0 || !chromium_ || !value) return false;
  const std::string kind = field_kind ? field_kind : "";
  std::string script =
      "(() => { const token = " + Quoted(field_token ? field_token : "") +
      "; const kind = " + Quoted(kind) +
      "; let el = null;"
      " if (token) el = document.getElementById(token) ||"
      " document.querySelector('[name=\"' + CSS.escape(token) + '\"]') ||"
      " document.querySelector('[data-ixo-field=\"' + CSS.escape(token) + '\"]');"
      " if (!el) el = kind === 'password' ? document.querySelector('input[type=password]') :"
      " document.querySelector('input[autocomplete=username], input[type=email], input[type=text]');"
      " if (!el || el.tagName !== 'INPUT') return false;"
      " el.focus(); el.value = " + Quoted(value) +
      "; el.dispatchEvent(new Event('input', {bubbles: true}));"
      " el.dispatchEvent(new Event('change', {bubbles: true})); return true; })()";
  struct Outcome {
    bool finished = false;
    bool filled = false;
  };
  auto outcome = std::make_shared<Outcome>();
  chromium_->Evaluate(tab, script, [outcome](bool ok, const std::string& result) {
    outcome->filled = ok && result == "true";
    outcome->finished = true;
  });
  // The value reached the page's script; wipe the copy here.
  SecureZeroMemory(script.data(), script.size());
  // The answer comes on this thread's queue; the caller waits for it.
  const ULONGLONG give_up = GetTickCount64() + 6000;
  while (!outcome->finished && GetTickCount64() < give_up) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (!outcome->finished) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return outcome->filled;
}

}  // namespace ixo_engine
