// For tests: a fresh folder under the test run's temporary directory, removed with everything
// in it when the holder goes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vumak::os {

class ScratchDir {
 public:
  explicit ScratchDir(std::string_view prefix = "vumak-test") {
    std::string pattern = testing::TempDir() + std::string(prefix) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    EXPECT_FALSE(path_.empty()) << "cannot make a folder like " << pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    // A test may have taken the owner's rights away somewhere below.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace vumak::os
