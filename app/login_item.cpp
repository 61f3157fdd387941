/*
 * Turns the start at login on and off by writing or removing one file, and tells whether it is on
 * by reading that file back; no other state is kept. When sandboxed() holds, the file is a
 * property list in the data folder, otherwise a desktop entry in the autostart folder. For an
 * entry the program path is quoted, then escaped as a string value; reading undoes the two in
 * reverse order.
 */
#include "app/login_item.h"

#include "engine/store/files.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "platform/command_line.h"
#include "platform/desktop.h"

namespace rv {
namespace {

const char* const entry_name = "velmora-vantory-backups.desktop";
const char* const agent_label = "com.velmorastudio.vantorybackups";
const char* const iconic = "-iconic";
// GLib-based sessions check that an entry's program exists before any %% is read as
// %, so they would skip an entry whose program path holds a "%". Such a path is
// handed to env instead, which every session finds and which starts it unchanged.
const char* const env_program = "/usr/bin/env";

// A Desktop Entry string value: backslash and control characters escaped.
std::string string_value(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Undoes string_value in one pass from the left, so a character already consumed is never read
// again: two backslashes and an n give a backslash and an n, not a line feed. A lone backslash at
// the end is kept.
std::string unescape_string_value(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char c = value[++i];
    switch (c) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default: out += '\\'; out += c;  // not a string escape: the quoting rule's own
    }
  }
  return out;
}

// The value of `key` in the [Desktop Entry] group; "" when absent.
std::string entry_value(const std::string& text, const std::string& key) {
  bool in_group = false;
  for (const std::string& raw : split(text, '\n')) {
    const std::string line = trim(raw);
    if (!line.empty() && line[0] == '[') {
      // Keys count only inside the main group: another group may have an Exec of its own. The
      // first match wins.
      in_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_group || line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq != std::string::npos && trim(line.substr(0, eq)) == key)
      return trim(line.substr(eq + 1));
  }
  return "";
}

}  // namespace

// Two layers, in this order: a backslash in the path is doubled by the quoting and doubled again
// by string_value, so one becomes four. A percent sign is doubled so that it is not read as a
// field code.
std::string desktop_exec_quote(const std::string& argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
    if (c == '%') quoted += '%';
  }
  quoted += '"';
  return string_value(quoted);
}

std::vector<std::string> desktop_exec_arguments(const std::string& value) {
  const std::string line = unescape_string_value(value);
  std::vector<std::string> out;
  std::string arg;
  // have marks that an argument has begun even while arg is empty, so that "" counts as an
  // argument.
  bool have = false, quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '\\' && i + 1 < line.size()) {
        arg += line[++i];
      } else if (c == '"') {
        // The closing quote does not end the argument; only a blank or the end of the line does,
        // so "a"b reads as ab.
        quoted = false;
      } else if (c == '%' && i + 1 < line.size() && line[i + 1] == '%') {
        arg += '%';
        ++i;
      } else {
        arg += c;
      }
      continue;
    }
    if (c == ' ' || c == '\t') {
      if (have) out.push_back(arg);
      arg.clear();
      have = false;
    } else if (c == '"') {
      quoted = have = true;
    } else if (c == '%' && i + 1 < line.size()) {
      if (line[++i] == '%') {
        arg += '%';
        have = true;
      }  // any other field code stands for files or URLs: none at login
    } else {
      arg += c;
      have = true;
    }
  }
  if (have) out.push_back(arg);
  return out;
}

std::string autostart_entry_path() {
  const std::string folder = platform::autostart_folder();
  return folder.empty() ? "" : join_path(folder, entry_name);
}

// For /opt/50%/app this gives /usr/bin/env "/opt/50%%/app" -iconic; a path without a percent sign
// comes first itself.
std::string exec_line(const std::string& exe) {
  const std::string start =
      exe.find('%') == std::string::npos ? "" : std::string(env_program) + " ";
  return start + desktop_exec_quote(exe) + " " + iconic;
}

std::string autostart_entry(const std::string& exe) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + string_value(texts().design_title) + "\n"
         "Exec=" + exec_line(exe) + "\n"
         "Terminal=false\n";
}

std::string xml_escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string login_plist_path() { return join_path(data_folder(), "login-item.plist"); }

// run_at_login compares this text whole, so after a change to its wording a file written earlier
// reads as off until it is written again.
std::string login_plist(const std::string& exe) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") +
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\"><dict>\n"
         "  <key>Label</key><string>" + agent_label + "</string>\n"
         "  <key>ProgramArguments</key><array><string>" + xml_escape(exe) +
         "</string><string>" + iconic + "</string></array>\n"
         "  <key>RunAtLoad</key><true/>\n"
         "</dict></plist>\n";
}

bool set_run_at_login(bool on) {
  const std::string path = sandboxed() ? login_plist_path() : autostart_entry_path();
  if (path.empty()) return false;
  if (!on) {
    remove_file(path);
    // Judged by what is left at the path, not by the removal's result: turning off what was
    // already off succeeds.
    return file_size(path) == -1;
  }
  const std::string exe = exe_path();
  if (exe.empty() || !create_parent_folders(path)) return false;
  return write_file(path, sandboxed() ? login_plist(exe) : autostart_entry(exe));
}

// On only when the file starts this very executable with the switch; an entry left from another
// path reads as off. An entry may otherwise have been edited, since only Hidden and Exec are
// looked at.
bool run_at_login() {
  const std::string exe = exe_path();
  std::string text;
  if (sandboxed()) return read_file(login_plist_path(), text) && text == login_plist(exe);
  const std::string path = autostart_entry_path();
  if (path.empty() || !read_file(path, text)) return false;
  if (entry_value(text, "Hidden") == "true") return false;  // the desktop's "off"
  const std::vector<std::string> args = desktop_exec_arguments(entry_value(text, "Exec"));
  // With env in front the program is argument 1. The size check below must come first, as an Exec
  // of env alone has no such element.
  const size_t program = !args.empty() && args[0] == env_program ? 1 : 0;
  return args.size() > program && args[program] == exe &&
         iconic_switch(std::vector<std::string>(args.begin() + program, args.end()));
}

// Starts at 1 because element 0 is the program itself; callers must pass it along.
bool iconic_switch(const std::vector<std::string>& arguments) {
  for (size_t i = 1; i < arguments.size(); ++i)
    if (arguments[i] == iconic) return true;
  return false;
}

std::vector<std::string> without_iconic(const std::vector<std::string>& arguments) {
  std::vector<std::string> kept;
  for (const std::string& argument : arguments)
    if (argument != iconic) kept.push_back(argument);
  return kept;
}

bool started_iconic() { return iconic_switch(platform::process_arguments()); }

}  // namespace rv
