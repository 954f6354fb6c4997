// Verb results: how error names fold into the 22 codes, and the flat reply and
// error object a result becomes and is read back from.
#include <gtest/gtest.h>

#include <string>

#include "ixo_verb_result.h"
#include "verbs/ixo_verbs_test_util.h"

namespace ixo_client {
namespace {

TEST(IxoVerbResultTest, NamesFoldIntoTheirCodes) {
  struct Case {
    const char* name;
    IxoVerbErrorCode code;
  } cases[] = {
      {"invalid_payload", IxoVerbErrorCode::kInvalidPayload},
      {"unknown_verb", IxoVerbErrorCode::kUnknownVerb},
      {"user_space_operations_disabled", IxoVerbErrorCode::kUserSpaceOperationsDisabled},
      {"totp_not_supported", IxoVerbErrorCode::kTotpNotSupported},
      {"internal", IxoVerbErrorCode::kInternal},
      {"unknown_space", IxoVerbErrorCode::kInvalidPayload},
      {"profile_in_use", IxoVerbErrorCode::kBusy},
      {"not_ready", IxoVerbErrorCode::kBusy},
      {"no_focused_window", IxoVerbErrorCode::kWindowNotOpen},
      {"autofill_not_available", IxoVerbErrorCode::kNotInstalled},
      {"agent_session_required", IxoVerbErrorCode::kCapabilityRequired},
      {"capture_failed", IxoVerbErrorCode::kInternal},
      {"Unknown_Space", IxoVerbErrorCode::kInternal},  // letter case counts
      {"no_such_name", IxoVerbErrorCode::kInternal},
      {"", IxoVerbErrorCode::kInternal},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseVerbErrorCode(c.name), c.code) << c.name;
  }
  ASSERT_EQ(VerbErrorCodeNames().size(), 22u);
  for (size_t i = 0; i < 22; ++i) {
    const auto code = static_cast<IxoVerbErrorCode>(i);
    EXPECT_EQ(VerbErrorCodeNames()[i], VerbErrorCodeName(code));
    EXPECT_EQ(ParseVerbErrorCode(VerbErrorCodeName(code)), code) << "round trip " << i;
  }
  EXPECT_EQ(VerbErrorCodeName(static_cast<IxoVerbErrorCode>(200)), "internal");
}

TEST(IxoVerbResultTest, FailuresBecomeFlatRepliesAndErrorObjects) {
  base::DictValue hint;
  hint.Set("themeId", "mist");
  struct Case {
    const char* label;
    IxoVerbResult result;
    const char* flat;
    const char* error;
  } cases[] = {
      {"finer name", IxoVerbResult::ErrorNamed("profile_in_use"),
       R"({"error":"profile_in_use","ok":false})",
       R"({"code":"busy","details":{"reason":"profile_in_use"}})"},
      {"unknown name", IxoVerbResult::ErrorNamed("odd_failure"),
       R"({"error":"odd_failure","ok":false})",
       R"({"code":"internal","details":{"reason":"odd_failure"}})"},
      {"plain code", IxoVerbResult::Error(IxoVerbErrorCode::kTimeout),
       R"({"error":"timeout","ok":false})", R"({"code":"timeout"})"},
      {"make false", IxoVerbResult::Make(false), R"({"ok":false})",
       R"({"code":"invalid_payload"})"},
      {"make false with details", IxoVerbResult::Make(false, std::move(hint)),
       R"({"ok":false,"themeId":"mist"})",
       R"({"code":"invalid_payload","details":{"themeId":"mist"}})"},
  };
  for (Case& c : cases) {
    EXPECT_FALSE(c.result.ok) << c.label;
    EXPECT_EQ(c.result.ToJsonText(), c.flat) << c.label;
    EXPECT_EQ(Text(c.result.ToErrorJson()), c.error) << c.label;
  }
  IxoVerbResult invalid = IxoVerbResult::Error(IxoVerbErrorCode::kInvalidPayload);
  invalid.message = "missing required field `url`";
  EXPECT_EQ(Text(invalid.ToErrorJson()),
            R"({"code":"invalid_payload","message":"missing required field `url`"})");
}

TEST(IxoVerbResultTest, SuccessAndPendingReplies) {
  base::DictValue data;
  data.Set("ok", false);
  data.Set("error", "kept");
  data.Set("id", "s1");
  IxoVerbResult success = IxoVerbResult::Ok(std::move(data));
  EXPECT_EQ(success.ToJsonText(), R"({"error":"kept","id":"s1","ok":true})");
  EXPECT_EQ(success.code, IxoVerbErrorCode::kInternal);

  IxoVerbResult pending = IxoVerbResult::Pending(7);
  EXPECT_TRUE(pending.ok);
  EXPECT_EQ(pending.ToJsonText(), R"({"pendingReply":7})");
  IxoVerbResult back = IxoVerbResult::FromReplyText(pending.ToJsonText());
  EXPECT_EQ(back.pendingReplyId, 7);
  EXPECT_TRUE(back.ok);
}

TEST(IxoVerbResultTest, FlatRepliesReadBack) {
  struct Case {
    const char* text;
    bool ok;
    IxoVerbErrorCode code;
    const char* reason;
    const char* data;
  } cases[] = {
      {R"({"ok":false,"error":"not_ready","hint":1})", false, IxoVerbErrorCode::kBusy,
       "not_ready", R"({"hint":1})"},
      {R"({"ok":false,"detail":"x"})", false, IxoVerbErrorCode::kInternal, "",
       R"({"detail":"x"})"},
      {R"({"id":"a"})", true, IxoVerbErrorCode::kInternal, "", R"({"id":"a"})"},
      {R"({"ok":true,"error":"ignored","n":2})", true, IxoVerbErrorCode::kInternal, "",
       R"({"n":2})"},
      {"not json", false, IxoVerbErrorCode::kInternal, "internal", "{}"},
      {"[1,2]", false, IxoVerbErrorCode::kInternal, "internal", "{}"},
  };
  for (const Case& c : cases) {
    IxoVerbResult result = IxoVerbResult::FromReplyText(c.text);
    EXPECT_EQ(result.ok, c.ok) << c.text;
    EXPECT_EQ(result.code, c.code) << c.text;
    EXPECT_EQ(result.reason, c.reason) << c.text;
    EXPECT_EQ(Text(result.data), c.data) << c.text;
    EXPECT_EQ(result.pendingReplyId, 0) << c.text;
  }
}

}  // namespace
}  // namespace ixo_client
