#include "engine/ssh/ssh_options.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "engine/child_environment.h"
#include "engine/environment_names.h"
#include "engine/ssh/ssh.h"
#include "platform/process.h"

namespace rv {
namespace {

// `ssh -G -F none` reads nothing and connects nowhere: it answers at once.
constexpr double kAskSeconds = 5;

struct Answers {
  std::map<std::string, bool> known;  // by option
  bool silent = false;                // an ask timed out: the others would too
};

struct AnswerBook {
  std::mutex lock;
  std::map<std::string, Answers> by_path;  // by the PATH the ssh was found on
};

AnswerBook& answer_book() {
  static AnswerBook* book = new AnswerBook;  // never destroyed: a worker may ask at exit
  return *book;
}

// ssh checks every -o before anything else and prints the configuration it would use.
bool ask(const std::string& option, Answers& answers) {
  if (answers.silent) return false;
  platform::Child ssh;
  ssh.argv = {ssh_program(), "-G", "-F", "none", "-o", option, "x"};
  ssh.inherit_env = false;
  ssh.env = child_environment();
  ssh.time_limit = kAskSeconds;
  const platform::ChildResult done = platform::run_child(ssh);
  answers.silent = done.timed_out;
  return done.started && !done.timed_out && done.exit_code == 0;
}

}  // namespace

bool ssh_knows(const std::string& option) {
  const char* path = std::getenv(env::search_path);
  AnswerBook& book = answer_book();
  // Held while ssh answers: a second asker waits for that answer rather than ask again.
  std::lock_guard<std::mutex> hold(book.lock);
  Answers& answers = book.by_path[path ? path : ""];
  const auto found = answers.known.find(option);
  if (found != answers.known.end()) return found->second;
  const bool known = ask(option, answers);
  answers.known[option] = known;
  return known;
}

}  // namespace rv
