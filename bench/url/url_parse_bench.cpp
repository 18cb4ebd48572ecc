// URL parsing throughput: every input of the shared urltestdata.json against its base, and the
// panel address alone. items_per_second is URLs/s; the time/URL counter is its inverse.
#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "vumak/settings.h"
#include "vumak/url/url.h"

namespace {

namespace url = vumak::url;

// One parse to time. The base is parsed while loading, so the timed loop covers the input's parse
// only; an empty base means the input is parsed on its own.
struct Case {
  std::string input;
  std::optional<url::Url> base;
};

// The data's inputs; a case whose base does not parse is left out, as it never reaches the
// parser with that base.
std::vector<Case> load_cases() {
  std::vector<Case> cases;
  std::ifstream file(VUMAK_CONFORMANCE_DIR "/urltestdata.json", std::ios::binary);
  // An unreadable file gives an empty list, as does JSON that is not an array; BM_ParseTestData
  // then reports an error instead of timing an empty loop.
  if (!file) return cases;
  std::stringstream text;
  text << file.rdbuf();
  // With exceptions turned off, malformed JSON yields a discarded value, which fails the array
  // check below.
  const auto data = nlohmann::json::parse(text.str(), nullptr, false);
  if (!data.is_array()) return cases;
  for (const auto& test : data) {
    // The key must be known to exist before it is read: operator[] on a const JSON object has no
    // defined result for a missing key.
    if (!test.is_object() || !test.contains("input") || !test["input"].is_string()) continue;
    Case c{test["input"].get<std::string>(), std::nullopt};
    if (test.contains("base") && test["base"].is_string()) {
      auto base = url::parse(test["base"].get<std::string>());
      if (!base) continue;
      c.base = std::move(*base);
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

// Call after the timing loop, when iterations() is final. The counter is multiplied by the
// iterations, divided by the time and inverted: 500 URLs over 1000 iterations in 2 s is 250000
// URLs/s, shown as 4 us.
void set_counters(benchmark::State& state, std::size_t urls_per_iteration) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * urls_per_iteration));
  state.counters["time/URL"] = benchmark::Counter(
      static_cast<double>(urls_per_iteration),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ParseTestData(benchmark::State& state) {
  const std::vector<Case> cases = load_cases();
  if (cases.empty()) {
    state.SkipWithError("cannot read " VUMAK_CONFORMANCE_DIR "/urltestdata.json");
    return;
  }
  for (auto _ : state) {
    for (const Case& c : cases) {
      // Inputs that the parser refuses are timed and counted like the others.
      auto result = url::parse(c.input, c.base ? &*c.base : nullptr);
      benchmark::DoNotOptimize(result);
    }
  }
  set_counters(state, cases.size());
}
BENCHMARK(BM_ParseTestData);

void BM_ParsePanelUrl(benchmark::State& state) {
  const std::string input(vumak::settings::panel_url);
  for (auto _ : state) {
    auto result = url::parse(input);
    benchmark::DoNotOptimize(result);
  }
  set_counters(state, 1);
}
BENCHMARK(BM_ParsePanelUrl);

void BM_ParseAndSerializePanelUrl(benchmark::State& state) {
  const std::string input(vumak::settings::panel_url);
  for (auto _ : state) {
    auto href = url::parse(input)->href();
    benchmark::DoNotOptimize(href);
  }
  set_counters(state, 1);
}
BENCHMARK(BM_ParseAndSerializePanelUrl);

}  // namespace

BENCHMARK_MAIN();
