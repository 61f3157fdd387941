// The Spanish build's texts.
#include "engine/texts.h"

namespace rv {
namespace {

Texts make() {
  Texts t;
  // --- the build -------------------------------------------------------------
  t.lang = "es";
  t.decimal_separator = ',';
  t.backup_folder_word = "Respaldos Vantory";
  t.sibling_executable = "Tidewell-en";

  // --- text functions, display texts ----------------------------------------

  // --- files, settings, schedule, retention ---------------------------------

  // --- curl transport, panel client, panel job -------------------------------

  // --- ssh client, database listing, dump job, ssh errors ---------------------

  // --- forms, designer window, start-up -------------------------------------
  return t;
}

}  // namespace

const Texts& texts() {
  static const Texts table = make();
  return table;
}

}  // namespace rv
