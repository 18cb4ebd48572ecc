// The argument readers on any payload: the input as JSON when it parses, else as a bytes
// payload. Each reader gives a value of its kind or one error text for its key and command.
#include <cmath>

#include "vumak/fuzz/fuzz.h"
#include "vumak/shell/args.h"

namespace {

using vumak::shell::Args;
using vumak::shell::Json;
using vumak::shell::Payload;

constexpr std::string_view command = "fuzz_cmd";

template <typename T>
void check(const Args& args, std::string_view key, const std::expected<T, std::string>& read) {
  if (read) return;
  VUMAK_FUZZ_CHECK(read.error().starts_with(args.invalid(key, "")));
}

void read_all(const Payload& payload, std::string_view key) {
  const Args args(command, payload);
  const auto member = payload.member(key);
  check(args, key, args.required_value(key));
  check(args, key, args.required_text(key));
  check(args, key, args.required_u64(key));
  check(args, key, args.optional_text(key));
  check(args, key, args.optional_f64(key));
  check(args, key, args.required_f64(key));
  check(args, key, args.optional_value(key));
  check(args, key, args.required_value(key));
  check(args, key, args.required_bytes(key));
  const auto f32 = args.optional_f32(key);
  check(args, key, f32);
  if (f32 && *f32) VUMAK_FUZZ_CHECK(std::isfinite(**f32));
  const auto u64 = args.optional_u64(key);
  check(args, key, u64);
  // Only integers written as such, from 0 up, are unsigned.
  if (u64 && *u64) VUMAK_FUZZ_CHECK(member && *member && (*member)->is_number_integer());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = vumak::fuzz::as_text(data, size);
  Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  const Payload payload = json.is_discarded() ? Payload::from_bytes(std::string(text))
                                              : Payload::from_json(std::move(json));
  for (std::string_view key : {"text", "rate", "total", "", "\xff"}) read_all(payload, key);
  if (const Json* whole = payload.json(); whole != nullptr && whole->is_object()) {
    for (const auto& [key, value] : whole->items()) read_all(payload, key);
  }
  (void)vumak::shell::json_text(payload.json() ? *payload.json() : Json());
  return 0;
}
