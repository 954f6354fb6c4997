// The user's language choice and the active user-interface language. UI
// thread. Until the string catalogue is loaded, a key's text is the key.
#pragma once

#include <string>

namespace ixo_client {

// Stores the choice (empty: follow the system), resolves the active language
// again and answers whether it changed.
bool I18nSetUserLocale(const std::string& choice);
const std::string& I18nUserLocale();
const std::string& I18nActiveLanguage();
std::wstring I18nString(const char* key);

}  // namespace ixo_client
