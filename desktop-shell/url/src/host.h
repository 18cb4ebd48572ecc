// The host parser and the host serializer. Hosts are kept serialized in the URL record.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "vumak/url/url.h"

namespace vumak::url::detail {

using Ipv6Address = std::array<std::uint16_t, 8>;

// The host parser; gives the host serialized. `input` is valid UTF-8.
std::expected<std::string, ParseError> parse_host(std::string_view input, bool is_opaque);

bool ends_in_a_number(std::string_view input);
std::expected<std::uint32_t, ParseError> parse_ipv4(std::string_view input);
std::expected<Ipv6Address, ParseError> parse_ipv6(std::string_view input);

std::string serialize_ipv4(std::uint32_t address);
std::string serialize_ipv6(const Ipv6Address& address);  // without the brackets

}  // namespace vumak::url::detail
