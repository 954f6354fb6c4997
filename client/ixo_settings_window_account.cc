// The account page: while signed in, the account's profile card with its
// randomise and save-as-image buttons; the account panel with the avatar,
// name, e-mail, a status line and the sign-in or sign-out button; and
// whether this program is the default browser. Everything is read from the
// account at build time.
#include "ixo_windows.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cmath>
#include <map>
#include <string>

#include "ixo_account_access.h"
#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_preferences.h"
#include "ixo_profile_card.h"
#include "ixo_profile_card_style.h"
#include "ixo_prompt_variants.h"
#include "ixo_settings_window.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// Pairs a code reported by the account's LastError with the translation key of the sentence shown
// for it. Both are string literals, so an entry owns nothing.
struct AccountError {
  const char* code;
  const char* key;
};

// ErrorText searches this table by exact match. A code without an entry yields no text, and
// BuildAccountSection then leaves out the error line, so a new code needs a row here before the
// user can see it.
constexpr AccountError kAccountErrors[] = {
    {"update", "settings.account.error.update"},
    {"refused", "settings.account.error.refused"},
    {"profile", "settings.account.error.profile"},
    {"incomplete", "settings.account.error.incomplete"},
    {"account_mismatch", "settings.account.error.accountMismatch"},
};

std::wstring ErrorText(const std::string& code) {
  for (const AccountError& e : kAccountErrors) {
    if (code == e.code) return I18nString(e.key);
  }
  return std::wstring();
}

std::wstring Text(const char* key) { return I18nString(key); }

// A string value, REG_EXPAND_SZ expanded; empty when absent.
std::wstring RegistryString(HKEY root, const std::wstring& subkey, const wchar_t* name) {
  // RegGetValueW counts in bytes, so the size passed is 2048 for 1024 two-byte characters,
  // terminator included. A longer value makes the call fail and reads as absent. On success the
  // text is always terminated, so the buffer can be returned as it stands.
  wchar_t value[1024] = {};
  DWORD size = sizeof(value);
  // A null name reads the key's default value, which is where the open commands are kept. A value
  // that is not a string, such as a number, fails the type filter and also reads as absent.
  if (RegGetValueW(root, subkey.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS) {
    return std::wstring();
  }
  return value;
}

// The program a shell command line starts: its quoted head, else the text up
// to ".exe" or the first space, found on the search path when not a full path.
std::wstring ProgramOfCommand(const std::wstring& command) {
  std::wstring program;
  if (!command.empty() && command[0] == L'"') {
    // For "C:\b.exe" "%1" the closing quote is at index 9, so eight characters are taken from
    // index 1, giving C:\b.exe. Without a closing quote, everything after the opening one is
    // taken.
    const size_t close = command.find(L'"', 1);
    program = command.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
  } else {
    // The search runs on a lowered copy so that .EXE matches too. Lowering in place keeps the
    // length, so the index found also fits the original command. Trying ".exe" before the first
    // space keeps C:\My Apps\b.exe whole instead of cutting it to C:\My.
    std::wstring lower = command;
    CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    const size_t exe = lower.find(L".exe");
    program = exe != std::wstring::npos ? command.substr(0, exe + 4)
                                        : command.substr(0, command.find(L' '));
  }
  if (program.empty()) return program;
  wchar_t found[520] = {};
  // A bare name such as b.exe becomes a full path here, which IsDefaultBrowser needs because it
  // compares with its own full path. When the search finds nothing, the name is returned
  // unchanged.
  if (SearchPathW(nullptr, program.c_str(), nullptr, 520, found, nullptr) != 0) return found;
  return program;
}

// The program that opens http links: the user's choice, else the class's own
// open command. Read key by key rather than through the shell's association
// object, which under Wine closes a protocol's key twice; the second close can
// hit a handle another thread has just been given.
std::wstring HttpHandlerProgram() {
  // The ProgId names a class below HKEY_CLASSES_ROOT, and that class holds the command line to
  // run. It has to be looked up first, since the user's choice takes precedence over the http
  // class.
  const std::wstring prog_id = RegistryString(
      HKEY_CURRENT_USER,
      L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\http\\UserChoice",
      L"ProgId");
  std::wstring command;
  if (!prog_id.empty()) {
    command = RegistryString(HKEY_CLASSES_ROOT, prog_id + L"\\shell\\open\\command", nullptr);
  }
  // Reached when no choice is recorded and also when the chosen class has no open command of its
  // own. If this read fails as well, the empty command ends up as an empty program, which counts
  // as not being the default.
  if (command.empty()) {
    command = RegistryString(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command", nullptr);
  }
  return ProgramOfCommand(command);
}

}  // namespace

// Gives the key under which the profile card's style is stored and read. The result is empty
// without a host or an account, or when signed out, so a caller that writes must test for that
// first, as the randomise command does.
std::string IxoSettingsWindow::SignedInSubject() const {
  IxoAccountAccess* account = host_ ? host_->Account() : nullptr;
  if (!account || !account->IsSignedIn()) return std::string();
  std::string subject, email;
  account->Identity(&subject, &email);
  return subject;
}

bool IxoSettingsWindow::IsDefaultBrowser() {
  const std::wstring handler = HttpHandlerProgram();
  if (handler.empty()) return false;
  wchar_t self[520] = {};
  if (GetModuleFileNameW(nullptr, self, 520) == 0) return false;
  // Paths are compared whole and without regard to case, so C:\Apps\B.exe equals c:\apps\b.exe.
  // The -1 lengths mean that both strings are read up to their terminator.
  const bool ours = CompareStringOrdinal(handler.c_str(), -1, self, -1, TRUE) == CSTR_EQUAL;
  LOG(INFO) << "[IxoClient] http handler: " << WideToUtf8(handler)
            << (ours ? " (ours)" : " (not ours)");
  return ours;
}

// Rebuilding the page asks for this answer each time, so the registry reads and the path search
// run only while defaultBrowserValid_ is false. After a change of the default browser, that flag
// must be cleared or the page keeps showing the old answer.
bool IxoSettingsWindow::CachedDefaultBrowser() {
  if (!defaultBrowserValid_) {
    defaultBrowserAnswer_ = IsDefaultBrowser();
    defaultBrowserValid_ = true;
  }
  return defaultBrowserAnswer_;
}

// Lays out the page from *y downwards in one or two columns and moves *y past the taller one. A
// missing account is treated as signed out, not busy and without an error, so the page still
// builds.
void IxoSettingsWindow::BuildAccountSection(int* y) {
  IxoAccountAccess* account = host_ ? host_->Account() : nullptr;
  std::string name, email;
  const bool signedIn = account && account->DisplayIdentity(&name, &email);
  const bool signingIn = account && account->IsSigningIn();
  const bool reauth = account && account->ReauthRequired();
  const bool busy = account && account->IsBusy();
  const std::wstring error = ErrorText(account ? account->LastError() : std::string());
  // An account that must sign in again still has a name and an e-mail, but gets no card, and its
  // avatar and name carry no command. The panel then starts at the left edge.
  const bool cardShown = signedIn && !reauth;
  const int L = contentLeft_;
  const int R = contentRight_;
  const int y0 = *y;
  const int W = Scale(240);
  // The height follows the width in the ratio 423 to 292. For a width of 240 that is 347.67,
  // rounded to 348.
  const int H = static_cast<int>(std::lround(W * 423.0 / 292.0));
  int X = L;
  int columnEnd = y0;
  if (cardShown) {
    Item card;
    card.kind = ProfileCard;
    card.command = "card";
    card.rect = RECT{L, y0, L + W, y0 + H};
    const std::string joined = CardJoinDateText(account->MemberSinceTime());
    const std::wstring shownName = Utf8ToWide(name);
    card.text = joined.empty()
                    ? I18nFormat("profile.card.accessibilitySummaryWithoutDate", {shownName})
                    : I18nFormat("profile.card.accessibilitySummary",
                                 {shownName, Utf8ToWide(joined)});
    Append(std::move(card));
    const int left = L + (W - Scale(150)) / 2;
    const int top = y0 + H + Scale(14);
    AddButton(RECT{left, top, left + Scale(150), top + Scale(24)},
              Text("settings.account.card.randomizeButton"), "randomizecard", false, false, true,
              {});
    const int second = top + Scale(24) + Scale(8);
    AddButton(RECT{left, second, left + Scale(150), second + Scale(24)},
              Text("settings.account.sharing.downloadImageButton"), "downloadcard", false, false,
              true, {});
    // The panels move right of the card, and columnEnd records where the lower button ends. With
    // unscaled sizes that is 348 + 14 + 24 + 8 + 24 = 418 below y0.
    X = L + W + Scale(16);
    columnEnd = second + Scale(24);
  }
  Item panel;
  panel.kind = Card;
  panel.rect = RECT{X, y0, R, y0 + Scale(92)};
  Append(std::move(panel));
  Item avatar;
  avatar.kind = Avatar;
  avatar.text = std::wstring(1, static_cast<wchar_t>(0xE77B));
  avatar.value = 36;
  avatar.rect = RECT{X + Scale(12), y0 + Scale(18), X + Scale(68), y0 + Scale(74)};
  if (cardShown) {
    avatar.command = "avatar";
    avatar.enabled = !busy;
  }
  Append(std::move(avatar));
  const int textLeft = X + Scale(80);
  const int textRight = R - Scale(132);
  if (!signedIn) {
    Item title;
    title.kind = RowTitle;
    title.text = Text(signingIn ? "settings.finishSigningInFromThe" : "settings.youAreNotSignedIn");
    // While a sign-in is running, an error left from before is not shown. Otherwise the title
    // gives up the lower part of the panel to the error line.
    if (!error.empty() && !signingIn) {
      title.rect = RECT{textLeft, y0, textRight, y0 + Scale(58)};
      Append(std::move(title));
      Item line;
      line.kind = Description;
      line.text = error;
      line.rect = RECT{textLeft, y0 + Scale(56), textRight, y0 + Scale(72)};
      Append(std::move(line));
    } else {
      title.rect = RECT{textLeft, y0, textRight, y0 + Scale(92)};
      Append(std::move(title));
    }
  } else {
    Item shownName;
    shownName.kind = AccountName;
    shownName.text = name.empty() ? Text("settings.account.displayName.fallback") : Utf8ToWide(name);
    shownName.rect = RECT{textLeft, y0 + Scale(16), textRight, y0 + Scale(46)};
    if (cardShown) {
      shownName.command = "rename";
      shownName.enabled = !busy;
    }
    Append(std::move(shownName));
    Item mail;
    mail.kind = Description;
    mail.text = Utf8ToWide(email);
    mail.rect = RECT{textLeft, y0 + Scale(47), textRight, y0 + Scale(63)};
    Append(std::move(mail));
    // Only one status fits, so the most pressing wins: the need to sign in again, then a running
    // save, then the last error.
    const std::wstring status = reauth ? Text("settings.account.reauthentication.warning")
                                : busy ? Text("settings.account.saving")
                                       : error;
    if (!status.empty()) {
      Item line;
      line.kind = Description;
      line.text = status;
      line.rect = RECT{textLeft, y0 + Scale(63), textRight, y0 + Scale(79)};
      Append(std::move(line));
    }
  }
  const char* label = "settings.account.guest.loginButton";
  const char* command = "signin";
  // This is tested before signedIn because both can be true at once. Only the label changes here;
  // the command stays "signin", so the button starts a new sign-in instead of signing out.
  if (reauth) {
    label = "oobe.reauthentication.confirmButton";
  } else if (signedIn) {
    label = "settings.account.logoutButton";
    command = "signout";
  } else if (signingIn) {
    label = "settings.account.cancelSignIn";
    command = "cancelsignin";
  }
  AddButton(RECT{R - Scale(124), y0 + Scale(34), R - Scale(16), y0 + Scale(58)}, Text(label),
            command, false, false, !busy, {});

  const int y1 = y0 + Scale(92) + Scale(20);
  const bool isDefault = CachedDefaultBrowser();
  Item browserPanel;
  browserPanel.kind = Card;
  browserPanel.rect = RECT{X, y1, R, y1 + Scale(74)};
  Append(std::move(browserPanel));
  Item status;
  status.kind = RowTitle;
  status.text = Text(isDefault ? "settings.account.defaultBrowser.defaultStatus"
                               : "settings.account.defaultBrowser.notDefaultStatus");
  status.rect = RECT{X + Scale(16), y1, R - Scale(140), y1 + Scale(74)};
  Append(std::move(status));
  AddButton(RECT{R - Scale(132), y1 + Scale(25), R - Scale(16), y1 + Scale(49)},
            Text("settings.account.defaultBrowser.setDefaultButton"), "defaultbrowser", false,
            false, !isDefault, {});
  *y = std::max(y1 + Scale(74), columnEnd) + Scale(20);
}

// Hands the renderer the current style, name, member id and join date on every paint. That is why
// a change of style needs no more than an Invalidate to show up.
void IxoSettingsWindow::PaintProfileCard(HDC dc, const Item& item) {
  IxoAccountAccess* account = host_ ? host_->Account() : nullptr;
  IxoPreferences* prefs = host_ ? host_->Preferences() : nullptr;
  const std::string subject = SignedInSubject();
  // The artwork directory is set once, at the first paint that has preferences to take the path
  // from.
  if (!cardArtworkSet_ && prefs) {
    cardRenderer_.SetArtworkDirectory(prefs->Directory() + L"\\IxoCardArtwork");
    cardArtworkSet_ = true;
  }
  cardRenderer_.set_drop_shadow(false);
  cardRenderer_.SetStyle(
      ProfileCardStyleFromMap(prefs ? prefs->ProfileCardStyleFor(subject) : CardStyleMap{}));
  std::string name;
  if (account) account->DisplayIdentity(&name, nullptr);
  if (name.empty()) name = "Ixo";
  cardRenderer_.SetAccountTexts(name, CardMemberId(subject),
                                CardJoinDateText(account ? account->MemberSinceTime() : ""));
  const SIZE size{item.rect.right - item.rect.left, item.rect.bottom - item.rect.top};
  // Only a new size restarts the intro. A card that merely changes place, as when the page
  // scrolls, keeps its animation and is drawn at the rectangle passed to Paint.
  if (size.cx != cardSize_.cx || size.cy != cardSize_.cy) {
    cardSize_ = size;
    cardRenderer_.SetBounds(item.rect);
    cardRenderer_.RestartIntro();
  }
  cardRenderer_.Paint(dc, item.rect);
  if (cardRenderer_.IsAnimating() && !cardTimer_.running()) cardTimer_.Start(16, true);
}

// Advances the animation one step and asks for a repaint of the card, widened by the shadow margin
// on each side so that nothing drawn past its edge is left behind.
void IxoSettingsWindow::TickProfileCard() {
  cardRenderer_.Tick();
  for (const Item& item : items_) {
    if (item.kind != ProfileCard) continue;
    RECT area = item.rect;
    const int margin = CardShadowMargin(area);
    InflateRect(&area, margin, margin);
    InvalidateRect(area);
  }
  // Painting starts the timer again while the card still moves.
  if (!cardRenderer_.IsAnimating()) cardTimer_.Stop();
}

void IxoSettingsWindow::CardPointerMoved(POINT point) {
  for (const Item& item : items_) {
    if (item.kind != ProfileCard) continue;
    const bool inside = PtInRect(&item.rect, point) != FALSE;
    // The first move outside still goes through while the renderer counts as hovering, so that it
    // learns the pointer has left. Later moves outside end here and cost nothing.
    if (!inside && !cardRenderer_.hovering()) return;
    cardRenderer_.SetPointer(point, inside, item.rect);
    if (cardRenderer_.IsAnimating() && !cardTimer_.running()) cardTimer_.Start(16, true);
    return;
  }
}

void IxoSettingsWindow::CardPointerLeft() {
  for (const Item& item : items_) {
    if (item.kind != ProfileCard) continue;
    // The card eases back flat once the pointer is gone.
    cardRenderer_.SetPointer(POINT{item.rect.left - 1, item.rect.top - 1}, /*inside=*/false,
                             item.rect);
    if (cardRenderer_.IsAnimating() && !cardTimer_.running()) cardTimer_.Start(16, true);
    return;
  }
}

// Returns true when the command belongs to this page, even if a missing host or a declined prompt
// meant nothing was done. False means only that the command is not known here.
bool IxoSettingsWindow::ApplyAccountCommand(const Item& item) {
  const std::string& c = item.command;
  IxoAccountAccess* account = host_ ? host_->Account() : nullptr;
  if (c == "card") {
    // The card reacts to the pointer only.
  } else if (c == "signin") {
    if (host_) host_->SignIn();
  } else if (c == "signout") {
    if (host_ && ConfirmPrompt(Hwnd(), Text("settings.account.logoutConfirmation.title").c_str(),
                               Text("settings.account.logoutConfirmation.body").c_str(),
                               Text("settings.account.logoutConfirmation.logoutButton").c_str(),
                               /*destructive=*/false)) {
      host_->SignOut();
    }
  } else if (c == "cancelsignin") {
    if (account) account->CancelSignIn();
  } else if (c == "avatar") {
    if (account) account->OpenAvatarPage();
  } else if (c == "rename") {
    if (!nameEdit_) StartNameEdit("account", std::string());
  } else if (c == "randomizecard") {
    const std::string subject = SignedInSubject();
    // Without a subject there is no account to store a style under, so the click is taken and
    // dropped.
    if (!host_ || subject.empty()) return true;
    if (host_->SetProfileCardStyle(subject, ProfileCardStyleToMap(RandomProfileCardStyle()))) {
      Invalidate();
    } else {
      ShowMessagePrompt(Hwnd(), Text("settings.account.card.saveFailed").c_str(), L"");
    }
  } else if (c == "downloadcard") {
    IxoPreferences* prefs = host_ ? host_->Preferences() : nullptr;
    // The style is read from the preferences again, since the export backdrop is derived from the
    // stored style. A failed export is logged and shows no message.
    const ProfileCardStyle stored =
        ProfileCardStyleFromMap(prefs ? prefs->ProfileCardStyleFor(SignedInSubject()) : CardStyleMap{});
    if (!cardRenderer_.ExportPng(Hwnd(), CardExportBackdrop(stored))) {
      LOG(INFO) << "[IxoClient] profile card not exported";
    }
  } else if (c == "defaultbrowser") {
    if (host_) {
      host_->MakeDefaultBrowser();
    } else {
      ShellExecuteW(nullptr, L"open", L"ms-settings:defaultapps", nullptr, nullptr, SW_SHOWNORMAL);
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace ixo_client
