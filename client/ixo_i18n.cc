#include "ixo_i18n.h"

#include "ixo_windows.h"

#include "ixo_logging.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

struct LanguageState {
  std::string choice;
  std::string active;
};

LanguageState& State() {
  static LanguageState* state = new LanguageState();
  return *state;
}

std::string SystemLanguage() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0) {
    return WideToUtf8(name);
  }
  return "en-US";
}

}  // namespace

bool I18nSetUserLocale(const std::string& choice) {
  LanguageState& state = State();
  state.choice = choice;
  std::string active = choice.empty() ? SystemLanguage() : choice;
  bool changed = active != state.active;
  state.active = active;
  LOG(INFO)
      << "[IxoClient] language switched to " << active
      << (choice.empty() ? " (following the system)" : "");
  return changed;
}

const std::string& I18nUserLocale() { return State().choice; }

const std::string& I18nActiveLanguage() { return State().active; }

std::wstring I18nString(const char* key) { return Utf8ToWide(key ? key : ""); }

}  // namespace ixo_client
