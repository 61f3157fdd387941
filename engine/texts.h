// Every user-visible text of the program, one table per build language. The engine
// compiles once; each executable (and each test binary) links either texts_es.cpp
// or texts_en.cpp, which fill this table.
//
// Each area keeps its texts in its own block, in the same order in this header and in
// both table files.
#pragma once

#include <string>

namespace rv {

struct Texts {
  // --- the build -------------------------------------------------------------
  std::string lang;                  // "es" or "en"
  char decimal_separator = '.';      // shown in sizes and numbers for people
  std::string backup_folder_word;    // the default backup folder under Documents
  std::string sibling_executable;    // the other build's executable name

  // --- text functions, display texts ----------------------------------------

  // --- files, settings, schedule, retention ---------------------------------

  // --- curl transport, panel client, panel job -------------------------------

  // --- ssh client, database listing, dump job, ssh errors ---------------------

  // --- forms, designer window, start-up -------------------------------------
};

// The table of the build this binary was linked with.
const Texts& texts();

}  // namespace rv
