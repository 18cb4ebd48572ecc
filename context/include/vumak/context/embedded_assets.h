// The program's embedded assets: Brotli-compressed bytes by key, decompressed per lookup.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vumak::context {

struct Asset {
  std::string_view key;  // a path beginning with "/"
  std::span<const std::uint8_t> compressed;
};

class EmbeddedAssets {
 public:
  explicit EmbeddedAssets(std::span<const Asset> entries) : entries_(entries) {}

  // The decompressed bytes of the asset with exactly this key; nothing for an unknown key or
  // a stream that does not decode.
  std::optional<std::string> get(std::string_view key) const;
  std::span<const Asset> entries() const { return entries_; }

 private:
  std::span<const Asset> entries_;
};

// The assets compiled into the program: "/index.html", the stub page.
EmbeddedAssets program_assets();

// RFC 7932 decoding into a new buffer; nothing when the stream is not valid and complete.
std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> compressed);

}  // namespace vumak::context
