// The shared record reader on any stored text. A text that reads as a record gives one that
// meets every rule, and the record's own text reads back to the same record.
#include <nlohmann/json.hpp>

#include "shared_record.h"
#include "vumak/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vumak::signin;
  const auto record = read_shared_record_text(vumak::fuzz::as_text(data, size));
  if (!record) return 0;
  VUMAK_FUZZ_CHECK(shared_record_valid(*record));
  const std::string text = shared_record_to_json(*record);
  VUMAK_FUZZ_CHECK(nlohmann::json::accept(text));
  VUMAK_FUZZ_CHECK(read_shared_record_text(text) == record);
  return 0;
}
