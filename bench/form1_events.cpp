// A run's events reaching the main window: a worker posts 10,000 events (500 jobs, each
// searching, found, downloading, 16 more downloading updates and stored) and a finished
// event, while the main loop applies them. A 10 ms timeout on the main thread measures
// how long the loop ever went between two beats: the window's responsiveness.
// Needs an X display (DISPLAY). Prints the time to apply everything and the gaps.
#include <FL/Fl.H>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/form1.h"
#include "app/hand_back.h"
#include "app/run_app.h"
#include "engine/store/files.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kJobs = 500;
constexpr int kPerJob = 20;

std::vector<double> gaps_ms;
Clock::time_point last_beat;

void beat(void*) {
  const auto now = Clock::now();
  // The time between two beats, 10 ms when the loop serves the timer at once.
  gaps_ms.push_back(std::chrono::duration<double, std::milli>(now - last_beat).count());
  last_beat = now;
  Fl::add_timeout(0.010, beat);
}

rv::Ev event(int kind, int id, int state = 0) {
  rv::Ev ev;
  ev.kind = kind;
  ev.id = id;
  ev.state = state;
  return ev;
}

void worker(std::string folder) {
  for (int j = 0; j < kJobs; ++j) {
    const int id = j + 1;
    rv::post_event(new rv::Ev(event(rv::update, id, rv::searching)));
    rv::Ev found = event(rv::found, id);
    found.file = "b" + std::to_string(id) + ".zip";
    found.size = 1000;
    rv::post_event(new rv::Ev(found));
    for (int k = 0; k < kPerJob - 3; ++k) {
      rv::Ev d = event(rv::update, id, rv::downloading);
      d.part_path = folder + "/b" + std::to_string(id) + ".part";
      d.total = 1000;
      rv::post_event(new rv::Ev(d));
    }
    rv::Ev stored = event(rv::stored, id, rv::saved);
    stored.file = folder + "/b" + std::to_string(id) + ".zip";
    stored.size = 1000;
    rv::post_event(new rv::Ev(stored));
  }
  rv::post_event(new rv::Ev(event(rv::finished, 0)));
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  const bool live = argc < 2 || std::string(argv[1]) != "memory";
  char pattern[] = "/tmp/tidewell-bench-events-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string data = pattern;
  setenv("QEL_VXQBK_CONFIG", data.c_str(), 1);
  std::string settings = "base\thttp://127.0.0.1:9\nfolder\t" + data + "\n";
  for (int j = 0; j < kJobs; ++j)
    settings += "inst\t" + std::to_string(j + 1) + "\tinstance " + std::to_string(j + 1) +
                "\t17.0\trunning\t1\t0\t\t\t0\t0\t\t\t0\t0\t0\n";
  rv::write_file(data + "/settings.tsv", settings);

  char* args[] = {argv[0], nullptr};
  Form1* form = start_app(1, args);
  form->live = live;
  form->running = true;
  form->run_total = kJobs;
  for (const rv::Row& r : form->rows) form->run_rows.push_back(r.id);

  last_beat = Clock::now();
  Fl::add_timeout(0.010, beat);
  const auto start = Clock::now();
  std::thread(worker, data).detach();
  while (form->running) Fl::wait(1.0);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const int events = kJobs * kPerJob + 1;
  std::printf("%s: %d events applied in %.2f s (%.0f per second); %d rows stored\n",
              live ? "live (settings saved after each slice of events)" : "in memory", events, seconds,
              events / seconds, form->run_stored);
  std::printf("time between beats of a 10 ms timeout (%zu beats): median %.1f ms, 99th %.1f ms, max %.1f ms\n", gaps_ms.size(),
              percentile(gaps_ms, 0.5), percentile(gaps_ms, 0.99), percentile(gaps_ms, 1.0));
  std::string rm = "rm -rf '" + data + "'";
  return std::system(rm.c_str()) == 0 ? 0 : 1;
}
