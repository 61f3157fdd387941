/*
 * Starts one rig with its databases before a test binary's first test and stops it after the last;
 * tests then get either the rig's pointer or the text saying why there is none.
 */
#include "tests/ssh/rig_environment.h"

#include <gtest/gtest.h>

namespace rig {
namespace {

Rig* g_rig = nullptr;
std::string g_error;

class Environment : public ::testing::Environment {
 public:
  explicit Environment(std::vector<Database> databases) : databases_(std::move(databases)) {}
  void SetUp() override {
    static Rig rig;
    if (!rig.start(g_error)) return;
    for (const Database& db : databases_)
      if (!rig.create_database(db.name, db.rows)) {
        g_error = "cannot create database " + db.name;
        rig.stop();
        return;
      }
    // Published only once every database exists, so a partly filled rig is never handed out.
    g_rig = &rig;
  }
  void TearDown() override {
    if (g_rig) g_rig->stop();
    g_rig = nullptr;
  }

 private:
  std::vector<Database> databases_;
};

}  // namespace

bool register_environment(std::vector<Database> databases) {
  ::testing::AddGlobalTestEnvironment(new Environment(std::move(databases)));
  return true;
}

Rig* environment_rig() { return g_rig; }
const std::string& environment_error() { return g_error; }

}  // namespace rig
