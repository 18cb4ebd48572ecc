/*
 * Runs parse_semver over a table of valid versions, each compared field by field and written back,
 * and over a table of invalid ones, whose error must quote the input.
 */
#include "vumak/context/semver.h"

#include <gtest/gtest.h>

namespace vumak::context {
namespace {

struct Good {
  const char* text;
  SemVer version;
};

class SemVerParses : public testing::TestWithParam<Good> {};

TEST_P(SemVerParses, AndWritesBack) {
  auto parsed = parse_semver(GetParam().text);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(*parsed, GetParam().version);
  // Holds for every accepted text, since leading zeros in the numbers are refused and suffixes are
  // kept verbatim.
  EXPECT_EQ(parsed->to_string(), GetParam().text);
}

// The edges here are "0a", which starts with a zero but is not numeric, "007", allowed in build
// metadata, and the largest 64-bit number.
INSTANTIATE_TEST_SUITE_P(
    Valid, SemVerParses,
    testing::Values(Good{"1.0.0", {1, 0, 0, "", ""}}, Good{"0.0.0", {0, 0, 0, "", ""}},
                    Good{"10.20.30", {10, 20, 30, "", ""}},
                    Good{"1.2.3-alpha.1", {1, 2, 3, "alpha.1", ""}},
                    Good{"1.2.3-0a.x-y", {1, 2, 3, "0a.x-y", ""}},
                    Good{"1.2.3+build.007", {1, 2, 3, "", "build.007"}},
                    Good{"1.2.3-rc.1+sha.5114f85", {1, 2, 3, "rc.1", "sha.5114f85"}},
                    Good{"18446744073709551615.0.0", {18446744073709551615ull, 0, 0, "", ""}}));

class SemVerRejects : public testing::TestWithParam<const char*> {};

TEST_P(SemVerRejects, WithTheTextInTheError) {
  auto parsed = parse_semver(GetParam());
  ASSERT_FALSE(parsed.has_value());
  EXPECT_NE(parsed.error().find(GetParam()), std::string::npos) << parsed.error();
}

// "1.0.-1" is cut at its dash into "1.0." and "1", so it fails on the empty patch number. The last
// text is one above the 64-bit maximum.
INSTANTIATE_TEST_SUITE_P(Invalid, SemVerRejects,
                         testing::Values("", "1", "1.0", "1.0.0.0", "01.0.0", "1.00.0", "a.b.c",
                                         "1.0.0-", "1.0.0+", "1.0.0-01", "1.0.0-a..b", "1.0.0-a_b",
                                         " 1.0.0", "1.0.-1", "18446744073709551616.0.0"));

}  // namespace
}  // namespace vumak::context
