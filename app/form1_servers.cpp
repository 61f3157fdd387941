// The SSH servers dialog: adding, editing, testing and removing the Linux servers whose
// databases are backed up. Every change is saved at once; a password lives only in the
// server's secret and in the copy handed to a listing's thread.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/fl_ask.H>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "app/form1.h"
#include "engine/ssh/known_hosts.h"
#include "engine/ssh/ssh.h"
#include "engine/store/files.h"
#include "engine/store/secrets.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "forms/message_text.h"
#include "platform/paths.h"

namespace {

// Indexed by Tone, so the order here must match the enum's values.
const Fl_Color status_colors[3] = {fl_rgb_color(0x4b, 0x55, 0x63),   // neutral
                                   fl_rgb_color(0xb9, 0x1c, 0x1c),   // error
                                   fl_rgb_color(0x15, 0x80, 0x3d)};  // success
enum Tone { neutral = 0, error = 1, success = 2 };

// Top, left, inside, wrapped.
const Fl_Align top_left_wrapped = FL_ALIGN_TOP | FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP;

// FLTK reads "@" in a label as the start of a symbol and drops what follows; doubled it
// draws as itself, so an address or a database name shows whole.
std::string label_text(const std::string& text) {
  // For example, "root@db" becomes "root@@db".
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '@') out += '@';
  }
  return out;
}

// A browser line is read for formatting codes from its first "@" on; "@." ends them.
std::string browser_line(const std::string& text) {
  // Only a leading "@" needs the prefix: "@home" becomes "@.@home", while "root@db" passes
  // unchanged.
  return text.empty() || text[0] != '@' ? text : "@." + text;
}

// The port as atoi reads it: blanks, a sign, digits; no digits give 0. Held within a
// range past the valid ports, so a long number is refused rather than wrapped.
int64_t port_number(const char* text) {
  const char* p = text ? text : "";
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t n = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    // Capped at each digit, so n * 10 cannot overflow: "99999999999" stays at 1000000. Reading
    // stops at the first other character, so "22x" gives 22.
    n = std::min<int64_t>(n * 10 + (*p++ - '0'), 1000000);
  }
  return negative ? -n : n;
}

// Only the blank counts as a blank here; a leading "-" would read as an ssh option.
bool unusable_name(const std::string& text) {
  // The callers trim the text first, so a blank found here lies inside the name.
  return text.empty() || text.find(' ') != std::string::npos || text[0] == '-';
}

// FLTK callbacks are plain functions. Taking the method as a template argument makes one such
// function for each method, with no user data needed.
template <void (Form1::*action)()>
void call_on_main_form(Fl_Widget*, void*) {
  if (main_form) (main_form->*action)();
}

void on_server_select(Fl_Widget*, void*) {
  // Browser lines count from 1 and 0 means no line, so a click on empty space gives -1, the blank
  // form for a new server.
  if (main_form) main_form->select_server(main_form->server_list->value() - 1);
}

void on_server_new(Fl_Widget*, void*) {
  if (main_form) main_form->select_server(-1);
}

void on_servers_close(Fl_Widget*, void*) {
  // Hidden, not destroyed: build_servers_dialog() makes the window once, and later openings use
  // the same widgets.
  if (main_form && main_form->servers_window) main_form->servers_window->hide();
}

// FLTK keeps the label's pointer and does not copy the text, so the string passed in must outlive
// the button. The button joins whichever group is current.
Fl_Button* dialog_button(int x, int y, int w, int h, const std::string& label, Fl_Callback* cb) {
  Fl_Button* b = new Fl_Button(x, y, w, h, label.c_str());
  b->callback(cb);
  return b;
}

}  // namespace

// Builds the window on the first call and returns at once on later ones. The other methods of the
// dialog test servers_window first, since they may run before it exists.
void Form1::build_servers_dialog() {
  if (servers_window) return;
  const rv::Texts& t = rv::texts();
  // A window made while another group is open would become that group's child.
  Fl_Group* const outer = Fl_Group::current();
  Fl_Group::current(nullptr);
  servers_window = new Fl_Double_Window(780, 470, t.servers_title.c_str());
  servers_window->color(fl_rgb_color(0xf4, 0xf6, 0xf9));
  servers_window->set_modal();

  Fl_Box* intro = new Fl_Box(16, 10, 748, 46, t.servers_intro.c_str());
  intro->labelsize(12);
  intro->labelcolor(status_colors[neutral]);
  intro->align(top_left_wrapped);

  server_list = new Fl_Hold_Browser(16, 64, 250, 334);
  server_list->callback(on_server_select);
  server_name_input = new Fl_Input(410, 64, 354, 28, t.servers_name.c_str());
  server_host_input = new Fl_Input(410, 98, 354, 28, t.servers_host.c_str());
  server_port_input = new Fl_Int_Input(410, 132, 90, 28, t.servers_port.c_str());
  server_user_input = new Fl_Input(410, 166, 354, 28, t.servers_user.c_str());
  server_auth_choice = new Fl_Choice(410, 200, 354, 28, t.servers_login.c_str());
  // The long form of add: the short one would split an item's text at "|".
  server_auth_choice->add(t.servers_login_key.c_str(), 0, nullptr, nullptr, 0);
  server_auth_choice->add(t.servers_login_password.c_str(), 0, nullptr, nullptr, 0);
  // Position 0 is the key file and 1 the password. The other methods compare with 1, so the order
  // of the two items matters.
  server_auth_choice->value(0);
  server_auth_choice->callback(call_on_main_form<&Form1::auth_choice_change>);
  server_key_input = new Fl_Input(410, 234, 254, 28, t.servers_key_file.c_str());
  server_key_input->tooltip(t.servers_key_tip.c_str());
  key_choose_button = dialog_button(672, 234, 92, 28, t.servers_choose_key,
                                    call_on_main_form<&Form1::choose_key_file>);
  // Lies over the key input and its button: 254 + 8 + 92 is the same 354 wide.
  // auth_choice_change() shows one or the other.
  server_password_input = new Fl_Secret_Input(410, 234, 354, 28, t.servers_password.c_str());
  server_password_input->hide();
  server_status = new Fl_Box(282, 274, 482, 120);
  server_status->labelsize(13);
  server_status->align(top_left_wrapped);
  server_status->labelcolor(status_colors[neutral]);

  dialog_button(16, 418, 120, 32, t.servers_new, on_server_new);
  server_remove_button =
      dialog_button(146, 418, 120, 32, t.servers_remove, call_on_main_form<&Form1::remove_server>);
  dialog_button(410, 418, 170, 32, t.servers_test, call_on_main_form<&Form1::test_server>);
  Fl_Button* save =
      dialog_button(590, 418, 90, 32, t.servers_save, call_on_main_form<&Form1::save_server>);
  save->color(fl_rgb_color(0x25, 0x63, 0xeb));
  save->labelcolor(FL_WHITE);
  save->labelfont(FL_HELVETICA_BOLD);
  dialog_button(690, 418, 74, 32, t.servers_close, on_servers_close);

  servers_window->end();
  // Puts back the group that was open before, so widgets made later go where their builder
  // expects.
  Fl_Group::current(outer);
}

void Form1::open_servers_dialog() {
  build_servers_dialog();
  // Filled before selecting, because filling clears the browser and marks a line from the
  // selection as it stood.
  fill_server_list();
  if (selected_server >= 0) {
    select_server(selected_server);
  } else {
    select_server(settings.servers.empty() ? -1 : 0);
  }
  servers_window->show();
}

void Form1::fill_server_list() {
  if (!server_list) return;
  server_list->clear();
  for (const rv::Server& s : settings.servers)
    server_list->add(browser_line(s.name + "  —  " + rv::server_address(s)).c_str());
  // Clearing the browser lost its highlight; positions count from 0 and lines from 1.
  if (server_selected()) server_list->select(selected_server + 1);
}

// Shows one server in the inputs. A position outside the list, -1 included, means a new server:
// the inputs get the defaults of an empty record and Remove is switched off.
void Form1::select_server(int32_t i) {
  if (!servers_window) return;
  const rv::Texts& t = rv::texts();
  const bool valid = i >= 0 && i < static_cast<int32_t>(settings.servers.size());
  selected_server = valid ? i : -1;
  const rv::Server shown = valid ? settings.servers[size_t(i)] : rv::Server();
  server_name_input->value(shown.name.c_str());
  server_host_input->value(shown.host.c_str());
  server_port_input->value(std::to_string(shown.port).c_str());
  server_user_input->value(shown.user.c_str());
  server_key_input->value(shown.key_file.c_str());
  // A stored password is never shown.
  server_password_input->value("");
  server_auth_choice->value(shown.use_password ? 1 : 0);
  if (valid) {
    server_remove_button->activate();
  } else {
    server_remove_button->deactivate();
    server_list->deselect();
  }
  // Setting a choice from code does not run its callback, so the inputs are switched by hand.
  auth_choice_change();
  // A server with password login gets the hint about the kept password, since its password input
  // is blank even when one is stored.
  if (valid && shown.use_password) {
    set_server_status(t.servers_keep_password, neutral);
  } else if (settings.servers.empty()) {
    set_server_status(t.servers_none, neutral);
  } else {
    set_server_status("", neutral);
  }
}

void Form1::auth_choice_change() {
  if (!servers_window) return;
  if (server_auth_choice->value() == 1) {
    server_key_input->hide();
    key_choose_button->hide();
    server_password_input->show();
  } else {
    server_key_input->show();
    key_choose_button->show();
    server_password_input->hide();
  }
  // The two layouts share the same place, so the window is redrawn to clear what was hidden.
  servers_window->redraw();
}

void Form1::choose_key_file() {
  if (!servers_window) return;
  Fl_Native_File_Chooser chooser;
  chooser.type(Fl_Native_File_Chooser::BROWSE_FILE);
  chooser.title(rv::texts().servers_key_file.c_str());
  const std::string ssh_folder = rv::join_path(rv::platform::profile_folder(), ".ssh");
  if (rv::file_exists(ssh_folder)) chooser.directory(ssh_folder.c_str());
  // Anything but 0 means the person cancelled or the chooser failed; the path already in the input
  // then stays.
  if (chooser.show() != 0) return;
  const char* picked = chooser.filename();
  if (picked && *picked) server_key_input->value(picked);
}

// Fills the record from the inputs and returns the problem to show, or an empty text when it is
// usable. After a problem the record is only partly filled, so callers drop it.
std::string Form1::read_server_fields(rv::Server& server) {
  const rv::Texts& t = rv::texts();
  server.host = rv::trim(server_host_input->value());
  server.name = rv::one_line(server_name_input->value());
  // A server without a name is listed under its host, which is why the host is read first.
  if (server.name.empty()) server.name = server.host;
  server.user = rv::trim(server_user_input->value());
  server.key_file = rv::trim(server_key_input->value());
  server.use_password = server_auth_choice->value() == 1;
  const int64_t port = port_number(server_port_input->value());
  if (unusable_name(server.host)) return t.servers_host_missing;
  // Checked on the wide value before narrowing: "70000" and "-5" are refused, as is an empty
  // input, which reads as 0.
  if (port < 1 || port > 65535) return t.servers_port_range;
  server.port = static_cast<int32_t>(port);
  if (unusable_name(server.user)) return t.servers_user_missing;
  // Not trimmed, unlike the other fields, since blanks can be part of a password.
  server.password = server_password_input->value();
  if (!server.use_password || !server.password.empty()) return "";
  // A blank password input on a server that already logs in by password means "keep the stored
  // one", so it is fetched from the secret. A server switched over from a key has none to keep and
  // must have one typed.
  if (server_selected()) {
    const rv::Server& stored = settings.servers[size_t(selected_server)];
    if (stored.use_password) {
      server.password = rv::read_secret(rv::server_secret_name(stored.id));
      if (!server.password.empty()) return "";
    }
  }
  return t.servers_password_missing;
}

void Form1::save_server() {
  if (!servers_window) return;
  const rv::Texts& t = rv::texts();
  rv::Server read;
  const std::string problem = read_server_fields(read);
  if (!problem.empty()) {
    set_server_status(problem, error);
    return;
  }
  const char* typed_text = server_password_input->value();
  const bool typed = typed_text && *typed_text;
  std::vector<rv::Server>& servers = settings.servers;
  // The address the server had before this save, when the save moves it elsewhere.
  std::optional<rv::Server> moved;
  if (!server_selected()) {
    int32_t greatest = 0;
    for (const rv::Server& s : servers) greatest = std::max(greatest, s.id);
    read.id = std::max(1, greatest + 1);
    servers.push_back(read);
    selected_server = static_cast<int32_t>(servers.size()) - 1;
  } else {
    const rv::Server before = servers[size_t(selected_server)];
    if (!rv::same_address(before, read)) moved = before;
    read.id = before.id;
    servers[size_t(selected_server)] = read;
  }
  if (live) {
    const std::string secret = rv::server_secret_name(read.id);
    if (!read.use_password) {
      rv::delete_secret(secret);
    } else if (typed) {
      rv::write_secret(secret, read.password);
    }
  }
  // The old address's key would refuse a server added there later.
  if (moved) forget_keys_later(*moved);
  servers[size_t(selected_server)].password.clear();
  rebuild_rows();
  const bool saved = save_settings();
  fill_server_list();
  // The saved server is the one selected now, so it can be removed.
  server_remove_button->activate();
  server_password_input->value("");
  if (saved) {
    set_server_status(rv::format(t.servers_saved, {read.name}), success);
  } else {
    set_server_status(save_failure, error);
  }
  if (live) {
    ++pending;
    connecting = true;
    // The copy carries the password, so the thread never waits on the secret's file.
    fetch_server(read, rv::listing);
  }
  refresh();
}

// Tests what is in the inputs, saved or not, and leaves the settings unchanged. The answer comes
// back as an event that apply_result() hands to apply_test().
void Form1::test_server() {
  if (!servers_window) return;
  rv::Server server;
  const std::string problem = read_server_fields(server);
  if (!problem.empty()) {
    set_server_status(problem, error);
    return;
  }
  // A server not saved yet is tested under an id no saved one is given first.
  server.id = server_selected() ? settings.servers[size_t(selected_server)].id : 999;
  set_server_status(rv::format(rv::texts().servers_testing, {rv::server_address(server)}), neutral);
  if (live) fetch_server(server, rv::test);
}

// A text in the event is the error to show; without one, the rows are the databases found.
void Form1::apply_test(const rv::Ev& ev) {
  const rv::Texts& t = rv::texts();
  std::string text = ev.text;
  if (text.empty() && ev.rows.empty()) {
    text = t.servers_connected_empty;
  } else if (text.empty()) {
    std::string names;
    // At most five names are shown while the count stays whole: seven databases give "7", five
    // names and an ellipsis.
    for (size_t i = 0; i < ev.rows.size() && i < 5; ++i) names += (i ? ", " : "") + ev.rows[i].name;
    if (ev.rows.size() > 5) names += ", …";
    text = rv::format(t.servers_connected, {std::to_string(ev.rows.size()), names});
  }
  if (servers_window) set_server_status(text, ev.text.empty() ? success : error);
}

void Form1::remove_server() {
  if (!servers_window) return;
  if (!server_selected()) return;
  const rv::Texts& t = rv::texts();
  const rv::Server gone = settings.servers[size_t(selected_server)];
  if (live) {
    const std::string question = rv::format(t.servers_remove_ask, {gone.name});
    if (fl_choice("%s", t.servers_no.c_str(), t.servers_yes.c_str(), nullptr,
                  label_text(qel::message_text(question)).c_str()) != 1)
      return;
  }
  settings.servers.erase(settings.servers.begin() + selected_server);
  if (live) rv::delete_secret(rv::server_secret_name(gone.id));
  // A reinstalled server is removed and added again: its old key must not refuse it.
  forget_keys_later(gone);
  rebuild_rows();
  const bool saved = save_settings();
  fill_server_list();
  select_server(-1);
  // Not stored: the server comes back at the next start.
  if (!saved) set_server_status(save_failure, error);
  refresh();
}

// Both ends are checked, since the position can outlast the entry it was set for.
bool Form1::server_selected() const {
  return selected_server >= 0 && selected_server < static_cast<int32_t>(settings.servers.size());
}

void Form1::set_server_status(const std::string& text, int tone) {
  if (!server_status) return;
  // Copied, as the doubled text is a temporary that is gone after this line. The tone below
  // indexes the colour table unchecked, so it must be 0 to 2.
  server_status->copy_label(label_text(text).c_str());
  server_status->labelcolor(status_colors[tone]);
  server_status->redraw();
  // The box draws no background of its own: the window behind it clears the old text.
  if (servers_window) servers_window->redraw();
}
