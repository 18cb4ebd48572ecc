#include "update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "encode_base64.h"
#include "vumak/os/scratch_dir.h"

namespace vumak::app {
namespace {
namespace fs = std::filesystem;
using json = nlohmann::json;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Waits for a file that a detached child writes whole (it renames it into place).
std::string wait_for_file(const fs::path& path) {
  for (int i = 0; i < 200 && !fs::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return read_file(path);
}

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The system's texts as pages see them.
const std::string not_found = "No such file or directory (os error 2)";
const std::string permission_denied = "Permission denied (os error 13)";
const std::string file_exists = "File exists (os error 17)";
const std::string not_a_directory = "Not a directory (os error 20)";
const std::string through_a_link = "Too many levels of symbolic links (os error 40)";

// The error of a call that must fail; a success reads as its answer, which no error text
// equals.
std::string error_of(const std::expected<json, std::string>& answer) {
  return answer ? "succeeded with " + answer->dump() : answer.error();
}

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(UpdatePercent, HalvesAwayFromZeroAtMost100) {
  struct Case {
    std::uint64_t received, total;
    std::int32_t percent;
  };
  const Case cases[] = {
      {300, 1000, 30}, {1005, 1000, 100}, {2, 3, 67},   {1, 200, 1},       {0, 0, -1},
      {5, 0, -1},      {0, 1000, 0},      {4, 1000, 0}, {1000, 1000, 100}, {UINT64_MAX, 1, 100},
  };
  for (const auto& c : cases)
    EXPECT_EQ(update_percent(c.received, c.total), c.percent) << c.received << "/" << c.total;
}

TEST(UpdateProgressJson, CompactInKeyOrder) {
  EXPECT_EQ(update_progress_json({300, 1000, 30}), R"({"received":300,"total":1000,"percent":30})");
  EXPECT_EQ(update_progress_json({UINT64_MAX, 0, -1}),
            R"({"received":18446744073709551615,"total":0,"percent":-1})");
}

TEST(InstallerLaunch, ByKind) {
  struct Case {
    std::string file;
    std::string program;  // "" for the file itself
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"/t/Setup.EXE", "", {"/S", "/UPDATE", "/R"}},
      {"/t/pkg.msi", "", {"/S", "/UPDATE", "/R"}},
      {"/t/app.AppImage", "", {}},
      {"/t/app.deb", "xdg-open", {"/t/app.deb"}},
      {"/t/other.bin", "xdg-open", {"/t/other.bin"}},
  };
  for (const auto& c : cases) {
    const ChildSpec spec = installer_launch(c.file);
    EXPECT_EQ(spec.program, c.program.empty() ? c.file : c.program);
    EXPECT_EQ(spec.args, c.args) << c.file;
    EXPECT_EQ(spec.in, Stdio::Inherit);
    EXPECT_EQ(spec.out, Stdio::Null);
    EXPECT_EQ(spec.err, Stdio::Null);
  }
}

// Each test has its own TMPDIR, so its own download folder.
class Update : public testing::Test {
 protected:
  std::expected<json, std::string> begin(std::string_view name, std::uint64_t total = 0) {
    return vumak_update_begin(slot_, name, total);
  }
  std::expected<json, std::string> chunk(std::string_view data) {
    return update_chunk(slot_, data, [this](const UpdateProgress& p) { events_.push_back(p); });
  }
  std::expected<json, std::string> install() {
    return update_install(slot_, [this] { ++launches_; });
  }
  // Sends `bytes` as one chunk.
  std::expected<json, std::string> send(std::string_view bytes) {
    return chunk(encode_base64(bytes));
  }

  os::ScratchDir scratch_{"vumak-update-test"};
  const fs::path& root_ = scratch_.path();
  const fs::path folder_ = root_ / "vumak-update";
  ScopedEnv tmpdir_{"TMPDIR", root_.native()};
  DownloadSlot slot_;
  std::vector<UpdateProgress> events_;
  int launches_ = 0;
};

TEST_F(Update, BeginCreatesAnEmptyFileInAPrivateFolderAndPointsTheSlotAtIt) {
  auto answer = begin("C:\\Downloads\\Setup.EXE", 1000);
  ASSERT_TRUE(answer) << answer.error();
  const fs::path file = folder_ / "Setup.EXE";
  EXPECT_EQ(*answer, json(file.native()));
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(fs::file_size(file), 0u);
  struct stat st;
  ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(slot_.path, file);
  EXPECT_EQ(slot_.total, 1000u);
  EXPECT_EQ(slot_.received, 0u);
}

TEST_F(Update, BeginRefusesNamesBeforeTouchingAnything) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"../../etc/passwd", "unsupported installer kind"},
      {"setup.exe.zip", "unsupported installer kind"},
      {"", "bad installer name"},
      {"...", "bad installer name"},
  };
  for (const auto& [name, error] : cases) {
    auto answer = begin(name);
    ASSERT_FALSE(answer) << name;
    EXPECT_EQ(answer.error(), error);
  }
  EXPECT_FALSE(slot_.path);
  EXPECT_FALSE(fs::exists(folder_));
}

TEST_F(Update, BeginCreatesMissingParentsOfTheTemporaryDirectory) {
  ScopedEnv deeper("TMPDIR", (root_ / "a" / "b").native());
  ASSERT_TRUE(begin("app.deb"));
  EXPECT_TRUE(fs::is_regular_file(root_ / "a" / "b" / "vumak-update" / "app.deb"));
}

TEST_F(Update, ChunksAppendDecodedBytesAndReportProgress) {
  ASSERT_TRUE(begin("app.deb"));
  const std::pair<std::string_view, std::uint64_t> chunks[] = {
      {"QUJD", 3}, {"QUJD\n", 6}, {"QQ==QUJD", 7}, {"", 7}};
  for (const auto& [data, received] : chunks) {
    auto answer = chunk(data);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, json(received));
  }
  EXPECT_EQ(read_file(folder_ / "app.deb"), "ABCABCA");
  // One event per chunk, the empty one included; no total gives -1.
  ASSERT_EQ(events_.size(), 4u);
  for (const auto& e : events_) {
    EXPECT_EQ(e.total, 0u);
    EXPECT_EQ(e.percent, -1);
  }
  EXPECT_EQ(events_.back().received, 7u);
}

TEST_F(Update, ChunkFailures) {
  // Bad text fails before the slot is looked at.
  EXPECT_EQ(error_of(chunk("-")), "bad base64");
  EXPECT_EQ(error_of(chunk("QUJD")), "no download in progress");
  ASSERT_TRUE(begin("app.deb"));
  EXPECT_EQ(error_of(chunk("QUJD_")), "bad base64");
  EXPECT_EQ(read_file(folder_ / "app.deb"), "");
  EXPECT_EQ(slot_.received, 0u);
  EXPECT_TRUE(events_.empty());
}

TEST_F(Update, PercentFollowsTheDeclaredTotalAndInstallChecksIt) {
  ASSERT_TRUE(begin("app.AppImage", 1000));
  ASSERT_TRUE(send(std::string(300, 'x')));
  ASSERT_TRUE(send(std::string(705, 'y')));
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(update_progress_json(events_[0]), R"({"received":300,"total":1000,"percent":30})");
  EXPECT_EQ(update_progress_json(events_[1]), R"({"received":1005,"total":1000,"percent":100})");
  EXPECT_EQ(error_of(install()), "size mismatch");
  EXPECT_EQ(launches_, 0);
}

TEST_F(Update, ADeletedFileIsNotRecreated) {
  ASSERT_TRUE(begin("app.deb"));
  ASSERT_TRUE(chunk("QUJD"));
  fs::remove(folder_ / "app.deb");
  EXPECT_EQ(error_of(chunk("QUJD")), not_found);
  EXPECT_FALSE(fs::exists(folder_ / "app.deb"));
  EXPECT_EQ(slot_.received, 3u);
  EXPECT_EQ(error_of(install()), "incomplete download");
}

TEST_F(Update, ASecondBeginStartsOver) {
  ASSERT_TRUE(begin("first.deb", 3));
  ASSERT_TRUE(chunk("QUJD"));
  ASSERT_TRUE(begin("second.deb"));
  EXPECT_EQ(read_file(folder_ / "first.deb"), "ABC");  // left as it was
  EXPECT_EQ(slot_.path, folder_ / "second.deb");
  EXPECT_EQ(slot_.total, 0u);
  EXPECT_EQ(slot_.received, 0u);
  ASSERT_TRUE(begin("first.deb", 9));
  EXPECT_EQ(read_file(folder_ / "first.deb"), "");  // the same name is emptied
  EXPECT_EQ(slot_.total, 9u);
}

TEST_F(Update, InstallRefusesWhatIsNotACompleteDownload) {
  EXPECT_EQ(error_of(install()), "no download in progress");
  ASSERT_TRUE(begin("app.deb"));
  EXPECT_EQ(error_of(install()), "incomplete download");  // nothing received
  ASSERT_TRUE(chunk("QUJD"));
  write_file(folder_ / "app.deb", "ABCD");  // grown behind the slot's back
  EXPECT_EQ(error_of(install()), "incomplete download");
  EXPECT_EQ(launches_, 0);
}

// A script installer that records how it ran: its arguments, where its standard streams go.
constexpr std::string_view recording_script =
    "#!/bin/sh\n"
    "streams=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\n"
    "for arg in \"$@\"; do echo \"arg $arg\"; done > \"$0.tmp\"\n"
    "echo \"$streams\" >> \"$0.tmp\"\n"
    "mv \"$0.tmp\" \"$0.ran\"\n";

std::string own_stdin() {
  std::error_code error;
  return fs::read_symlink("/proc/self/fd/0", error).native();
}

TEST_F(Update, AnAppImageIsMadeExecutableAndRunWithoutArguments) {
  ASSERT_TRUE(begin("my app (1).AppImage"));
  ASSERT_TRUE(send(recording_script));
  const fs::path file = folder_ / "myapp1.AppImage";
  auto answer = install();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, json(file.native()));
  EXPECT_EQ(launches_, 1);
  EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(0755));
  EXPECT_EQ(wait_for_file(file.native() + ".ran"), own_stdin() + "\n/dev/null\n/dev/null\n");
  // The slot is unchanged, so install runs again.
  fs::remove(file.native() + ".ran");
  ASSERT_TRUE(install());
  EXPECT_EQ(launches_, 2);
  EXPECT_FALSE(wait_for_file(file.native() + ".ran").empty());
}

TEST_F(Update, AnExeOrMsiRunsWithTheSilentUpdateArguments) {
  for (std::string_view name : {"Setup.EXE", "pkg.msi"}) {
    ASSERT_TRUE(begin(name));
    ASSERT_TRUE(send(recording_script));
    const fs::path file = folder_ / name;
    // Not made executable by the update; a real one would be run by a compatibility layer.
    EXPECT_EQ(error_of(install()), "Failed to start installer: " + permission_denied);
    fs::permissions(file, static_cast<fs::perms>(0755));
    ASSERT_TRUE(install());
    EXPECT_EQ(wait_for_file(file.native() + ".ran"),
              "arg /S\narg /UPDATE\narg /R\n" + own_stdin() + "\n/dev/null\n/dev/null\n");
  }
  EXPECT_EQ(launches_, 2);
}

TEST_F(Update, ADebGoesToXdgOpen) {
  const fs::path bin = root_ / "bin";
  fs::create_directory(bin);
  write_file(bin / "xdg-open",
             "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\"\nmv \"$0.tmp\" \"$0.ran\"\n");
  fs::permissions(bin / "xdg-open", static_cast<fs::perms>(0755));
  ScopedEnv path("PATH", bin.native() + ":" + std::getenv("PATH"));
  const ScopedUmask mask(002);

  ASSERT_TRUE(begin("app.deb", 3));
  ASSERT_TRUE(chunk("QUJD"));
  ASSERT_TRUE(install());
  EXPECT_EQ(wait_for_file(bin / "xdg-open.ran"), (folder_ / "app.deb").native() + "\n");
  // Left as created (0666 under the umask): only an AppImage is made executable.
  EXPECT_EQ(fs::status(folder_ / "app.deb").permissions(), static_cast<fs::perms>(0664));
  EXPECT_EQ(launches_, 1);
}

TEST_F(Update, APoisonedSlotRefusesEveryCommand) {
  ASSERT_TRUE(begin("app.deb"));
  ASSERT_TRUE(chunk("QUJD"));
  // A holder that leaves by an exception poisons the slot.
  try {
    DownloadSlotLock lock(slot_);
    throw std::runtime_error("failed while holding the slot");
  } catch (const std::runtime_error&) {
  }
  ASSERT_TRUE(slot_.poisoned);
  events_.clear();
  EXPECT_EQ(error_of(chunk("QUJD")), "state poisoned");
  EXPECT_EQ(error_of(install()), "state poisoned");
  EXPECT_EQ(error_of(begin("app.deb")), "state poisoned");
  EXPECT_EQ(read_file(folder_ / "app.deb"), "");  // begin emptied the file before the lock
  EXPECT_TRUE(events_.empty());
}

TEST_F(Update, ALockLeftNormallyDoesNotPoison) {
  { DownloadSlotLock lock(slot_); }
  EXPECT_FALSE(slot_.poisoned);
}

// The folder sits in a shared temporary directory: another user may have made it first.
TEST_F(Update, AFolderThatCannotBeTrustedIsRefused) {
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directory(elsewhere);
  fs::permissions(elsewhere, static_cast<fs::perms>(0777));

  fs::create_directory_symlink(elsewhere, folder_);
  EXPECT_EQ(error_of(begin("app.deb")), not_a_directory);
  fs::remove(folder_);

  write_file(folder_, "");
  EXPECT_EQ(error_of(begin("app.deb")), file_exists);
  fs::remove(folder_);

  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_EQ(fs::status(elsewhere).permissions(), static_cast<fs::perms>(0777));  // untouched
  EXPECT_FALSE(slot_.path);
}

TEST_F(Update, AFolderOwnedByAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the folder to another user";
  fs::create_directory(folder_);
  fs::permissions(folder_, static_cast<fs::perms>(0700));
  ASSERT_EQ(::chown(folder_.c_str(), 65534, 65534), 0);
  EXPECT_EQ(error_of(begin("app.deb")), permission_denied);
  EXPECT_FALSE(slot_.path);
  EXPECT_TRUE(fs::is_empty(folder_));
}

// An earlier run under a umask of 002 left the folder open to the group.
TEST_F(Update, AnOwnFolderOpenToOthersIsMadePrivateAndUsed) {
  for (int mode : {0775, 0777, 0702, 0755}) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    ASSERT_EQ(::mkdir(folder_.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder_.c_str(), static_cast<mode_t>(mode)), 0);
    auto answer = begin("app.deb");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(fs::status(folder_).permissions(), fs::perms::owner_all);
    EXPECT_TRUE(fs::is_regular_file(folder_ / "app.deb"));
    fs::remove_all(folder_);
  }
}

TEST_F(Update, WhatOthersLeftUnderTheInstallersNameIsReplaced) {
  const fs::path target = root_ / "target";
  write_file(target, "keep");
  ASSERT_EQ(::mkdir(folder_.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(folder_.c_str(), 0775), 0);
  fs::create_symlink(target, folder_ / "app.deb");
  write_file(folder_ / "Setup.exe", "planted");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((folder_ / "Setup.exe").c_str(), 65534, 65534), 0);
  }

  for (const char* name : {"app.deb", "Setup.exe"}) {
    ASSERT_TRUE(begin(name)) << name;
    const fs::path file = folder_ / name;
    struct stat st;
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    EXPECT_EQ(st.st_uid, ::geteuid()) << name;
    EXPECT_EQ(st.st_size, 0) << name;
  }
  EXPECT_EQ(read_file(target), "keep");
}

TEST_F(Update, AChunkNeverWritesThroughALink) {
  const fs::path target = root_ / "target";
  write_file(target, "keep");
  ASSERT_TRUE(begin("app.deb"));
  fs::remove(folder_ / "app.deb");
  fs::create_symlink(target, folder_ / "app.deb");
  EXPECT_EQ(error_of(chunk("QUJD")), through_a_link);
  EXPECT_EQ(read_file(target), "keep");
}

TEST(ExitAfterInstallerLaunch, RequestsExitWith0AfterTheDelay) {
  std::optional<int> code;
  const auto start = std::chrono::steady_clock::now();
  exit_after_installer_launch([&](int c) {
    code = c;
    return true;
  });
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_EQ(code, 0);
}

TEST(ExitAfterInstallerLaunchDeathTest, ExitsWith0ItselfWhenTheLoopIsGone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exit_after_installer_launch([](int) { return false; }, std::chrono::milliseconds(0)),
              testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vumak::app
