// The peak memory a piece of work adds, measured in a child process, so that the peaks
// of earlier tests in the same process cannot hide it.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// The most MiB that a capped read of an endless or huge answer may hold at its peak.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kBoundedReadPeakMiB = 400;  // AddressSanitizer's shadow memory and quarantine
#else
constexpr long kBoundedReadPeakMiB = 200;
#endif

// KiB by which `work` raises the peak resident size; -1 when it could not be measured.
template <typename Work>
long added_peak_kib(Work&& work) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    close(pipe_ends[0]);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    work();
    getrusage(RUSAGE_SELF, &after);
    const long added = after.ru_maxrss - before.ru_maxrss;
    const bool written = write(pipe_ends[1], &added, sizeof added) == sizeof added;
    _exit(written ? 0 : 1);
  }
  close(pipe_ends[1]);
  long added = -1;
  if (read(pipe_ends[0], &added, sizeof added) != sizeof added) added = -1;
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? added : -1;
}

// A reader that made every piece of a file a string at once would spend tens of times
// the file's size on these two: one line of tabs after `first_fields`, and nothing but
// empty lines. `read(text)` must take each (in a child) with less than a quarter of
// the text's size on top of the text itself.
template <typename Read>
void expect_light_reading(const std::string& first_fields, Read&& read) {
  const size_t size = 32u << 20;
  const struct {
    const char* name;
    std::string text;
  } files[] = {{"tabs", first_fields + std::string(size, '\t')}, {"lines", std::string(size, '\n')}};
  for (const auto& file : files) {
    const long added = added_peak_kib([&] { read(file.text); });
    ASSERT_GE(added, 0) << file.name;
    EXPECT_LT(added, static_cast<long>(size >> 10) / 4) << file.name;
  }
}
