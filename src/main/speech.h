// Speech for pages through the desktop's speech dispatcher client, `spd-say`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vumak/shell/channel.h"

namespace vumak::app {

// Texts longer than this many Unicode scalar values are cut before speaking.
inline constexpr std::size_t max_speech_chars = 400;

// "spd-say" when `which spd-say` succeeds, else nothing. The program is always run by its
// bare name, found on PATH; the path that `which` prints is not used.
std::optional<std::string> find_spd_say();

// The first `max_speech_chars` scalar values of `text`.
std::string_view cut_speech_text(std::string_view text);

// The text as it is spoken: NUL characters dropped (an argument ends at a NUL), then cut.
std::string spoken_text(std::string_view text);

// Whether a cut text holds nothing but White_Space, so that nothing is run for it.
bool is_blank_speech_text(std::string_view cut_text);

// The `-r` number: `rate` in single precision clamped to 0.1..2, mapped to -90..100.
std::int32_t speech_rate_number(float rate);

// The language code: `lang` up to its first "-" or "_".
std::string_view speech_language_code(std::string_view lang);

// The speaking child's arguments, without the program name: "-r" N, then "-l" L when
// `lang` is given (even empty), then the spoken, untrimmed text, after a "--" when it begins
// with "-" so that the client reads it as text and not as options.
std::vector<std::string> speech_arguments(std::string_view text,
                                          const std::optional<std::string>& lang, float rate);

// Command bodies. `tts_available` probes once per process and must run on the main thread;
// `tts_speak` and `tts_stop` look the client up at every call.
std::expected<nlohmann::json, std::string> tts_available();
std::expected<nlohmann::json, std::string> tts_speak(std::string_view text,
                                                     const std::optional<std::string>& lang,
                                                     float rate);
std::expected<nlohmann::json, std::string> tts_stop();

// Dispatcher rows (main thread): read the page's arguments, then call the bodies above.
// tts_speak reads `text` (required), `lang` (optional) and `rate` (optional, 1.0 when absent
// or null), in this order.
std::expected<nlohmann::json, std::string> tts_available_command(shell::Invoke& call);
std::expected<nlohmann::json, std::string> tts_speak_command(shell::Invoke& call);
std::expected<nlohmann::json, std::string> tts_stop_command(shell::Invoke& call);

}  // namespace vumak::app
