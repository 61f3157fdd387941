// The main window driven in-process: a sandboxed data folder and home, settings.tsv
// written by the test, then the window built and its Load event fired (not shown).
#pragma once

#include <gtest/gtest.h>  // first: X11 headers pulled in below define None and Bool

#include <cstdio>
#include <string>

#include "app/form1.h"
#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"
#include "ui/x_support.h"

class Form1Test : public ::testing::Test {
 protected:
  void SetUp() override { uitest::ensure_display(); }
  void TearDown() override {
    delete form;
    main_form = nullptr;
  }

  // Writes settings.tsv (none when empty), builds the window and fires its Load event.
  // Not live: nothing is written, no thread starts, the history stays in memory.
  Form1& open(const std::string& settings_tsv = "", bool live = false) {
    if (settings_tsv.empty()) {
      std::remove(data.file("settings.tsv").c_str());
    } else {
      write_text(data.file("settings.tsv"), settings_tsv);
    }
    form = new Form1();
    form->live = live;
    form->form_create();
    return *form;
  }

  std::string saved_settings() const { return read_text(data.file("settings.tsv")); }

  TempFolder data{"data"};
  TempFolder home{"home"};
  ScopedEnv config{"QEL_VXQBK_CONFIG", data.path()};
  ScopedEnv profile{"USERPROFILE", home.path()};
  Form1* form = nullptr;
};

// An "inst" line of settings.tsv: a row with its name, marked or not, of a server (0 for
// the panel).
inline std::string inst_line(int id, const std::string& name, bool marked, int server_id = 0) {
  return "inst\t" + std::to_string(id) + "\t" + name + "\t\t\t" + (marked ? "1" : "0") +
         "\t0\t\t\t0\t0\t\t\t0\t0\t" + std::to_string(server_id) + "\n";
}

// A "server" line: id, name, host, port, user, password flag, key file.
inline std::string server_line(int id, const std::string& name, const std::string& host,
                               int port = 22, const std::string& user = "root") {
  return "server\t" + std::to_string(id) + "\t" + name + "\t" + host + "\t" +
         std::to_string(port) + "\t" + user + "\t0\t\n";
}
