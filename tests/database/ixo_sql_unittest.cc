/*
 * Checks that an in-memory database opens and runs a CREATE TABLE statement.
 */
#include "ixo_sql.h"

#include <gtest/gtest.h>

namespace ixo_client {
namespace {

TEST(IxoSqlTest, PlaceholderCompiles) {
  IxoSqlDatabase db;
  ASSERT_EQ(db.Open(":memory:"), kSqlOk);
  EXPECT_EQ(db.Execute("CREATE TABLE t(x)"), kSqlOk);
}

}  // namespace
}  // namespace ixo_client
