// The catalogue texts these tests read, loaded in place of the program's file.
#pragma once

#include "ixo_i18n.h"

namespace ixo_client {

// Hands the catalogue parser a small English-only JSON text, so a test should call it before the
// code it checks looks up a label. In the raw string "\t" stays a backslash and a t, which JSON
// then reads as a tab; that tab parts a menu label from its shortcut, as in "New tab" and
// "Ctrl+T".
inline void LoadShellTestCatalog() {
  I18nLoadCatalogTextForTesting(R"({"locales":["en"],"strings":{
    "appMenu.back":{"en":"Back\tAlt+Left"},
    "app.reloadThisPage":{"en":"Reload this page\tCtrl+R"},
    "app.historyMenu.viewArchive":{"en":"View archive"},
    "app.newTab":{"en":"New tab\tCtrl+T"},
    "contextMenu.close":{"en":"Close"},
    "shell.captionButton.restore":{"en":"Restore"},
    "shell.captionButton.maximize":{"en":"Maximize"},
    "menuBar.minimize":{"en":"Minimize"},
    "spaces.closeIncognitoConfirmation.title":{"en":"Close this incognito Space?"},
    "spaces.closeIncognitoConfirmation.doNotAskAgainCheckbox":{"en":"Do not ask again"},
    "spaces.closeIncognitoConfirmation.closeButton":{"en":"Close Space"},
    "spaces.closeIncognitoConfirmation.cancelButton":{"en":"Cancel"},
    "common.bookmarkFolder.untitled":{"en":"Untitled"},
    "appMenu.bookmarks":{"en":"Bookmarks"},
    "profile.button.accessibilityLabel":{"en":"Profile"},
    "appMenu.reportIssue":{"en":"Report an issue"}
  }})");
}

}  // namespace ixo_client
