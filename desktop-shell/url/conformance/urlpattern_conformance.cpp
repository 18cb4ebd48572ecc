// Runs the URL Pattern Standard's shared test data (urlpatterntestdata.json) against UrlPattern,
// checking what the web-platform harness checks: construction errors, the eight pattern strings,
// test() and exec() with their inputs and groups.
//
// The data is written for JavaScript, so the runner does what the JavaScript bindings would:
// lone surrogates in the JSON become U+FFFD, arguments are picked by overload resolution, and a
// component missing from an expectation is filled in as the harness fills it.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "vumak/url/url.h"
#include "vumak/url/url_pattern.h"

namespace {

using nlohmann::json;
using vumak::url::UrlPattern;
using vumak::url::UrlPatternComponentResult;
using vumak::url::UrlPatternInit;
using vumak::url::UrlPatternInput;
using vumak::url::UrlPatternOptions;
using vumak::url::UrlPatternResult;

// These names serve as JSON keys, as labels in failures and as selectors for the lookup helpers
// below.
const char* const kComponents[] = {"protocol", "username", "password", "hostname",
                                   "port",     "pathname", "search",   "hash"};

// Replaces each \uXXXX escape of a lone surrogate with \uFFFD, as converting to a USVString
// would; nlohmann::json rejects lone surrogates.
std::string replace_lone_surrogates(const std::string& text) {
  // Returns the code unit of the escape at the index, or -1 if there is none. A code unit lies in
  // 0 to 0xFFFF, so -1 cannot be mistaken for one, and an index past the end is fine.
  auto hex4 = [&](std::size_t at) -> int {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    int v = 0;
    for (std::size_t k = at + 2; k < at + 6; ++k) {
      const char c = text[k];
      int h = -1;
      if (c >= '0' && c <= '9') h = c - '0';
      if (c >= 'a' && c <= 'f') h = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') h = c - 'A' + 10;
      if (h < 0) return -1;
      v = v * 16 + h;
    }
    return v;
  };
  std::string out;
  out.reserve(text.size());
  // Escapes have meaning only inside JSON strings, so text outside them is copied without looking
  // for any.
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_string) {
      if (c == '"') in_string = true;
      out.push_back(c);
      continue;
    }
    if (c == '"') {
      in_string = false;
      out.push_back(c);
      continue;
    }
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    const int v = hex4(i);
    if (v < 0) {  // another escape: copy it whole
      out.push_back(c);
      if (i + 1 < text.size()) out.push_back(text[++i]);
      continue;
    }
    if (v >= 0xD800 && v <= 0xDBFF) {
      // A valid pair is copied as 12 characters. If the next escape is not a low half, only this
      // one is replaced, and the next is judged on its own in the following round.
      const int trail = hex4(i + 6);
      if (trail >= 0xDC00 && trail <= 0xDFFF) {
        out.append(text, i, 12);
        i += 11;
        continue;
      }
      out += "\\uFFFD";
    } else if (v >= 0xDC00 && v <= 0xDFFF) {
      out += "\\uFFFD";
    } else {
      out.append(text, i, 6);
    }
    // Five here plus the loop's increment steps over the six characters of one escape.
    i += 5;
  }
  return out;
}

// ECMAScript ToString for the JSON values the data uses as arguments.
std::string to_js_string(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_object()) return "[object Object]";
  if (v.is_null()) return "null";
  // Numbers and booleans read the same in JSON as in JavaScript, so 8080 becomes "8080" and true
  // becomes "true".
  return v.dump();
}

// WebIDL conversion to the (USVString or URLPatternInit) union.
std::optional<UrlPatternInput> to_input(const json& v) {
  // Null converts to a dictionary with no members, just as an empty object does.
  if (v.is_null() || v.is_object()) {
    UrlPatternInit init;
    if (v.is_object()) {
      auto member = [&](const char* name, std::optional<std::string>& into) {
        // Presence decides, not the value: a member set to null becomes the string "null", while
        // an absent one stays unset.
        if (v.contains(name)) into = to_js_string(v[name]);
      };
      member("protocol", init.protocol);
      member("username", init.username);
      member("password", init.password);
      member("hostname", init.hostname);
      member("port", init.port);
      member("pathname", init.pathname);
      member("search", init.search);
      member("hash", init.hash);
      member("baseURL", init.base_url);
    }
    return init;
  }
  return to_js_string(v);
}

// WebIDL conversion to the URLPatternOptions dictionary; only objects and null convert.
std::optional<UrlPatternOptions> to_options(const json& v) {
  if (v.is_null()) return UrlPatternOptions{};
  // The empty result makes construct report a conversion error.
  if (!v.is_object()) return std::nullopt;
  UrlPatternOptions options;
  if (v.contains("ignoreCase")) {
    const json& b = v["ignoreCase"];
    // Follows JavaScript truthiness for values that are not booleans: null, 0 and the empty string
    // are false, and the rest, including empty arrays and objects, are true.
    options.ignore_case = b.is_boolean() ? b.get<bool>() : !(b.is_null() || b == 0 || b == "");
  }
  return options;
}

// new URLPattern(...args): overload resolution, then the constructor.
std::expected<UrlPattern, std::string> construct(const json& args) {
  // With no arguments these defaults stand, giving a pattern built from an empty dictionary.
  std::optional<UrlPatternInput> input = UrlPatternInit{};
  std::optional<std::string> base_url;
  std::optional<UrlPatternOptions> options = UrlPatternOptions{};
  if (!args.empty()) input = to_input(args[0]);
  if (args.size() == 2) {
    // The second argument tells the overloads apart: a dictionary for (input, options).
    if (args[1].is_object() || args[1].is_null()) {
      options = to_options(args[1]);
    } else {
      base_url = to_js_string(args[1]);
    }
  } else if (args.size() >= 3) {
    // With three arguments the second is the base URL whatever its type, so a null there becomes
    // the string "null" instead of being read as options.
    base_url = to_js_string(args[1]);
    options = to_options(args[2]);
  }
  if (!input || !options) return std::unexpected("TypeError: argument conversion");
  // A string goes to the create overload that takes a base URL; a dictionary carries its base in
  // its own baseURL member.
  if (const auto* s = std::get_if<std::string>(&*input)) {
    return UrlPattern::create(*s, base_url, *options);
  }
  // The constructor's "create" rejects a base URL next to a dictionary; UrlPattern::create has
  // no parameter for that combination.
  if (base_url) return std::unexpected("TypeError: base URL with a dictionary");
  return UrlPattern::create(std::get<UrlPatternInit>(*input), *options);
}

// The last return also catches unknown names, so callers pass names from kComponents only. The
// reference points into the pattern and is valid only as long as it is.
const std::string& pattern_string(const UrlPattern& p, const std::string& component) {
  if (component == "protocol") return p.protocol();
  if (component == "username") return p.username();
  if (component == "password") return p.password();
  if (component == "hostname") return p.hostname();
  if (component == "port") return p.port();
  if (component == "pathname") return p.pathname();
  if (component == "search") return p.search();
  return p.hash();
}

const UrlPatternComponentResult& component_result(const UrlPatternResult& r, const std::string& c) {
  if (c == "protocol") return r.protocol;
  if (c == "username") return r.username;
  if (c == "password") return r.password;
  if (c == "hostname") return r.hostname;
  if (c == "port") return r.port;
  if (c == "pathname") return r.pathname;
  if (c == "search") return r.search;
  return r.hash;
}

// User name and password give no value, because run_case does not take them from a base URL; it
// must exclude both before dereferencing the result.
std::optional<std::string> url_component(const vumak::url::Url& url, const std::string& c) {
  if (c == "protocol") return url.protocol();
  if (c == "hostname") return url.hostname();
  if (c == "port") return url.port_string();
  if (c == "pathname") return url.pathname();
  if (c == "search") return url.search();
  if (c == "hash") return url.hash();
  return std::nullopt;
}

// Unset members are left out instead of written as null, so a lookup can tell them from an empty
// string.
json init_to_json(const UrlPatternInit& init) {
  json j = json::object();
  auto put = [&](const char* name, const std::optional<std::string>& v) {
    if (v) j[name] = *v;
  };
  put("protocol", init.protocol);
  put("username", init.username);
  put("password", init.password);
  put("hostname", init.hostname);
  put("port", init.port);
  put("pathname", init.pathname);
  put("search", init.search);
  put("hash", init.hash);
  put("baseURL", init.base_url);
  return j;
}

json component_to_json(const UrlPatternComponentResult& c) {
  json groups = json::object();
  // A group without a value becomes JSON null, which is unequal to a group that matched the empty
  // string.
  for (const auto& [name, value] : c.groups) groups[name] = value ? json(*value) : json(nullptr);
  return json{{"input", c.input}, {"groups", groups}};
}

// One case: its failures as "field: expected X, got Y" lines.
struct Outcome {
  // An empty list means that the case passed.
  std::vector<std::string> failures;
};

void expect_equal(Outcome& o, const std::string& field, const json& expected, const json& got) {
  if (expected != got) {
    o.failures.push_back(field + ": expected " + expected.dump() + ", got " + got.dump());
  }
}

// Checks construction, then the pattern strings, then matching. A wrong outcome that leaves
// nothing to compare returns at once, while ordinary mismatches add up so that one case can report
// several. The entry must have a "pattern" key, which main ensures.
Outcome run_case(const json& entry) {
  Outcome o;
  const json& args = entry["pattern"];
  auto pattern = construct(args);
  // The expectation is either the string "error" or an object of component strings; the string
  // ends the case here.
  if (entry.contains("expected_obj") && entry["expected_obj"] == "error") {
    if (pattern) o.failures.push_back("constructor: expected an error, got a pattern");
    return o;
  }
  if (!pattern) {
    o.failures.push_back("constructor: expected a pattern, got error \"" + pattern.error() + "\"");
    return o;
  }

  const json expected_obj = entry.value("expected_obj", json::object());
  std::set<std::string> exactly_empty;
  if (entry.contains("exactly_empty_components")) {
    for (const auto& c : entry["exactly_empty_components"])
      exactly_empty.insert(c.get<std::string>());
  }

  // Pattern strings; a missing expectation is derived from the constructor's arguments.
  std::optional<vumak::url::Url> base_url;
  // The base comes from the dictionary's own baseURL or else from a string second argument. One
  // that does not parse leaves base_url empty, and the defaults below then fall to "*".
  if (!args.empty() && args[0].is_object() && args[0].contains("baseURL") &&
      args[0]["baseURL"].is_string() && !args[0]["baseURL"].get<std::string>().empty()) {
    if (auto u = vumak::url::parse(args[0]["baseURL"].get<std::string>())) base_url = *u;
  } else if (args.size() > 1 && args[1].is_string()) {
    if (auto u = vumak::url::parse(args[1].get<std::string>())) base_url = *u;
  }
  static const std::map<std::string, std::vector<std::string>> kEarlier = {
      {"protocol", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"username", {}},
      {"password", {}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
  };
  // The order of the branches is the rule: a stated expectation wins, then the exactly empty list,
  // then the dictionary's own value, then the wildcard caused by an earlier component, and only
  // then the base URL.
  for (const std::string component : kComponents) {
    std::string expected;
    if (expected_obj.contains(component)) {
      expected = expected_obj[component].get<std::string>();
    } else if (exactly_empty.contains(component)) {
      expected = "";
    } else if (!args.empty() && args[0].is_object() && args[0].contains(component) &&
               args[0][component].is_string() && !args[0][component].get<std::string>().empty()) {
      expected = args[0][component].get<std::string>();
    } else if (!args.empty() && args[0].is_object() &&
               std::any_of(kEarlier.at(component).begin(), kEarlier.at(component).end(),
                           [&](const std::string& c) { return args[0].contains(c); })) {
      expected = "*";
    } else if (base_url && component != "username" && component != "password") {
      // Dereferencing is fine because the condition rules out the two names for which
      // url_component gives nothing.
      expected = *url_component(*base_url, component);
      // URL getters include the delimiters and pattern strings do not: "https:" becomes "https",
      // "?q=1" becomes "q=1" and "#top" becomes "top".
      if (component == "protocol" && !expected.empty()) expected.pop_back();
      if ((component == "search" || component == "hash") && !expected.empty()) expected.erase(0, 1);
    } else {
      expected = "*";
    }
    expect_equal(o, "pattern." + component, expected, pattern_string(*pattern, component));
  }

  // Entries without this key test construction alone.
  if (!entry.contains("expected_match")) return o;
  // One arm is a temporary, so the whole expression is a copy, and binding it to a const reference
  // keeps it alive to the end of the function.
  const json& inputs = entry.contains("inputs") ? entry["inputs"] : json::array();
  // test(input = {}, baseURL)
  std::optional<UrlPatternInput> input = UrlPatternInit{};
  std::optional<std::string> base;
  if (!inputs.empty()) input = to_input(inputs[0]);
  if (inputs.size() > 1) base = to_js_string(inputs[1]);
  if (!input) {
    o.failures.push_back("inputs: not convertible");
    return o;
  }
  // The result has two layers: the outer one holds an error, and the inner one is empty when the
  // pattern does not match.
  auto result = pattern->match(*input, base);
  const json& expected_match = entry["expected_match"];
  if (expected_match == "error") {
    if (result) o.failures.push_back("exec: expected an error, got a result");
    return o;
  }
  if (!result) {
    o.failures.push_back("exec: expected a result, got error \"" + result.error() + "\"");
    return o;
  }
  // test() is match() without the result object; check it through its own entry point too.
  bool tested = false;
  // The dictionary form of test() is called without a base URL, so it is used only when the case
  // gives none.
  if (const auto* s = std::get_if<std::string>(&*input)) {
    tested = pattern->test(*s, base);
  } else if (!base) {
    tested = pattern->test(std::get<UrlPatternInit>(*input));
  }
  // A JSON null as the expected match means that the input must not match.
  const bool should_match = !expected_match.is_null();
  expect_equal(o, "test()", should_match, tested);
  if (!should_match) {
    if (result->has_value()) o.failures.push_back("exec: expected null, got a match");
    return o;
  }
  if (!result->has_value()) {
    o.failures.push_back("exec: expected a match, got null");
    return o;
  }
  const UrlPatternResult& r = **result;

  // Without its own list, the expected match should echo the inputs exactly as the case gave them.
  const json& expected_inputs =
      expected_match.contains("inputs") ? expected_match["inputs"] : inputs;
  json got_inputs = json::array();
  for (const auto& in : r.inputs) {
    if (const auto* s = std::get_if<std::string>(&in)) {
      got_inputs.push_back(*s);
    } else {
      got_inputs.push_back(init_to_json(std::get<UrlPatternInit>(in)));
    }
  }
  // Lists of different length are reported whole, so the loop below can index both with the same
  // i.
  if (expected_inputs.size() != got_inputs.size()) {
    expect_equal(o, "exec.inputs", expected_inputs, got_inputs);
  } else {
    for (std::size_t i = 0; i < got_inputs.size(); ++i) {
      if (got_inputs[i].is_string() || !expected_inputs[i].is_object()) {
        expect_equal(o, "exec.inputs[" + std::to_string(i) + "]", expected_inputs[i],
                     got_inputs[i]);
        continue;
      }
      // Dictionaries are compared by component, and a key absent on either side counts as null, so
      // leaving it out and expecting null are the same.
      for (const std::string component : kComponents) {
        expect_equal(o, "exec.inputs[" + std::to_string(i) + "]." + component,
                     expected_inputs[i].value(component, json()),
                     got_inputs[i].value(component, json()));
      }
    }
  }

  for (const std::string component : kComponents) {
    json expected;
    // A stated component is compared whole, with its input and all its groups; a missing one gets
    // the default below.
    if (expected_match.contains(component)) {
      expected = expected_match[component];
    } else {
      // A missing component matched the empty string: a wildcard gives group "0", an exactly
      // empty pattern no group.
      expected = json{{"input", ""}, {"groups", json::object()}};
      if (!exactly_empty.contains(component)) expected["groups"]["0"] = "";
    }
    expect_equal(o, "exec." + component, expected,
                 component_to_json(component_result(r, component)));
  }
  return o;
}

}  // namespace

// Exits with 0 when no case failed, 1 when at least one did, and 2 when the data cannot be read or
// is not an array.
int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "urlpatterntestdata.json";
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "cannot read " << path << "\n";
    return 2;
  }
  std::stringstream buffer;
  buffer << file.rdbuf();
  const json data = json::parse(replace_lone_surrogates(buffer.str()), nullptr, false);
  if (data.is_discarded() || !data.is_array()) {
    std::cerr << path << " is not a JSON array\n";
    return 2;
  }
  int passed = 0, failed = 0;
  for (const json& entry : data) {
    // Entries that are not objects, or that have no pattern, are passed over and appear in neither
    // count.
    if (!entry.is_object() || !entry.contains("pattern")) continue;
    const Outcome o = run_case(entry);
    if (o.failures.empty()) {
      ++passed;
      continue;
    }
    ++failed;
    std::cout << "FAIL pattern " << entry["pattern"].dump();
    if (entry.contains("inputs")) std::cout << " inputs " << entry["inputs"].dump();
    std::cout << "\n";
    // The details are indented under their case, so a case with several mismatches still counts
    // once.
    for (const auto& f : o.failures) std::cout << "  " << f << "\n";
  }
  std::cout << passed << " passed, " << failed << " failed\n";
  return failed == 0 ? 0 : 1;
}
