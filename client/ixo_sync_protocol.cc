/*
 * Encodes GetUpdates and Commit requests as nested protocol-buffer messages, sends them through
 * the transport and decodes the answers into plain structs. SyncGetUpdates and SyncCommit both go
 * through Exchange, which checks the transport result, the HTTP status, the decoding and the
 * server's error code in that order. The decoders skip fields they do not know but fail on broken
 * input, and they fill their output as they read, so after a failure that output may be half
 * filled and must not be used. Exchange also keeps the server time, the one thing the client
 * remembers between calls.
 */
#include "ixo_sync_protocol.h"

#include "ixo_sync_command_transport.h"
#include "ixo_sync_wire.h"

namespace ixo_client {

namespace {

// Reads the bytes of a field listed for its message: any other wire type
// makes the answer malformed.
bool ReadBytes(WireReader& reader, uint32_t type, std::string_view* bytes) {
  // The wire type is tested first, so on a mismatch nothing is read and the output keeps its old
  // value.
  return type == kWireBytes && ReadLengthDelimited(reader, bytes);
}

bool ReadNumber(WireReader& reader, uint32_t type, uint64_t* value) {
  return type == kWireVarint && ReadVarint(reader, value);
}

// Unwraps two levels: the field numbered kSyncDataTypeId holds a message whose field 1 is the
// sealed payload. Data of another type is skipped and leaves `sealed` as it was, so success does
// not prove that a payload was found.
bool DecodeSpecifics(std::string_view bytes, std::string* sealed) {
  WireReader reader(bytes);
  while (!reader.AtEnd()) {
    uint32_t field = 0;
    uint32_t type = 0;
    if (!ReadTag(reader, &field, &type)) return false;
    if (field == static_cast<uint32_t>(kSyncDataTypeId) && type == kWireBytes) {
      std::string_view ours;
      if (!ReadLengthDelimited(reader, &ours)) return false;
      WireReader inner(ours);
      while (!inner.AtEnd()) {
        uint32_t f = 0;
        uint32_t t = 0;
        if (!ReadTag(inner, &f, &t)) return false;
        if (f == 1) {
          if (!ReadStringField(inner, t, sealed)) return false;
        } else if (!SkipField(inner, t, nullptr)) {
          return false;
        }
      }
    } else if (!SkipField(reader, type, nullptr)) {
      return false;
    }
  }
  return true;
}

bool DecodeServerEntity(std::string_view bytes, SyncServerEntity& entity) {
  WireReader reader(bytes);
  while (!reader.AtEnd()) {
    uint32_t field = 0;
    uint32_t type = 0;
    if (!ReadTag(reader, &field, &type)) return false;
    uint64_t number = 0;
    std::string_view view;
    switch (field) {
      case 1:
        if (!ReadStringField(reader, type, &entity.id)) return false;
        break;
      case 4:
        if (!ReadNumber(reader, type, &number)) return false;
        // Negative numbers travel as the 64-bit two's complement value, so the cast brings the
        // sign back.
        entity.version = static_cast<int64_t>(number);
        break;
      case 18:
        if (!ReadNumber(reader, type, &number)) return false;
        entity.deleted = number != 0;
        break;
      case 21:
        if (!ReadBytes(reader, type, &view) || !DecodeSpecifics(view, &entity.sealedPayload)) {
          return false;
        }
        break;
      case 23:
        if (!ReadStringField(reader, type, &entity.clientTagHash)) return false;
        break;
      default:
        if (!SkipField(reader, type, nullptr)) return false;
        break;
    }
  }
  return true;
}

// A marker without field 1 keeps type id 0, which SyncGetUpdates does not take for its own.
bool DecodeProgressMarker(std::string_view bytes, ProgressMarker& marker) {
  WireReader reader(bytes);
  while (!reader.AtEnd()) {
    uint32_t field = 0;
    uint32_t type = 0;
    if (!ReadTag(reader, &field, &type)) return false;
    uint64_t number = 0;
    if (field == 1) {
      if (!ReadNumber(reader, type, &number)) return false;
      // A negative int32 is sent widened to 64 bits. Cutting to the low 32 bits first restores it:
      // all 64 bits set becomes 0xFFFFFFFF, then -1.
      marker.dataTypeId = static_cast<int32_t>(static_cast<uint32_t>(number));
    } else if (field == 2) {
      if (!ReadStringField(reader, type, &marker.token)) return false;
    } else if (!SkipField(reader, type, nullptr)) {
      return false;
    }
  }
  return true;
}

// One bad entity or marker fails the whole answer. If the remaining count is absent it stays 0,
// which SyncGetUpdates reads as nothing more to fetch.
bool DecodeGetUpdates(std::string_view bytes, SyncResponse& response) {
  WireReader reader(bytes);
  while (!reader.AtEnd()) {
    uint32_t field = 0;
    uint32_t type = 0;
    if (!ReadTag(reader, &field, &type)) return false;
    std::string_view view;
    uint64_t number = 0;
    if (field == 1) {
      if (!ReadBytes(reader, type, &view)) return false;
      SyncServerEntity entity;
      if (!DecodeServerEntity(view, entity)) return false;
      response.entities.push_back(std::move(entity));
    } else if (field == 4) {
      if (!ReadNumber(reader, type, &number)) return false;
      response.changesRemaining = static_cast<int64_t>(number);
    } else if (field == 5) {
      if (!ReadBytes(reader, type, &view)) return false;
      ProgressMarker marker;
      if (!DecodeProgressMarker(view, marker)) return false;
      response.progressMarkers.push_back(std::move(marker));
    } else if (!SkipField(reader, type, nullptr)) {
      return false;
    }
  }
  // Set only after the whole message has decoded, so a broken one never counts as present.
  response.hasGetUpdates = true;
  return true;
}

// The version stays empty when the server sends none, so a conflict without a version can be told
// from version 0. A missing response type stays 0, which SyncCommit reports as kOther.
bool DecodeEntryResponse(std::string_view bytes, CommitEntryResponse& entry) {
  WireReader reader(bytes);
  while (!reader.AtEnd()) {
    uint32_t field = 0;
    uint32_t type = 0;
    if (!ReadTag(reader, &field, &type)) return false;
    uint64_t number = 0;
    if (field == 2) {
      if (!ReadNumber(reader, type, &number)) return false;
      entry.responseType = static_cast<int32_t>(static_cast<uint32_t>(number));
    } else if (field == 3) {
      if (!ReadStringField(reader, type, &entry.id)) return false;
    } else if (field == 6) {
      if (!ReadNumber(reader, type, &number)) return false;
      entry.version = static_cast<int64_t>(number);
    } else if (!SkipField(reader, type, nullptr)) {
      return false;
    }
  }
  return true;
}

// Entries are appended in wire order. SyncCommit relies on that, since it returns outcomes by
// position and not by id.
bool DecodeCommit(std::string_view bytes, SyncResponse& response) {
  WireReader reader(bytes);
  while (!reader.AtEnd()) {
    uint32_t field = 0;
    uint32_t type = 0;
    if (!ReadTag(reader, &field, &type)) return false;
    if (field != 1) {
      if (!SkipField(reader, type, nullptr)) return false;
      continue;
    }
    // Entry responses come as bytes or, from older servers, as a group.
    std::string_view view;
    if (type == kWireBytes) {
      if (!ReadLengthDelimited(reader, &view)) return false;
    } else if (type == kWireStartGroup) {
      // The view receives the contents of the group, so both forms go through the same entry
      // decoder.
      if (!SkipGroup(reader, field, 0, &view)) return false;
    } else {
      return false;
    }
    CommitEntryResponse entry;
    if (!DecodeEntryResponse(view, entry)) return false;
    response.commitResponses.push_back(std::move(entry));
  }
  response.hasCommit = true;
  return true;
}

}  // namespace

// Takes a plain integer so that a number outside the enum still gets a name. The cases must stay
// in step with SyncTransportResult.
const char* SyncTransportResultName(int32_t value) {
  switch (value) {
    case 0: return "ok";
    case 1: return "no_token";
    case 2: return "transport";
    case 3: return "http";
    case 4: return "not_my_birthday";
    case 5: return "server";
    case 6: return "malformed";
    default: return "unknown";
  }
}

// `contents` and `inner_field` must name the same command: 1 goes with field 4 for Commit, 2 with
// field 5 for GetUpdates. The inner message is encoded beforehand because its length is written
// ahead of its bytes.
std::string EncodeClientToServerMessage(int32_t contents, uint32_t inner_field,
                                        std::string_view inner,
                                        std::string_view store_birthday) {
  std::string out;
  WriteBytesField(out, 1, "");
  WriteVarintField(out, 2, kSyncProtocolVersion);
  WriteVarintField(out, 3, static_cast<uint64_t>(contents));
  WriteBytesField(out, inner_field, inner);
  WriteBytesField(out, 7, store_birthday);
  return out;
}

// The token marks where the server should resume; it is the one SyncGetUpdates returned in its
// last result.
std::string EncodeGetUpdatesRequest(std::string_view token, std::string_view store_birthday) {
  std::string marker;
  WriteVarintField(marker, 1, kSyncDataTypeId);
  WriteBytesField(marker, 2, token);
  std::string inner;
  WriteBytesField(inner, 6, marker);
  WriteVarintField(inner, 9, kSyncGetUpdatesOrigin);
  return EncodeClientToServerMessage(/*contents=*/2, /*inner_field=*/5, inner, store_birthday);
}

std::string EncodeCommitRequest(const std::vector<CommitItem>& items,
                                std::string_view client_id, std::string_view store_birthday) {
  std::string inner;
  for (const CommitItem& item : items) {
    std::string entity;
    // An item without a server id omits the field instead of sending an empty one.
    if (item.serverId) WriteBytesField(entity, 1, *item.serverId);
    WriteVarintField(entity, 4, static_cast<uint64_t>(item.version));
    WriteBytesField(entity, 7, item.name);
    if (item.deleted) WriteVarintField(entity, 18, 1);
    // Wraps the payload in the two levels that DecodeSpecifics takes off again; both must change
    // together. A deletion has no payload and so sends no field 21.
    if (item.sealedPayload) {
      std::string ours;
      WriteBytesField(ours, 1, *item.sealedPayload);
      std::string specifics;
      WriteBytesField(specifics, kSyncDataTypeId, ours);
      WriteBytesField(entity, 21, specifics);
    }
    WriteBytesField(entity, 23, item.clientTagHash);
    WriteBytesField(inner, 1, entity);
  }
  WriteBytesField(inner, 2, client_id);
  return EncodeClientToServerMessage(/*contents=*/1, /*inner_field=*/4, inner, store_birthday);
}

// One answer may carry a command result, an error code and a store birthday together, in whatever
// order; Exchange weighs the error code only after everything is decoded.
bool DecodeSyncResponse(std::string_view bytes, SyncResponse& response) {
  WireReader reader(bytes);
  while (!reader.AtEnd()) {
    uint32_t field = 0;
    uint32_t type = 0;
    if (!ReadTag(reader, &field, &type)) return false;
    std::string_view view;
    uint64_t number = 0;
    switch (field) {
      case 1:
        if (!ReadBytes(reader, type, &view) || !DecodeCommit(view, response)) return false;
        break;
      case 2:
        if (!ReadBytes(reader, type, &view) || !DecodeGetUpdates(view, response)) return false;
        break;
      case 4:
        if (!ReadNumber(reader, type, &number)) return false;
        response.hasErrorCode = true;
        response.errorCode = static_cast<int32_t>(static_cast<uint32_t>(number));
        break;
      case 6:
        if (!ReadStringField(reader, type, &response.storeBirthday)) return false;
        break;
      default:
        if (!SkipField(reader, type, nullptr)) return false;
        break;
    }
  }
  return true;
}

// The id provider is kept and called at each use. A commit calls it twice, for the message and for
// Send, so it should give a steady answer.
SyncCommandClient::SyncCommandClient(SyncCommandTransport* transport,
                                     ClientIdProvider client_id)
    : transport_(transport), client_id_(std::move(client_id)) {}

SyncExchangeResult SyncCommandClient::Exchange(std::string_view request,
                                               SyncResponse& response) {
  if (!transport_) return {SyncTransportResult::kTransport, 0, 0};
  int32_t status = 0;
  std::string body;
  std::optional<int64_t> server_date;
  const SyncExchangeResult sent =
      transport_->Send(ClientId(), request, &status, &body, &server_date);
  if (sent.code != SyncTransportResult::kOk) return {sent.code, 0, 0};
  // The body of an answer with another status is not decoded; the status is handed to the caller.
  if (status != 200) return {SyncTransportResult::kHttp, status, 0};
  if (!DecodeSyncResponse(body, response)) return {SyncTransportResult::kMalformed, 0, 0};
  // An answer without a date says nothing about the server's clock: the
  // time of an older answer would read as this device running fast.
  server_time_ms_ = server_date;
  // Tested after the server time is stored, so a refusal that decodes still updates the time.
  // Error code 0 counts as success.
  if (response.hasErrorCode && response.errorCode != 0) {
    const SyncTransportResult code = response.errorCode == kSyncErrorNotMyBirthday
                                         ? SyncTransportResult::kNotMyBirthday
                                         : SyncTransportResult::kServer;
    return {code, 0, response.errorCode};
  }
  return {};
}

// On failure `result` is left untouched, so the caller still holds its old token and can ask again
// from the same place.
SyncExchangeResult SyncCommandClient::SyncGetUpdates(const std::string& token,
                                                     const std::string& store_birthday,
                                                     GetUpdatesResult& result) {
  SyncResponse response;
  const SyncExchangeResult exchanged =
      Exchange(EncodeGetUpdatesRequest(token, store_birthday), response);
  if (exchanged.code != SyncTransportResult::kOk) return exchanged;
  result.entities = std::move(response.entities);
  // Starts from the token that was sent: an answer with no marker for our data type then keeps the
  // position instead of clearing it. The first matching marker wins.
  result.token = token;
  for (ProgressMarker& marker : response.progressMarkers) {
    if (marker.dataTypeId == kSyncDataTypeId) {
      result.token = std::move(marker.token);
      break;
    }
  }
  result.storeBirthday = std::move(response.storeBirthday);
  result.more = response.changesRemaining > 0;
  return exchanged;
}

// `outcomes` is cleared first, so it is empty after a failure. An empty item list succeeds without
// contacting the server.
SyncExchangeResult SyncCommandClient::SyncCommit(const std::vector<CommitItem>& items,
                                                 const std::string& store_birthday,
                                                 std::vector<CommitOutcome>& outcomes) {
  outcomes.clear();
  if (items.empty()) return {};
  SyncResponse response;
  SyncExchangeResult exchanged =
      Exchange(EncodeCommitRequest(items, ClientId(), store_birthday), response);
  if (exchanged.code != SyncTransportResult::kOk) return exchanged;
  // Outcome i belongs to item i, so the counts must agree. Two entries for three items could not
  // be matched up, and the whole answer is rejected.
  if (response.commitResponses.size() != items.size()) {
    return {SyncTransportResult::kMalformed, 0, 0};
  }
  outcomes.reserve(items.size());
  for (const CommitEntryResponse& entry : response.commitResponses) {
    CommitOutcome outcome;
    switch (entry.responseType) {
      case 1:
        outcome.kind = CommitOutcomeKind::kCommitted;
        outcome.id = entry.id;
        outcome.version = entry.version.value_or(0);
        outcome.storeBirthday = response.storeBirthday;
        break;
      case 2:
        outcome.kind = CommitOutcomeKind::kConflict;
        outcome.id = entry.id;
        // Passed on as an optional, unlike the committed version, which falls back to 0.
        outcome.conflictVersion = entry.version;
        break;
      case 4:
        outcome.kind = CommitOutcomeKind::kInvalid;
        break;
      default:
        outcome.kind = CommitOutcomeKind::kOther;
        // Keeps the server's number for types that have no outcome kind of their own.
        outcome.rawResponseType = entry.responseType;
        break;
    }
    outcomes.push_back(std::move(outcome));
  }
  return exchanged;
}

}  // namespace ixo_client
