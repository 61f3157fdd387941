/*
 * Remembers yes-or-no answers for the life of the process, so that a repeated question is not
 * worked out again. Answers are kept per search path and question, so a changed path makes
 * asked_once ask anew.
 */
#include "engine/asked_once.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

#include "engine/environment_names.h"

namespace rv {
namespace {

struct Answers {
  std::mutex lock;
  std::map<std::pair<std::string, std::string>, bool> by_path_and_question;
};

Answers& answers() {
  static Answers* kept = new Answers;  // never destroyed: a worker may ask at exit
  return *kept;
}

}  // namespace

std::string search_path() {
  const char* path = std::getenv(env::search_path);
  return path ? path : "";
}

bool asked_once(const std::string& question, const std::function<bool()>& ask) {
  Answers& kept = answers();
  // Held while ask runs, so concurrent callers wait and share one answer; ask must not call
  // asked_once itself, or it would lock the same mutex twice.
  const std::lock_guard<std::mutex> hold(kept.lock);
  const auto key = std::make_pair(search_path(), question);
  const auto found = kept.by_path_and_question.find(key);
  if (found != kept.by_path_and_question.end()) return found->second;
  const bool answer = ask();
  kept.by_path_and_question[key] = answer;
  return answer;
}

}  // namespace rv
