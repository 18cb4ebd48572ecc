/*
 * Checks how the signed-out stamp is parsed, read and written, using real files under a temporary
 * root made afresh for each test. Tests place marker text by hand or let write_signed_out_at do
 * it, then compare the number from read_signed_out_at or the raw bytes on disk. The tables fix two
 * rules: text that is not one whole signed 64-bit decimal reads as 0, and a write moves past a
 * usable older stamp even when the given time is behind it. The other tests cover paths that must
 * be refused, such as links and special files.
 */
#include "signed_out_marker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

#include "shared_record.h"

namespace vumak::signin {
namespace {

namespace fs = std::filesystem;

class MarkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so it needs a mutable string, and root_ is set
    // only once the final name is known.
    std::string templ = (fs::temp_directory_path() / "signin-marker-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    root_ = templ;
    // The directory is only named here, not created, so a test can start with it missing.
    dir_ = root_ / "shared";
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path marker() const { return dir_ / "signed-out-at"; }

  void put(const std::string& text) const {
    fs::create_directories(dir_);
    std::ofstream(marker(), std::ios::binary | std::ios::trunc) << text;
  }

  // A file that cannot be opened gives an empty string, which fails a comparison with any stamp.
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path root_;
  fs::path dir_;
};

TEST_F(MarkerTest, ReaderTable) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  const struct {
    std::string text;
    std::int64_t value;
  } cases[] = {
      {"  1700000000000\n", 1700000000000},
      {"1700000000000", 1700000000000},
      {"+7", 7},
      {"-5", -5},
      {"0", 0},
      {"007", 7},
      {"\t\r\n 42 \n\n", 42},
      {"\xC2\xA0" "42\xE2\x80\x83", 42},  // Unicode white space: no-break and em space
      {"9223372036854775807", max},
      {"-9223372036854775808", min},
      {"9223372036854775808", 0},
      {"-9223372036854775809", 0},
      {"99999999999999999999999", 0},
      {"12a", 0},
      {"", 0},
      {"\n", 0},
      {"+", 0},
      {"-", 0},
      {"+-1", 0},
      {"--1", 0},
      {"1 2", 0},
      {"1.5", 0},
      {"0x10", 0},
      {"\xD9\xA1", 0},  // an Arabic-Indic digit
      {"\xFF" "12", 0},
      {"12\xFF", 0},
  };
  for (const auto& c : cases) {
    put(c.text);
    EXPECT_EQ(read_signed_out_at(dir_), c.value) << c.text;
    // Rejected text gives no value, which value_or folds into the same 0 the reader returns, so
    // one expected column serves both functions.
    EXPECT_EQ(parse_signed_out_at(c.text).value_or(0), c.value) << c.text;
  }
}

TEST_F(MarkerTest, ReaderGivesZeroWithoutAReadableMarker) {
  EXPECT_EQ(read_signed_out_at(dir_), 0);  // no directory
  fs::create_directories(dir_);
  EXPECT_EQ(read_signed_out_at(dir_), 0);  // no file
  fs::create_directory(marker());
  EXPECT_EQ(read_signed_out_at(dir_), 0);  // a directory in its place
  // The name must be free again, since mkfifo fails on an existing path.
  fs::remove(marker());
  ASSERT_EQ(::mkfifo(marker().c_str(), 0600), 0);
  EXPECT_EQ(read_signed_out_at(dir_), 0);  // a FIFO neither blocks nor reads
}

TEST_F(MarkerTest, ReaderRefusesASymlinkedDirectory) {
  put("77\n");
  fs::create_directory_symlink(dir_, root_ / "link");
  // The link leads to a valid marker, so 0 here comes from refusing the link; the next check shows
  // that the marker itself is readable.
  EXPECT_EQ(read_signed_out_at(root_ / "link"), 0);
  EXPECT_EQ(read_signed_out_at(dir_), 77);
}

TEST_F(MarkerTest, DirectoryOfAnotherUserIsNeitherReadNorWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a directory to another user";
  put("77\n");
  // Root can open the directory whoever owns it, so the results below cannot come from a plain
  // permission error.
  ASSERT_EQ(::chown(dir_.c_str(), 65534, 65534), 0);
  EXPECT_EQ(read_signed_out_at(dir_), 0);
  write_signed_out_at(dir_, 4000);
  EXPECT_EQ(read(marker()), "77\n");
}

// With a usable old stamp the result is the larger of now and old + 1: 5000 at time 4000 gives
// 5001, while 3999 gives 4000. The largest 64-bit value has no successor, so it yields now, as
// does missing or garbled text.
TEST_F(MarkerTest, WriterRule) {
  const struct {
    std::optional<std::string> old;
    std::int64_t now;
    std::string written;
  } cases[] = {
      {"5000\n", 4000, "5001\n"},
      {std::nullopt, 4000, "4000\n"},
      {"1000\n", 4000, "4000\n"},
      {"3999\n", 4000, "4000\n"},
      {"4000\n", 4000, "4001\n"},
      {"9223372036854775807\n", 4000, "4000\n"},
      {"garbled", 4000, "4000\n"},
      {"  -10 ", -20, "-9\n"},
      {"123456789012345678\n", 5, "123456789012345679\n"},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    // Without this, a stamp from the previous row would still be there for the row that expects no
    // old marker.
    fs::remove_all(dir_, ec);
    if (c.old) put(*c.old);
    write_signed_out_at(dir_, c.now);
    EXPECT_EQ(read(marker()), c.written) << c.old.value_or("(none)");
  }
}

TEST_F(MarkerTest, WriterUsesTheWallClockAndCreatesTheDirectory) {
  // Both levels are missing, so the writer has to create parents too; marker() follows the new
  // dir_.
  dir_ = root_ / "a" / "b";
  const std::int64_t before = now_millis();
  write_signed_out_at(dir_);
  const std::int64_t after = now_millis();
  const std::int64_t stamp = read_signed_out_at(dir_);
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
  EXPECT_TRUE(read(marker()).ends_with("\n"));
}

TEST_F(MarkerTest, WriterFollowsNoSymlink) {
  // A marker that is a symbolic link is not written through.
  put("");
  // put() was needed only for the directory; the file goes so that the link can take its name.
  fs::remove(marker());
  std::ofstream(root_ / "victim") << "keep";
  fs::create_symlink(root_ / "victim", marker());
  write_signed_out_at(dir_, 4000);
  EXPECT_EQ(read(root_ / "victim"), "keep");

  // Nor is a shared directory that is a symbolic link.
  fs::create_directories(root_ / "real");
  fs::create_directory_symlink(root_ / "real", root_ / "link");
  write_signed_out_at(root_ / "link", 4000);
  EXPECT_FALSE(fs::exists(root_ / "real" / "signed-out-at"));
}

}  // namespace
}  // namespace vumak::signin
