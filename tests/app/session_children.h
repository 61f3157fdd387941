// Programs of a desktop session that the tests start in the background: a window
// manager, a tray host, a session bus, a keyring. Each is ended with SIGTERM (and
// waited for) at the end of its scope.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/spawn_posix.h"
#include "support/file_text.h"
#include "support/temp_folder.h"

class Background {
 public:
  // `env` entries ("NAME=value") are set over this process's environment; `input` is
  // the child's whole standard input; with `first_line` the child's first line of
  // output is read before the constructor returns.
  Background(std::vector<std::string> argv, const std::vector<std::string>& env = {},
             const std::string& input = "", bool first_line = false) {
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (!rv::platform::open_pipe(in) || (first_line && !rv::platform::open_pipe(out))) return;
    rv::platform::ChildSpec spec;
    spec.argv = std::move(argv);
    spec.own_env = true;
    spec.env = rv::platform::environment();
    for (const std::string& entry : env) {
      const size_t eq = entry.find('=');
      rv::platform::set_env_entry(spec.env, entry.substr(0, eq), entry.substr(eq + 1));
    }
    spec.in = in[0];
    spec.out = out[1];
    pid_ = rv::platform::start_child(spec);
    ::close(in[0]);
    for (size_t done = 0; pid_ > 0 && done < input.size();) {
      const ssize_t n = ::write(in[1], input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::close(in[1]);
    if (!first_line) return;
    ::close(out[1]);
    char c;
    while (pid_ > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line_ += c;
    ::close(out[0]);
  }
  ~Background() { stop(); }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  void stop() {
    if (pid_ <= 0) return;
    kill(static_cast<pid_t>(pid_), SIGTERM);
    rv::platform::wait_child(pid_);
    pid_ = -1;
  }
  const std::string& line() const { return line_; }

 private:
  long pid_ = -1;
  std::string line_;
};

// A session bus of the test's own on which nothing starts by itself: no service the
// system has installed is activated by a call to its name.
class PrivateBus {
 public:
  PrivateBus()
      : config_(write_text(folder_.file("bus.conf"),
                           "<busconfig><type>session</type><listen>unix:dir=" +
                               folder_.path() +
                               "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                               "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                               "</busconfig>\n")),
        daemon_({"dbus-daemon", "--config-file=" + folder_.file("bus.conf"), "--nofork",
                 "--print-address=1"},
                {}, "", true) {}
  // The bus's address; "" when it did not start.
  const std::string& address() const { return config_ ? daemon_.line() : none_; }

 private:
  TempFolder folder_{"bus"};
  bool config_;
  Background daemon_;
  std::string none_;
};
