/*
 * Turns a domain into its ASCII form. Pure ASCII input is lowercased by hand and does not reach
 * ICU; other input goes through uts46_to_ascii, which drops the hyphen and length errors from
 * ICU's report and fails on what remains. Both paths refuse an empty result and forbidden domain
 * code points. The ICU object is opened at the first non-ASCII domain and shared by later calls.
 */
#include "idna.h"

#include <unicode/uidna.h>

#include <cstdint>
#include <memory>

namespace vumak::url::detail {
namespace {

struct UidnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};
using UidnaPtr = std::unique_ptr<UIDNA, UidnaCloser>;

// CheckBidi and CheckJoiners on, nontransitional processing, CheckHyphens, UseSTD3ASCIIRules and
// VerifyDnsLength off. ICU's UTS46 object is immutable once opened, so one serves every thread.
const UIDNA* uts46() {
  // The static is initialized once, and threads that arrive meanwhile wait for it. A failed open
  // is kept as null and not retried, so later non-ASCII domains fail with DomainToAscii.
  static const UidnaPtr idna = [] {
    UErrorCode status = U_ZERO_ERROR;
    UidnaPtr opened{uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                        UIDNA_NONTRANSITIONAL_TO_ASCII |
                                        UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                    &status)};
    return U_FAILURE(status) ? nullptr : std::move(opened);
  }();
  return idna.get();
}

// Errors that only CheckHyphens or VerifyDnsLength report; ICU cannot turn those checks off.
constexpr std::uint32_t kHyphenErrors =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
constexpr std::uint32_t kDnsLengthErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

bool is_ascii(std::string_view s) {
  for (const char ch : s) {
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  return true;
}

std::expected<std::string, ParseError> uts46_to_ascii(std::string_view domain) {
  const UIDNA* idna = uts46();
  // With a size of at most INT32_MAX / 4, both the input length and the first buffer, twice that
  // plus 16, fit the int32_t casts below.
  if (idna == nullptr || domain.size() > INT32_MAX / 4) {
    return std::unexpected(ParseError::DomainToAscii);
  }
  std::string out(domain.size() * 2 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t length =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    // On overflow ICU still reports the length it needs, so one retry at exactly that size is
    // enough.
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::unexpected(ParseError::DomainToAscii);
    // ICU reports an invalid domain in info.errors and not in status, so a successful status alone
    // proves nothing about the domain.
    std::uint32_t errors = info.errors;
    errors &= ~(kHyphenErrors | kDnsLengthErrors);
    if (errors != 0) return std::unexpected(ParseError::DomainToAscii);
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::unexpected(ParseError::DomainToAscii);
}

}  // namespace

std::expected<std::string, ParseError> domain_to_ascii(std::string_view domain) {
  std::string result;
  if (is_ascii(domain)) {
    // An ASCII domain is only lowercased, whatever ToASCII would report (web compatibility:
    // an "xn--" label that fails validity must still parse).
    result.resize(domain.size());
    bool forbidden = false;
    for (std::size_t i = 0; i < domain.size(); ++i) {
      const auto c = static_cast<unsigned char>(domain[i]);
      forbidden |= is_forbidden_domain_code_point(c);
      result[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    if (result.empty()) return std::unexpected(ParseError::DomainToAscii);
    if (forbidden) return std::unexpected(ParseError::DomainInvalidCodePoint);
    return result;
  }
  auto converted = uts46_to_ascii(domain);
  if (!converted) return converted;
  result = std::move(*converted);
  if (result.empty()) return std::unexpected(ParseError::DomainToAscii);
  for (const char ch : result) {
    // The check runs on the output because mapping can produce forbidden ASCII: fullwidth U+FF05
    // becomes '%'.
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(ch))) {
      return std::unexpected(ParseError::DomainInvalidCodePoint);
    }
  }
  return result;
}

}  // namespace vumak::url::detail
