// The values the site-preview store, its message parsers, the activity rules
// and the hover card share: the four previewable services, the switches, the
// extension's describe answer and one bookmark's preview. Plain records with
// deep copies; times stay the ISO 8601 text the companion extension sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ixo_preferences.h"

namespace ixo_client {

enum class SitePreviewServiceKind : int32_t {
  kGmail = 0,
  kNotion = 1,
  kLinear = 2,
  kGoogleCalendar = 3,
};

enum class SitePreviewStatusState : int32_t { kOk = 0, kSignedOut = 1, kFailed = 2 };
enum class NotionIconKind : int32_t { kNone = 0, kEmoji = 1, kUrl = 2, kData = 3 };
enum class NotionPageKind : int32_t { kPage = 0, kDatabase = 1, kOther = 2 };
enum class LinearStateType : int32_t {
  kTriage = 0,
  kBacklog = 1,
  kUnstarted = 2,
  kStarted = 3,
  kCompleted = 4,
  kCanceled = 5,
  kOther = 6,
};

struct SitePreviewUrlMatch {
  std::string host;  // lower-case ASCII, never empty
  std::string pathPrefix;
};

struct SitePreviewServiceSpec {
  std::optional<SitePreviewServiceKind> service;  // empty: a service this client does not know
  std::vector<SitePreviewUrlMatch> matches;
  std::vector<std::string> sections;
};

struct SitePreviewDescribeResult {
  std::string requestId;
  std::string capabilitiesVersion;
  std::vector<SitePreviewServiceSpec> services;
};

struct SitePreviewCapabilities {
  std::string capabilitiesVersion;
  std::vector<SitePreviewServiceSpec> services;
};

struct SitePreviewStatus {
  SitePreviewStatusState state = SitePreviewStatusState::kFailed;
  std::string signInUrl;  // only with kSignedOut
};

struct SitePreviewAccount {
  std::string key;
  std::string email;
  std::string displayName;
  bool matchesUrl = false;
};

struct GmailPreviewMessage {
  std::string id;
  std::string subject;
  std::string snippet;
  std::string fromName;
  std::string fromEmail;
  std::string receivedAt;
  std::string url;
};

struct GmailPreviewAccount {
  SitePreviewStatus status;
  SitePreviewAccount account;
  std::string inboxUrl;
  std::string composeUrl;
  int32_t unreadCount = 0;
  std::vector<GmailPreviewMessage> messages;
};

struct NotionWorkspaceInfo {
  std::string id;
  std::string name;
  std::string url;
};

struct NotionPageIcon {
  NotionIconKind kind = NotionIconKind::kNone;
  std::string value;  // emoji text, image URL or decoded image bytes
};

struct NotionPreviewPage {
  std::string id;
  std::string title;
  NotionPageIcon icon;
  NotionPageKind kind = NotionPageKind::kOther;
  std::string visitedAt;
  std::string url;
};

struct NotionPreviewWorkspace {
  SitePreviewStatus status;
  SitePreviewAccount account;
  NotionWorkspaceInfo workspace;
  std::string newPageUrl;
  std::vector<NotionPreviewPage> pages;
};

struct LinearOrganizationInfo {
  std::string id;
  std::string name;
  std::string urlKey;
};

struct LinearPreviewIssue {
  std::string id;
  std::string identifier;
  std::string title;
  std::string url;
  std::string stateName;
  LinearStateType stateType = LinearStateType::kOther;
  std::string stateColor;
  std::string updatedAt;
};

struct LinearIssueList {
  bool present = false;  // the section was in the answer
  std::vector<LinearPreviewIssue> issues;
  std::string url;
};

struct LinearPreviewWorkspace {
  SitePreviewStatus status;
  SitePreviewAccount account;
  LinearOrganizationInfo organization;
  LinearIssueList assigned;
  LinearIssueList created;
};

struct CalendarPreviewEvent {
  std::string id;
  std::string title;
  std::string start;
  std::string end;
  std::string color;
  std::string url;
};

struct CalendarPreviewAccount {
  SitePreviewStatus status;
  SitePreviewAccount account;
  std::string calendarUrl;
  std::string newEventUrl;
  std::vector<CalendarPreviewEvent> events;
};

// Only the list of `service` is ever filled.
struct SitePreview {
  SitePreviewServiceKind service = SitePreviewServiceKind::kGmail;
  SitePreviewStatus status;
  std::vector<GmailPreviewAccount> gmailAccounts;
  std::vector<NotionPreviewWorkspace> notionWorkspaces;
  std::vector<LinearPreviewWorkspace> linearWorkspaces;
  std::vector<CalendarPreviewAccount> calendarAccounts;
};

struct SitePreviewQueryResult {
  std::string requestId;
  std::string capabilitiesVersion;
  std::optional<SitePreview> preview;
  std::string error;
};

// "gmail", "notion", "linear", "googleCalendar"; "" for any other value.
const char* SitePreviewServiceName(SitePreviewServiceKind kind);
// Exact, case-sensitive names only.
std::optional<SitePreviewServiceKind> ParseSitePreviewServiceKind(std::string_view text);
// The service's own switch; false for an unknown kind. `enabled` is not looked at.
bool SitePreviewServiceEnabled(const SitePreviewSettings& settings, SitePreviewServiceKind kind);
// `enabled` and at least one service switch.
bool SitePreviewAnyServiceEnabled(const SitePreviewSettings& settings);
// No service switch on, whatever `enabled` says.
bool SitePreviewNoServiceSelected(const SitePreviewSettings& settings);

}  // namespace ixo_client
