#include <gtest/gtest.h>

#include <string>

#include "ixo_site_security.h"

namespace ixo_client {
namespace {

TEST(SiteSecurityTest, ParsesTheEngineAnswer) {
  const struct { const char* json; bool insecure; bool https; } cases[] = {
      {R"({"security":"insecure","url":"https://a.test/"})", true, true},
      {R"({"security":"insecure","url":"http://a.test/"})", true, false},
      {R"({"security":"secure","url":"https://a.test/"})", false, false},
      {R"({"security":"insecure","url":"https"})", true, false},
      {R"({"security":"insecurex"})", false, false},
      {R"(["insecure"])", false, false},
      {"not json", false, false},
      {nullptr, false, false},
  };
  for (const auto& c : cases) {
    const SiteSecurity s = ParseSiteSecurity(c.json);
    EXPECT_EQ(s.insecure, c.insecure) << (c.json ? c.json : "null");
    EXPECT_EQ(s.https, c.https) << (c.json ? c.json : "null");
  }
}

// The same tab navigating from https to http must drop its stale answer.
TEST(SiteSecurityTest, ReQueriesWhenTheTabNavigatesInPlace) {
  IxoSiteSecurityTracker tracker;
  int queries = 0;
  std::string answer = R"({"security":"secure","url":"https://a.test/"})";
  const IxoSiteSecurityTracker::Query query = [&](int64_t) {
    ++queries;
    return answer.c_str();
  };
  EXPECT_FALSE(tracker.Refresh(query, 4, 11, "https://a.test/", 1));
  EXPECT_EQ(queries, 1);
  EXPECT_FALSE(tracker.Refresh(query, 4, 11, "https://a.test/", 1));
  EXPECT_EQ(queries, 1);  // nothing changed: one engine call

  answer = R"({"security":"insecure","url":"http://a.test/"})";
  EXPECT_TRUE(tracker.Refresh(query, 4, 11, "http://a.test/", 2));
  EXPECT_EQ(queries, 2);
  EXPECT_TRUE(tracker.security().insecure);

  // A reload of the same address is a new navigation.
  answer = R"({"security":"secure","url":"http://a.test/"})";
  EXPECT_TRUE(tracker.Refresh(query, 4, 11, "http://a.test/", 3));
  EXPECT_FALSE(tracker.security().insecure);
  EXPECT_EQ(queries, 3);

  // No window: both flags clear, the engine is not asked.
  answer = R"({"security":"insecure","url":"http://a.test/"})";
  tracker.Refresh(query, 4, 11, "http://a.test/", 4);
  EXPECT_TRUE(tracker.Refresh(query, 0, 0, "", 0));
  EXPECT_EQ(queries, 4);
  EXPECT_FALSE(tracker.security().insecure);
}

}  // namespace
}  // namespace ixo_client
