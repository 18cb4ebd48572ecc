// Self-update: the page sends an installer in Base64 chunks into a download file, then has it
// launched; the application exits shortly after so that the installer can replace it.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "child_process.h"
#include "download_slot.h"
#include "vumak/shell/channel.h"

namespace vumak::app {

inline constexpr std::string_view update_progress_event = "vumak://update-progress";
inline constexpr std::string_view download_folder_name = "vumak-update";
inline constexpr std::string_view state_poisoned = "state poisoned";
inline constexpr std::string_view unsupported_installer_kind = "unsupported installer kind";
inline constexpr std::string_view no_download_in_progress = "no download in progress";
inline constexpr std::string_view incomplete_download = "incomplete download";
inline constexpr std::string_view size_mismatch = "size mismatch";
inline constexpr std::string_view installer_start_failure = "Failed to start installer: ";
inline constexpr std::chrono::milliseconds exit_delay_after_launch{900};

// The payload of "vumak://update-progress".
struct UpdateProgress {
  std::uint64_t received = 0;
  std::uint64_t total = 0;
  std::int32_t percent = -1;
};

// received / total in percent, halves away from zero, at most 100; -1 when total is 0.
std::int32_t update_percent(std::uint64_t received, std::uint64_t total);

// Compact JSON, keys in the order received, total, percent.
std::string update_progress_json(const UpdateProgress& progress);

// TMPDIR (else "/tmp") joined with "vumak-update".
std::filesystem::path download_folder();

// Creates the folder (missing parents 0777, the folder itself 0700) and makes an existing one
// owner-only (an earlier umask may have left it open to the group). Refuses what another local
// user could have planted: anything but a real directory owned by this user.
std::expected<void, std::string> prepare_download_folder(const std::filesystem::path& folder);

// How the installer at `file` is started, by its file name's kind; ".deb" and any unknown
// kind go to xdg-open.
ChildSpec installer_launch(const std::filesystem::path& file);

// Command bodies, arguments already read. The answers carry paths as UTF-8 text.
std::expected<nlohmann::json, std::string> vumak_update_begin(DownloadSlot& slot,
                                                              std::string_view filename,
                                                              std::uint64_t total);

using ProgressSink = std::function<void(const UpdateProgress&)>;
using LaunchHook = std::function<void()>;

// The chunk and install steps with the application's part given as functions: the progress
// event (called after the slot's lock is released) and what follows a successful launch.
std::expected<nlohmann::json, std::string> update_chunk(DownloadSlot& slot, std::string_view data,
                                                        const ProgressSink& emit_progress);
std::expected<nlohmann::json, std::string> update_install(DownloadSlot& slot,
                                                          const LaunchHook& launched);

std::expected<nlohmann::json, std::string> vumak_update_chunk(shell::App& app, DownloadSlot& slot,
                                                              std::string_view data);
std::expected<nlohmann::json, std::string> vumak_update_install(shell::App& app,
                                                                DownloadSlot& slot);

// Sends "vumak://update-progress" to every page of every window.
std::expected<void, std::string> emit_update_progress(shell::App& app,
                                                      const UpdateProgress& progress);

// The exit thread's body: waits, then asks the application to exit with 0.
void exit_after_installer_launch(shell::App& app);

// The same steps with the exit request as a function that gives false when the event loop
// is gone; the process then exits with 0 itself.
void exit_after_installer_launch(const std::function<bool(int code)>& request_exit,
                                 std::chrono::milliseconds delay = exit_delay_after_launch);

// Dispatcher rows: read the arguments in order, run the body.
std::expected<nlohmann::json, std::string> update_begin_command(shell::Invoke& call);
std::expected<nlohmann::json, std::string> update_chunk_command(shell::Invoke& call);
std::expected<nlohmann::json, std::string> update_install_command(shell::Invoke& call);

}  // namespace vumak::app
