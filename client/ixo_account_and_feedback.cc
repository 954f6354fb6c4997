/*
 * Ties the sign-in session, the cached account profile and the feedback outbox into one account
 * object. Init hands all three the same window and message, and that message ends in
 * OnStateMessage, which rebinds the profile to the session, tells the host and gives the outbox
 * its account again. A session counts as usable when it is signed in and needs no renewal; that
 * decides whose account feedback is filed under and whether the profile calls do anything. Calls
 * that need the engine give up quietly until Init has supplied the framework.
 */
#include "ixo_account_and_feedback.h"

#include "ixo_extension_shelf_model.h"
#include "ixo_i18n.h"
#include "ixo_identity.h"
#include "ixo_json_reader.h"
#include "ixo_logging.h"
#include "ixo_theme.h"
#include "ixo_toast.h"

namespace ixo_client {

IxoAccountAndFeedback::IxoAccountAndFeedback(Host& host, IxoFeedbackOutboxAccount& outbox,
                                             IxoFeedbackWindowAccess* feedback_window)
    : host_(host), outbox_(outbox), feedback_window_(feedback_window) {}

// The outbox is told its account rather than asking for it, so code that changes the session or
// the override must call this afterwards. With no usable session and no override, it is told two
// empty strings.
void IxoAccountAndFeedback::TellOutboxAccount() {
  if (UsableSession()) {
    outbox_.SetAccount(auth_.user().sub, auth_.user().email);
  } else {
    outbox_.SetAccount(feedback_override_id_, feedback_override_email_);
  }
  // The open form enables sending, or asks for a sign-in, as the account now allows.
  if (feedback_window_) feedback_window_->RefreshAccount();
}

void IxoAccountAndFeedback::TellAbandonedReports() {
  const int abandoned = outbox_.TakeAbandonedCount();
  if (abandoned <= 0) return;
  HWND foreground = GetForegroundWindow();
  DWORD process = 0;
  if (foreground) GetWindowThreadProcessId(foreground, &process);
  // The foreground window may belong to another program; the toast goes only over a window of this
  // process, otherwise the count is just logged.
  if (foreground && process == GetCurrentProcessId()) {
    HWND root = GetAncestor(foreground, GA_ROOT);
    const std::vector<IxoTheme>& themes = BuiltinThemes();
    if (!root || themes.empty()) return;
    IxoPalette palette;
    MakePalette(&palette, themes.front(), 0, 10);
    ShowToast(root, &palette, I18nString("feedback.outbox.abandoned.title"),
              I18nString("feedback.outbox.abandoned.message"), 6000);
    return;
  }
  LOG(WARNING) << "[Feedback] " << abandoned
               << " abandoned report(s); no window to tell the user in";
}

void IxoAccountAndFeedback::Init(ixo_framework::IxoFramework* framework, const std::wstring& dir,
                                 HWND control_window, UINT profile_message) {
  framework_ = framework;
  (void)LoadServiceHosts(dir);
  // The session comes first because binding the profile and starting the outbox both work from
  // auth_. A session that needs renewal binds the profile to an empty subject.
  auth_.Init(dir, control_window, profile_message);
  profile_.Init(dir, control_window, profile_message);
  profile_.Bind(auth_, BoundSubject());
  outbox_.Start(dir, auth_);
  outbox_.SetNotifyTarget(control_window, profile_message);
  TellOutboxAccount();
}

bool IxoAccountAndFeedback::HandleSignInCallback(const std::string& url) {
  return auth_.HandleCallback(url);
}

// Goes by signed_in, not by a usable session, so the identity stays the same while a renewal is
// due. Either pointer may be null.
void IxoAccountAndFeedback::Identity(std::string* first, std::string* second) const {
  const bool signed_in = auth_.signed_in();
  if (first) *first = signed_in ? auth_.user().sub : std::string();
  if (second) *second = signed_in ? auth_.user().email : std::string();
}

void IxoAccountAndFeedback::OnStateMessage() {
  // The same message also announces profile and outbox work, so this flag, set by RequestSignIn,
  // picks out the one that ends a sign-in and the login is counted once.
  if (sign_in_pending_ && !auth_.signing_in()) {
    sign_in_pending_ = false;
    // A failed attempt can leave an older session signed in; the error check keeps that from
    // counting as a login.
    if (auth_.signed_in() && auth_.last_error().empty()) {
      host_.Track("account", "user_logged_in", base::DictValue());
    }
  }
  profile_.Bind(auth_, BoundSubject());
  profile_.DeliverResults();
  host_.AccountChanged();
  TellOutboxAccount();
  TellAbandonedReports();
}

// Unlike SignOut, this sends no event, does not tell the host and leaves the old account's reports
// in the outbox. A caller whose windows show the account must refresh them itself.
void IxoAccountAndFeedback::DiscardSession() {
  auth_.SignOut();
  profile_.Clear();
  profile_refresh_pending_ = false;
  TellOutboxAccount();
}

bool IxoAccountAndFeedback::DisplayIdentity(std::string* name, std::string* email) const {
  if (!auth_.signed_in()) return false;
  const AuthUser& user = auth_.user();
  const std::optional<AccountProfileRecord>& record = profile_.profile();
  // The cached record may belong to another account, so it counts only when its id equals the
  // session's sub. Each field then falls back alone: a record with an empty name but an e-mail
  // gives the session's name and the record's e-mail.
  const bool matches = record && record->auth0_id == user.sub;
  if (name) *name = matches && !record->name.empty() ? record->name : user.name;
  if (email) *email = matches && !record->email.empty() ? record->email : user.email;
  return true;
}

std::string IxoAccountAndFeedback::LastError() const {
  return auth_.last_error().empty() ? profile_.last_error() : auth_.last_error();
}

const std::vector<uint8_t>& IxoAccountAndFeedback::Avatar(int size) {
  // Allocated once and never freed, so the returned reference stays valid even during process
  // exit.
  static const std::vector<uint8_t>* const kEmpty = new std::vector<uint8_t>();
  return auth_.signed_in() ? profile_.Avatar(size) : *kEmpty;
}

void IxoAccountAndFeedback::RequestSignIn() {
  auth_.BeginSignIn([this](const std::string& url) { host_.PresentSignIn(url); });
  // Read back after the start, so an attempt that did not get going leaves the flag false and no
  // later message reports a login for it.
  sign_in_pending_ = auth_.signing_in();
  host_.AccountChanged();
}

void IxoAccountAndFeedback::SignOut() {
  std::string previous;
  if (auth_.signed_in()) {
    // Copied before the session ends, because the purge below still needs the subject. The purge
    // runs last, once the outbox has been told its new account.
    previous = auth_.user().sub;
    host_.Track("account", "user_logged_out", base::DictValue());
  }
  auth_.SignOut();
  profile_.Clear();
  profile_refresh_pending_ = false;
  host_.AccountChanged();
  TellOutboxAccount();
  if (!previous.empty()) outbox_.PurgeAccount(previous);
}

void IxoAccountAndFeedback::UpdateProfile(const std::string& name) {
  if (!UsableSession() || auth_.user().sub.empty()) return;
  profile_.Update(auth_, name);
  host_.AccountChanged();
}

void IxoAccountAndFeedback::OpenAvatarPage() {
  if (!UsableSession() || auth_.user().sub.empty()) return;
  // The picture may change on that page, so the next RefreshProfile acts as forced even when
  // called with false.
  profile_refresh_pending_ = true;
  host_.OpenUrl(AccountWebUrl() + "/avatar");
}

void IxoAccountAndFeedback::RefreshProfile(bool force) {
  if (!UsableSession() || auth_.user().sub.empty()) return;
  // After OpenAvatarPage, RefreshProfile(false) passes true and clears the flag; a second
  // RefreshProfile(false) passes false again.
  const bool effective = force || profile_refresh_pending_;
  profile_refresh_pending_ = false;
  profile_.Refresh(auth_, effective);
  // Windows are told only when a fetch is running, since a refresh that was not due changes
  // nothing.
  if (profile_.busy()) host_.AccountChanged();
}

bool IxoAccountAndFeedback::FeedbackAccount(std::string* email) const {
  if (UsableSession()) {
    if (email) *email = auth_.user().email;
    return true;
  }
  // The id alone decides whether an override exists: one with an id but no e-mail still returns
  // true, and setting an empty id removes it.
  if (feedback_override_id_.empty()) return false;
  if (email) *email = feedback_override_email_;
  return true;
}

bool IxoAccountAndFeedback::SetFeedbackAccountOverride(IxoAutomationCaller caller,
                                                       const std::string& id,
                                                       const std::string& email) {
  // Reports filed under an override carry someone's account id; an agent
  // must never choose it.
  if (caller != IxoAutomationCaller::kTestRig) {
    LOG(WARNING) << "[IxoAccount] feedback account override refused for an agent";
    return false;
  }
  feedback_override_id_ = id;
  feedback_override_email_ = email;
  TellOutboxAccount();
  return true;
}

void IxoAccountAndFeedback::OpenUrl(ixo_framework::WindowId window, const std::string& url) {
  if (!framework_) return;
  ixo_framework::TabId tab = 0;
  framework_->OpenTab(&tab, window, url.c_str());
  host_.FocusWindow(window);
}

void IxoAccountAndFeedback::FeedbackSystemLogs(int32_t request_id, const std::string* logs) {
  // The engine answers a request the feedback window made; it checks the id.
  if (feedback_window_) feedback_window_->DeliverSystemLogs(request_id, logs);
}

// True only means the engine took the request; the logs arrive later through FeedbackSystemLogs
// with the same request_id.
bool IxoAccountAndFeedback::RequestSystemLogs(ixo_framework::WindowId window,
                                              int32_t request_id) {
  return framework_ && framework_->ForwardOp101(window, request_id);
}

std::map<std::string, std::string> IxoAccountAndFeedback::CompanionExtensionVersions(
    ixo_framework::WindowId window) {
  std::map<std::string, std::string> versions;
  const char* json = framework_ ? framework_->ListExtensionsJson(window) : nullptr;
  std::optional<base::Value> parsed = json ? ParseJson(json, 0, 200) : std::nullopt;
  const base::ListValue* list = parsed ? parsed->GetIfList() : nullptr;
  if (!list) return versions;
  for (const base::Value& entry : *list) {
    const base::DictValue* extension = entry.GetIfDict();
    if (!extension) continue;
    const std::string* id = extension->FindString("id");
    const std::string* name = extension->FindString("name");
    const std::string* version = extension->FindString("version");
    // Entries lacking one of the three fields are skipped. The map is keyed by name, so of two
    // entries with the same name the later version stays.
    if (id && name && version && BuiltinExtensionIds(*id)) versions[*name] = *version;
  }
  return versions;
}

std::string IxoAccountAndFeedback::MemberSinceTime() const {
  if (!IsSignedIn()) return std::string();
  std::string subject, email;
  Identity(&subject, &email);
  // A profile fetched for an earlier account says nothing of this one.
  const std::optional<AccountProfileRecord>& record = profile_.profile();
  // The empty subject is ruled out first, since it would otherwise equal that of a profile bound
  // to no account.
  if (!record || subject.empty() || profile_.subject() != subject) return std::string();
  return record->created_at;
}

}  // namespace ixo_client
