// The peak memory a piece of work adds, measured in a child process, so that the peaks
// of earlier tests in the same process cannot hide it.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
