/*
 * Checks a card request from an agent step by step and hands it to the cards service, answering
 * with the new card's id. The checks run from caller to service to arguments, so a caller without
 * an agent session learns that first, whatever else is wrong.
 */
#include "ixo_verbs_notification.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "ixo_neighbour_services.h"
#include "ixo_notification_cards.h"
#include "ixo_string_util.h"
#include "ixo_verb_registry.h"

namespace ixo_client {
namespace {

constexpr double kMaxExpirySeconds = 86400;
constexpr int32_t kDefaultExpirySeconds = 300;

bool CardsReady(IxoNotificationCardsService& service) {
  // The neighbour set's holder has no cards before the engine is ready.
  auto* holder = dynamic_cast<IxoNotificationCardsHolder*>(&service);
  // Only the holder can be without cards; a service of another type fails the cast and counts as
  // ready.
  return !holder || holder->cards() != nullptr;
}

IxoVerbResult Show(IxoNeighbourServices& services, const IxoVerbContext& c) {
  // The card's decision goes back to an agent session: only an agent's
  // connection has one.
  if (c.origin != 1 || c.connection.capability.empty()) {
    return IxoVerbResult::ErrorNamed("agent_session_required");
  }
  IxoNotificationCardsService& cards = services.notification_cards();
  if (!CardsReady(cards)) return IxoVerbResult::Error(IxoVerbErrorCode::kInternal);
  NotificationRequest request;
  request.title = c.args.GetString("title");
  request.message = c.args.GetString("message");
  request.buttonTitle = c.args.GetString("buttonTitle");
  // Trimming serves the test only: a title of blanks is refused, while an accepted one is passed
  // on with its outer spaces.
  if (TrimWhitespaceAscii(request.title, kTrimAll).empty() ||
      TrimWhitespaceAscii(request.message, kTrimAll).empty()) {
    return IxoVerbResult::ErrorNamed("invalid_params");
  }
  request.expiresInSeconds = kDefaultExpirySeconds;
  if (const std::optional<double> seconds = c.args.GetOptionalDouble("expiresInSeconds")) {
    // Written as a negated range so that NaN, which fails every comparison, is refused too. Then
    // 1.5 falls because its truncation is 1, and 86400 passes. The range also keeps the cast below
    // within 32 bits.
    if (!(*seconds >= 1 && *seconds <= kMaxExpirySeconds) || std::trunc(*seconds) != *seconds) {
      return IxoVerbResult::ErrorNamed("invalid_params");
    }
    request.expiresInSeconds = static_cast<int32_t>(*seconds);
  }
  const std::string id = cards.Show(request, c.connection.capability);
  if (id.empty()) return IxoVerbResult::Error(IxoVerbErrorCode::kInternal);
  base::DictValue answer;
  answer.Set("notificationId", id);
  return IxoVerbResult::Ok(std::move(answer));
}

}  // namespace

void RegisterNotificationVerbs(IxoControlDispatcher& dispatcher, IxoNeighbourServices& services) {
  IxoNeighbourServices* co = &services;
  (void)RegisterRegistryVerb(dispatcher, "notification.show",
                             [co](const IxoVerbContext& c) { return Show(*co, c); });
}

}  // namespace ixo_client
