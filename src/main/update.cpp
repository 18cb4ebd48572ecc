#include "update.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

#include "args.h"
#include "base64.h"
#include "fatal.h"
#include "installer_name.h"
#include "own_page.h"
#include "vumak/os/error_text.h"
#include "vumak/os/fd.h"
#include "vumak/os/owned_dir.h"
#include "vumak/shell/app.h"
#include "vumak/url/unicode.h"

namespace vumak::app {
namespace fs = std::filesystem;
namespace {

std::unexpected<std::string> failure(std::string_view text) {
  return std::unexpected(std::string(text));
}

std::unexpected<std::string> os_failure(int error) {
  return std::unexpected(os::system_error_text(error));
}

constexpr std::string_view not_own_page = "update: not the application's own page";

// An installer is handed over and started by the application's own page only: a page of any
// other granted origin would have the user run a program of its choice.
std::expected<void, std::string> check_own_page(const shell::Invoke& call) {
  auto caller = read_caller(call);
  if (!caller) return std::unexpected(std::move(caller.error()));
  if (!is_own_page(*caller)) return failure(not_own_page);
  return {};
}

std::string path_text(const fs::path& path) { return text::to_valid_utf8(path.native()); }

}  // namespace

std::int32_t update_percent(std::uint64_t received, std::uint64_t total) {
  if (total == 0) return -1;
  const double percent =
      std::round(static_cast<double>(received) / static_cast<double>(total) * 100.0);
  return static_cast<std::int32_t>(std::min(percent, 100.0));
}

std::string update_progress_json(const UpdateProgress& progress) {
  return "{\"received\":" + std::to_string(progress.received) +
         ",\"total\":" + std::to_string(progress.total) +
         ",\"percent\":" + std::to_string(progress.percent) + "}";
}

fs::path download_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  return fs::path(tmpdir != nullptr ? tmpdir : "/tmp") / download_folder_name;
}

std::expected<void, std::string> prepare_download_folder(const fs::path& folder) {
  if (auto made = os::make_directories(folder, 0700); !made) return os_failure(made.error());
  const auto opened = os::open_owned_dir(folder, os::DirMode::OwnerOnly);
  if (opened) return {};
  switch (opened.error().kind) {
    case os::OwnedDirRefusal::Kind::NotADirectory:
      return os_failure(ENOTDIR);
    case os::OwnedDirRefusal::Kind::OtherOwner:
      return os_failure(EACCES);
    case os::OwnedDirRefusal::Kind::System:
      break;
  }
  return os_failure(opened.error().error);
}

ChildSpec installer_launch(const fs::path& file) {
  ChildSpec spec{.program = {}, .in = Stdio::Inherit, .out = Stdio::Null, .err = Stdio::Null};
  switch (
      installer_kind(text::to_valid_utf8(file.filename().native())).value_or(InstallerKind::Deb)) {
    case InstallerKind::Exe:
    case InstallerKind::Msi:
      spec.program = file.native();
      spec.args = {"/S", "/UPDATE", "/R"};
      break;
    case InstallerKind::AppImage:
      spec.program = file.native();
      break;
    case InstallerKind::Deb:
      spec.program = "xdg-open";
      spec.args = {file.native()};
      break;
  }
  return spec;
}

std::expected<nlohmann::json, std::string> vumak_update_begin(DownloadSlot& slot,
                                                              std::string_view filename,
                                                              std::uint64_t total) {
  auto name = sanitize_installer_name(filename);
  if (!name) return std::unexpected(std::move(name.error()));
  if (!installer_kind(*name)) return failure(unsupported_installer_kind);

  const fs::path folder = download_folder();
  if (auto ready = prepare_download_folder(folder); !ready)
    return std::unexpected(std::move(ready.error()));
  fs::path file = folder / *name;
  // Made anew rather than emptied: a file of that name may be a link, or be held open by
  // someone who could reach it while the folder was open to others.
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) return os_failure(errno);
  if (!os::open_file(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666))
    return os_failure(errno);

  std::string answer = path_text(file);
  DownloadSlotLock lock(slot);
  if (lock.poisoned()) return failure(state_poisoned);
  slot.path = std::move(file);
  slot.total = total;
  slot.received = 0;
  return answer;
}

std::expected<nlohmann::json, std::string> update_chunk(DownloadSlot& slot, std::string_view data,
                                                        const ProgressSink& emit_progress) {
  auto bytes = decode_base64(data);
  if (!bytes) return std::unexpected(std::move(bytes.error()));

  UpdateProgress progress;
  {
    DownloadSlotLock lock(slot);
    if (lock.poisoned()) return failure(state_poisoned);
    if (!slot.path) return failure(no_download_in_progress);
    const os::Fd fd =
        os::open_file(slot.path->c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (!fd) return os_failure(errno);
    if (auto written = os::write_all(fd.get(), *bytes); !written)
      return os_failure(written.error());
    slot.received += bytes->size();
    progress = {slot.received, slot.total, update_percent(slot.received, slot.total)};
  }
  if (emit_progress) emit_progress(progress);
  return progress.received;
}

std::expected<nlohmann::json, std::string> update_install(DownloadSlot& slot,
                                                          const LaunchHook& launched) {
  fs::path path;
  std::uint64_t total = 0;
  std::uint64_t received = 0;
  {
    DownloadSlotLock lock(slot);
    if (lock.poisoned()) return failure(state_poisoned);
    if (!slot.path) return failure(no_download_in_progress);
    path = *slot.path;
    total = slot.total;
    received = slot.received;
  }

  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || st.st_size == 0 ||
      static_cast<std::uint64_t>(st.st_size) != received)
    return failure(incomplete_download);
  if (total != 0 && total != received) return failure(size_mismatch);

  // The download is created without execute permission; an AppImage is made runnable first
  // (should that fail, starting it reports why).
  if (installer_kind(text::to_valid_utf8(path.filename().native())) == InstallerKind::AppImage &&
      ::stat(path.c_str(), &st) == 0)
    ::chmod(path.c_str(), 0755);
  auto child = spawn_child(installer_launch(path));
  if (!child) return std::unexpected(std::string(installer_start_failure) + child.error());
  detach_child(*child);
  if (launched) launched();
  return path_text(path);
}

std::expected<nlohmann::json, std::string> vumak_update_chunk(shell::App& app, DownloadSlot& slot,
                                                              std::string_view data) {
  return update_chunk(slot, data, [&app](const UpdateProgress& progress) {
    // A page that misses one event sees the next; the chunk has been written either way.
    [[maybe_unused]] auto ignored = emit_update_progress(app, progress);
  });
}

std::expected<void, std::string> emit_update_progress(shell::App& app,
                                                      const UpdateProgress& progress) {
  // As text: the payload's member order (received, total, percent) is part of its format.
  app.emit_json_text(std::string(update_progress_event), update_progress_json(progress));
  return {};
}

std::expected<nlohmann::json, std::string> vumak_update_install(shell::App& app,
                                                                DownloadSlot& slot) {
  return update_install(slot, [&app] {
    // The application lives until the process ends, so the thread may keep a reference.
    try {
      std::thread([&app] { exit_after_installer_launch(app); }).detach();
    } catch (const std::system_error& error) {
      fatal(std::string("cannot start the exit thread: ") + error.what());
    }
  });
}

void exit_after_installer_launch(shell::App& app) {
  // The shell's request is posted to the main context; once the loop has ended the main
  // thread is already leaving with the loop's code, so there is nothing left to deliver.
  exit_after_installer_launch([&app](int code) {
    app.exit(code);
    return true;
  });
}

void exit_after_installer_launch(const std::function<bool(int code)>& request_exit,
                                 std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  if (!request_exit(0)) std::exit(0);
}

std::expected<nlohmann::json, std::string> update_begin_command(shell::Invoke& call) {
  if (auto own = check_own_page(call); !own) return std::unexpected(std::move(own.error()));
  auto slot = read_download_slot(call);
  if (!slot) return std::unexpected(std::move(slot.error()));
  const Args args(call);
  auto filename = args.required_text("filename");
  if (!filename) return std::unexpected(std::move(filename.error()));
  auto total = args.optional_u64("total");
  if (!total) return std::unexpected(std::move(total.error()));
  return vumak_update_begin(*slot, *filename, total->value_or(0));
}

std::expected<nlohmann::json, std::string> update_chunk_command(shell::Invoke& call) {
  if (auto own = check_own_page(call); !own) return std::unexpected(std::move(own.error()));
  shell::App& app = read_application(call);
  auto slot = read_download_slot(call);
  if (!slot) return std::unexpected(std::move(slot.error()));
  auto data = Args(call).required_text("data");
  if (!data) return std::unexpected(std::move(data.error()));
  return vumak_update_chunk(app, *slot, *data);
}

std::expected<nlohmann::json, std::string> update_install_command(shell::Invoke& call) {
  if (auto own = check_own_page(call); !own) return std::unexpected(std::move(own.error()));
  shell::App& app = read_application(call);
  auto slot = read_download_slot(call);
  if (!slot) return std::unexpected(std::move(slot.error()));
  return vumak_update_install(app, *slot);
}

}  // namespace vumak::app
