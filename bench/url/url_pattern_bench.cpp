// URL Pattern test() of the grant table's three origin patterns against the panel address, from
// a string (parsed on every call) and from an already parsed URL (what the admission check does).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "vumak/settings.h"
#include "vumak/url/url.h"
#include "vumak/url/url_pattern.h"

namespace {

using vumak::url::UrlPattern;

// The grant table's rule: the origin text as a constructor string, with empty search, hash and
// pathname opened up.
UrlPattern origin_pattern(std::string_view origin) {
  auto init = vumak::url::parse_constructor_string(origin);
  if (!init) {
    std::cerr << "bad origin " << origin << "\n";
    std::abort();
  }
  if (!init->search || init->search->empty()) init->search = "*";
  if (!init->hash || init->hash->empty()) init->hash = "*";
  if (!init->pathname || init->pathname->empty() || *init->pathname == "/") init->pathname = "*";
  auto pattern = UrlPattern::create(*init);
  if (!pattern) {
    std::cerr << "origin " << origin << " does not compile: " << pattern.error() << "\n";
    std::abort();
  }
  return *pattern;
}

const std::string& origin(int which) {
  static const std::string origins[] = {
      std::string(vumak::settings::platform_origin),
      std::string(vumak::settings::second_site_origin),
      "https://*." + std::string(vumak::settings::platform_domain),
  };
  return origins[which];
}

void label(benchmark::State& state) { state.SetLabel(origin(static_cast<int>(state.range(0)))); }

void BM_TestString(benchmark::State& state) {
  const UrlPattern pattern = origin_pattern(origin(static_cast<int>(state.range(0))));
  const std::string address(vumak::settings::panel_url);
  for (auto _ : state) benchmark::DoNotOptimize(pattern.test(address));
  label(state);
}

void BM_TestParsedUrl(benchmark::State& state) {
  const UrlPattern pattern = origin_pattern(origin(static_cast<int>(state.range(0))));
  const auto address = vumak::url::parse(vumak::settings::panel_url);
  if (!address) std::abort();
  for (auto _ : state) benchmark::DoNotOptimize(pattern.test(*address));
  label(state);
}

void BM_Compile(benchmark::State& state) {
  const std::string& text = origin(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(origin_pattern(text));
  label(state);
}

BENCHMARK(BM_TestString)->DenseRange(0, 2);
BENCHMARK(BM_TestParsedUrl)->DenseRange(0, 2);
BENCHMARK(BM_Compile)->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();
