/*
 * Follows an update from feed to installer. ParseAppcast turns feed text into one UpdateOffer,
 * ranking releases as CompareVersions does. IxoUpdateCache::Store puts the downloaded installer
 * and a small text record into a directory, and Read gives them back as a CachedInstaller.
 * ValidateForInstall turns that into an open handle if the build is newer and its signature holds.
 * The last two fixtures change state shared by the whole process, the update key and the service
 * hosts, so each sets it in SetUp and resets it in TearDown.
 */
#include "ixo_update_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_identity.h"
#include "ixo_updater.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_test::TestServer;

// The test installer with its key and signatures (made with openssl at build
// time, beside the test executable).
struct SignedInstaller {
  std::string bytes;
  std::string key;        // base64 public key that signed it
  std::string other_key;  // an unrelated key
  std::string signature;
  std::string other_signature;  // by the unrelated key
};

// Uses EXPECT checks because gtest's ASSERT macros cannot be used in a function that returns a
// value.
SignedInstaller LoadSignedInstaller() {
  const std::wstring dir = ixo_test::ExeDir() + L"\\update";
  SignedInstaller out;
  out.bytes = ixo_test::ReadFileBytes(dir + L"\\installer.exe");
  out.key = ixo_test::ReadFileBytes(dir + L"\\key.txt");
  out.other_key = ixo_test::ReadFileBytes(dir + L"\\other-key.txt");
  out.signature = ixo_test::ReadFileBytes(dir + L"\\installer.sig");
  out.other_signature = ixo_test::ReadFileBytes(dir + L"\\other.sig");
  EXPECT_GT(out.bytes.size(), 1000u);
  // A 32-byte key takes 44 base64 characters and a 64-byte signature takes 88. The exact sizes
  // also show that the files end without a line feed, and the refusal cases further down cut the
  // strings at positions that depend on this.
  EXPECT_EQ(out.key.size(), 44u);
  EXPECT_EQ(out.signature.size(), 88u);
  return out;
}

// An empty version leaves the version element out altogether. The text must start with the 6
// characters of the item tag, because one feed case strips them with substr(6).
std::string Release(const std::string& version_element, const std::string& enclosures) {
  std::string item = "<item><title>r</title>";
  if (!version_element.empty()) item += "<sparkle:version>" + version_element + "</sparkle:version>";
  return item + enclosures + "</item>";
}

// The feed must end with the closing rss tag, since the fetch test inserts padding 6 characters
// before the end.
std::string Feed(const std::string& items) {
  return "<?xml version=\"1.0\"?><rss version=\"2.0\" "
         "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>" +
         items + "</channel></rss>";
}

TEST(IxoUpdateFeedTest, PicksTheNewestReleaseForThisPlatform) {
  struct Case {
    const char* name;
    std::string xml;
    std::string url;  // empty: no offer
    std::string version;
  };
  // Each case isolates one rule. By text order 1.2.9 would beat 1.2.10, so "b" shows that
  // components compare as numbers. In the "items" case substr(6) drops the item tag, leaving the
  // enclosure in an element whose name merely begins the same way. In the missing end case release
  // 9 is newer but never closed, so release 1 stays the offer.
  const std::vector<Case> cases = {
      {"numeric components", Feed(Release("1.2.9", "<enclosure url=\"a\" />") +
                                  Release("1.2.10", "<enclosure url=\"b\" />")),
       "b", "1.2.10"},
      {"equal versions: the first wins", Feed(Release("2.0", "<enclosure url=\"first\" />") +
                                              Release("2.0.0", "<enclosure url=\"second\" />")),
       "first", "2.0"},
      {"x64 over windows whatever the order",
       Feed(Release("3", "<enclosure url=\"x64\" sparkle:os=\"windows-x64\" />"
                         "<enclosure url=\"win\" sparkle:os=\"windows\" />")),
       "x64", "3"},
      {"windows over untagged", Feed(Release("3", "<enclosure url=\"any\" />"
                                                  "<enclosure url=\"win\" sparkle:os=\"windows\" />")),
       "win", "3"},
      {"another platform only", Feed(Release("3", "<enclosure url=\"mac\" sparkle:os=\"macos\" />")),
       "", ""},
      {"attribute version wins over the element",
       Feed(Release("1.0", "<enclosure url=\"a\" sparkle:version=\"1.5\" />")), "a", "1.5"},
      {"no version at all", Feed(Release("", "<enclosure url=\"a\" />")), "", ""},
      {"single quotes and an entity", Feed(Release("1", "<enclosure url='h?a=1&amp;b=2' />")),
       "h?a=1&b=2", "1"},
      {"a name that only ends in url", Feed(Release("1", "<enclosure myurl=\"a\" />")), "", ""},
      {"spaces around the equals sign", Feed(Release("1", "<enclosure url = \"a\" />")), "", ""},
      {"items is no release", Feed("<items>" + Release("1", "<enclosure url=\"a\" />").substr(6)),
       "", ""},
      {"a missing end keeps what was found",
       Feed(Release("1", "<enclosure url=\"a\" />") + "<item><sparkle:version>9</sparkle:version>"
                                                      "<enclosure url=\"b\" />"),
       "a", "1"},
      {"trimmed, decoded element", Feed(Release(" \n 4.0&amp; ", "<enclosure url=\"a\" />")), "a",
       "4.0&"},
  };
  for (const Case& c : cases) {
    // For this platform an enclosure may be tagged windows-x64 or windows, or have no tag, and is
    // preferred in that order.
    const std::optional<UpdateOffer> offer = ParseAppcast(c.xml, "windows-x64");
    if (c.url.empty()) {
      // A case without a url ends here, because there is no offer to look into.
      EXPECT_FALSE(offer.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(offer.has_value()) << c.name;
    EXPECT_EQ(offer->url, c.url) << c.name;
    EXPECT_EQ(offer->version, c.version) << c.name;
  }
}

TEST(IxoUpdateFeedTest, ReadsSignatureAndLengthAndStopsTagsAtTheFirstBracket) {
  const std::optional<UpdateOffer> offer = ParseAppcast(
      Feed(Release("1", "<enclosure url=\"u\" length=\"12345x\" sparkle:edSignature=\"c2ln\" />")),
      "windows-x64");
  ASSERT_TRUE(offer);
  // The length is read up to the first character that is not a digit, so "12345x" gives 12345.
  EXPECT_EQ(offer->length, 12345u);
  EXPECT_EQ(offer->ed_signature, "c2ln");
  // The ">" inside the value ends the tag: the signature after it is not read.
  const std::optional<UpdateOffer> cut = ParseAppcast(
      Feed(Release("1", "<enclosure url=\"u>v\" sparkle:edSignature=\"c2ln\" />")), "windows-x64");
  // What remains of the tag has a url value with no closing quote, so there is no url and no
  // offer.
  EXPECT_FALSE(cut);
  // Named entities are decoded but the numeric one stays as written.
  EXPECT_EQ(XmlAttribute(" a=\"1&lt;&#38;&quot;\"", "a"), "1<&#38;\"");
  // The first entity becomes "&". The second has no semicolon and stays, which gives "&" followed
  // by "&amp".
  EXPECT_EQ(DecodeXmlEntities("&amp;&amp"), "&&amp");
}

TEST(IxoUpdateFeedTest, ComparesDottedVersions) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  // The order is the sign expected for a against b. A missing component counts as zero, so 1.0
  // equals 1. Numbers too large for 64 bits stop at 18446744073709551615, which makes the two huge
  // versions equal. Text after a component's number ranks it above the bare number, so 1.2rc1 is
  // newer than 1.2 but still older than 1.3.
  const Case cases[] = {{"1.2.10", "1.2.9", 1}, {"1.0", "1", 0},       {"1.0a", "1.0", 1},
                        {"01.2", "1.2", 0},     {"0.12.0.39", "0.12.0.40", -1},
                        {"0.12.1", "0.12.0.39", 1}, {"1.b", "1.a", 1},  {"1.ab", "1.a", 1},
                        {"99999999999999999999999", "18446744073709551615", 0},
                        // A component's leading number counts before the rest of it.
                        {"1.1b", "1.9", -1}, {"1.9", "1.10", -1}, {"1.10", "1.1b", 1},
                        {"1.2rc1", "1.2", 1}, {"1.2rc1", "1.3", -1}, {"1.-1", "1.0", -1},
                        {"1.", "1.0", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(CompareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign, or sorting and picking the newest would depend on
    // which side a version stands.
    EXPECT_EQ(CompareVersions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
  }
}

// The versions a fuzzer put in a ring, among others: the order must be one
// order, so that the feed's offer does not depend on where its items stand.
TEST(IxoUpdateFeedTest, VersionsFormOneOrderWhateverTheFeedsItemOrder) {
  const std::vector<std::string> versions = {"1.1b", "1.9", "1.10", "1.1", "1.b", "1.-", "1.01",
                                             "1.1.0", "2", "1.1a9", "1.1a10", "1", "1.0a", ""};
  // Tries all 14 * 14 * 14 = 2744 triples. A ring would arise if components with letters were
  // compared as text and the others as numbers: 1.1b < 1.9 as text, 1.9 < 1.10 as numbers, and
  // 1.10 < 1.1b as text again.
  for (const std::string& a : versions) {
    for (const std::string& b : versions) {
      for (const std::string& c : versions) {
        if (CompareVersions(a, b) <= 0 && CompareVersions(b, c) <= 0) {
          EXPECT_LE(CompareVersions(a, c), 0) << a << " <= " << b << " <= " << c;
        }
      }
    }
  }
  std::vector<std::string> ring = {"1.1b", "1.9", "1.10"};
  // next_permutation returns false after the last order, so only a sorted start visits all six.
  // Plain string order is enough for that.
  std::sort(ring.begin(), ring.end());
  do {
    std::string items;
    for (const std::string& version : ring) {
      items += Release(version, "<enclosure url=\"u" + version + "\" sparkle:os=\"windows-x64\" />");
    }
    const std::optional<UpdateOffer> offer = ParseAppcast(Feed(items), "windows-x64");
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->version, "1.10") << ring[0] << ", " << ring[1] << ", " << ring[2];
  } while (std::next_permutation(ring.begin(), ring.end()));
}

class IxoUpdateCacheTest : public ::testing::Test {
 protected:
  // The directory does not exist until something is written to it, which lets a test see that a
  // refused Store has not created it.
  std::wstring CacheDir() const { return dir_.Child(L"Update Cache"); }
  void WriteRecord(const std::string& text) {
    // Fails harmlessly when the directory is already there, so the two writers can be called in
    // either order and repeatedly.
    CreateDirectoryW(CacheDir().c_str(), nullptr);
    ixo_test::WriteFileBytes(CacheDir() + L"\\update.txt", text);
  }
  void WriteInstaller(const std::string& version, const std::string& bytes) {
    CreateDirectoryW(CacheDir().c_str(), nullptr);
    // Takes the path from the cache itself, so the file lies where Read will look for it.
    ixo_test::WriteFileBytes(IxoUpdateCache(CacheDir()).InstallerPath(version), bytes);
  }

  ixo_test::TempDir dir_;
};

TEST_F(IxoUpdateCacheTest, ReadsRecordsWrittenInOtherWaysAlike) {
  // The file has 5 bytes, and a record is read only if its length agrees with that.
  WriteInstaller("1.2.3", "12345");
  // Line ends may be LF or CR LF, and keys may come in any order. Blank lines and unknown keys are
  // skipped, and spaces around a whole line are dropped. When a key comes twice the later line
  // counts, so 0.1 gives way to 1.2.3.
  const std::vector<std::string> readable = {
      "version=1.2.3\nsignature=c2ln\nlength=5\n",
      "version=1.2.3\r\nsignature=c2ln\r\nlength=5\r\n",
      "\n\nlength=5\nother=1\nsignature=c2ln\n  version=1.2.3  \n",
      "version=0.1\nversion=1.2.3\nsignature=c2ln\nlength= 5\n",
  };
  for (const std::string& text : readable) {
    WriteRecord(text);
    const std::optional<CachedInstaller> record = IxoUpdateCache(CacheDir()).Read();
    ASSERT_TRUE(record) << text;
    EXPECT_EQ(record->version, "1.2.3");
    EXPECT_EQ(record->signature, "c2ln");
    EXPECT_EQ(record->length, 5u);
    EXPECT_EQ(record->installer_path, CacheDir() + L"\\IxoBrowserSetup-1.2.3.exe");
  }
  // A value starts right after the equals sign, so "version= 1.2.3" has a space in its version and
  // is refused, while "length= 5" above is still read as a number.
  const std::vector<std::string> unreadable = {
      "Version=1.2.3\nsignature=c2ln\nlength=5\n",      // key in another case
      "version =1.2.3\nsignature=c2ln\nlength=5\n",     // space before "="
      "version= 1.2.3\nsignature=c2ln\nlength=5\n",     // space in the version
      "version=1.2.3\nsignature=c2ln\nlength=6\n",      // one byte off
      "version=1.2.3\nsignature=\nlength=5\n",          // no signature
      "version=1.2.3\nsignature=c2ln\nlength=0\n",      // no length
  };
  for (const std::string& text : unreadable) {
    WriteRecord(text);
    EXPECT_FALSE(IxoUpdateCache(CacheDir()).Read()) << text;
  }
  EXPECT_FALSE(IxoUpdateCache(L"").Read());
}

TEST_F(IxoUpdateCacheTest, StoresOnlyWellFormedOffersAndReplacesTheOldInstaller) {
  const std::wstring download = dir_.Child(L"download.exe");
  // These are 15 bytes, the length in the offer below. Store must leave this file in place,
  // because the same download is stored several times.
  ixo_test::WriteFileBytes(download, "installer-bytes");
  const IxoUpdateCache cache(CacheDir());
  UpdateOffer offer{"2.0.1", "https://x/y.exe", "c2ln", 15};
  // The version becomes part of the installer's file name, so a slash or backslash would lead into
  // another directory.
  const std::vector<std::string> bad_versions = {std::string(65, '1'), "1..2", "1/2", "1\\2", "1 2",
                                                 ""};
  for (const std::string& version : bad_versions) {
    UpdateOffer bad = offer;
    bad.version = version;
    EXPECT_FALSE(cache.Store(download, bad)) << version;
  }
  // A signature the record could not give back as it is.
  for (const char* signature : {"c2\nln", "c2ln ", "c2ln\t", "c2ln\r"}) {
    // A line feed would split the record's line, and white space at the end would be lost when the
    // line is read. Either way the signature read back would differ from the one offered.
    UpdateOffer broken = offer;
    broken.ed_signature = signature;
    EXPECT_FALSE(cache.Store(download, broken)) << testing::PrintToString(signature);
  }
  UpdateOffer wrong_length = offer;
  // One byte less than the file holds, so the download does not match its offer.
  wrong_length.length = 14;
  EXPECT_FALSE(cache.Store(download, wrong_length));
  EXPECT_FALSE(ixo_test::FileExists(CacheDir())) << "a failed store leaves nothing behind";

  ASSERT_TRUE(cache.Store(download, UpdateOffer{"1.0", "u", "b2xk", 15}));
  // Stands for the remains of an unfinished write. The next Store must remove it along with the
  // 1.0 installer.
  ixo_test::WriteFileBytes(CacheDir() + L"\\left.part", "x");
  ASSERT_TRUE(cache.Store(download, offer));
  // Compares the exact bytes, so the order of keys and the LF line ends are fixed here too.
  EXPECT_EQ(ixo_test::ReadFileBytes(CacheDir() + L"\\update.txt"),
            "version=2.0.1\nsignature=c2ln\nlength=15\n");
  EXPECT_FALSE(ixo_test::FileExists(cache.InstallerPath("1.0")));
  EXPECT_FALSE(ixo_test::FileExists(CacheDir() + L"\\left.part"));
  EXPECT_EQ(ixo_test::ReadFileBytes(cache.InstallerPath("2.0.1")), "installer-bytes");

  UpdateOffer leading_space = offer;
  // A leading space follows the equals sign, so it is not at the edge of the line and survives
  // reading. This also stores version 2.0.1 over itself.
  leading_space.ed_signature = " c2ln";
  ASSERT_TRUE(cache.Store(download, leading_space));
  const std::optional<CachedInstaller> record = cache.Read();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->signature, " c2ln");

  // A subdirectory keeps the directory, and is left alone.
  CreateDirectoryW((CacheDir() + L"\\keep").c_str(), nullptr);
  // Clear deletes the files, but a directory that still holds a subdirectory cannot be removed.
  cache.Clear();
  EXPECT_FALSE(cache.Read());
  EXPECT_FALSE(ixo_test::FileExists(cache.InstallerPath("2.0.1")));
  EXPECT_TRUE(ixo_test::FileExists(CacheDir() + L"\\keep"));
}

// Every check compares the feed's offer with the record: a signature the
// record cannot hold as offered would clear the cache each time.
TEST_F(IxoUpdateCacheTest, AStoredOfferReadsBackAsTheFeedOffersIt) {
  const std::wstring download = dir_.Child(L"download.exe");
  ixo_test::WriteFileBytes(download, "installer-bytes");
  const IxoUpdateCache cache(CacheDir());
  for (const char* signature : {"c2ln", "c2ln ", " c2ln", "\tc2ln  ", "c2ln\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(signature));
    const std::optional<UpdateOffer> offer = ParseAppcast(
        Feed(Release("2.0.1", std::string("<enclosure url=\"u\" length=\"15\" sparkle:edSignature=\"") +
                                  signature + "\" />")),
        "windows-x64");
    ASSERT_TRUE(offer);
    // Store refuses "c2ln " when given it directly, as the test above shows. Success here
    // therefore means that ParseAppcast already took the trailing white space off.
    ASSERT_TRUE(cache.Store(download, *offer));
    const std::optional<CachedInstaller> record = cache.Read();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->version, offer->version);
    EXPECT_EQ(record->signature, offer->ed_signature);
  }
}

TEST_F(IxoUpdateCacheTest, VerifiesTheWholeInstallerWithTheUpdateKey) {
  const SignedInstaller signed_installer = LoadSignedInstaller();
  const std::wstring path = dir_.Child(L"setup.exe");
  const uint64_t length = signed_installer.bytes.size();
  ixo_test::WriteFileBytes(path, signed_installer.bytes);

  // On success the caller owns the returned handle and must close it.
  HANDLE good = OpenVerifiedInstaller(path, length, signed_installer.signature, signed_installer.key);
  ASSERT_NE(good, INVALID_HANDLE_VALUE);
  // Open for reading with writers shut out until the caller closes it.
  HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  // The attempt shares both reading and writing, so a refusal can only come from the way the first
  // handle was opened.
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  // Must come before the file is rewritten below, since this handle shuts writers out.
  CloseHandle(good);

  std::string wrapped = signed_installer.signature;
  // Position 40 lies well inside the 88 characters, so the white space falls between base64 digits
  // and not at an end.
  wrapped.insert(40, "\r\n ");
  HANDLE wrapped_ok = OpenVerifiedInstaller(path, length, wrapped, signed_installer.key);
  EXPECT_NE(wrapped_ok, INVALID_HANDLE_VALUE) << "white space inside the base64 is skipped";
  if (wrapped_ok != INVALID_HANDLE_VALUE) CloseHandle(wrapped_ok);

  struct Refusal {
    const char* name;
    uint64_t length;
    std::string signature;
    std::string key;
  };
  // Each row differs from the good call in one argument only, so that argument explains the
  // refusal. Four base64 characters carry three bytes: 84 of them give 63 bytes, one short of a
  // signature, and 40 give a key of 30 bytes instead of 32.
  const std::vector<Refusal> refusals = {
      {"signature by another key", length, signed_installer.other_signature, signed_installer.key},
      {"another key", length, signed_installer.signature, signed_installer.other_key},
      {"other length", length + 1, signed_installer.signature, signed_installer.key},
      {"63-byte signature", length, signed_installer.signature.substr(0, 84), signed_installer.key},
      {"65-byte signature", length, signed_installer.signature.substr(0, 86) + "AAA=",
       signed_installer.key},
      {"character after padding", length, signed_installer.signature + "A", signed_installer.key},
      {"short key", length, signed_installer.signature, signed_installer.key.substr(0, 40)},
  };
  for (const Refusal& r : refusals) {
    HANDLE h = OpenVerifiedInstaller(path, r.length, r.signature, r.key);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << r.name;
    // A handle opened against expectation would block the rewrite below and confuse the next
    // check.
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }

  std::string tampered = signed_installer.bytes;
  // Flips one bit and keeps the size, so the length check still passes and only the signature can
  // fail.
  tampered[tampered.size() / 2] ^= 0x01;
  ixo_test::WriteFileBytes(path, tampered);
  HANDLE bad = OpenVerifiedInstaller(path, length, signed_installer.signature, signed_installer.key);
  EXPECT_EQ(bad, INVALID_HANDLE_VALUE) << "one changed byte fails the check";
  if (bad != INVALID_HANDLE_VALUE) CloseHandle(bad);
}

// Adds a known update key to the cache fixture, so that ValidateForInstall accepts the test
// installer's signature. TearDown takes the key away again so that it does not reach other tests.
class IxoUpdateCacheInstallTest : public IxoUpdateCacheTest {
 protected:
  void SetUp() override {
    installer_ = LoadSignedInstaller();
    SetUpdateKeyForTesting(installer_.key);
  }
  void TearDown() override { SetUpdateKeyForTesting(""); }
  // The signed installer cached as `version` with `bytes` on disk.
  CachedInstaller Cache(const std::string& version, const std::string& bytes) {
    WriteInstaller(version, bytes);
    // The length is that of the bytes actually written, so even a tampered installer gives a
    // record that Read accepts. Any refusal then comes from ValidateForInstall.
    WriteRecord("version=" + version + "\nsignature=" + installer_.signature +
                "\nlength=" + std::to_string(bytes.size()) + "\n");
    std::optional<CachedInstaller> record = IxoUpdateCache(CacheDir()).Read();
    EXPECT_TRUE(record);
    // Falls back to an empty record, so a failed Read is reported by the check above and the empty
    // optional is never dereferenced.
    return record.value_or(CachedInstaller{});
  }

  SignedInstaller installer_;
};

TEST_F(IxoUpdateCacheInstallTest, InstallsOnlyNewerBuildsThatVerify) {
  const IxoUpdateCache cache(CacheDir());
  for (const char* version : {"0.12.0.40", "0.12.1"}) {
    HANDLE h = cache.ValidateForInstall(Cache(version, installer_.bytes));
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << version;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    EXPECT_TRUE(cache.Read()) << version << " stays cached";
  }
  for (const char* version : {"0.12.0.39", "0.12.0.38", "0.11.9"}) {
    EXPECT_EQ(cache.ValidateForInstall(Cache(version, installer_.bytes)), INVALID_HANDLE_VALUE)
        << version;
    // The whole directory is gone, including installers left by the cases before.
    EXPECT_FALSE(ixo_test::FileExists(CacheDir())) << version << " is removed as installed";
  }
  std::string tampered = installer_.bytes;
  // The version is newer and the length agrees, so this one flipped bit is all that can cause the
  // refusal.
  tampered[100] ^= 0x20;
  EXPECT_EQ(cache.ValidateForInstall(Cache("0.12.0.40", tampered)), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(ixo_test::FileExists(CacheDir())) << "a tampered installer is removed";
}

class IxoUpdateFeedFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestServer& server = TestServer::Get();
    // The client connects over HTTPS, so the local server's certificate must chain to a trusted
    // root before any fetch can succeed.
    ASSERT_TRUE(server.TrustTestCa());
    server.Reset();
    saved_ = ServiceHosts();
    IxoServiceHosts hosts = saved_;
    // Sends the update requests to the local HTTPS listener, whose port is known only at run time.
    hosts.update = "127.0.0.1:" + std::to_string(server.port(TestServer::Listener::kHttps));
    SetServiceHosts(hosts);
  }
  void TearDown() override { SetServiceHosts(saved_); }
  IxoServiceHosts saved_;
};

TEST_F(IxoUpdateFeedFetchTest, ReadsTheFeedOverHttpsWithinItsLimit) {
  TestServer& server = TestServer::Get();
  const std::string feed =
      Feed(Release("0.12.0.41", "<enclosure url=\"https://h/i.exe\" length=\"7\" "
                                "sparkle:edSignature=\"c2ln\" sparkle:os=\"windows-x64\" />"));
  server.SetRoute(kUpdateFeedPath, "", feed);
  std::optional<UpdateOffer> offer = FetchUpdateOffer();
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->version, "0.12.0.41");
  EXPECT_EQ(offer->url, "https://h/i.exe");
  std::vector<ixo_test::RecordedRequest> requests = server.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().listener, "https");
  EXPECT_EQ(requests.back().method, "GET");
  EXPECT_EQ(requests.back().Path(), kUpdateFeedPath);

  // Over 1 MiB: padding inside a comment keeps the document a valid feed.
  const std::string padded = feed.substr(0, feed.size() - 6) + "<!--" +
                             std::string(1024 * 1024, 'x') + "-->" + feed.substr(feed.size() - 6);
  // The cut falls just before the closing rss tag. The run of x alone is 1,048,576 bytes, so the
  // rest of the feed takes the body past the limit. The offer inside is unchanged, so its size is
  // the reason for the refusal.
  server.SetRoute(kUpdateFeedPath, "", padded);
  EXPECT_FALSE(FetchUpdateOffer()) << "a feed over the limit is refused";
  // The body is the good feed again, so the status alone decides.
  server.SetRoute(kUpdateFeedPath, "status=404", feed);
  EXPECT_FALSE(FetchUpdateOffer());
  // Announces 50 bytes more than are sent. The feed that arrives is complete and would parse, so
  // the refusal must come from the missing bytes.
  server.SetRoute(kUpdateFeedPath, "content_length=" + std::to_string(feed.size() + 50), feed);
  EXPECT_FALSE(FetchUpdateOffer()) << "a cut feed is refused";
}

}  // namespace
}  // namespace ixo_client
