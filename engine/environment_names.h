// The environment variables the program reads, each named once: the modes that turn
// the executable into a diagnostic or into ssh's askpass program, the data folder's
// redirection, and the live tests' inputs. A variable set to an empty value counts
// as set.
#pragma once

namespace rv::env {

// The modes, in the order they are tried; the first one set runs and ends the process.
inline constexpr char askpass[] = "QEL_VXQBK_ASKPASS";  // the password file to reply with
inline constexpr char live_ssh[] = "QEL_VXQBK_SSH";     // user@host[:port]
inline constexpr char selftest[] = "QEL_VXQBK_SELFTEST";
inline constexpr char live_panel[] = "QEL_VXQBK_LIVE";  // the panel address
inline constexpr char uitest[] = "QEL_VXQBK_UITEST";
inline constexpr char shot[] = "QEL_VXQBK_SHOT";  // the screenshots' folder

// Set by a build that hands its start over to the other one, and removed by the start
// that finds it: that start keeps to its own language.
inline constexpr char handed_over[] = "QEL_VXQBK_HANDED_OVER";

// The data folder, when set; the program is then sandboxed.
inline constexpr char config[] = "QEL_VXQBK_CONFIG";

// The live tests' inputs.
inline constexpr char token[] = "QEL_VXQBK_TOKEN";        // the panel token
inline constexpr char out[] = "QEL_VXQBK_OUT";            // the backup folder
inline constexpr char fresh[] = "QEL_VXQBK_FRESH";        // ask the panel for new backups
inline constexpr char instance[] = "QEL_VXQBK_INSTANCE";  // only this instance or database
inline constexpr char ssh_key[] = "QEL_VXQBK_SSH_KEY";    // the server's key file
inline constexpr char ssh_pass[] = "QEL_VXQBK_SSH_PASS";  // the server's password

// Where the outside programs are found; what they know is asked once per value.
inline constexpr char search_path[] = "PATH";

}  // namespace rv::env
