/*
 * Checks the sync client's wire format in both directions: the bytes of its requests, and how it
 * turns responses and transport failures into results. Responses are built by hand from nested
 * protobuf fields and handed to the client through a transport that answers from memory and
 * records what it was sent. The last group passes messages through a protobufjs script by way of
 * files, so that the client's own encoder and decoder are not merely checked against each other.
 */
#include "ixo_sync_protocol.h"

#include <gtest/gtest.h>

#include "common/ixo_test_util.h"
#include "ixo_windows.h"
#include "ixo_sync_command_transport.h"
#include "ixo_sync_payload.h"
#include "ixo_sync_test_bytes.h"
#include "ixo_sync_wire.h"

namespace ixo_client {
namespace {

using ixo_sync_test::FromHex;
using ixo_sync_test::ToHex;

// Answers every post with a canned result, recording what was sent.
class CannedTransport final : public SyncCommandTransport {
 public:
  // Null arguments are enough because Send is overridden and answers without calling the base
  // class.
  CannedTransport() : SyncCommandTransport("http://unused", nullptr, nullptr) {}
  SyncExchangeResult Send(const std::string& client_id, std::string_view request,
                          int32_t* http_status, std::string* body,
                          std::optional<int64_t>* server_date_ms) override {
    // Counted before the early return below, so a post that fails in transport counts as well.
    ++posts;
    last_client_id = client_id;
    last_request.assign(request.data(), request.size());
    // On a transport failure the status, body and date are left untouched, so the client has
    // nothing to decode and no server time to take.
    if (code != SyncTransportResult::kOk) return {code, 0, 0};
    *http_status = status;
    *body = answer;
    *server_date_ms = 1798372800000;
    // This reports that the exchange took place, not that HTTP succeeded; judging the status and
    // body is left to the client.
    return {};
  }
  SyncTransportResult code = SyncTransportResult::kOk;
  int32_t status = 200;
  std::string answer;
  int posts = 0;
  std::string last_client_id;
  std::string last_request;
};

// Writes a length-delimited field. Passing already encoded bytes nests a message, so Field(1,
// Field(2, "x")) is message 1 holding string 2. Field(23, "h") gives ba 01 01 68: a two-byte tag,
// the length, the text.
std::string Field(uint32_t field, const std::string& bytes) {
  std::string out;
  WriteBytesField(out, field, bytes);
  return out;
}

// Writes a varint field: Number(4, 3) gives 20 03.
std::string Number(uint32_t field, uint64_t value) {
  std::string out;
  WriteVarintField(out, field, value);
  return out;
}

// Inside field 5 (2a, nine bytes), field 6 holds d0 0f, which is the type number 2000 (80 + 15 *
// 128), and then 12 00, an empty token. The closing 3a 00 is the empty birthday: empty values are
// still written here, not left out.
TEST(IxoSyncProtocolTest, GetUpdatesRequestBytes) {
  EXPECT_EQ(ToHex(EncodeGetUpdatesRequest("", "")),
            "0a 00 10 63 18 02 2a 09 32 05 08 d0 0f 12 00 48 04 3a 00");
}

TEST(IxoSyncProtocolTest, CommitRequestWritesOnlyWhatEachItemHas) {
  // No server id and no payload are set, so the expected entry has neither an id field nor
  // specifics.
  CommitItem deletion;
  deletion.clientTagHash = "h";
  deletion.name = "n";
  deletion.deleted = true;
  deletion.version = 3;
  const std::string request = EncodeCommitRequest({deletion}, "cid", "bd");
  // commit (field 4) holds: entry { 4:3, 7:"n", 18:1, 23:"h" }, cache guid.
  const std::string entity = Number(4, 3) + Field(7, "n") + Number(18, 1) + Field(23, "h");
  const std::string inner = Field(1, entity) + Field(2, "cid");
  // The bytes are compared whole, so field order counts as well as content.
  EXPECT_EQ(ToHex(request), ToHex(Field(1, "") + Number(2, 99) + Number(3, 1) +
                                  Field(4, inner) + Field(7, "bd")));

  CommitItem upsert;
  upsert.serverId = "s1";
  upsert.clientTagHash = "h2";
  upsert.sealedPayload = std::string("\x01sealed", 7);
  // The bytes searched for read from outside in: aa 01 is the tag of field 21 with 12 bytes, 82 7d
  // the tag of field 2000 with 9 bytes, and 0a 07 is field 1 with the 7 payload bytes. A change in
  // payload size alters all three lengths.
  const std::string with_payload = EncodeCommitRequest({upsert}, "", "");
  // The specifics open with the tag of field 2000.
  EXPECT_NE(ToHex(with_payload).find("aa 01 0c 82 7d 09 0a 07 01 73 65 61 6c 65 64"),
            std::string::npos)
      << ToHex(with_payload);
}

// The transport, status and body members are what the transport answers; code, http and
// server_error are what the client must report for them.
struct ExchangeCase {
  const char* name;
  SyncTransportResult transport;
  int32_t status;
  std::string body;
  SyncTransportResult code;
  int32_t http;
  int32_t server_error;
};

// A 503 is reported before its junk body matters. Field 4 is the error code: 2 means a birthday
// mismatch, 5 a general server error, 0 success. The three malformed bodies are a field announcing
// 5 bytes with one present, field 4 arriving as bytes (22) after a good varint (20), and an
// end-group tag (4c) that no start tag opened.
TEST(IxoSyncProtocolTest, EveryExchangeFailureIsToldApart) {
  const ExchangeCase cases[] = {
      {"ok empty", SyncTransportResult::kOk, 200, "", SyncTransportResult::kOk, 0, 0},
      {"no token", SyncTransportResult::kNoToken, 0, "", SyncTransportResult::kNoToken, 0, 0},
      {"transport", SyncTransportResult::kTransport, 0, "", SyncTransportResult::kTransport, 0,
       0},
      {"http", SyncTransportResult::kOk, 503, "junk", SyncTransportResult::kHttp, 503, 0},
      {"birthday", SyncTransportResult::kOk, 200, Number(4, 2),
       SyncTransportResult::kNotMyBirthday, 0, 2},
      {"server", SyncTransportResult::kOk, 200, Number(4, 5), SyncTransportResult::kServer, 0,
       5},
      {"error zero", SyncTransportResult::kOk, 200, Number(4, 0), SyncTransportResult::kOk, 0,
       0},
      {"malformed", SyncTransportResult::kOk, 200, FromHex("12 05 0a"),
       SyncTransportResult::kMalformed, 0, 0},
      {"wrong type", SyncTransportResult::kOk, 200, FromHex("20 00 32 00 22 00"),
       SyncTransportResult::kMalformed, 0, 0},
      {"lone end group", SyncTransportResult::kOk, 200, FromHex("4c"),
       SyncTransportResult::kMalformed, 0, 0},
  };
  for (const ExchangeCase& c : cases) {
    // Made anew for each case, so a recorded client id or server time cannot carry over from the
    // case before.
    CannedTransport transport;
    transport.code = c.transport;
    transport.status = c.status;
    transport.answer = c.body;
    SyncCommandClient client(&transport, [] { return std::string("client-7"); });
    GetUpdatesResult result;
    // A sentinel that shows whether the result was written. The good answers here carry no
    // progress marker, so success hands back the token that was sent.
    result.token = "old";
    const SyncExchangeResult r = client.SyncGetUpdates("sent", "bd", result);
    EXPECT_EQ(r.code, c.code) << c.name;
    EXPECT_EQ(r.httpStatus, c.http) << c.name;
    EXPECT_EQ(r.serverError, c.server_error) << c.name;
    EXPECT_EQ(transport.last_client_id, "client-7") << c.name;
    // Only an answer that decoded gives the server's time.
    const bool decoded = c.code == SyncTransportResult::kOk ||
                         c.code == SyncTransportResult::kNotMyBirthday ||
                         c.code == SyncTransportResult::kServer;
    EXPECT_EQ(client.server_time_ms().has_value(), decoded) << c.name;
    // Only a good exchange touches the result.
    EXPECT_EQ(result.token, c.code == SyncTransportResult::kOk ? "sent" : "old") << c.name;
  }
  EXPECT_STREQ(SyncTransportResultName(4), "not_my_birthday");
  // Numbers outside the named results, above or below, give a fixed text.
  EXPECT_STREQ(SyncTransportResultName(7), "unknown");
  EXPECT_STREQ(SyncTransportResultName(-1), "unknown");
}

TEST(IxoSyncProtocolTest, GetUpdatesReadsEntitiesMarkersAndBirthday) {
  // The sealed payload sits three levels down: field 21 of the entity, field 2000 of the
  // specifics, then field 1.
  const std::string specifics = Field(2000, Field(1, "sealed-bytes"));
  const std::string entity = Field(1, "id1") + Number(4, 42) + Number(18, 1) +
                             Field(21, specifics) + Field(23, "tag1") +
                             Number(99, 7);  // unknown: skipped
  const std::string other_type_marker = Field(5, Number(1, 7) + Field(2, "not-ours"));
  const std::string marker_a = Field(5, Number(1, 2000) + Field(2, "tok-a"));
  const std::string marker_b = Field(5, Number(1, 2000) + Field(2, "tok-b"));
  // The marker for type 7 comes first and must be passed over. Of the two markers for type 2000
  // the first supplies the token, hence tok-a. Field 4 is 3 here, and more is expected to be true.
  const std::string get_updates =
      Field(1, entity) + Number(4, 3) + other_type_marker + marker_a + marker_b;
  CannedTransport transport;
  transport.answer = Field(2, get_updates) + Field(6, "birthday-1");
  // With no client id callback the client must still post, using an empty id.
  SyncCommandClient client(&transport, nullptr);
  GetUpdatesResult result;
  ASSERT_EQ(client.SyncGetUpdates("", "", result).code, SyncTransportResult::kOk);
  ASSERT_EQ(result.entities.size(), 1u);
  EXPECT_EQ(result.entities[0].id, "id1");
  EXPECT_EQ(result.entities[0].version, 42);
  EXPECT_TRUE(result.entities[0].deleted);
  EXPECT_EQ(result.entities[0].sealedPayload, "sealed-bytes");
  EXPECT_EQ(result.entities[0].clientTagHash, "tag1");
  EXPECT_EQ(result.token, "tok-a");
  EXPECT_EQ(result.storeBirthday, "birthday-1");
  EXPECT_TRUE(result.more);
  EXPECT_EQ(transport.last_client_id, "");
  EXPECT_EQ(client.server_time_ms(), std::optional<int64_t>(1798372800000));
}

TEST(IxoSyncProtocolTest, CommitOutcomesFollowTheirItems) {
  // In an entry, field 2 is the response type, field 3 the id and field 6 the version.
  const std::string committed = Field(1, Number(2, 1) + Field(3, "srv-1") + Number(6, 9));
  // A group entry: start tag of field 1, fields, end tag.
  const std::string conflict_group = FromHex("0b") + Number(2, 2) + Field(3, "srv-2") +
                                     Number(6, 4) + FromHex("0c");
  // Types 1, 2 and 4 have outcomes of their own; type 3 ends up as kOther with its raw number
  // kept.
  const std::string invalid = Field(1, Number(2, 4));
  const std::string other = Field(1, Number(2, 3));
  CannedTransport transport;
  transport.answer =
      Field(1, committed + conflict_group + invalid + other) + Field(6, "bd-2");
  SyncCommandClient client(&transport, [] { return std::string("guid"); });
  // Entries are paired with items by position, so four default items are enough to receive the
  // four entries.
  std::vector<CommitItem> items(4);
  std::vector<CommitOutcome> outcomes;
  ASSERT_EQ(client.SyncCommit(items, "bd", outcomes).code, SyncTransportResult::kOk);
  ASSERT_EQ(outcomes.size(), 4u);
  EXPECT_EQ(outcomes[0].kind, CommitOutcomeKind::kCommitted);
  EXPECT_EQ(outcomes[0].id, "srv-1");
  EXPECT_EQ(outcomes[0].version, 9);
  EXPECT_EQ(outcomes[0].storeBirthday, "bd-2");
  EXPECT_EQ(outcomes[1].kind, CommitOutcomeKind::kConflict);
  EXPECT_EQ(outcomes[1].id, "srv-2");
  // For a conflict, the version from field 6 is read back through conflictVersion.
  EXPECT_EQ(outcomes[1].conflictVersion, std::optional<int64_t>(4));
  EXPECT_EQ(outcomes[2].kind, CommitOutcomeKind::kInvalid);
  EXPECT_EQ(outcomes[3].kind, CommitOutcomeKind::kOther);
  EXPECT_EQ(outcomes[3].rawResponseType, 3);

  // A count that does not match produces nothing.
  transport.answer = Field(1, committed);
  // One entry for four items cannot be paired. The vector still holds the four earlier outcomes,
  // so it must be emptied on failure too.
  EXPECT_EQ(client.SyncCommit(items, "bd", outcomes).code, SyncTransportResult::kMalformed);
  EXPECT_TRUE(outcomes.empty());
  transport.answer.clear();
  // An empty body is a good answer to a get-updates request, but here it holds no entry for the
  // one item sent.
  EXPECT_EQ(client.SyncCommit({CommitItem{}}, "bd", outcomes).code,
            SyncTransportResult::kMalformed);
  // Nothing to commit sends nothing.
  const int posts = transport.posts;
  EXPECT_EQ(client.SyncCommit({}, "bd", outcomes).code, SyncTransportResult::kOk);
  EXPECT_EQ(transport.posts, posts);
}

// protobufjs, from the Linux side, reads what the client writes and writes
// what it reads.
class IxoSyncProtobufInteropTest : public ::testing::Test {
 protected:
  // The directory is named after the process, so concurrent runs do not share files. The tests of
  // one process do share it; for the later ones CreateDirectoryW finds it already there, and its
  // result is not checked.
  void SetUp() override {
    unix_dir_ = "/tmp/ixo-sync-proto-" + ixo_test::ProcessTagUtf8();
    win_dir_ = L"Z:" + std::wstring(unix_dir_.begin(), unix_dir_.end());
    for (wchar_t& c : win_dir_) {
      if (c == L'/') c = L'\\';
    }
    CreateDirectoryW(win_dir_.c_str(), nullptr);
  }

  // Runs the converter; answers its output, empty on failure.
  std::string Convert(const char* mode, const char* type, const std::string& input) {
    const std::string in = unix_dir_ + "/in";
    const std::string out = unix_dir_ + "/out";
    ixo_test::WriteFileBytes(Win(in), input);
    // The output path is reused between tests. Without this delete, a converter run that fails
    // could leave an earlier result to be read as the new one.
    DeleteFileW(Win(out).c_str());
    // The script runs on the Linux side and takes Unix paths, while the file calls around it need
    // the Z: form from Win().
    const std::string command = std::string(IXO_NODE) + " " + IXO_SYNC_PROTO_SCRIPT + " " +
                                IXO_SYNC_CLIENTS + " " + mode + " " + type + " " + in + " " +
                                out;
    // EXPECT rather than ASSERT, because gtest's fatal checks can only return from void functions.
    // After a failure the read below still runs.
    EXPECT_TRUE(ixo_test::RunUnixShell(std::wstring(command.begin(), command.end())));
    return ixo_test::ReadFileBytes(Win(out));
  }

  // Turns "/tmp/x/in" into "Z:\tmp\x\in". Characters are widened one by one, which suits ASCII
  // paths.
  std::wstring Win(const std::string& unix_path) {
    std::wstring path = L"Z:" + std::wstring(unix_path.begin(), unix_path.end());
    for (wchar_t& c : path) {
      if (c == L'/') c = L'\\';
    }
    return path;
  }

  std::string unix_dir_;
  std::wstring win_dir_;
};

TEST_F(IxoSyncProtobufInteropTest, PayloadWrittenHereIsReadThere) {
  EntityPayload payload;
  payload.payloadCase = kPayloadBookmark;
  payload.bookmark.id = "bm-1";
  payload.bookmark.isFolder = true;
  // Negative, to show that the sign survives the encoding.
  payload.bookmark.source = -3;
  payload.bookmark.createdAtMs = 1700000000123;
  payload.bookmark.title.Mutable().SetString("R\xc3\xa9sum\xc3\xa9");
  payload.bookmark.title.Mutable().updatedAtMs = 77;
  payload.bookmark.rank.Mutable().SetString("V");
  const std::string json = Convert("decode", "EntityPayload", EncodeEntityPayload(payload));
  EXPECT_NE(json.find("\"id\":\"bm-1\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"isFolder\":true"), std::string::npos) << json;
  EXPECT_NE(json.find("\"source\":-3"), std::string::npos) << json;
  // The JSON carries 64-bit integers as quoted strings and the 32-bit source as a bare number, so
  // the quotes are part of the match.
  EXPECT_NE(json.find("\"createdAtMs\":\"1700000000123\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"title\":{\"updatedAtMs\":\"77\",\"stringValue\":\"R\xc3\xa9sum\xc3\xa9\"}"),
            std::string::npos)
      << json;
}

TEST_F(IxoSyncProtobufInteropTest, PayloadWrittenThereIsReadHere) {
  const std::string bytes = Convert(
      "encode", "EntityPayload",
      R"({"pinTab":{"id":"p1","profileScope":"prof","rank":{"stringValue":"k"},)"
      R"("url":{"updatedAtMs":"5","stringValue":"https://a.test/"},"createdAtMs":"9"}})");
  // Empty output means the conversion failed, so the test stops before decoding it.
  ASSERT_FALSE(bytes.empty());
  EntityPayload payload;
  ASSERT_TRUE(DecodeEntityPayload(bytes, payload));
  EXPECT_EQ(payload.payloadCase, kPayloadPinTab);
  EXPECT_EQ(payload.pinTab.id, "p1");
  EXPECT_EQ(payload.pinTab.scopeKind, PinScopeKind::kProfile);
  EXPECT_EQ(payload.pinTab.scopeId, "prof");
  EXPECT_EQ(payload.pinTab.url->string_value, "https://a.test/");
  EXPECT_EQ(payload.pinTab.url->updatedAtMs, 5);
  EXPECT_EQ(payload.pinTab.createdAtMs, 9);
  // Encoding again must give protobufjs's exact bytes, which ties down field order and the leaving
  // out of unset fields, such as the rank's stamp.
  EXPECT_EQ(EncodeEntityPayload(payload), bytes);
}

TEST_F(IxoSyncProtobufInteropTest, CommitRequestAndResponseCrossTheBoundary) {
  CommitItem item;
  item.serverId = "srv";
  item.clientTagHash = "tag";
  item.name = "name";
  // The payload contains a NUL and a byte above 7f, so its length is given explicitly. The bytes
  // 01 00 ff appear in the JSON as base64 "AQD/".
  item.sealedPayload = std::string("\x01\x00\xff", 3);
  item.version = 12;
  const std::string json =
      Convert("decode", "ClientToServerMessage", EncodeCommitRequest({item}, "guid-1", "bd"));
  EXPECT_NE(json.find("\"protocolVersion\":99"), std::string::npos) << json;
  EXPECT_NE(json.find("\"messageContents\":1"), std::string::npos) << json;
  EXPECT_NE(json.find("\"cacheGuid\":\"guid-1\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"ixo\":{\"sealedPayload\":\"AQD/\"}"), std::string::npos) << json;
  EXPECT_NE(json.find("\"clientDefinedUniqueTag\":\"tag\""), std::string::npos) << json;

  // storeBirthday is a bytes field, so the JSON gives it in base64: "YmQ=" is "bd".
  const std::string answer = Convert(
      "encode", "ClientToServerResponse",
      R"({"commit":{"entryresponse":[{"responseType":1,"idString":"srv","version":"13"}]},)"
      R"("storeBirthday":"YmQ="})");
  CannedTransport transport;
  transport.answer = answer;
  SyncCommandClient client(&transport, [] { return std::string("guid-1"); });
  std::vector<CommitOutcome> outcomes;
  ASSERT_EQ(client.SyncCommit({item}, "bd", outcomes).code, SyncTransportResult::kOk);
  ASSERT_EQ(outcomes.size(), 1u);
  // The version comes from the response, 13, not from the 12 that was sent with the item.
  EXPECT_EQ(outcomes[0].version, 13);
  EXPECT_EQ(outcomes[0].storeBirthday, "bd");
}

}  // namespace
}  // namespace ixo_client
