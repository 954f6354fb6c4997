// Verb arguments: the validation sentences, the alias rule and the typed
// getters handlers read a payload with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_verb_params.h"
#include "verbs/ixo_verbs_test_util.h"

namespace ixo_client {
namespace {

constexpr IxoVerbParam kParams[] = {
    {"spaceId", IxoVerbKind::kString, true, "space"},
    {"index", IxoVerbKind::kInteger, false, ""},
    {"ratio", IxoVerbKind::kNumber, false, ""},
    {"keep", IxoVerbKind::kBoolean, false, ""},
    {"paths", IxoVerbKind::kStringList, false, ""},
    {"query", IxoVerbKind::kObject, false, ""},
    {"name", IxoVerbKind::kString, false, "displayName|label"},
};

IxoVerbArgs Args(const base::DictValue& payload) {
  return IxoVerbArgs(payload, kParams, std::size(kParams));
}

TEST(IxoVerbParamsTest, ValidationReportsTheFirstFailingParameter) {
  struct Case {
    const char* payload;
    const char* field;  // null: valid
    const char* message;
  } cases[] = {
      {R"({"spaceId":"a"})", nullptr, ""},
      {R"({"space":"a"})", nullptr, ""},
      {R"({})", "spaceId", "missing required field `spaceId`"},
      {R"({"spaceId":""})", "spaceId", "field `spaceId` must not be empty"},
      {R"({"spaceId":5})", "spaceId", "field `spaceId` must be a string"},
      {R"({"space":5})", "spaceId", "field `spaceId` must be a string"},
      {R"({"spaceId":"a","index":2.9})", nullptr, ""},
      {R"({"spaceId":"a","index":"2"})", "index", "field `index` must be an integer"},
      {R"({"spaceId":"a","ratio":true})", "ratio", "field `ratio` must be a number"},
      {R"({"spaceId":"a","keep":1})", "keep", "field `keep` must be a boolean"},
      {R"({"spaceId":"a","keep":null})", "keep", "field `keep` must be a boolean"},
      {R"({"spaceId":"a","paths":[]})", nullptr, ""},
      {R"({"spaceId":"a","paths":"x"})", "paths", "field `paths` must be a list"},
      {R"({"spaceId":"a","query":[]})", "query", "field `query` must be an object"},
      {R"({"spaceId":"a","name":""})", nullptr, ""},
      {R"({"spaceId":"a","label":3})", "name", "field `name` must be a string"},
      {R"({"spaceId":"a","unknown":[1]})", nullptr, ""},
      {R"({"index":"x","keep":1})", "spaceId", "missing required field `spaceId`"},
      {R"({"spaceId":"a","index":"x","keep":1})", "index", "field `index` must be an integer"},
  };
  for (const Case& c : cases) {
    const base::DictValue payload = Payload(c.payload);
    std::string field = "-";
    std::string message = "-";
    const bool ok = Args(payload).Validate(&field, &message);
    EXPECT_EQ(ok, c.field == nullptr) << c.payload;
    if (c.field) {
      EXPECT_EQ(field, c.field) << c.payload;
      EXPECT_EQ(message, c.message) << c.payload;
    } else {
      EXPECT_EQ(message, "-") << "nothing is written on success: " << c.payload;
    }
  }
}

TEST(IxoVerbParamsTest, GettersApplyTheAliasRuleAndTypes) {
  const base::DictValue payload = Payload(
      R"({"space":"alias","index":2.9,"ratio":-3.7,"keep":true,"paths":["a",1,"b",{}],)"
      R"("label":"third","query":{"q":1},"big":5000000000})");
  const IxoVerbArgs args = Args(payload);
  EXPECT_EQ(args.GetString("spaceId"), "alias");
  EXPECT_TRUE(args.Has("spaceId"));
  EXPECT_EQ(args.GetString("name"), "third") << "later aliases are tried in order";
  EXPECT_EQ(args.GetInt("index", -1), 2);
  EXPECT_DOUBLE_EQ(args.GetDouble("index", 0), 2.9);
  EXPECT_EQ(args.GetInt("ratio", 0), -3) << "truncated toward zero";
  EXPECT_EQ(args.GetInt64("big", 0), 5000000000LL);
  EXPECT_TRUE(args.GetBool("keep", false));
  EXPECT_EQ(args.GetStringList("paths"), (std::vector<std::string>{"a", "b"}));
  EXPECT_NE(args.FindDict("query"), nullptr);
  EXPECT_EQ(args.FindList("query"), nullptr);
  // Wrong types read as absent and give the default.
  EXPECT_EQ(args.GetString("index", "dflt"), "dflt");
  EXPECT_EQ(args.GetInt("keep", 9), 9);
  EXPECT_EQ(args.GetBool("index", true), true);
  EXPECT_FALSE(args.GetOptionalInt("missing"));
  // An undeclared name is looked up under itself only.
  EXPECT_FALSE(args.Has("space2"));

  const base::DictValue both = Payload(R"({"spaceId":"name","space":"alias","displayName":"d"})");
  EXPECT_EQ(Args(both).GetString("spaceId"), "name")
      << "the name wins over an alias";
  EXPECT_EQ(Args(both).GetString("name"), "d");
}

}  // namespace
}  // namespace ixo_client
