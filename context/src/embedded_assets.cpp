/*
 * Finds an embedded asset by scanning a table for its exact key and decodes the match afresh on
 * every lookup. EmbeddedAssets holds only a view, so whoever supplies the entries must keep them
 * alive; program_assets() does so with a static table.
 */
#include "vumak/context/embedded_assets.h"

#include <brotli/decode.h>

#include <array>
#include <memory>

namespace vumak::context {
namespace generated {
extern const std::uint8_t stub_index_html_br[];
// The array above is declared without a bound, so sizeof cannot give its length here.
extern const std::size_t stub_index_html_br_size;
}  // namespace generated

namespace {

const std::array<Asset, 1>& asset_table() {
  static const std::array<Asset, 1> table{{
      {"/index.html", {generated::stub_index_html_br, generated::stub_index_html_br_size}},
  }};
  return table;
}

}  // namespace

std::optional<std::string> EmbeddedAssets::get(std::string_view key) const {
  for (const auto& asset : entries_) {
    // The first match ends the search, and a failed decode looks the same to the caller as an
    // unknown key.
    if (asset.key == key) return brotli_decompress(asset.compressed);
  }
  return std::nullopt;
}

EmbeddedAssets program_assets() { return EmbeddedAssets(asset_table()); }

std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::string out;
  const std::uint8_t* next_in = compressed.data();
  std::size_t available_in = compressed.size();
  // Output passes through this buffer piece by piece: 10000 bytes need at least three rounds of up
  // to 4096.
  std::array<std::uint8_t, 4096> chunk{};
  while (true) {
    std::uint8_t* next_out = chunk.data();
    std::size_t available_out = chunk.size();
    // The decoder advances next_in and available_in, which carry over to the next round, while the
    // output pair starts afresh each time.
    const auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                      &available_out, &next_out, nullptr);
    // Appending before the result is looked at keeps the last, partly filled chunk.
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      if (available_in != 0) return std::nullopt;  // bytes after the stream
      return out;
    }
    // More output is the only reason to go round again; truncated or bad input fails.
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
  }
}

}  // namespace vumak::context
