#include "vumak/os/fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace vumak::os {
namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(Fd, ClosesOnceWhenItsLastHolderGoes) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[1]);
  {
    Fd first(fds[0]);
    Fd second = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), fds[0]);
    Fd third;
    third = std::move(second);
    EXPECT_TRUE(is_open(fds[0]));
  }
  EXPECT_FALSE(is_open(fds[0]));
}

TEST(OpenFile, GivesTheErrnoOfAFailure) {
  errno = 0;
  const Fd fd = open_file("/nonexistent/file", O_RDONLY | O_CLOEXEC);
  EXPECT_FALSE(fd);
  EXPECT_EQ(errno, ENOENT);
}

TEST(WriteAll, WritesMoreThanOneWriteTakes) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  Fd in(fds[0]);
  Fd out(fds[1]);
  // Larger than a pipe's buffer, so that the writes come back short while the reader reads.
  std::string data(1 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(in.get(), buffer, sizeof buffer)) > 0) received.append(buffer, n);
  });
  const auto written = write_all(out.get(), data);
  out.reset();
  reader.join();
  EXPECT_TRUE(written.has_value());
  EXPECT_EQ(received, data);
}

TEST(WriteAll, AFailedWriteGivesItsErrno) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  Fd in(fds[0]);
  Fd out(fds[1]);
  const auto written = write_all(in.get(), "x");  // the reading end
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), EBADF);
}

}  // namespace
}  // namespace vumak::os
