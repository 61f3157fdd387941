#include "engine/ssh/ssh.h"

#include <fcntl.h>
#include <unistd.h>

#include "engine/environment_names.h"
#include "engine/panel/curl.h"
#include "engine/store/files.h"
#include "engine/store/secrets.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "platform/process.h"

namespace rv {
namespace {

constexpr size_t kErrLimit = 65536;

void add_option(std::vector<std::string>& args, const std::string& option) {
  args.push_back("-o");
  args.push_back(option);
}

// A file for the child's output: created or emptied; readable by others while written.
int open_output(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

}  // namespace

std::vector<std::string> ssh_args(const Server& server, const std::string& command) {
  std::vector<std::string> args = {"-p", std::to_string(server.port)};
  add_option(args, "ConnectTimeout=15");
  add_option(args, "ServerAliveInterval=30");
  add_option(args, "ServerAliveCountMax=4");
  add_option(args, "StrictHostKeyChecking=accept-new");
  add_option(args, "UserKnownHostsFile=\"" + join_path(data_folder(), "known_hosts") + "\"");
  add_option(args, "LogLevel=ERROR");
  if (server.use_password) {
    add_option(args, "PreferredAuthentications=password,keyboard-interactive");
    add_option(args, "PubkeyAuthentication=no");
    add_option(args, "NumberOfPasswordPrompts=1");
  } else {
    add_option(args, "BatchMode=yes");
    const std::string key = trim(server.key_file);
    if (!key.empty()) {
      args.push_back("-i");
      args.push_back(key);
      add_option(args, "IdentitiesOnly=yes");
    }
  }
  args.push_back("--");
  args.push_back(server.user + "@" + server.host);
  args.push_back(command);
  return args;
}

std::wstring quote_arg(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"')
      out.append(backslashes * 2 + 1, L'\\');
    else
      out.append(backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

std::string ssh_program() { return "ssh"; }

SshResult run_ssh(const Server& server, const std::string& command,
                  const std::string& output_path) {
  SshResult result;
  const std::string folder = data_folder();
  create_folders(folder);
  const int32_t n = temp_counter().fetch_add(1);
  const std::string stem =
      join_path(folder, "ssh-" + std::to_string(now()) + "-" + std::to_string(n));
  const std::string err_path = stem + ".err";
  const std::string pw_path = stem + ".pw";

  platform::ChildSpec spec;
  if (server.use_password) {
    if (!write_protected_file(pw_path, server.password + "\n")) {
      remove_file(pw_path);
      result.err = format(texts().job_folder_unwritable, {folder});
      return result;
    }
    spec.own_env = true;
    spec.env = platform::environment();
    platform::set_env_entry(spec.env, "SSH_ASKPASS", exe_path());
    platform::set_env_entry(spec.env, "SSH_ASKPASS_REQUIRE", "force");
    platform::set_env_entry(spec.env, "DISPLAY", ":0");
    platform::set_env_entry(spec.env, env::askpass, pw_path);
  }

  spec.argv.push_back(ssh_program());
  for (auto& arg : ssh_args(server, command)) spec.argv.push_back(std::move(arg));

  int pipe_fds[2] = {-1, -1};
  int out_fd = -1;
  if (output_path.empty()) {
    if (platform::open_pipe(pipe_fds)) out_fd = pipe_fds[1];
  } else {
    out_fd = open_output(output_path);
  }
  const int err_fd = open_output(err_path);

  long pid = -1;
  if (out_fd >= 0 && err_fd >= 0) {
    spec.out = out_fd;
    spec.err = err_fd;
    pid = platform::start_child(spec);
  }
  // The child holds its own copies; the write end must go here for end-of-file.
  if (out_fd >= 0) ::close(out_fd);
  if (err_fd >= 0) ::close(err_fd);

  if (pid > 0) {
    if (pipe_fds[0] >= 0) platform::read_all(pipe_fds[0], result.out);
    const int code = platform::wait_child(pid);
    result.exit_code = code < 0 ? 255 : code;
  }
  if (pipe_fds[0] >= 0) ::close(pipe_fds[0]);

  std::string err;
  if (read_file(err_path, err, kErrLimit)) {
    if (err.size() > kErrLimit) err.resize(kErrLimit);
    result.err = err;
  }
  remove_file(err_path);
  if (server.use_password) remove_file(pw_path);
  return result;
}

int32_t askpass_reply(const std::string& path) {
  std::string text = read_protected_file(path);
  if (!ends_with(text, "\n")) text += "\n";
  platform::write_all(STDOUT_FILENO, text.data(), text.size());
  return 0;
}

std::string shell_quote(const std::string& text) {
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
