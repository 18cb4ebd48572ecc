/*
 * Pins the exact wording for two common errno values and for 9999, an unknown one whose number the
 * C library puts into its own text.
 */
#include "vumak/os/error_text.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace vumak::os {
namespace {

TEST(SystemErrorText, TheSystemsDescriptionAndTheNumber) {
  EXPECT_EQ(system_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(system_error_text(EACCES), "Permission denied (os error 13)");
  EXPECT_EQ(system_error_text(9999), "Unknown error 9999 (os error 9999)");
}

}  // namespace
}  // namespace vumak::os
