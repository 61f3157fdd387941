// The SSH rig for a whole test binary: started with its databases before the first test
// and stopped after the last. A test that finds no rig fails with the reason.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ssh/rig.h"

namespace rig {

class Environment : public ::testing::Environment {
 public:
  // Each database with its marker table's row count.
  explicit Environment(std::vector<std::pair<std::string, int>> databases)
      : databases_(std::move(databases)) {}

  void SetUp() override {
    if (!rig_.start(error_)) return;
    for (const auto& [name, rows] : databases_) {
      if (rig_.create_database(name, rows)) continue;
      error_ = "cannot create database " + name;
      rig_.stop();
      return;
    }
    running_ = true;
  }
  void TearDown() override {
    if (running_) rig_.stop();
    running_ = false;
  }

  Rig* rig() { return running_ ? &rig_ : nullptr; }
  const std::string& error() const { return error_; }

 private:
  std::vector<std::pair<std::string, int>> databases_;
  Rig rig_;
  std::string error_;
  bool running_ = false;
};

}  // namespace rig
