/*
 * Runs the window in which a person describes a problem, and hands the finished report to the
 * outbox. One form at a time is reachable through g_form, and the free functions work on it
 * through that pointer. A child control's messages pass through FeedbackControlProc to
 * OnControlMessage first; what the controls then notify arrives in OnClientMessage and OnCommand.
 * A send begins in StartSend, waits for the host's system logs, and reaches EnqueueReport through
 * the answer, the timeout or the host's refusal. pending_request_ guards that path: zero means
 * that no answer is awaited, so late answers fall away. Once sent_ is set the form takes no
 * further report and can only be closed.
 */
#include "ixo_feedback_window.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>

#include "ixo_feedback_files.h"
#include "ixo_feedback_job.h"
#include "ixo_feedback_media.h"
#include "ixo_feedback_outbox.h"
#include "ixo_frame_style.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_menu.h"
#include "ixo_product_version.h"
#include "ixo_prompt_variants.h"
#include "ixo_text_conversion.h"
#include "ixo_text_wrap.h"
#include "ixo_window_subclass.h"

namespace ixo_client {

namespace {

constexpr char kPrivacyPolicyUrl[] = "https://ixobrowser.com/privacy/";
constexpr char kTermsOfServiceUrl[] = "https://ixobrowser.com/terms-of-service/";
// The longest a send waits for the system logs; after these 15 seconds the report is queued
// without them.
constexpr UINT kLogsTimeoutMs = 15000;
// What the description field holds; text put in from outside is cut to it,
// as a paste is (a far longer one would also take the edit control minutes).
constexpr size_t kDescriptionLimit = 4096;
// Shows the save failure once the send that met it has returned.
constexpr UINT kShowSaveFailure = WM_APP + 0x51;
constexpr UINT kAnimationMs = 33;

// Does not own the form. It is set only after Create has succeeded, and a form clears it only
// while it still points to that form.
IxoFeedbackWindow* g_form = nullptr;
// Incremented before use, so the first request has id 1 and 0 stays free to mean that nothing is
// pending.
uint32_t g_request_counter = 0;

// The buffer has one place more than the length for the terminating null, and the last resize cuts
// it to what was really copied: a text of 5 characters gets a buffer of 6 and ends at 5. A null
// window or a failed read gives an empty string.
std::wstring WindowText(HWND window) {
  if (!window) return std::wstring();
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(copied, 0)));
  return text;
}

// Decides whether Enter presses the control. Attachment tiles have no fixed ids, so everything
// from kFirstTile upward counts as one.
bool IsButtonControl(int id) {
  return id == IxoFeedbackWindow::kClearPage || id == IxoFeedbackWindow::kAddTile ||
         id == IxoFeedbackWindow::kDiagnostics || id == IxoFeedbackWindow::kSignIn ||
         id == IxoFeedbackWindow::kDismiss || id == IxoFeedbackWindow::kPrivacyLink ||
         id == IxoFeedbackWindow::kTermsLink || id == IxoFeedbackWindow::kSend ||
         id == IxoFeedbackWindow::kCancel || id >= IxoFeedbackWindow::kFirstTile;
}

}  // namespace

// Sees a control's messages before the control does. The form sets `handled` to keep a message
// from the control; otherwise it goes on to the default handling. The function is noexcept and is
// called by the system, so an exception that left it would end the process. It is therefore caught
// here, and the message is treated as one the form did not touch.
LRESULT CALLBACK FeedbackControlProc(HWND control, UINT message, WPARAM wparam, LPARAM lparam,
                                     UINT_PTR id, DWORD_PTR data) noexcept {
  auto* form = reinterpret_cast<IxoFeedbackWindow*>(data);
  // The last message a window gets, so the subclass is removed here, and the form is not called
  // any more for this control.
  if (message == WM_NCDESTROY) {
    IxoRemoveWindowSubclass(control, &FeedbackControlProc, id);
    return IxoDefSubclassProc(control, message, wparam, lparam);
  }
  bool handled = false;
  LRESULT result = 0;
  try {
    if (form) result = form->OnControlMessage(control, message, wparam, lparam, id, &handled);
  } catch (...) {
    LOG(ERROR) << "[Feedback] control message failed";
    handled = false;
  }
  if (handled) return result;
  return IxoDefSubclassProc(control, message, wparam, lparam);
}

// For display only: the nine characters of the engine's scheme are swapped and the rest is kept.
// The comparison is case-sensitive. ReportPageTitle compares against this same form, so both must
// change together.
std::string FeedbackDisplayUrl(const std::string& url) {
  constexpr char kEngineScheme[] = "chrome://";
  if (url.size() >= 9 && url.compare(0, 9, kEngineScheme) == 0) return "ixo://" + url.substr(9);
  return url;
}

// Fills a local value and moves it out at the end, so `out` stays untouched when the text does not
// parse. A missing window id becomes 0 and a missing incognito flag becomes false. The id passes
// through a double, which holds whole numbers exactly up to 2^53.
bool ParseFeedbackPrefill(const std::string& json, FeedbackPageInfo* out) {
  std::optional<base::DictValue> dict = ParseJsonDict(json, 0, kJsonDepthLimit);
  if (!dict || !out) return false;
  FeedbackPageInfo page;
  page.window_id = static_cast<int64_t>(dict->FindDouble("browserId").value_or(0));
  page.url = JsonStringMember(*dict, "url");
  page.title = JsonStringMember(*dict, "title");
  page.incognito = dict->FindBool("incognito").value_or(false);
  *out = std::move(page);
  return true;
}

// --- The process's form --------------------------------------------------------

IxoFeedbackWindow* CurrentFeedbackWindow() { return g_form; }

HWND FeedbackWindowHwnd() { return g_form ? g_form->Hwnd() : nullptr; }

// A form that is open and not yet sent is brought forward with its description and attachments
// kept, and only takes over the new page. During a send even the page stays, because SetPageInfo
// then returns at once. Without a usable form a new one is built, and it becomes the current one
// only when its window exists.
void ShowFeedbackWindow(IxoFeedbackWindow::Host* host, IxoFeedbackOutbox* outbox,
                        const FeedbackPageInfo& page, HWND owner) {
  if (!host) return;
  // A handle whose window has gone in the meantime counts as no owner.
  if (owner && !IsWindow(owner)) owner = nullptr;
  if (g_form && g_form->Hwnd()) {
    if (!g_form->sent_) {
      g_form->SetPageInfo(page);
      g_form->RefreshAccount();
      ShowWindow(g_form->Hwnd(), SW_SHOWNORMAL);
      SetForegroundWindow(g_form->Hwnd());
      SetFocus(g_form->Control(IxoFeedbackWindow::kDescription));
      return;
    }
    // Every report after a sent one starts on a fresh form.
    DestroyWindow(g_form->Hwnd());
  }
  auto* form = new IxoFeedbackWindow(host, outbox, page);
  form->deleteOnDestroy = true;
  if (!form->Create()) {
    delete form;
    return;
  }
  g_form = form;
  form->PlaceOnOwnerMonitor(owner);
  form->Layout();
  ShowWindow(form->Hwnd(), SW_SHOW);
  SetForegroundWindow(form->Hwnd());
  SetFocus(form->Control(IxoFeedbackWindow::kDescription));
}

// An answer that arrives after the form has closed ends here; an open form checks by the id
// whether the answer is still wanted.
void OnFeedbackSystemLogs(int32_t request_id, const char* text) {
  if (g_form) g_form->OnSystemLogs(request_id, text);
}

void RefreshFeedbackWindowAccount() {
  if (g_form && g_form->Hwnd()) g_form->RefreshAccount();
}

// Posted, so the call returns before the window closes. The 1 in wparam tells the WM_CLOSE handler
// to skip the discard question, which would otherwise hold up the quit.
void CloseFeedbackWindowForQuit() {
  if (g_form && g_form->Hwnd()) PostMessageW(g_form->Hwnd(), WM_CLOSE, 1, 0);
}

std::string FeedbackWindowStateJson() {
  if (!g_form) return "{\"open\":false}";
  return g_form->StateJson();
}

// An empty result means success, anything else is a short reason code. A null `description` or
// `page` leaves that field alone, while an empty string clears it.
std::string RunFeedbackWindowAction(const std::string* description, const std::string* page,
                                    const std::vector<std::wstring>& paths, bool send) {
  if (!g_form) return "not_open";
  return g_form->RunAction(description, page, paths, send);
}

// --- Creation ------------------------------------------------------------------

IxoFeedbackWindow::IxoFeedbackWindow(Host* host, IxoFeedbackOutbox* outbox,
                                     const FeedbackPageInfo& page)
    : host_(host), outbox_(outbox), page_(page) {}

// The preview files belong to the form and are deleted with it; the files the attachments came
// from are not touched.
IxoFeedbackWindow::~IxoFeedbackWindow() {
  for (const FeedbackAttachment& a : attachments_) {
    if (!a.preview_path.empty()) DeleteFileW(a.preview_path.c_str());
  }
  ReleaseGdi();
  if (g_form == this) g_form = nullptr;
}

HWND IxoFeedbackWindow::Control(int id) const {
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

// The id serves three times: as the child id that WM_COMMAND reports, as the subclass id that
// OnControlMessage receives, and as the key in controls_. The size of 10 by 10 is a placeholder. A
// control that could not be created is not entered, so Control() returns null for it.
HWND IxoFeedbackWindow::MakeControl(int id, const wchar_t* cls, DWORD style,
                                    const std::wstring& text) {
  HWND control = CreateWindowExW(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style,
                                 0, 0, 10, 10, Hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
  if (!control) return nullptr;
  IxoSetWindowSubclass(control, &FeedbackControlProc, static_cast<UINT_PTR>(id),
                       reinterpret_cast<DWORD_PTR>(this));
  controls_[id] = control;
  return control;
}

bool IxoFeedbackWindow::Create() {
  WindowClassSpec spec;
  spec.className = L"IxoFeedbackWindow";
  spec.cursor = IDC_ARROW;
  IxoFrameOptions options;
  options.captionButtons = 1 | 2;
  options.captionHeight = 32;
  options.showIcon = true;
  options.dimWhenInactive = true;
  options.dialogKeys = kDialogKeyTab;
  const RECT rect{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + 100, CW_USEDEFAULT + 100};
  if (!IxoFramedWindow::Create(spec, 0, WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                               rect, nullptr, I18nString("feedback.window.title"), options)) {
    LOG(ERROR) << "[Feedback] CreateWindowEx failed err=" << GetLastError();
    return false;
  }
  OnFrameStyleChanged();
  logs_timer_ = WindowTimer(this);
  animation_timer_ = WindowTimer(this);
  account_available_ = host_->FeedbackIdentity(&identity_);

  auto label = [](const char* key) { return I18nString(key); };
  MakeControl(kSignIn, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, label("feedback.form.signIn.button"));
  HWND description = MakeControl(kDescription, L"EDIT",
                                 WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN |
                                     ES_AUTOVSCROLL,
                                 L"");
  MakeControl(kPage, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, L"");
  MakeControl(kClearPage, L"BUTTON", BS_OWNERDRAW, label("feedback.form.page.clear"));
  MakeControl(kDismiss, L"BUTTON", BS_OWNERDRAW, label("feedback.form.attachmentFailure.dismiss"));
  MakeControl(kAddTile, L"BUTTON", WS_TABSTOP | BS_OWNERDRAW, label("feedback.form.attachments.add"));
  MakeControl(kDiagnostics, L"BUTTON", WS_TABSTOP | BS_OWNERDRAW,
              label("feedback.form.diagnostics.title"));
  MakeControl(kPrivacyLink, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON,
              label("feedback.form.privacyPolicyLink"));
  MakeControl(kTermsLink, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON,
              label("feedback.form.termsOfServiceLink"));
  MakeControl(kSend, L"BUTTON", WS_TABSTOP | BS_DEFPUSHBUTTON, label("feedback.form.sendButton"));
  MakeControl(kCancel, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, label("feedback.form.cancelButton"));
  for (const auto& [id, kind] : {std::pair{kSignIn, kButtonPrimary}, {kPrivacyLink, kButtonLink},
                                 {kTermsLink, kButtonLink}, {kSend, kButtonPrimary},
                                 {kCancel, kButtonSecondary}}) {
    MakeOwnerDrawButton(Control(id), kind);
  }
  if (description) {
    SendMessageW(description, EM_LIMITTEXT, kDescriptionLimit, 0);
    SetEditWordBreakProc(description);
  }
  // The controls have to exist by now, because ApplyFonts goes through controls_.
  CreateFonts();
  ApplyFonts();
  for (int id : {kDescription, kPage}) {
    HWND edit = Control(id);
    SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    ApplyControlTheme(edit, frame_style().dark);
  }
  RebuildAttachmentTiles();
  UpdateDescriptionScrollBar();
  UpdateSendState();
  // The constructor stored the page as it was given. Passing it through SetPageInfo applies the
  // incognito rule and fills the page field, which did not exist before.
  SetPageInfo(page_);

  // OLE drag and drop is tried first. If the registration succeeds, the form keeps its reference
  // to the target until OnDestroy; if it fails, the target is given up and the window accepts
  // files through WM_DROPFILES instead.
  auto* target = new FeedbackDropTarget(this);
  if (SUCCEEDED(RegisterDragDrop(Hwnd(), target))) {
    drop_target_ = target;
  } else {
    target->Detach();
    target->Release();
    DragAcceptFiles(Hwnd(), TRUE);
  }
  return true;
}

// A control goes on using the font handle it was given and takes no copy, so this has to run again
// after each CreateFonts.
void IxoFeedbackWindow::ApplyFonts() {
  for (const auto& [id, control] : controls_) {
    HFONT font = (id == kPrivacyLink || id == kTermsLink) ? small_font_ : body_font_;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
}

void IxoFeedbackWindow::OnDpiChanged(int) {
  CreateFonts();
  ApplyFonts();
  Layout();
}

void IxoFeedbackWindow::OnDestroy() {
  logs_timer_.Stop();
  animation_timer_.Stop();
  // The registration is revoked while the window handle is still valid, and only then does the
  // form detach the target and give up its reference.
  if (drop_target_) {
    RevokeDragDrop(Hwnd());
    drop_target_->Detach();
    drop_target_->Release();
    drop_target_ = nullptr;
  }
  if (g_form == this) g_form = nullptr;
  IxoFramedWindow::OnDestroy();
}

// --- Page and account ----------------------------------------------------------

void IxoFeedbackWindow::SetPageInfo(const FeedbackPageInfo& page) {
  // A running send keeps the page it started with, since EnqueueReport reads page_ only after the
  // wait for the logs.
  if (submitting_) return;
  page_ = page;
  // An incognito page is never named in a report or shown in the form.
  if (page_.incognito) {
    page_.url.clear();
    page_.title.clear();
  }
  SetWindowTextW(Control(kPage), Utf8ToWide(FeedbackDisplayUrl(page_.url)).c_str());
  // The expanded rows describe the previous page and its window. They are collapsed here and built
  // anew at the next expansion.
  if (diagnostics_expanded_) {
    diagnostics_expanded_ = false;
    Layout();
  }
}

std::string IxoFeedbackWindow::DescriptionText() const {
  return WideToUtf8(WindowText(Control(kDescription)));
}

std::string IxoFeedbackWindow::PageFieldText() const {
  return TrimSpacesAndNewlines(WideToUtf8(WindowText(Control(kPage))));
}

// The title is reported only while the field still shows the address it belongs to. If the person
// edits or clears the field, the result is empty; if they type the same address back, the title
// counts again. Spaces and line breaks at the ends make no difference.
std::string IxoFeedbackWindow::ReportPageTitle() const {
  const std::string field = PageFieldText();
  if (field.empty()) return std::string();
  return field == TrimSpacesAndNewlines(FeedbackDisplayUrl(page_.url)) ? page_.title
                                                                        : std::string();
}

void IxoFeedbackWindow::RefreshAccount() {
  std::string identity;
  const bool available = host_->FeedbackIdentity(&identity);
  // This runs at every activation of the window, so an unchanged account must cost no layout and
  // no repainting.
  if (available == account_available_ && identity == identity_) return;
  account_available_ = available;
  identity_ = identity;
  if (sent_) return;
  Layout();
  UpdateSendState();
}

void IxoFeedbackWindow::UpdateSendState() {
  // Blank text counts as no text, by the same trimming that StartSend and EnqueueReport apply.
  const bool has_text = !TrimSpacesAndNewlines(DescriptionText()).empty();
  HWND send = Control(kSend);
  EnableWindow(send, !submitting_ && account_available_ && has_text);
  SetWindowTextW(send,
                 I18nString(submitting_ ? "feedback.form.sending" : "feedback.form.sendButton"));
  // The fields and tiles are locked during a send because the report is put together only after
  // the logs have arrived. Cancel is left out so that the person can still stop it.
  for (int id : {kDescription, kPage, kClearPage, kAddTile}) EnableWindow(Control(id), !submitting_);
  for (const FeedbackAttachment& a : attachments_) EnableWindow(a.tile, !submitting_);
  Invalidate();
}

// --- Sending -------------------------------------------------------------------

bool IxoFeedbackWindow::StartSend(bool focus_sign_in) {
  // Returning true means that the send has begun, not that the report is stored; storing can still
  // fail later in EnqueueReport.
  if (submitting_ || sent_ || TrimSpacesAndNewlines(DescriptionText()).empty()) return false;
  std::string identity;
  // The host is asked again because account_available_ may date from the last activation. If the
  // account has gone, RefreshAccount brings the form up to date before the send is refused.
  if (!host_->FeedbackIdentity(&identity)) {
    RefreshAccount();
    if (focus_sign_in) SetFocus(Control(kSignIn));
    return false;
  }
  submitting_ = true;
  animation_percent_ = 0;
  animation_timer_.Start(kAnimationMs, /*coalescable=*/true);
  UpdateSendState();
  // UpdateSendState has just disabled Send and the fields, and a disabled control gets no keys.
  // With the focus on Cancel, Enter and Escape still reach the form and can stop the send.
  SetFocus(Control(kCancel));
  // Stored before the host is called, so that an answer given during the call would already match.
  pending_request_ = ++g_request_counter;
  // False means that no answer will come, so the report goes on at once without logs and the timer
  // is not needed.
  if (host_->RequestSystemLogs(page_.window_id, static_cast<int32_t>(pending_request_))) {
    logs_timer_.Start(kLogsTimeoutMs, /*coalescable=*/false);
  } else {
    LOG(WARNING) << "[Feedback] Chromium system logs skipped because the framework will not answer";
    EnqueueReport(nullptr);
  }
  return true;
}

void IxoFeedbackWindow::OnSystemLogs(int32_t request_id, const char* text) {
  // Drops answers that nobody waits for. If request 3 was cancelled and the next send made request
  // 4, a late answer to 3 does not match; after a cancel, a timeout or a finished report the
  // pending id is 0 and nothing matches.
  if (pending_request_ == 0 || static_cast<uint32_t>(request_id) != pending_request_) return;
  logs_timer_.Stop();
  // Null means that there are no logs, while an empty text still counts as an answer and is passed
  // on as such.
  if (text) {
    const std::string logs(text);
    EnqueueReport(&logs);
  } else {
    LOG(WARNING) << "[Feedback] Chromium system logs skipped because the framework returned no text";
    EnqueueReport(nullptr);
  }
}

void IxoFeedbackWindow::OnTimerFired(UINT_PTR id) {
  if (id == logs_timer_.id()) {
    // Window timers repeat until they are stopped, and this one is meant to fire once per send.
    logs_timer_.Stop();
    if (pending_request_ != 0) {
      LOG(WARNING) << "[Feedback] Chromium system logs skipped: the framework did not answer in time";
      EnqueueReport(nullptr);
    }
  } else if (id == animation_timer_.id()) {
    // Runs through 0, 2, 4 up to 98 and back to 0. That is 50 ticks of 33 ms, or about 1.65
    // seconds a round, and only the footer is repainted.
    animation_percent_ = (animation_percent_ + 2) % 100;
    InvalidateRect(geometry_.footer);
  }
}

void IxoFeedbackWindow::CancelSend() {
  // This is what cancels the send: the host's request is not called back, but its answer no longer
  // finds a matching id.
  pending_request_ = 0;
  logs_timer_.Stop();
  animation_timer_.Stop();
  submitting_ = false;
  // Must come before the focus moves, because Send is still disabled from the running send.
  UpdateSendState();
  SetFocus(Control(kSend));
}

// Builds the report from what the form holds now and gives it to the outbox. Null `logs` means a
// report without system logs. On success the form turns into its sent state; on failure it becomes
// editable again with everything kept, so the person can retry.
void IxoFeedbackWindow::EnqueueReport(const std::string* logs) {
  // Cleared first, so that neither a second answer nor the timeout can queue the same report
  // again.
  pending_request_ = 0;
  FeedbackRequest request;
  request.description = TrimSpacesAndNewlines(DescriptionText());
  request.page_url = PageFieldText();
  request.page_title = ReportPageTitle();
  request.extensions = host_->CompanionExtensionVersions(page_.window_id);
  request.extra = host_->FeedbackExtra();
  if (logs) request.system_logs = *logs;
  for (const FeedbackAttachment& a : attachments_) {
    request.attachments.push_back({a.name, a.image, a.source_path, a.data});
  }
  // Stands as the reason when there is no outbox, since Enqueue is then not called and cannot
  // supply one.
  std::string error = "the outbox is not available";
  const bool stored = outbox_ && outbox_->Enqueue(request, &error);
  animation_timer_.Stop();
  submitting_ = false;
  if (stored) {
    sent_ = true;
    attachment_error_.clear();
    attachment_error_utf8_.clear();
    // The same button now closes the form, and as sent_ is set, ConfirmDiscard no longer asks
    // anything.
    SetWindowTextW(Control(kCancel), I18nString("feedback.form.closeButton"));
    Layout();
    SetFocus(Control(kCancel));
    return;
  }
  LOG(ERROR) << "[Feedback] enqueue failed: " << error;
  UpdateSendState();
  // Not from inside the send: a send the automation made would wait on the
  // person's answer to this prompt (and hold every call behind it).
  save_failure_ = Utf8ToWide(error);
  PostMessageW(Hwnd(), kShowSaveFailure, 0, 0);
}

// --- Closing -------------------------------------------------------------------

bool IxoFeedbackWindow::ConfirmDiscard() {
  // Only a description that is not blank is worth the question; attachments or an edited page
  // address alone do not raise it.
  if (sent_ || TrimSpacesAndNewlines(DescriptionText()).empty()) return true;
  return ConfirmPrompt(Hwnd(), I18nString("feedback.form.discardAlert.title"),
                       I18nString("feedback.form.discardAlert.message"),
                       I18nString("feedback.form.discardAlert.discardButton"),
                       /*destructive=*/true);
}

void IxoFeedbackWindow::CloseForm() {
  // OnDestroy clears g_form, so a second call does nothing. The form is set to be deleted with its
  // window, so callers must not use any member after this returns.
  if (Hwnd() && g_form == this) DestroyWindow(Hwnd());
}

// --- Diagnostics ---------------------------------------------------------------

void IxoFeedbackWindow::ToggleDiagnostics() {
  if (diagnostics_expanded_) {
    diagnostics_expanded_ = false;
  } else {
    // Rebuilt at each expansion, so the rows show the current state and not that of an earlier
    // look.
    diagnostic_rows_.clear();
    auto row = [&](const char* key, std::wstring value) {
      diagnostic_rows_.emplace_back(I18nString(key), std::move(value));
    };
    row("feedback.form.diagnostics.ixo", Utf8ToWide(kIxoProductVersion));
    row("feedback.form.diagnostics.windows", Utf8ToWide(WindowsVersionString()));
    const std::string title = ReportPageTitle();
    // The row is there only when the report would carry a title as well, so it disappears once the
    // address has been edited.
    if (!title.empty()) row("feedback.form.diagnostics.pageTitle", Utf8ToWide(title));
    std::wstring extensions;
    for (const auto& [name, version] : host_->CompanionExtensionVersions(page_.window_id)) {
      // The separator goes before every entry but the first: A 1.0 and B 2.0 become "A 1.0 · B
      // 2.0".
      if (!extensions.empty()) extensions += L" \u00B7 ";
      extensions += Utf8ToWide(name) + L" " + Utf8ToWide(version);
    }
    if (extensions.empty()) extensions = I18nString("feedback.form.diagnostics.none");
    row("feedback.form.diagnostics.extensions", extensions);
    row("feedback.form.diagnostics.logs", I18nString("feedback.form.diagnostics.logsValue"));
    diagnostics_expanded_ = true;
  }
  Layout();
}

// --- Messages ------------------------------------------------------------------

void IxoFeedbackWindow::OnCommand(int id, int code, HWND control) {
  if (id >= kFirstTile) {
    // Owner-drawn buttons report the second of two quick clicks as a double click, so both codes
    // have to count as a press.
    if (code != BN_CLICKED && code != BN_DOUBLECLICKED) return;
    const int index = TileIndex(control);
    if (index < 0) return;
    // A click notification carries no position. Whether the press began in the remove box was
    // recorded when the mouse button went down, and it is reset here so that it holds for one
    // press only.
    if (press_in_remove_) {
      press_in_remove_ = false;
      RemoveAttachment(index);
    } else {
      OpenAttachment(index);
    }
    return;
  }
  if (id == kDescription || id == kPage) {
    if (id == kDescription && code == EN_CHANGE) {
      UpdateDescriptionScrollBar();
      UpdateSendState();
    } else if (code == EN_SETFOCUS || code == EN_KILLFOCUS) {
      InvalidateRect(id == kDescription ? geometry_.description_box : geometry_.page_box);
      ::InvalidateRect(control, nullptr, TRUE);
      if (id == kPage) ::InvalidateRect(Control(kClearPage), nullptr, TRUE);
    }
    return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case kClearPage:
      SetWindowTextW(Control(kPage), L"");
      SetFocus(Control(kPage));
      break;
    case kAddTile:
      ShowAddFilesDialog();
      break;
    case kDiagnostics:
      ToggleDiagnostics();
      break;
    case kSignIn:
      host_->RequestSignIn();
      break;
    case kDismiss:
      attachment_error_.clear();
      attachment_error_utf8_.clear();
      Layout();
      SetFocus(Control(kAddTile));
      break;
    case kPrivacyLink:
      host_->OpenLinkInWindow(page_.window_id, kPrivacyPolicyUrl);
      break;
    case kTermsLink:
      host_->OpenLinkInWindow(page_.window_id, kTermsOfServiceUrl);
      break;
    case kSend:
      // On a form that has been sent, this button closes it as well.
      if (sent_) {
        CloseForm();
      } else {
        (void)StartSend(true);
      }
      break;
    case kCancel:
      // During a send the button stops the send and keeps the form open. Otherwise it closes the
      // form directly, without the discard question that WM_CLOSE asks.
      if (submitting_) {
        CancelSend();
      } else {
        CloseForm();
      }
      break;
    default:
      break;
  }
}

LRESULT IxoFeedbackWindow::OnClientMessage(UINT message, WPARAM wparam, LPARAM lparam,
                                           bool* handled) {
  switch (message) {
    case kShowSaveFailure: {
      *handled = true;
      if (save_failure_.empty()) return 0;
      // Taken out of the member before the prompt opens, so a second message handled while the
      // prompt is showing finds nothing to report.
      const std::wstring text = std::move(save_failure_);
      save_failure_.clear();
      ShowMessagePrompt(Hwnd(), I18nString("feedback.form.localSaveFailure.title"), text.c_str());
      return 0;
    }
    case WM_ACTIVATE:
      // The account may have changed while another window was active, and this is where the form
      // notices.
      if (LOWORD(wparam) != WA_INACTIVE) RefreshAccount();
      break;
    case WM_CLOSE:
      *handled = true;
      // A 1 comes from CloseFeedbackWindowForQuit and skips the question. The title bar and Escape
      // send 0 and do ask.
      if (wparam == 1 || ConfirmDiscard()) CloseForm();
      return 0;
    case WM_SETTINGCHANGE:
      // Of the many settings that can change, only the work area matters here, for example when
      // the taskbar moves. It is then treated like a change of display.
      if (wparam != SPI_SETWORKAREA) break;
      [[fallthrough]];
    case WM_DISPLAYCHANGE:
      Layout();
      ClampToWorkArea();
      break;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (item->CtlType == ODT_MENU) {
        *handled = DrawMenuItem(Hwnd(), item, menu_palette_);
        return TRUE;
      }
      *handled = OnDrawItem(item);
      return TRUE;
    }
    case WM_MEASUREITEM: {
      auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
      if (measure->CtlType == ODT_MENU) {
        *handled = MeasureMenuItem(Hwnd(), measure);
        return TRUE;
      }
      break;
    }
    case WM_CONTEXTMENU: {
      const int index = TileIndex(reinterpret_cast<HWND>(wparam));
      if (index < 0 || submitting_) break;
      // The macros keep the sign, which is needed because a monitor to the left of or above the
      // primary one has negative coordinates.
      POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      // Windows sends -1, -1 when the menu was opened from the keyboard; it then appears at the
      // lower left corner of the tile.
      if (at.x == -1 && at.y == -1) {
        RECT tile{};
        GetWindowRect(attachments_[index].tile, &tile);
        at = POINT{tile.left, tile.bottom};
      }
      *handled = true;
      ShowAttachmentMenu(index, at);
      return 0;
    }
    case WM_COMMAND:
      *handled = true;
      OnCommand(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam));
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      *handled = true;
      // A disabled edit control asks for its colours with WM_CTLCOLORSTATIC, so the fields come
      // this way while a send is running.
      return EditColours(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam),
                         message == WM_CTLCOLORSTATIC);
    case WM_DROPFILES: {
      HDROP drop = reinterpret_cast<HDROP>(wparam);
      // The paths must be read before DragFinish, which frees the memory behind the handle. It is
      // freed even when the form accepts no drop at the moment.
      std::vector<std::wstring> paths = ReadDroppedFilePaths(drop);
      DragFinish(drop);
      if (accepts_drop()) AddAttachments(paths, true);
      *handled = true;
      return 0;
    }
    default:
      break;
  }
  // Cases that end in a break also come here, so the base class still sees those messages.
  return IxoFramedWindow::OnClientMessage(message, wparam, lparam, handled);
}

// Leaving `handled` false lets the control treat the message as usual, even where something has
// been noted here on the way.
LRESULT IxoFeedbackWindow::OnControlMessage(HWND control, UINT message, WPARAM wparam,
                                            LPARAM lparam, UINT_PTR id_value, bool* handled) {
  const int id = static_cast<int>(id_value);
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (message) {
    case WM_KEYDOWN:
      if (wparam == VK_RETURN) {
        if (IsButtonControl(id)) {
          press_in_remove_ = false;
          *handled = true;
          // A button by itself reacts to Space but not to Enter, so the click is made for it.
          SendMessageW(control, BM_CLICK, 0, 0);
          return 0;
        }
        // In the page field Enter alone sends. In the description it starts a new line, and only
        // Ctrl+Enter sends.
        if (id == kPage || (id == kDescription && ctrl)) {
          *handled = true;
          // The keyboard obeys the same conditions as the button: not while sending, not without
          // an account, not with a blank description.
          if (IsWindowEnabled(Control(kSend))) (void)StartSend(true);
          return 0;
        }
      } else if (wparam == VK_ESCAPE) {
        *handled = true;
        if (submitting_) {
          CancelSend();
        } else {
          // Posted, so that the control has finished with this key before its window can be
          // destroyed.
          PostMessageW(Hwnd(), WM_CLOSE, 0, 0);
        }
        return 0;
      } else if (wparam == VK_SPACE && id >= kFirstTile) {
        // A mouse press in the remove box that is released outside the tile gives no click and
        // leaves the flag set. Without this reset, Space would then remove the attachment instead
        // of opening it.
        press_in_remove_ = false;
      } else if (wparam == VK_DELETE && id >= kFirstTile) {
        *handled = true;
        const int index = TileIndex(control);
        if (index >= 0) RemoveAttachment(index);
        return 0;
      } else if (wparam == 'V' && ctrl && id != kPage) {
        // False means that nothing was taken as an attachment, and the key goes on to the control,
        // so the description can paste text as usual.
        if (PasteFromClipboard()) {
          swallow_paste_char_ = true;
          *handled = true;
          return 0;
        }
      }
      break;
    case WM_CHAR:
      // Ctrl+V arrives twice, first as the key 'V' (0x56) and then as the character 0x16, which is
      // 0x56 with only its low five bits kept. The edit control pastes on the character, so it has
      // to be dropped once the form has taken the paste.
      if (wparam == 0x16 && swallow_paste_char_) {
        swallow_paste_char_ = false;
        *handled = true;
        return 0;
      }
      // These keys were dealt with at WM_KEYDOWN; the characters that follow would only make a
      // single-line field beep. The description needs the Enter character for its line breaks.
      if (wparam == VK_ESCAPE || (wparam == VK_RETURN && id != kDescription)) {
        *handled = true;
        return 0;
      }
      break;
    case WM_SETFOCUS:
      ScrollIntoView(control);
      break;
    case WM_MOUSEMOVE:
      if (id == kClearPage || id == kAddTile || id == kDiagnostics || id == kDismiss ||
          id >= kFirstTile) {
        SetHovered(control, id >= kFirstTile && InRemoveBox(control, lparam));
      }
      break;
    case WM_MOUSELEAVE:
      // The pointer may already have moved on to another control, and a late leave message from
      // the old one must not clear the new hover.
      if (hovered_ == control) SetHovered(nullptr, false);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (id >= kFirstTile) press_in_remove_ = InRemoveBox(control, lparam);
      break;
    default:
      break;
  }
  return 0;
}

bool IxoFeedbackWindow::InRemoveBox(HWND tile, LPARAM point) const {
  RECT r{};
  GetClientRect(tile, &r);
  const POINT p{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  // The box is 24 units square and sits 4 units in from the top right corner. On a tile 100 wide
  // at a scale of 1 it runs from x 72 to 96 and from y 4 to 28. PtInRect leaves out the right and
  // bottom edges, so x 95 is inside and x 96 is not.
  const RECT box{r.right - Scale(28), r.top + Scale(4), r.right - Scale(4), r.top + Scale(28)};
  return PtInRect(&box, p) != 0;
}

void IxoFeedbackWindow::SetHovered(HWND control, bool in_remove_box) {
  if (control == hovered_ && in_remove_box == hover_in_remove_) return;
  HWND previous = hovered_;
  hovered_ = control;
  hover_in_remove_ = in_remove_box;
  if (control) {
    // Windows sends WM_MOUSELEAVE only on request and only once per request, so each new hover has
    // to ask again.
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, control, 0};
    TrackMouseEvent(&track);
    ::InvalidateRect(control, nullptr, FALSE);
  }
  if (previous && previous != control) ::InvalidateRect(previous, nullptr, FALSE);
}

// --- Automation ----------------------------------------------------------------

std::string IxoFeedbackWindow::StateJson() const {
  base::DictValue state;
  state.Set("open", true);
  state.Set("windowId", static_cast<double>(page_.window_id));
  state.Set("url", PageFieldText());
  // The title as the page gave it, even when the address has been edited and the report would
  // leave the title out.
  state.Set("title", page_.title);
  state.Set("description", DescriptionText());
  state.Set("submitting", submitting_);
  state.Set("sent", sent_);
  state.Set("signedIn", account_available_);
  state.Set("diagnosticsExpanded", diagnostics_expanded_);
  state.Set("canSend", !sent_ && IsWindowEnabled(Control(kSend)) != 0);
  base::ListValue list;
  for (const FeedbackAttachment& a : attachments_) {
    base::DictValue item;
    item.Set("filename", WideToUtf8(a.name));
    item.Set("size", static_cast<double>(a.size));
    item.Set("image", a.image);
    item.Set("pasted", a.source_path.empty());
    list.Append(std::move(item));
  }
  state.Set("attachments", std::move(list));
  state.Set("attachmentError", attachment_error_utf8_);
  return WriteJsonToString(state, kJsonDepthLimit).value_or("{}");
}

// Applies the texts first, then the attachments, then the send, so the send sees the new
// description. What has been applied stays in the form even if the send is refused. An empty
// result after a send means that it has begun; whether the report was stored shows later in the
// state.
std::string IxoFeedbackWindow::RunAction(const std::string* description, const std::string* page,
                                         const std::vector<std::wstring>& paths, bool send) {
  if (sent_) return "not_open";
  if (description) {
    std::wstring text = Utf8ToWide(*description);
    // Setting the text passes the field's limit by; never more than a person could type.
    if (text.size() > kDescriptionLimit) {
      // Never half a surrogate pair.
      const bool split = IS_HIGH_SURROGATE(text[kDescriptionLimit - 1]);
      // If the last unit kept, at index 4095, is the first half of a pair, the text is cut to 4095
      // units instead of 4096.
      text.resize(kDescriptionLimit - (split ? 1 : 0));
    }
    SetWindowTextW(Control(kDescription), text.c_str());
    // A multiline edit control sends no EN_CHANGE when its text is set from code, so what
    // OnCommand does on a change is done here by hand.
    UpdateDescriptionScrollBar();
    UpdateSendState();
  }
  if (page) SetWindowTextW(Control(kPage), Utf8ToWide(*page).c_str());
  if (!paths.empty()) (void)AddAttachments(paths, false);
  if (send) {
    // StartSend checks the text and the account too but answers only false. Checking them here
    // first gives the caller the exact reason, and leaves "not_sent" for cases such as a send
    // already under way.
    if (TrimSpacesAndNewlines(DescriptionText()).empty()) return "empty_description";
    std::string identity;
    if (!host_->FeedbackIdentity(&identity)) return "no_account";
    if (!StartSend(false)) return "not_sent";
  }
  return "";
}

}  // namespace ixo_client
