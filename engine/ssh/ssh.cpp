#include "engine/ssh/ssh.h"

#include "engine/child_environment.h"
#include "engine/environment_names.h"
#include "engine/ssh/ssh_options.h"
#include "engine/store/data_names.h"
#include "engine/store/files.h"
#include "engine/store/secrets.h"
#include "engine/store/temp_counter.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace rv {
namespace {

void add_option(std::vector<std::string>& args, const std::string& option) {
  args.push_back("-o");
  args.push_back(option);
}

// For the options newer than clients still in use: an ssh that lacks one would stop at
// it, and the user's configuration cannot set it there either.
void add_known_option(std::vector<std::string>& args, const std::string& option) {
  if (ssh_knows(option)) add_option(args, option);
}

// ssh expands "%" tokens in file options; a path is meant as written.
std::string without_tokens(const std::string& path) {
  // Doubling makes ssh read the sign literally: "/k/50%" goes out as "/k/50%%".
  std::string out;
  for (char c : path) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// The folder a file path lies in.
std::string folder_part(const std::string& path) {
  const size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? "." : path.substr(0, at);
}

}  // namespace

std::vector<std::string> ssh_args(const Server& server, const std::string& command) {
  std::vector<std::string> args = {"-p", std::to_string(server.port)};
  add_option(args, "ConnectTimeout=15");
  add_option(args, "ServerAliveInterval=30");
  add_option(args, "ServerAliveCountMax=4");
  add_option(args, "StrictHostKeyChecking=accept-new");
  add_option(args, "UserKnownHostsFile=\"" +
                         without_tokens(join_path(data_folder(), "known_hosts")) + "\"");
  add_option(args, "LogLevel=ERROR");
  // A LogVerbose there would print ssh's debug lines whatever the level: the server's own
  // words would drown, and a long dump would pass the limit of standard error.
  add_known_option(args, "LogVerbose=none");
  // The command line goes before the user's ssh configuration: a "RequestTTY" there
  // would start the remote tools' pager and change the dump's line ends.
  args.push_back("-T");
  // Nor may it share a connection: a master the user opened would skip the login and
  // the host key check, and one this ssh became would outlive the program.
  add_option(args, "ControlMaster=no");
  add_option(args, "ControlPath=none");
  // The user's configuration may choose the route, never what this ssh does: nothing
  // forwarded (a busy port would fail the backup; the server would get the user's display
  // or agent), no other command here or there, no going to the background, nothing put in
  // the agent, and host keys checked and recorded only as above.
  add_option(args, "ClearAllForwardings=yes");
  add_option(args, "Tunnel=no");
  add_known_option(args, "SessionType=default");
  add_known_option(args, "ForkAfterAuthentication=no");
  for (const char* option :
       {"RemoteCommand=none", "PermitLocalCommand=no", "ForwardX11=no", "ForwardAgent=no",
        "AddKeysToAgent=no", "NoHostAuthenticationForLocalhost=no", "UpdateHostKeys=no"})
    add_option(args, option);
  // Nor how it logs in: a BatchMode or PreferredAuthentications there would refuse the
  // right password or key. A key login keeps ssh's own order of the methods that never
  // ask (a Kerberos ticket, the host's key), less the two that do.
  if (server.use_password) {
    add_option(args, "BatchMode=no");
    add_option(args, "PasswordAuthentication=yes");
    add_option(args, "KbdInteractiveAuthentication=yes");
    add_option(args, "PreferredAuthentications=password,keyboard-interactive");
    add_option(args, "PubkeyAuthentication=no");
    add_option(args, "NumberOfPasswordPrompts=1");
  } else {
    add_option(args, "BatchMode=yes");
    add_option(args, "PubkeyAuthentication=yes");
    add_option(args, "PreferredAuthentications=gssapi-with-mic,hostbased,publickey");
    const std::string key = trim(server.key_file);
    if (!key.empty()) {
      // ssh expands "%" tokens in a key's path too, but "-i" looks for the file at the
      // path as written first: a path holding "%" goes as the option instead, doubled.
      if (key.find('%') == std::string::npos) {
        args.push_back("-i");
        args.push_back(key);
      } else {
        add_option(args, "IdentityFile=\"" + without_tokens(key) + "\"");
      }
      add_option(args, "IdentitiesOnly=yes");
    }
  }
  args.push_back("--");
  args.push_back(server.user + "@" + server.host);
  args.push_back(command);
  return args;
}

std::string ssh_program() { return "ssh"; }

SshResult run_ssh(const Server& server, const std::string& command,
                  const std::string& output_path) {
  SshResult result;
  const std::string folder = data_folder();
  create_folders(folder);
  // Two runs started within the same second still get different file names.
  const int32_t n = temp_counter().fetch_add(1);
  const std::string pw_path =
      join_path(folder, "ssh-" + std::to_string(now()) + "-" + std::to_string(n) + ".pw");

  platform::Child ssh;
  // A password reaches ssh only through its askpass file, never in a variable.
  ssh.inherit_env = false;
  ssh.env = child_environment();
  if (server.use_password) {
    // On failure exit_code stays -1, but err is filled, which lets ssh_error_text tell this case
    // from an ssh program that could not be started.
    if (!write_protected_file(pw_path, server.password + "\n")) {
      remove_file(pw_path);
      result.err = format(texts().job_folder_unwritable, {folder});
      return result;
    }
    platform::set_env_entry(ssh.env, "SSH_ASKPASS", exe_path());
    // Makes ssh use askpass even when a terminal is attached. Releases that do not know this
    // variable look for DISPLAY instead, hence the next entry.
    platform::set_env_entry(ssh.env, "SSH_ASKPASS_REQUIRE", "force");
    platform::set_env_entry(ssh.env, "DISPLAY", ":0");
    platform::set_env_entry(ssh.env, env::askpass, pw_path);
  }

  ssh.argv.push_back(ssh_program());
  for (auto& arg : ssh_args(server, command)) ssh.argv.push_back(std::move(arg));
  if (output_path.empty()) {
    ssh.out = platform::Output::capture;
    ssh.capture_limit = kSshOutputLimit;
  } else {
    ssh.out = platform::Output::file;
    ssh.out_path = output_path;
  }
  ssh.err = platform::Output::capture;
  ssh.err_limit = kSshErrorLimit;

  platform::ChildResult done = platform::run_child(ssh);
  if (done.started) {
    // A negative code would look like "not started", so it becomes 255.
    result.exit_code = done.exit_code < 0 ? 255 : done.exit_code;
    result.out = std::move(done.out);
    // The child's over_limit flag alone does not tell which stream ran over, so standard error is
    // ruled out first.
    result.out_over_limit = done.over_limit && !done.err_over_limit && output_path.empty();
    result.err = std::move(done.err);
    if (result.err.size() > kSshErrorKept) result.err.resize(kSshErrorKept);
  }
  // A path that was refused replaces whatever ssh printed: for "/b/x.sql" the message names "/b".
  if (!done.refused.empty())
    result.err = format(texts().job_folder_unwritable, {folder_part(done.refused)});
  // Needed even though askpass_reply deletes the file, since ssh may fail before it ever asks for
  // the password.
  if (server.use_password) remove_file(pw_path);
  return result;
}

int32_t askpass_reply(const std::string& path) {
  // A server may ask more than once in one login (password, then keyboard-interactive):
  // the file stays for every prompt, and run_ssh removes it when ssh has ended.
  std::string text = read_protected_file(path);
  if (!ends_with(text, "\n")) text += "\n";
  platform::write_standard_output(text);
  return 0;
}

int32_t remove_stale_ssh_files() {
  const std::string folder = data_folder();
  int32_t removed = 0;
  for (const std::string& name : platform::folder_entries(folder))
    if (is_ssh_temp_name(name) && remove_file(join_path(folder, name))) ++removed;
  return removed;
}

std::string shell_quote(const std::string& text) {
  // A POSIX shell treats nothing as special inside single quotes except the closing quote. Each
  // quote in the text therefore ends the string, adds an escaped quote and reopens it. Empty text
  // gives '', which still counts as an argument.
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

std::string server_address(const Server& server) {
  std::string out = server.user + "@" + server.host;
  if (server.port != 22) out += ":" + std::to_string(server.port);
  return out;
}

}  // namespace rv
