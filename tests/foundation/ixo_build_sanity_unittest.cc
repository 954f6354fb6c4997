// The toolchain facts every component relies on.
#include <gcrypt.h>
#include <sqlite3.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// A two-byte wchar_t is what the Windows API uses; a compiler set to four bytes stops at the
// static_assert, before any test runs. U+1F600 lies above 0xFFFF, so it is stored as 0xD83D
// 0xDE00, which with the NUL gives the three units counted below.
TEST(IxoBuildTest, WideCharIsUtf16) {
  static_assert(sizeof(wchar_t) == 2);
  const wchar_t text[] = L"\U0001F600";
  EXPECT_EQ(sizeof(text) / sizeof(text[0]), 3u);  // a surrogate pair and NUL
}

TEST(IxoBuildTest, SqliteOpensAnInMemoryDatabase) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  // The function reports the linked library and the macro reports the header, so a header taken
  // from one SQLite and a library from another fail here.
  EXPECT_STREQ(sqlite3_libversion(), SQLITE_VERSION);
  EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(42);", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

TEST(IxoBuildTest, ZlibRoundTrips) {
  const std::string input(1000, 'x');
  unsigned char packed[256];
  // compress reads this as the room available and writes back the bytes used, so it has to start
  // at the full buffer size.
  uLongf packed_len = sizeof(packed);
  ASSERT_EQ(compress(packed, &packed_len, reinterpret_cast<const Bytef*>(input.data()),
                     input.size()),
            Z_OK);
  EXPECT_LT(packed_len, input.size());
  std::string output(input.size(), '\0');
  uLongf out_len = output.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(output.data()), &out_len, packed, packed_len),
            Z_OK);
  EXPECT_EQ(output, input);
}

TEST(IxoBuildTest, GcryptSha256MatchesKnownDigest) {
  // libgcrypt wants this call before its other functions, because it also initialises the library.
  ASSERT_NE(gcry_check_version(nullptr), nullptr);
  unsigned char digest[32];
  gcry_md_hash_buffer(GCRY_MD_SHA256, digest, "abc", 3);
  const unsigned char expected[32] = {
      0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae,
      0x22, 0x23, 0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61,
      0xf2, 0x00, 0x15, 0xad};
  EXPECT_EQ(std::memcmp(digest, expected, 32), 0);
}
