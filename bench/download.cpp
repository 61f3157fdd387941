// Downloads one 1 GiB backup from the fake panel over loopback through rv::Runner, and
// the same address with plain `curl -o`, in the same run; prints both times, their ratio
// and the program's peak memory, which must not grow with the file.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/store/files.h"
#include "engine/runner.h"
#include "fake_panel.h"
#include "platform/process.h"

namespace {

// The printed labels and the 1024 in the speed lines assume exactly this size, so they must change
// with it.
constexpr int64_t kSize = int64_t{1} << 30;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// On Linux ru_maxrss is in KiB and is a high-water mark: it never falls, so a second reading
// exceeds the first only if memory use passed the earlier peak.
long peak_kib(int who) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_maxrss;
}

// The body the server sends, made before any timing so that neither side pays for it.
void make_blob(const std::string& path) {
  std::vector<char> block(1 << 20);
  std::mt19937_64 random(42);
  for (auto& c : block) c = static_cast<char>(random());
  std::ofstream out(path + ".tmp", std::ios::binary);
  // The 1 MiB block is written 1024 times. A size that is not a multiple of the block would
  // overshoot, and the size checks after the downloads would then fail.
  for (int64_t done = 0; done < kSize; done += static_cast<int64_t>(block.size()))
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  out.close();
  // The final name appears only after the stream is closed, so a run broken off halfway leaves
  // just the .tmp file.
  std::filesystem::rename(path + ".tmp", path);
}

double program_download(const fake::Panel& panel, const std::string& folder) {
  rv::Runner runner;
  runner.base = panel.http();
  runner.token = fake::kToken;
  runner.folder = folder;
  runner.jobs = {rv::Job{5, "acme", 0}};
  std::atomic<bool> cancel{false};
  std::string failure;
  // Stays -1 when no stored event arrives, so a run that ends without reporting anything also
  // fails the check below.
  int64_t stored_size = -1;
  const auto start = std::chrono::steady_clock::now();
  runner.run(
      [&](const rv::Ev& e) {
        if (e.kind == rv::update && e.state == rv::failed) failure = e.text;
        if (e.kind == rv::stored) stored_size = e.size;
      },
      cancel);
  // The clock stops before the checks and the clean-up, so neither counts towards the result.
  const double took = seconds_since(start);
  if (!failure.empty() || stored_size != kSize) {
    std::fprintf(stderr, "the program's download failed: %s (%lld)\n", failure.c_str(),
                 static_cast<long long>(stored_size));
    std::exit(1);
  }
  // Each round starts without the previous round's folder.
  std::filesystem::remove_all(folder + "/acme");
  return took;
}

// Asks for the download address directly, so the backup list scripted in main is no part of this
// time, while starting the curl process is.
double curl_download(const fake::Panel& panel, const std::string& folder) {
  const std::string out = folder + "/plain.zip";
  rv::platform::Child curl;
  curl.argv = {"curl", "-sS", "-o", out, "-H", "Authorization: Bearer " + fake::kToken,
               "-H", "Accept: application/json", "-A", "VelmoraStudio-VantoryBackups/1.0",
               panel.http() + "/api/backups/9/download/"};
  const auto start = std::chrono::steady_clock::now();
  const int code = rv::platform::run_child(curl).exit_code;
  const double took = seconds_since(start);
  // Without -f, curl exits with 0 even on an HTTP error status and saves the error body. The size
  // check catches that case.
  if (code != 0 || rv::file_size(out) != kSize) {
    std::fprintf(stderr, "curl -o failed: exit %d\n", code);
    std::exit(1);
  }
  std::filesystem::remove(out);
  return took;
}

}  // namespace

int main() {
  fake::Panel& panel = fake::Panel::get();
  make_blob(panel.folder() + "/blob-" + std::to_string(kSize));
  // Id 9 is also written into the address in curl_download, so the two must change together. The
  // listed file_size equals the size of the body served.
  panel.set(fake::Script()
                .on("GET /api/backups/?instance=acme",
                    {fake::json(200, "[{\"id\": 9, \"filename\": \"acme.zip\", \"created_at\": "
                                     "\"2026-11-24T03:00:00+01:00\", \"file_size\": " +
                                         std::to_string(kSize) + "}]")})
                .on("GET /api/backups/9/download/", {fake::file(kSize)}));
  const std::string folder = fake::temp_folder("bench");

  // Read after make_blob, so the block used there is already part of the first figure.
  const long before = peak_kib(RUSAGE_SELF);
  std::vector<double> program, plain;
  // The two downloads alternate, so a slow spell of the machine is likelier to touch both than to
  // spoil one side's three rounds.
  for (int round = 0; round < 3; ++round) {
    program.push_back(program_download(panel, folder));
    plain.push_back(curl_download(panel, folder));
  }
  const long after = peak_kib(RUSAGE_SELF);
  // Each side's best round is picked on its own, so the ratio may pair different rounds: 2.0, 1.8,
  // 1.9 against 1.5, 1.7, 1.6 gives 1.8 / 1.5 = 1.2.
  const double p = *std::min_element(program.begin(), program.end());
  const double c = *std::min_element(plain.begin(), plain.end());
  std::printf("1 GiB over loopback, best of 3 (each: program, then curl -o)\n");
  for (int i = 0; i < 3; ++i) std::printf("  round %d: program %.3f s, curl -o %.3f s\n", i + 1, program[i], plain[i]);
  std::printf("program (rv::Runner::run): %.3f s  (%.0f MiB/s)\n", p, 1024 / p);
  std::printf("curl -o:                   %.3f s  (%.0f MiB/s)\n", c, 1024 / c);
  std::printf("ratio program / curl -o:   %.3f\n", p / c);
  std::printf("program peak memory: %ld KiB before the downloads, %ld KiB after\n", before, after);
  // RUSAGE_CHILDREN gives the largest single child that has ended and been waited for, not a sum
  // over the rounds.
  std::printf("largest curl child peak memory: %ld KiB\n", peak_kib(RUSAGE_CHILDREN));
  return 0;
}
