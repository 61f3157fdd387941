// Running the real executables (Tidewell, Tidewell-en) as children of a test, each in
// an environment of its own: temporary APPDATA, home and runtime folder, and no
// QEL_VXQBK_ variable unless the test sets it. Each child's interface language is its
// own build's (LC_MESSAGES), so that no child is handed over to the other build,
// unless the test names the language itself.
#pragma once

#include <string>
#include <vector>

namespace uitest {

// The path of the built executable for a build language ("es" or "en").
std::string executable(const std::string& lang);
// The line that a window mode, named by its variable, prints without a display, in the
// language of that build.
std::string no_display_line(const std::string& lang, const std::string& variable);

// The children's environment: this process's, cleaned of QEL_VXQBK_ variables and of
// LC_ALL and LC_MESSAGES, with APPDATA, HOME, USERPROFILE and XDG_RUNTIME_DIR in `home`,
// and DISPLAY as given (none when empty).
std::vector<std::string> child_env(const std::string& home, const std::string& display);
void set_var(std::vector<std::string>& env, const std::string& name, const std::string& value);
// Lets LANG alone (set to `locale`) name the child's interface language: LC_MESSAGES is
// set empty, which the language check skips, instead of to the build's language.
void set_system_language(std::vector<std::string>& env, const std::string& locale);

struct Outcome {
  int status = -1;  // exit status; -2 when the child was killed for taking too long
  std::string out, err;
};

// Runs the program to its end (killed after `seconds`) and collects its output.
Outcome run(const std::string& exe, const std::vector<std::string>& env, double seconds = 20);

// A child left running, with its standard error collected as it comes.
class Running {
 public:
  // `args` follow the program's own name on its command line.
  Running(const std::string& exe, const std::vector<std::string>& env,
          const std::vector<std::string>& args = {});
  ~Running();  // kills the child if it is still there

  bool alive();
  // Reads standard error until it holds `text` or `seconds` pass.
  bool wait_err(const std::string& text, double seconds);
  // Waits for the end for up to `seconds`; the exit status, or -2 on a time-out.
  int wait(double seconds);
  void terminate();
  const std::string& err() const { return err_; }
  long pid() const { return pid_; }

 private:
  void pump(int timeout_ms);
  long pid_ = -1;
  int err_fd_ = -1;
  int status_ = -3;  // -3: not reaped yet
  std::string err_;
};

}  // namespace uitest
