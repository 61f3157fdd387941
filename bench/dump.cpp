// Dumps one database of about 500 MB (TIDEWELL_BENCH_MB) through the dump job and
// through a plain `ssh ... 'sudo -n -u postgres pg_dump -Fc NAME' > file`, on the same
// rig in the same run, alternating, and prints both times, their ratio and the
// program's peak memory. Needs root (it starts the SSH rig).
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/environment_names.h"
#include "engine/store/files.h"
#include "engine/runner.h"
#include "engine/ssh/ssh.h"
#include "tests/ssh/rig.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The kernel keeps ru_maxrss as a high-water mark that never falls, so two readings show only by
// how much the peak grew between them. RUSAGE_SELF leaves out child processes such as the plain
// ssh.
long peak_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main() {
  // Like every executable that runs ssh in password mode, it answers as askpass first.
  if (const char* askpass = std::getenv(rv::env::askpass)) return rv::askpass_reply(askpass);

  const char* mb_text = std::getenv("TIDEWELL_BENCH_MB");
  const int mb = mb_text ? std::atoi(mb_text) : 500;
  const int rounds = 3;
  const std::string data = make_temp_folder("bench-data");
  const std::string out = make_temp_folder("bench-out");
  setenv(rv::env::config, data.c_str(), 1);

  rig::Rig rig;
  std::string error;
  if (!rig.start(error)) {
    std::fprintf(stderr, "rig: %s\n", error.c_str());
    return 1;
  }
  // Every exit from here on goes through this, so the rig is stopped and both temporary folders
  // are deleted on failure too. It hands the code back so that callers can write return finish(1).
  auto finish = [&](int code) {
    rig.stop();
    run_child({"rm", "-rf", data, out});
    return code;
  };

  // About 200 bytes per row of little-compressible hex text.
  const long rows = static_cast<long>(mb) * 1024L * 1024L / 200L;
  const auto fill_start = std::chrono::steady_clock::now();
  // The payload is five md5 texts of 32 hex digits, 160 characters, and the id and row overhead
  // bring it near 200. For 500 MB that makes 524288000 / 200 = 2621440 rows.
  if (!rig.sql("postgres", "create database bench") ||
      !rig.sql("bench",
               "create table big as select g as id, md5(random()::text) || md5(random()::text) "
               "|| md5(random()::text) || md5(random()::text) || md5(g::text) as payload from "
               "generate_series(1, " + std::to_string(rows) + ") g")) {
    std::fprintf(stderr, "cannot fill the database\n");
    return finish(1);
  }
  // The row count only aims at a size, so the server is asked for the real one, in bytes.
  std::string size_text;
  rig.sql("postgres", "select pg_database_size('bench')", &size_text);
  std::printf("database: %.0f MB (%ld rows, filled in %.1f s)\n",
              std::atof(size_text.c_str()) / 1048576.0, rows, seconds_since(fill_start));

  const rv::Server server = rig::key_server(rig);

  rv::Runner runner;
  runner.folder = out;
  runner.servers = {server};
  const std::string plain_file = out + "/plain.dump";
  // The single quotes end before the redirection, so pg_dump runs on the server while the local
  // shell writes the file. BatchMode makes ssh fail instead of prompting, and accept-new records
  // the rig's host key in the bench's own known_hosts.
  const std::string plain =
      "ssh -p " + std::to_string(rig.port) + " -o BatchMode=yes -o StrictHostKeyChecking=accept-new"
      " -o UserKnownHostsFile=" + data + "/known_hosts -o LogLevel=ERROR -i " + rig.key_file +
      " " + rig.user + "@127.0.0.1 'sudo -n -u postgres pg_dump -Fc bench' > " + plain_file;

  std::vector<double> job_times, plain_times;
  int64_t job_size = 0, plain_size = 0;
  const long peak_before = peak_kib();
  for (int round = 0; round < rounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    std::string stored_file, failure;
    const std::atomic<bool> cancel{false};
    // The result comes back only through the events: a stored event brings the file and its size,
    // and a failed state brings the reason.
    runner.dump_database(rv::Job{-1, "bench", server.id},
                         [&](const rv::Ev& ev) {
                           if (ev.kind == rv::stored) {
                             stored_file = ev.file;
                             job_size = ev.size;
                           } else if (ev.state == rv::failed) {
                             failure = ev.text;
                           }
                         },
                         cancel);
    // The clock is read before the dump is deleted, so the deletion is not measured.
    job_times.push_back(seconds_since(start));
    // An empty path means that no stored event came, which counts as failure whatever else was
    // reported.
    if (stored_file.empty()) {
      std::fprintf(stderr, "dump job failed: %s\n", failure.c_str());
      return finish(1);
    }
    rv::remove_file(stored_file);

    start = std::chrono::steady_clock::now();
    // A shell is needed for the quotes and the redirection in the command, and its start is part
    // of the measured time.
    if (run_child({"sh", "-c", plain}) != 0) {
      std::fprintf(stderr, "plain ssh failed\n");
      return finish(1);
    }
    plain_times.push_back(seconds_since(start));
    plain_size = rv::file_size(plain_file);
    rv::remove_file(plain_file);
    std::printf("round %d: job %.2f s, plain %.2f s\n", round + 1, job_times.back(),
                plain_times.back());
  }
  std::sort(job_times.begin(), job_times.end());
  std::sort(plain_times.begin(), plain_times.end());
  // With three sorted times index 1 is the median, so 4.6, 4.0 and 4.1 s give 4.1 s. An even
  // number of rounds would pick the upper of the two middle times.
  const double job = job_times[rounds / 2], base = plain_times[rounds / 2];
  std::printf("dump size: job %.1f MB, plain %.1f MB\n", job_size / 1048576.0,
              plain_size / 1048576.0);
  std::printf("median of %d: dump job %.2f s, plain ssh > file %.2f s, ratio %.3f\n", rounds, job,
              base, job / base);
  std::printf("peak memory of this program: %ld KiB before the dumps, %ld KiB after\n",
              peak_before, peak_kib());
  return finish(0);
}
