// Runs the URL Standard's shared test data (urltestdata.json) through our parser.
//
// Usage: url_conformance [urltestdata.json]
// Prints every failing case and ends with "N passed, M failed" (", K skipped" when K > 0).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "vumak/url/url.h"

namespace {

using nlohmann::json;
namespace url = vumak::url;

#ifndef VUMAK_URLTESTDATA_DEFAULT
// The fallback is relative to the working directory; a build can define the macro to point
// elsewhere.
#define VUMAK_URLTESTDATA_DEFAULT "urltestdata.json"
#endif

bool is_hex(char ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// The code unit of a "\uXXXX" escape starting at `i`, if there is one.
std::optional<unsigned> escape_at(const std::string& text, std::size_t i) {
  // The length test comes first, so the reads after it stay inside the text, also when a caller
  // passes an index past the end.
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return std::nullopt;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    if (!is_hex(text[k])) return std::nullopt;
  }
  // The four digits were checked above, so stoul cannot throw and the value is at most 0xFFFF.
  return static_cast<unsigned>(std::stoul(text.substr(i + 2, 4), nullptr, 16));
}

// The data holds lone surrogates on purpose (a URL API converts them to U+FFFD on the way in);
// the JSON reader rejects them, so they are replaced before reading.
std::string replace_lone_surrogates(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const auto unit = escape_at(text, i);
    if (!unit) {
      // Taking both characters keeps the second backslash of an escaped backslash from starting an
      // escape of its own: two backslashes followed by uD800 are literal text and must stay as
      // they are.
      out.append(text, i, 2);  // any other escape, including "\\"
      ++i;
      continue;
    }
    if (*unit >= 0xD800 && *unit <= 0xDBFF) {
      const auto next = escape_at(text, i + 6);
      if (next && *next >= 0xDC00 && *next <= 0xDFFF) {
        out.append(text, i, 12);
        i += 11;
        continue;
      }
    }
    if (*unit >= 0xD800 && *unit <= 0xDFFF) {
      out += "\\uFFFD";
    } else {
      out.append(text, i, 6);
    }
    // The loop's own increment adds the sixth character; the pair case above skips 11 for the same
    // reason.
    i += 5;
  }
  return out;
}

// Writing the text as a JSON string makes control characters visible, and the replace handler
// keeps invalid UTF-8 from throwing while a failure is being reported.
std::string quoted(const std::string& s) {
  return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Needs a string "input" and a "base" that is null or a string. run_case checks both before
// calling, as indexing a const json object with a missing key is undefined.
std::string describe_case(const json& test) {
  std::string out = "input " + quoted(test["input"].get<std::string>());
  out += ", base ";
  out += test["base"].is_null() ? "null" : quoted(test["base"].get<std::string>());
  return out;
}

// The name is both the key looked up in the test data and the label printed on a mismatch. A plain
// function pointer is enough because the lambdas capture nothing.
struct Field {
  const char* name;
  std::string (*get)(const url::Url&);
};

const std::vector<Field>& fields() {
  static const std::vector<Field> list = {
      {"href", [](const url::Url& u) { return u.href(); }},
      {"origin", [](const url::Url& u) { return u.origin(); }},
      {"protocol", [](const url::Url& u) { return u.protocol(); }},
      {"username", [](const url::Url& u) { return u.username; }},
      {"password", [](const url::Url& u) { return u.password; }},
      {"host", [](const url::Url& u) { return u.host_port(); }},
      {"hostname", [](const url::Url& u) { return u.hostname(); }},
      {"port", [](const url::Url& u) { return u.port_string(); }},
      {"pathname", [](const url::Url& u) { return u.pathname(); }},
      {"search", [](const url::Url& u) { return u.search(); }},
      {"searchParams",
       [](const url::Url& u) {
         // The query is parsed into pairs and serialized again, so this tests both directions; a
         // URL without a query counts as an empty one.
         return url::serialize_urlencoded(url::parse_urlencoded(u.query.value_or("")));
       }},
      {"hash", [](const url::Url& u) { return u.hash(); }},
  };
  return list;
}

enum class Outcome { Passed, Failed, Skipped };

Outcome run_case(const json& test) {
  if (!test.contains("input") || !test["input"].is_string()) {
    std::cout << "SKIP " << test.dump(-1, ' ', false, json::error_handler_t::replace)
              << ": no string \"input\"\n";
    return Outcome::Skipped;
  }
  if (!test.contains("base") || !(test["base"].is_null() || test["base"].is_string())) {
    std::cout << "SKIP input " << quoted(test["input"].get<std::string>())
              << ": \"base\" is neither null nor a string\n";
    return Outcome::Skipped;
  }
  const bool expect_failure = test.value("failure", false);

  std::optional<url::Url> base;
  if (test["base"].is_string()) {
    auto parsed_base = url::parse(test["base"].get<std::string>());
    if (!parsed_base) {
      // A case that expects failure is also satisfied when its base is what fails to parse.
      if (expect_failure) return Outcome::Passed;
      std::cout << "FAIL " << describe_case(test) << ": base failed to parse ("
                << url::describe(parsed_base.error()) << ")\n";
      return Outcome::Failed;
    }
    base = std::move(*parsed_base);
  }

  // The pointer refers to the local optional, which outlives the call; null means that there is no
  // base.
  const auto result = url::parse(test["input"].get<std::string>(), base ? &*base : nullptr);
  if (expect_failure) {
    if (!result) return Outcome::Passed;
    std::cout << "FAIL " << describe_case(test) << ": expected failure, got "
              << quoted(result->href()) << "\n";
    return Outcome::Failed;
  }
  if (!result) {
    std::cout << "FAIL " << describe_case(test) << ": failed (" << url::describe(result.error())
              << "), expected " << quoted(test.value("href", std::string{})) << "\n";
    return Outcome::Failed;
  }
  bool ok = true;
  for (const Field& field : fields()) {
    // Only keys the case provides as strings are compared, so a case without "origin" is judged on
    // its other fields.
    if (!test.contains(field.name) || !test[field.name].is_string()) continue;
    const std::string expected = test[field.name].get<std::string>();
    const std::string got = field.get(*result);
    if (got != expected) {
      std::cout << "FAIL " << describe_case(test) << ": " << field.name << " expected "
                << quoted(expected) << ", got " << quoted(got) << "\n";
      // The loop goes on after a mismatch, so one run prints each wrong field, yet the case counts
      // as a single failure.
      ok = false;
    }
  }
  return ok ? Outcome::Passed : Outcome::Failed;
}

// Returns 0 when no case failed, 1 when some did, and 2 when the data cannot be used. Skipped
// cases are printed but do not change the status.
int run(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "url_conformance: cannot open " << path << "\n";
    return 2;
  }
  std::stringstream text;
  text << file.rdbuf();
  // With exceptions turned off, malformed JSON comes back as a discarded value, which is tested
  // next.
  const json data = json::parse(replace_lone_surrogates(text.str()), nullptr, false);
  if (data.is_discarded() || !data.is_array()) {
    std::cerr << "url_conformance: " << path << " is not a JSON array\n";
    return 2;
  }
  int passed = 0;
  int failed = 0;
  int skipped = 0;
  for (const json& test : data) {
    if (!test.is_object()) continue;  // a comment
    switch (run_case(test)) {
      case Outcome::Passed:
        ++passed;
        break;
      case Outcome::Failed:
        ++failed;
        break;
      case Outcome::Skipped:
        ++skipped;
        break;
    }
  }
  std::cout << passed << " passed, " << failed << " failed";
  if (skipped > 0) std::cout << ", " << skipped << " skipped";
  std::cout << "\n";
  return failed > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : VUMAK_URLTESTDATA_DEFAULT;
  // Exceptions can still come from reading a case, for example when "failure" is present but not a
  // boolean; they end the run with status 2, distinct from failed cases.
  try {
    return run(path);
  } catch (const std::exception& error) {
    std::cerr << "url_conformance: " << error.what() << "\n";
    return 2;
  }
}
