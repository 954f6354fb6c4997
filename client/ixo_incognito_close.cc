#include "ixo_incognito_close.h"

#include <vector>

#include "ixo_i18n.h"
#include "ixo_prompt_variants.h"
#include "ixo_space_kinds.h"

namespace ixo_client {

void ConfirmCloseIncognitoSpace(HWND owner, IxoIncognitoCloseServices* services,
                                std::string spaceId) {
  if (!services || !IsIncognitoSpaceId(spaceId)) return;
  if (services->SuppressIncognitoCloseWarning()) {
    services->CloseIncognitoSpace(spaceId);
    return;
  }
  const std::vector<IxoPromptButton> buttons = {
      {I18nString("spaces.closeIncognitoConfirmation.closeButton"), kPromptButtonPrimary},
      {I18nString("spaces.closeIncognitoConfirmation.cancelButton"), kPromptButtonSecondary},
  };
  bool checked = false;
  const int choice = ShowPromptWithCheckbox(
      owner, I18nString("spaces.closeIncognitoConfirmation.title"), L"", buttons,
      I18nString("spaces.closeIncognitoConfirmation.doNotAskAgainCheckbox"), &checked, 0, 1);
  if (choice != 0) return;
  if (checked) services->SetSuppressIncognitoCloseWarning(true);
  services->CloseIncognitoSpace(spaceId);
}

bool CloseLastIncognitoTab(HWND owner, IxoIncognitoCloseServices* services,
                           const IncognitoTabCloseContext& context) {
  if (context.incognitoWindow || context.agentWindow ||
      !IsIncognitoSpaceId(context.currentSpaceId)) {
    return false;
  }
  if (context.tabCount > 1) return false;
  ConfirmCloseIncognitoSpace(owner, services, context.currentSpaceId);
  return true;
}

}  // namespace ixo_client
