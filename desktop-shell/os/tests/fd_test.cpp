/*
 * Follows one pipe descriptor through several holders, then checks the errno of a failed open and
 * writes a large file that is read back whole. The files live in a ScratchDir.
 */
#include "vumak/os/fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include "vumak/os/scratch_dir.h"

namespace vumak::os {
namespace {

// F_GETFD changes nothing and fails for a number that is not an open descriptor.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(Fd, ClosesOnceWhenItsLastHolderGoes) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[1]);
  {
    Fd first(fds[0]);
    Fd second = std::move(first);
    // The moved-from holder is back at -1, so its destructor leaves the descriptor alone.
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), fds[0]);
    Fd third;
    third = std::move(second);
    EXPECT_TRUE(is_open(fds[0]));
  }
  // All three holders are gone by now, and only the last one had something to close.
  EXPECT_FALSE(is_open(fds[0]));
}

TEST(OpenFile, GivesTheErrnoOfAFailure) {
  errno = 0;
  const Fd fd = open_file("/nonexistent/file", O_RDONLY | O_CLOEXEC);
  EXPECT_FALSE(fd);
  EXPECT_EQ(errno, ENOENT);
}

TEST(WriteAll, WritesEverythingOrGivesTheErrno) {
  const ScratchDir scratch("fd-test");
  const std::string file = (scratch.path() / "file").native();
  std::string data(3 << 20, '\0');
  // The factor 7 is odd, so the pattern runs through all 256 byte values before it repeats.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  {
    const Fd out = open_file(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_TRUE(out);
    EXPECT_TRUE(write_all(out.get(), data).has_value());
  }
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), data);

  const Fd read_only = open_file(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_TRUE(read_only);
  // The file exists and is open, but not for writing, so the first write fails and its errno comes
  // back.
  const auto written = write_all(read_only.get(), "x");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), EBADF);
}

}  // namespace
}  // namespace vumak::os
