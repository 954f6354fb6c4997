#include "ixo_control_dispatcher.h"

#include <mutex>

#include "ixo_analytics_properties.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_modal_loop.h"
#include "ixo_prompt_later.h"
#include "ixo_prompt_variants.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

namespace {

constexpr wchar_t kWindowClass[] = L"IxoClientControlDispatch";
constexpr int kJsonDepth = 200;
std::atomic<int> g_live_requests{0};

std::string ErrorReply(const std::string& name) {
  std::string text = R"({"ok":false,"error":)";
  EscapeJsonString(name, &text);
  return text + "}";
}

const std::string kNotReady = ErrorReply("not_ready");

uint64_t TickNow() { return GetTickCount64(); }

// The pending form is exactly {"pendingReply":id}: an id among other data is
// data, not a reply still to come.
std::optional<int64_t> PendingIdOf(const std::string& reply) {
  std::optional<base::DictValue> dict = ParseJsonDict(reply, 0, kJsonDepth);
  if (!dict || dict->size() != 1) return std::nullopt;
  std::optional<int> id = dict->FindInt("pendingReply");
  if (!id) return std::nullopt;
  return *id;
}

std::string DisplayName(const IxoAgentClientInfo& client) {
  std::string name = client.image.empty() ? "<unknown image>" : WideToUtf8(client.image);
  return name + " (pid " + std::to_string(client.pid) + ")";
}

}  // namespace

struct IxoControlRequest {
  enum Kind { kCommand = 0, kAdmission = 1, kFilter = 2 };
  IxoControlRequest() { ++g_live_requests; }
  ~IxoControlRequest() {
    if (done) CloseHandle(done);
    --g_live_requests;
  }
  int kind = kCommand;
  int64_t connectionId = 0;
  std::string type;
  std::string payloadText;
  std::string replyText;
  IxoAgentClientInfo client;
  bool admitted = false;
  std::string capability;
  std::vector<std::pair<std::string, std::string>> targets;
  std::vector<bool> result;
  uint64_t parkedAtMs = 0;
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> references{2};  // the poster and the user-interface thread
};

namespace {

void Release(IxoControlRequest* request) {
  if (request->references.fetch_sub(1) == 1) delete request;
}

// The user-interface side is finished: the poster may read the answer.
void Answer(IxoControlRequest* request) {
  SetEvent(request->done);
  Release(request);
}

void AnswerNotReady(IxoControlRequest* request) {
  request->replyText = kNotReady;
  request->admitted = false;
  request->result.assign(request->targets.size(), false);
  Answer(request);
}

}  // namespace

struct IxoControlDispatcher::PendingSlot {
  PendingSlot() : done(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~PendingSlot() {
    if (done) CloseHandle(done);
  }
  HANDLE done;
  std::string replyText;
  bool first = false;
  bool second = false;
  bool waited = false;
  bool completed = false;
  uint64_t completedAtMs = 0;
};

IxoControlDispatcher::IxoControlDispatcher(Host& host, std::function<uint64_t()> now_ms,
                                           Limits limits)
    : host_(host),
      now_ms_(std::move(now_ms)),
      limits_(limits),
      connections_(host, [this] { return now_ms_(); }) {}

IxoControlDispatcher::IxoControlDispatcher(Host& host)
    : IxoControlDispatcher(host, TickNow, Limits{}) {}

IxoControlDispatcher::~IxoControlDispatcher() { Shutdown(); }

void IxoControlDispatcher::RegisterVerb(const std::string& name, const IxoVerbAccessSpec& spec,
                                        bool holds_requests, VerbHandler handler) {
  verbs_[name] = Verb{spec, holds_requests, std::move(handler)};
}

void IxoControlDispatcher::BindRecordHandler(const IxoVerbSpec& record, IxoVerbFunction handler) {
  const std::span<const IxoVerbSpec> table = VerbRegistry();
  if (&record < table.data() || &record >= table.data() + table.size()) return;
  if (record_handlers_.size() != table.size()) record_handlers_.resize(table.size());
  record_handlers_[static_cast<size_t>(&record - table.data())] = std::move(handler);
}

const IxoVerbFunction* IxoControlDispatcher::RecordHandler(const IxoVerbSpec& record) const {
  const std::span<const IxoVerbSpec> table = VerbRegistry();
  if (record_handlers_.size() != table.size()) return nullptr;
  if (&record < table.data() || &record >= table.data() + table.size()) return nullptr;
  const IxoVerbFunction& own = record_handlers_[static_cast<size_t>(&record - table.data())];
  if (own) return &own;
  if (record.key.empty()) return nullptr;
  const base::DictValue no_payload;
  const IxoVerbSpec* keyless = FindVerb(record.name, no_payload);
  return keyless && keyless != &record ? RecordHandler(*keyless) : nullptr;
}

std::vector<std::string> IxoControlDispatcher::RecordsWithoutHandler() const {
  std::vector<std::string> missing;
  for (const IxoVerbSpec& record : VerbRegistry()) {
    if (RecordHandler(record) || verbs_.count(std::string(record.name))) continue;
    std::string label(record.name);
    if (!record.key.empty()) label += "/" + std::string(record.key);
    missing.push_back(std::move(label));
  }
  return missing;
}

void IxoControlDispatcher::Create(ixo_framework::IxoFramework* framework) {
  Shutdown();
  framework_ = framework;
  static std::once_flag registered;
  std::call_once(registered, [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kWindowClass;
    RegisterClassExW(&wc);
  });
  HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), this);
  if (!window) LOG(ERROR) << "[IxoAgent] dispatcher window not created: " << GetLastError();
  window_ = window;
}

void IxoControlDispatcher::Shutdown() {
  HWND window = nullptr;
  std::set<IxoControlRequest*> posted;
  {
    // After this no connection thread posts: each finds no window.
    std::lock_guard<std::mutex> hold(carry_lock_);
    window = window_.exchange(nullptr);
    posted.swap(posted_);
  }
  for (IxoControlRequest* request : parked_) AnswerNotReady(request);
  parked_.clear();
  for (IxoControlRequest* request : queue_) AnswerNotReady(request);
  queue_.clear();
  // Calls posted but not yet delivered would otherwise wait out their limit
  // and leave their record behind, whether their message is still queued or
  // was lost.
  for (IxoControlRequest* request : posted) AnswerNotReady(request);
  if (window) {
    MSG msg;
    while (PeekMessageW(&msg, window, kRunCommand, kFilterTargets, PM_REMOVE)) {
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
  std::lock_guard<std::mutex> hold(pending_lock_);
  for (auto& [id, slot] : pending_) {
    if (!slot->completed) slot->replyText = kNotReady;
    slot->completed = true;
    SetEvent(slot->done);
  }
  pending_.clear();
}

LRESULT CALLBACK IxoControlDispatcher::WindowProc(HWND window, UINT message, WPARAM wparam,
                                                  LPARAM lparam) noexcept {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(window, message, wparam, lparam);
  }
  auto* self = reinterpret_cast<IxoControlDispatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  const bool carried = message == kRunCommand || message == kAdmit || message == kFilterTargets;
  // Without the dispatcher, Shutdown has answered every carried call already.
  if (!self) return carried ? 0 : DefWindowProcW(window, message, wparam, lparam);
  if (carried && (!lparam || !self->Received(reinterpret_cast<IxoControlRequest*>(lparam)))) {
    return 0;
  }
  try {
    return self->OnMessage(message, wparam, lparam);
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoAgent] message " << message << " failed: " << e.what();
    return 0;
  }
}

LRESULT IxoControlDispatcher::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  HWND window = window_.load();
  switch (message) {
    case kRunCommand:
    case kAdmit:
      if (lparam) Dispatch(reinterpret_cast<IxoControlRequest*>(lparam));
      return 0;
    case kRefreshFilters:
      RefreshTargetFilters();
      return 0;
    case kFilterTargets:
      if (lparam) {
        auto* request = reinterpret_cast<IxoControlRequest*>(lparam);
        request->result = FilterTargetsOnUiThread(request->connectionId, request->targets);
        Answer(request);
      }
      return 0;
    case WM_TIMER:
      if (wparam == kDrainTimer) DrainQueue();
      if (wparam == kFilterTimer) RefreshTargetFilters();
      if (wparam == kParkTimer) RetryWaitingAdmissions();
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

// ----- Carrying calls to the user-interface thread -----

bool IxoControlDispatcher::Carry(IxoControlRequest* request, UINT message) {
  {
    std::lock_guard<std::mutex> hold(carry_lock_);
    HWND window = window_.load();
    if (window) posted_.insert(request);
    if (window && PostMessageW(window, message, 0, reinterpret_cast<LPARAM>(request))) return true;
    posted_.erase(request);
  }
  delete request;
  return false;
}

bool IxoControlDispatcher::Received(IxoControlRequest* request) {
  std::lock_guard<std::mutex> hold(carry_lock_);
  return posted_.erase(request) != 0;
}

std::string IxoControlDispatcher::RunCommand(int64_t connection_id, const std::string& type,
                                             const std::string& payload_json) noexcept {
  try {
    if (!window_.load()) return kNotReady;
    auto* request = new IxoControlRequest;
    if (!request->done) {
      delete request;
      return ErrorReply("internal");
    }
    request->kind = IxoControlRequest::kCommand;
    request->connectionId = connection_id;
    request->type = type;
    request->payloadText = payload_json;
    if (!Carry(request, kRunCommand)) return kNotReady;
    if (WaitForSingleObject(request->done, limits_.carryMs) != WAIT_OBJECT_0) {
      Release(request);
      return ErrorReply("timeout");
    }
    std::string reply = std::move(request->replyText);
    Release(request);
    if (std::optional<int64_t> id = PendingIdOf(reply)) {
      return WaitPendingReply(*id, limits_.pendingMs);
    }
    return reply;
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoAgent] command failed: " << e.what();
    return ErrorReply("internal");
  }
}

bool IxoControlDispatcher::Admit(int64_t connection_id, const IxoAgentClientInfo& client,
                                 std::string* capability) noexcept {
  try {
    capability->clear();
    if (!window_.load()) return false;
    auto* request = new IxoControlRequest;
    if (!request->done) {
      delete request;
      return false;
    }
    request->kind = IxoControlRequest::kAdmission;
    request->connectionId = connection_id;
    request->client = client;
    if (!Carry(request, kAdmit)) return false;
    if (WaitForSingleObject(request->done, limits_.carryMs) != WAIT_OBJECT_0) {
      Release(request);
      return false;
    }
    const bool admitted = request->admitted;
    if (admitted) *capability = request->capability;
    Release(request);
    return admitted;
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoAgent] admission failed: " << e.what();
    return false;
  }
}

std::vector<bool> IxoControlDispatcher::FilterTargets(
    int64_t connection_id,
    const std::vector<std::pair<std::string, std::string>>& targets) noexcept {
  try {
    std::vector<bool> none(targets.size(), false);
    if (targets.empty() || !window_.load()) return none;
    auto* request = new IxoControlRequest;
    if (!request->done) {
      delete request;
      return none;
    }
    request->kind = IxoControlRequest::kFilter;
    request->connectionId = connection_id;
    request->targets = targets;
    if (!Carry(request, kFilterTargets)) return none;
    if (WaitForSingleObject(request->done, limits_.carryMs) != WAIT_OBJECT_0) {
      Release(request);
      return none;
    }
    std::vector<bool> result = std::move(request->result);
    Release(request);
    return result.size() == targets.size() ? result : none;
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoAgent] target filter failed: " << e.what();
    return std::vector<bool>(targets.size(), false);
  }
}

bool IxoControlDispatcher::Holding() const {
  return ModalLoopDepth() > 0 || handler_busy_ || draining_;
}

void IxoControlDispatcher::Dispatch(IxoControlRequest* request) {
  if (!Holding() && queue_.empty()) {
    ProcessRequest(request);
    return;
  }
  queue_.push_back(request);
  SetTimer(window_.load(), kDrainTimer, 50, nullptr);
}

void IxoControlDispatcher::DrainQueue() {
  if (Holding()) return;
  draining_ = true;
  while (!queue_.empty()) {
    if (ModalLoopDepth() > 0 || handler_busy_) {
      draining_ = false;
      return;
    }
    IxoControlRequest* request = queue_.front();
    queue_.pop_front();
    ProcessRequest(request);
    if (!window_.load()) break;  // shut down from inside a handler
  }
  draining_ = false;
  if (HWND window = window_.load()) KillTimer(window, kDrainTimer);
}

void IxoControlDispatcher::ProcessRequest(IxoControlRequest* request) {
  if (request->kind == IxoControlRequest::kAdmission) {
    AdmitRequest(request);
    return;
  }
  request->replyText = RunVerbText(request->type, request->payloadText, 1, request->connectionId);
  Answer(request);
}

// ----- Admission -----

void IxoControlDispatcher::AdmitRequest(IxoControlRequest* request) {
  if (!host_.AgentControlOn() && !denied_this_session_ && !host_.WindowToAskIn()) {
    request->parkedAtMs = now_ms_();
    parked_.push_back(request);
    SetTimer(window_.load(), kParkTimer, 250, nullptr);
    return;
  }
  request->admitted = AdmitOnUiThread(request->connectionId, request->client, &request->capability);
  Answer(request);
}

bool IxoControlDispatcher::AdmitOnUiThread(int64_t id, const IxoAgentClientInfo& client,
                                           std::string* capability) {
  const std::string name = DisplayName(client);
  if (!client.capability.empty() && host_.AgentControlOn()) {
    if (connections_.FindCapability(client.capability)) {
      *capability = client.capability;
      connections_.RegisterConnection(id, client.pid, client.image, client.capability,
                                      client.capability, CurrentAgentAccess());
      return true;
    }
    LOG(INFO) << "[IxoAgent] unknown or expired capability presented by " << name
              << "; admitting on the setting instead";
  }
  if (host_.AgentControlOn()) {
    GrantCapability(id, client, name, capability);
    return true;
  }
  if (denied_this_session_) {
    LOG(INFO) << "[IxoAgent] refused " << name << " (agent control off, denied this session)";
    return false;
  }
  HWND owner = host_.WindowToAskIn();
  if (!owner) {
    LOG(INFO) << "[IxoAgent] refused " << name << " (no window to ask in)";
    return false;
  }
  if (host_.AskConsent(owner, ConsentText(name, host_.AgentUserSpacesOn())) == 0) {
    host_.SwitchAgentControlOn();
    GrantCapability(id, client, name, capability);
    return true;
  }
  LOG(INFO) << "[IxoAgent] user denied " << name;
  denied_this_session_ = true;
  return false;
}

void IxoControlDispatcher::GrantCapability(int64_t id, const IxoAgentClientInfo& client,
                                           const std::string& name, std::string* capability) {
  *capability = connections_.SessionCapability();
  LOG(INFO) << "[IxoAgent] admitted " << name;
  connections_.RegisterConnection(id, client.pid, client.image, client.capability, *capability,
                                  CurrentAgentAccess());
}

void IxoControlDispatcher::RetryWaitingAdmissions() {
  if (!parked_.empty() && !host_.AgentControlOn() && !denied_this_session_ &&
      !host_.WindowToAskIn()) {
    const uint64_t now = now_ms_();
    std::vector<IxoControlRequest*> kept;
    for (IxoControlRequest* request : parked_) {
      if (now - request->parkedAtMs >= limits_.parkMs) {
        request->admitted = false;
        Answer(request);
      } else {
        kept.push_back(request);
      }
    }
    parked_ = std::move(kept);
    if (!parked_.empty()) return;
  }
  KillTimer(window_.load(), kParkTimer);
  std::vector<IxoControlRequest*> waiting = std::move(parked_);
  parked_.clear();
  for (IxoControlRequest* request : waiting) Dispatch(request);
}

std::wstring IxoControlDispatcher::ConsentText(const std::string& display_name,
                                               bool user_spaces) {
  std::wstring text = L"A program wants to connect to Ixo as an agent:\n";
  text += Utf8ToWide(display_name);
  text +=
      L"\n\nAllowing turns on \u201CAllow agents to control Ixo\u201D in Settings \u25B8 "
      L"Developer. Any program running as you that can read Ixo\u2019s profile folder may then "
      L"open its own agent Spaces and drive them";
  if (user_spaces) {
    text += L", read and change your own Spaces, and open invisible background windows";
  }
  text +=
      L". Ixo cannot tell such programs apart, so this stays on for every one of them until you "
      L"turn it off.";
  return text;
}

int AskAgentConsent(HWND owner, const std::wstring& text) {
  return PromptOpenOrKeepHere(owner, L"Agent access request", text.c_str(), {L"Allow", L"Deny"},
                              /*selectedIndex=*/1, L"Continue", L"Cancel",
                              /*defaultToKeep=*/true, /*requireGenuineInput=*/true);
}

void IxoControlDispatcher::RevokeAgentControl() {
  connections_.RevokeCapabilities();
  LOG(INFO) << "[IxoAgent] agent control off: capabilities revoked";
  host_.CloseAllShadows("agent control off");
  host_.SeverAgentConnections();
}

// ----- Connections and target filters -----

uint32_t IxoControlDispatcher::CurrentAgentAccess() {
  return AgentAccessBits(host_.AgentUserSpacesOn(), host_.DeveloperModeOn());
}

void IxoControlDispatcher::SetConnectionValue(int64_t connection_id, int32_t protocol) noexcept {
  connections_.SetProtocol(connection_id, protocol);
}

void IxoControlDispatcher::OnConnectionOpened(int64_t connection_id, void* session) noexcept {
  try {
    IxoAgentConnection copy;
    if (!connections_.AddSession(connection_id, session, &copy)) return;
    PushTargetFilter(copy, session);
    if (HWND window = window_.load()) PostMessageW(window, kRefreshFilters, 0, 0);
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoAgent] session open failed: " << e.what();
  }
}

void IxoControlDispatcher::RemoveFromConnection(int64_t connection_id, void* session) noexcept {
  connections_.RemoveSession(connection_id, session);
  if (HWND window = window_.load()) PostMessageW(window, kRefreshFilters, 0, 0);
}

bool IxoControlDispatcher::ConnectionAllowed(int64_t connection_id) noexcept {
  return connections_.HasRecordWithAccess(connection_id,
                                          ixo_access::kUserSpaceWrite | ixo_access::kHost);
}

std::optional<std::set<int64_t>> IxoControlDispatcher::EventRecipients(
    const std::string&, const std::string& payload_json) noexcept {
  try {
    std::optional<base::DictValue> payload = ParseJsonDict(payload_json, 0, kJsonDepth);
    return connections_.EventRecipients(payload ? payload->FindString("taskId") : nullptr);
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoAgent] event recipients failed: " << e.what();
    return std::set<int64_t>{};
  }
}

void IxoControlDispatcher::OnConnectionClosed(int64_t connection_id) noexcept {
  connections_.Forget(connection_id);
  if (HWND window = window_.load()) PostMessageW(window, kRefreshFilters, 0, 0);
}

std::vector<bool> IxoControlDispatcher::FilterTargetsOnUiThread(
    int64_t id, const std::vector<std::pair<std::string, std::string>>& targets) {
  std::vector<bool> result(targets.size(), false);
  IxoAgentConnection record = connections_.Snapshot(id, CurrentAgentAccess());
  if (record.connectionId == 0) return result;
  bool all = false;
  const std::set<int64_t> ids = connections_.VisibleBrowserIds(record, &all);
  for (size_t i = 0; i < targets.size(); ++i) {
    const std::string& type = targets[i].second;
    if (all) {
      result[i] = true;
    } else if (type.empty() || type == "tab" || type == "iframe" || type == "page") {
      result[i] = IsTargetAllowed(targets[i].first, ids);
    }
  }
  return result;
}

bool IxoControlDispatcher::IsTargetAllowed(const std::string& target_id,
                                           const std::set<int64_t>& ids) {
  if (target_id.empty() || ids.empty()) return false;
  const int64_t window = host_.WindowOfTarget(target_id);
  if (window != 0) return ids.count(window) != 0;
  if (!framework_) return false;
  // A tab the window cache has not seen yet (just opened or moved): the
  // engine's own snapshot of each visible window tells.
  const ixo_framework::TabId tab = framework_->TabIdForTarget(target_id.c_str());
  if (tab <= 0) return false;
  for (const int64_t id : ids) {
    const ixo_framework::EngineWindowRecord* record = framework_->GetWindowSnapshot(id, false);
    if (!record) continue;
    for (uint64_t i = 0; i < record->tab_count; ++i) {
      if (record->tabs[i].tab_id == tab) return true;
    }
  }
  return false;
}

bool IxoControlDispatcher::IsTargetVisible(const IxoAgentConnection& connection,
                                           const std::string& target_id) {
  bool all = false;
  const std::set<int64_t> ids = connections_.VisibleBrowserIds(connection, &all);
  return all || IsTargetAllowed(target_id, ids);
}

void IxoControlDispatcher::PushTargetFilter(const IxoAgentConnection& record, void* session) {
  if (!framework_) return;
  if (record.access & ixo_access::kHost) {
    framework_->SetTargetFilter(session, nullptr, -1);
    return;
  }
  const std::vector<int64_t> ids(record.visible.begin(), record.visible.end());
  framework_->SetTargetFilter(session, ids.data(), static_cast<int32_t>(ids.size()));
}

void IxoControlDispatcher::RefreshTargetFilters() {
  connections_.PruneTaskOwners();
  bool any_session = false;
  const std::vector<IxoTargetFilterChange> changes =
      connections_.Refresh(CurrentAgentAccess(), &any_session);
  if (framework_) {
    for (const IxoTargetFilterChange& change : changes) {
      if (change.all) {
        framework_->SetTargetFilter(change.session, nullptr, -1);
      } else {
        framework_->SetTargetFilter(change.session, change.ids.data(),
                                    static_cast<int32_t>(change.ids.size()));
      }
    }
  }
  HWND window = window_.load();
  if (!window) return;
  if (any_session) {
    SetTimer(window, kFilterTimer, 1000, nullptr);
  } else {
    KillTimer(window, kFilterTimer);
  }
}

// ----- The verb pipeline -----

std::string IxoControlDispatcher::RunVerbText(const std::string& verb,
                                              const std::string& payload_json, int32_t origin,
                                              int64_t connection_id) {
  std::optional<base::DictValue> payload = ParseJsonDict(payload_json, 0, kJsonDepth);
  const base::DictValue empty;
  return RunVerb(verb, payload ? *payload : empty, origin, connection_id);
}

std::string IxoControlDispatcher::RunVerb(const std::string& name,
                                          const base::DictValue& payload, int32_t origin,
                                          int64_t connection_id) {
  const bool agent = origin == 1;
  IxoAgentConnection connection;
  if (agent) {
    connection = connections_.Snapshot(connection_id, CurrentAgentAccess());
  } else {
    connection.capability = IxoAgentConnections::kInternalCapability;
    connection.access = ixo_access::kAll;
  }
  // The record is chosen per call: a keyed record when the payload has its
  // key, else the keyless one of the name.
  const IxoVerbSpec* record = FindVerb(name, payload);
  const IxoVerbFunction* record_handler = record ? RecordHandler(*record) : nullptr;
  auto verb = record_handler ? verbs_.end() : verbs_.find(name);
  if (!record_handler && verb == verbs_.end()) {
    std::string reply = R"({"ok":false,"error":"unknown_verb","message":)";
    EscapeJsonString("no verb named `" + name + "`", &reply);
    return reply + "}";
  }
  const IxoVerbAccessSpec spec = record_handler ? record->AccessSpec() : verb->second.spec;
  const bool holds_requests =
      record_handler ? record->holdsRequests : verb->second.holdsRequests;
  const IxoVerbTarget target =
      spec.level != 0 ? ResolveTarget(host_, payload, (spec.flags & ixo_verb_flags::kDefaultWindow))
                      : IxoVerbTarget{};
  std::string acting;
  std::string reply;
  if (agent) {
    if (connection.connectionId == 0) return ErrorReply("capability_required");
    if (spec.level != 0) connections_.PruneTaskOwners();
    const IxoAccessDecision decision = CheckAccess(
        host_, connection.access, connection.capability, spec, payload, target,
        [&](const std::string& task) { return connections_.IsTaskAccessible(connection, task); });
    if (!decision.code.empty()) {
      reply = ErrorReply(decision.code);
    } else {
      if (!decision.spaceUsed.empty()) connections_.RecordSpaceUse(connection, decision.spaceUsed);
      const std::string* target_id = payload.FindString("targetId");
      if (target_id && !target_id->empty() && !(connection.access & ixo_access::kHost)) {
        bool all = false;
        if (!IsTargetAllowed(*target_id, connections_.VisibleBrowserIds(connection, &all))) {
          reply = ErrorReply("scope_not_allowed");
        }
      }
      acting = decision.actingCapability;
    }
  }
  if (reply.empty()) {
    // An agent reaching into the user's own Spaces is counted, whatever the
    // handler then answers.
    const bool user_target = spec.level != 0 && target.kind == IxoTargetKind::kUser;
    const bool user_class =
        (spec.access & (ixo_access::kUserSpaceRead | ixo_access::kUserSpaceWrite)) != 0;
    if (agent && (user_target || user_class) && !(connection.access & ixo_access::kHost) &&
        IsTrackedAgentCommand(name)) {
      host_.TrackAgentEvent("agent", "agent_user_space_command",
                            AnalyticsAgentCommandProps(name, connections_.AgentName(connection)));
    }
    if (!acting.empty() && framework_) framework_->AgentCommand(acting.c_str());
    const bool was_busy = handler_busy_;
    if (holds_requests) handler_busy_ = true;
    // A notice the handler meets is told after the reply, not inside it.
    const PromptsFollowCallScope prompts_follow;
    try {
      if (record_handler) {
        reply = VerbReplyText(RunRegistryVerb(*record, *record_handler, connection, target,
                                              payload, origin, GetTickCount64()));
      } else {
        reply = verb->second.handler(*this, IxoVerbCall{connection, target, payload, origin});
      }
    } catch (const std::exception& e) {
      LOG(ERROR) << "[IxoAgent] verb " << name << " failed: " << e.what();
      reply = ErrorReply("internal");
    }
    handler_busy_ = was_busy;
    std::optional<base::DictValue> parsed = ParseJsonDict(reply, 0, kJsonDepth);
    if (parsed && parsed->FindBool("ok") == false && !parsed->FindString("error")) {
      parsed->Set("error", !target.error.empty() && !target.invalidPayload ? target.error
                                                                           : "internal");
      WriteJson(*parsed, &reply);
    }
  }
  if (agent) {
    RefreshTargetFilters();
    if (!acting.empty() && framework_) framework_->AgentCommand("");
  }
  return reply;
}

// ----- Pending replies -----

int64_t IxoControlDispatcher::BeginPendingReply(bool first, bool second) {
  ExpireUnclaimedSlots();
  auto slot = std::make_shared<PendingSlot>();
  slot->first = first;
  slot->second = second;
  std::lock_guard<std::mutex> hold(pending_lock_);
  const int64_t id = next_pending_id_++;
  pending_[id] = std::move(slot);
  return id;
}

std::string IxoControlDispatcher::WaitPendingReply(int64_t id, DWORD timeout_ms) {
  std::shared_ptr<PendingSlot> slot;
  {
    std::lock_guard<std::mutex> hold(pending_lock_);
    auto it = pending_.find(id);
    if (it == pending_.end()) return ErrorReply("internal");
    slot = it->second;
    slot->waited = true;
  }
  const bool signalled = WaitForSingleObject(slot->done, timeout_ms) == WAIT_OBJECT_0;
  std::string text;
  {
    std::lock_guard<std::mutex> hold(pending_lock_);
    text = std::move(slot->replyText);
    auto it = pending_.find(id);
    if (it != pending_.end() && it->second == slot) pending_.erase(it);
  }
  if (!signalled || text.empty()) return ErrorReply("timeout");
  return text;
}

void IxoControlDispatcher::CompletePendingReply(int64_t reply_id, const std::string& json) {
  RefreshTargetFilters();
  {
    std::lock_guard<std::mutex> hold(pending_lock_);
    auto it = pending_.find(reply_id);
    if (it != pending_.end() && !it->second->completed) {
      it->second->replyText = json;
      it->second->completed = true;
      it->second->completedAtMs = now_ms_();
      SetEvent(it->second->done);
    }
  }
  ExpireUnclaimedSlots();
}

void IxoControlDispatcher::ExpireUnclaimedSlots() {
  const uint64_t now = now_ms_();
  std::lock_guard<std::mutex> hold(pending_lock_);
  for (auto it = pending_.begin(); it != pending_.end();) {
    const PendingSlot& slot = *it->second;
    if (slot.completed && !slot.waited && now - slot.completedAtMs >= limits_.unclaimedSlotMs) {
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
}

bool IxoControlDispatcher::PendingCallFlags(int64_t call_id, bool* first, bool* second) {
  std::lock_guard<std::mutex> hold(pending_lock_);
  auto it = pending_.find(call_id);
  if (it == pending_.end()) return false;
  *first = it->second->first;
  *second = it->second->second;
  return true;
}

bool IxoControlDispatcher::PendingReplyWaited(int64_t id) {
  std::lock_guard<std::mutex> hold(pending_lock_);
  auto it = pending_.find(id);
  return it != pending_.end() && it->second->waited;
}

size_t IxoControlDispatcher::pending_slot_count() {
  std::lock_guard<std::mutex> hold(pending_lock_);
  return pending_.size();
}

int IxoControlDispatcher::live_request_count() { return g_live_requests.load(); }

}  // namespace ixo_client
