// This run's invoke key: 16 random bytes as 20 Z85 characters (ZeroMQ RFC 32).
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace vumak::app {

// Z85 of `bytes`, whose length must be a multiple of 4 (an empty text otherwise).
std::string z85_encode(std::span<const std::uint8_t> bytes);

// Fails when the operating system's random source does.
std::expected<std::string, std::string> make_invoke_key();

}  // namespace vumak::app
