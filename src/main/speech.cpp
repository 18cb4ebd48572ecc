/*
 * Speaks page text by running the desktop's speech client as a child process, with one family of
 * functions for each of the three commands. The command functions decode the page's arguments and
 * hand them to the bodies, which look the client up, clean the text and build the argument list. A
 * new utterance first cancels the current one, then its child is detached so the caller never
 * waits for speech to end. Failures travel back as strings, and speaking or stopping successfully
 * gives a JSON null.
 */
#include "speech.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "child_process.h"
#include "vumak/shell/args.h"
#include "vumak/url/unicode.h"

namespace vumak::app {
namespace {

constexpr std::string_view speech_client = "spd-say";

// Both flags are touched only by `tts_available`, which runs on the main thread.
bool availability_probed = false;
// Holds a result only once `availability_probed` is true.
bool speech_available = false;

// Cancels what is being spoken; whether it starts or how it ends does not matter.
void cancel_speech() { run_child_success({.program = std::string(speech_client), .args = {"-C"}}); }

// Converting a NaN or an out-of-range float to an integer is undefined behaviour, so those values
// are settled before the cast.
std::int32_t saturate_to_int32(float value) {
  if (std::isnan(value)) return 0;
  constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
  constexpr auto highest = std::numeric_limits<std::int32_t>::max();
  if (value <= static_cast<float>(lowest)) return lowest;
  // 2^31 is the float just above the largest int32.
  if (value >= static_cast<float>(highest)) return highest;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<std::string> find_spd_say() {
  // Only the exit status of `which` counts, so both of its outputs are discarded.
  if (!run_child_success({.program = "which",
                          .args = {std::string(speech_client)},
                          .out = Stdio::Null,
                          .err = Stdio::Null}))
    return std::nullopt;
  return std::string(speech_client);
}

std::string_view cut_speech_text(std::string_view text) {
  return text::first_scalars(text, max_speech_chars);
}

std::string spoken_text(std::string_view text) {
  std::string kept(text);
  std::erase(kept, '\0');
  // NULs go first so that they don't use up the character limit. The cut gives a prefix of `kept`,
  // so shortening to its size is enough.
  kept.resize(cut_speech_text(kept).size());
  return kept;
}

bool is_blank_speech_text(std::string_view cut_text) {
  return text::trim_white_space(cut_text).empty();
}

std::int32_t speech_rate_number(float rate) {
  // Single precision throughout: 1.255f gives (0.255f * 100) == 25.5f, which rounds to 26.
  const float clamped = std::min(std::max(rate, 0.1f), 2.0f);
  // A NaN rate passes the clamp above unchanged and ends as 0, the same number as rate 1.0. A rate
  // of 1.5 gives 50.
  const float scaled = (clamped - 1.0f) * 100.0f;
  return std::clamp(saturate_to_int32(std::round(scaled)), -100, 100);
}

std::string_view speech_language_code(std::string_view lang) {
  // Without a separator the search gives npos and the whole text is kept: "pt-BR" gives "pt", "de"
  // stays "de".
  return lang.substr(0, lang.find_first_of("-_"));
}

std::vector<std::string> speech_arguments(std::string_view text,
                                          const std::optional<std::string>& lang, float rate) {
  std::vector<std::string> args = {"-r", std::to_string(speech_rate_number(rate))};
  if (lang) {
    args.emplace_back("-l");
    args.emplace_back(speech_language_code(*lang));
  }
  std::string spoken = spoken_text(text);
  // The test looks at the cleaned text, because dropping a leading NUL can bring a "-" to the
  // front.
  if (spoken.starts_with('-')) args.emplace_back("--");
  args.push_back(std::move(spoken));
  return args;
}

std::expected<nlohmann::json, std::string> tts_available() {
  // The first answer is kept for the life of the process, even if the client is installed or
  // removed later.
  if (!availability_probed) {
    speech_available = find_spd_say().has_value();
    availability_probed = true;
  }
  return speech_available;
}

std::expected<nlohmann::json, std::string> tts_speak(std::string_view text,
                                                     const std::optional<std::string>& lang,
                                                     float rate) {
  auto program = find_spd_say();
  if (!program) return std::unexpected("no tts backend");
  // This comes before the cancel, so a blank text leaves current speech running and still counts
  // as success.
  if (is_blank_speech_text(spoken_text(text))) return nullptr;

  cancel_speech();
  auto child = spawn_child({.program = *program,
                            .args = speech_arguments(text, lang, rate),
                            .out = Stdio::Null,
                            .err = Stdio::Null});
  if (!child) return std::unexpected(child.error());
  // It speaks on while the shell goes on.
  detach_child(*child);
  return nullptr;
}

std::expected<nlohmann::json, std::string> tts_stop() {
  // A missing client is no error here, since there is nothing to stop.
  if (find_spd_say()) cancel_speech();
  return nullptr;
}

std::expected<nlohmann::json, std::string> tts_available_command(shell::Invoke&) {
  return tts_available();
}

std::expected<nlohmann::json, std::string> tts_speak_command(shell::Invoke& call) {
  const shell::Args args(call);
  auto text = args.required_text("text");
  if (!text) return std::unexpected(std::move(text.error()));
  auto lang = args.optional_text("lang");
  if (!lang) return std::unexpected(std::move(lang.error()));
  auto rate = args.optional_f32("rate");
  if (!rate) return std::unexpected(std::move(rate.error()));
  return tts_speak(*text, *lang, rate->value_or(1.0f));
}

std::expected<nlohmann::json, std::string> tts_stop_command(shell::Invoke&) { return tts_stop(); }

}  // namespace vumak::app
