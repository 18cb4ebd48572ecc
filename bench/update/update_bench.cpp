// The self-update's own costs per chunk, apart from the channel: Base64 decoding, the
// open-append-close of the decoded bytes, and the whole chunk body.
// bytes_per_second is of Base64 text for decoding and the body, of file bytes for appends.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base64.h"
#include "encode_base64.h"
#include "update.h"

namespace {

namespace fs = std::filesystem;
using namespace vumak::app;

constexpr std::size_t chunk_bytes = 1 << 20;  // installer bytes per chunk

std::string random_bytes(std::size_t size) {
  std::mt19937_64 random(42);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random());
  return bytes;
}

const std::string& chunk_text() {
  static const std::string text = encode_base64(random_bytes(chunk_bytes));
  return text;
}

// A download folder of the bench's own under TMPDIR (else /tmp), removed at the end.
class ScratchTmpdir {
 public:
  ScratchTmpdir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/vumak-update-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) root_ = pattern;
    old_ = base ? std::optional<std::string>(base) : std::nullopt;
    ::setenv("TMPDIR", root_.c_str(), 1);
  }
  ~ScratchTmpdir() {
    if (old_)
      ::setenv("TMPDIR", old_->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
  std::optional<std::string> old_;
};

void BM_DecodeBase64(benchmark::State& state) {
  const std::string& text = chunk_text();
  for (auto _ : state) {
    auto bytes = decode_base64(text);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DecodeBase64);

// As a chunk does it: open for appending, write all, close; the file starts over every 64 MiB.
void BM_AppendChunk(benchmark::State& state) {
  ScratchTmpdir scratch;
  const std::string bytes = random_bytes(chunk_bytes);
  const fs::path file = scratch.root() / "bench.AppImage";
  std::size_t written = 0;
  for (auto _ : state) {
    if (written % (64 * chunk_bytes) == 0) {
      state.PauseTiming();
      ::close(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
      state.ResumeTiming();
    }
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      state.SkipWithError("cannot append");
      break;
    }
    ::close(fd);
    written += bytes.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(written));
}
BENCHMARK(BM_AppendChunk);

// The chunk command's body: decode, lock, open, append, close, progress.
void BM_UpdateChunkBody(benchmark::State& state) {
  ScratchTmpdir scratch;
  const std::string& text = chunk_text();
  DownloadSlot slot;
  std::size_t chunks = 0;
  for (auto _ : state) {
    if (chunks++ % 64 == 0) {
      state.PauseTiming();
      if (!vumak_update_begin(slot, "bench.AppImage", 0)) state.SkipWithError("begin failed");
      state.ResumeTiming();
    }
    auto answer =
        update_chunk(slot, text, [](const UpdateProgress& p) { benchmark::DoNotOptimize(p); });
    if (!answer) {
      state.SkipWithError(answer.error().c_str());
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_UpdateChunkBody);

}  // namespace

BENCHMARK_MAIN();
