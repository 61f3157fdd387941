// The SSH servers dialog driven through its widgets, in-process on an X display: the
// layout, the field checks in their order, ids, where passwords go, removal and the
// connection test's texts. Live cases reach only 127.0.0.1 at a port nobody answers.
#include "app/form1_fixture.h"
#include "app/servers_dialog_driver.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/fl_ask.H>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/store/files.h"
#include "engine/store/secrets.h"
#include "engine/text/text.h"
#include "support/build_language.h"
#include "ssh/support.h"
#include "support/free_port.h"
#include "support/read_only_folder.h"

namespace {

// Colours the status label takes together with its text: neutral for hints and a test in progress,
// error for a refused field or a failed connection, success for a save or a good connection. The
// cases check the colour beside the message, so a right text in the wrong colour still fails.
const Fl_Color kNeutral = fl_rgb_color(0x4b, 0x55, 0x63);
const Fl_Color kError = fl_rgb_color(0xb9, 0x1c, 0x1c);
const Fl_Color kSuccess = fl_rgb_color(0x15, 0x80, 0x3d);

// One message covers each way a host is refused: empty, only blanks, a blank inside or a leading
// "-". kUserMissing does the same for the user, so these texts alone don't tell which rule refused
// the value.
const std::string kHostMissing =
    es_en("Escriba la dirección del servidor", "Type the server address");
const std::string kPortRange = es_en("El puerto va de 1 a 65535", "The port goes from 1 to 65535");
const std::string kUserMissing = es_en("Escriba el usuario", "Type the user");
const std::string kPasswordMissing = es_en("Escriba la contraseña", "Type the password");
const std::string kNoServers = es_en("Sin servidores: rellene los datos y pulse Guardar.",
                                     "No servers: fill in the details and press Save.");
const std::string kKeepPassword = es_en("Deje la contraseña en blanco para mantener la guardada.",
                                        "Leave the password blank to keep the saved one.");

// The name expected here is the one stored, not the one typed: a server saved with the name left
// empty takes its host, so the text then reads "Saved: 10.1.2.3. …".
std::string saved_text(const std::string& name) {
  return rv::format(es_en("Guardado: {0}. Sus bases de datos aparecen en la lista.",
                          "Saved: {0}. Its databases appear in the list."),
                    {name});
}

// A password server's line of settings.tsv.
std::string password_server_line(int id, const std::string& name, const std::string& host, int port,
                                 const std::string& user) {
  // The "1" marks password login (a key server has "0" there) and the last field stays empty, as
  // no password is written to this file. Id 4, "dos", "::1", 2222, "deploy" gives "server", 4,
  // dos, ::1, 2222, deploy, 1 and an empty field, parted by tabs.
  return "server\t" + std::to_string(id) + "\t" + name + "\t" + host + "\t" + std::to_string(port) +
         "\t" + user + "\t1\t\n";
}

void press_save(Form1& f) { press(f, es_en("Guardar", "Save")); }
void press_test(Form1& f) { press(f, es_en("Probar la conexión", "Test the connection")); }

void click_line(Form1& f, int line) {
  f.server_list->select(line);
  f.server_list->do_callback();
}

std::vector<std::string> list_lines(const Form1& f) {
  std::vector<std::string> lines;
  for (int i = 1; i <= f.server_list->size(); ++i) lines.push_back(f.server_list->text(i));
  return lines;
}

// An event of the connection test with these database rows.
rv::Ev test_event(const std::vector<std::string>& names, const std::string& text = "") {
  // The event always names server 1. In the result cases an empty text means success, with the row
  // names giving the list shown, while a text that isn't empty is the failure message and is shown
  // as it stands.
  rv::Ev ev;
  ev.kind = rv::test;
  ev.server_id = 1;
  ev.text = text;
  for (const std::string& n : names) {
    rv::Row row;
    row.name = n;
    row.server_id = 1;
    ev.rows.push_back(row);
  }
  return ev;
}

// The file chooser, driven from a timeout while it waits: what its file name field held
// when it came up, then a file name typed and OK pressed, or Cancel.
struct ChooserDriver {
  std::string shown_at;
  std::string pick;  // empty: Cancel
  // Set only after the OK or Cancel callback has run, so a test can tell a chooser that was driven
  // from one that never opened.
  bool done = false;
};
ChooserDriver g_chooser;

// Depth-first search in child order that returns the first match, or null. The cast also accepts
// subclasses, so asking for Fl_Button can find an Fl_Return_Button; the predicate narrows that
// down. Visibility is checked on the widget itself, not on the groups around it.
template <class W>
W* find_in(
    Fl_Group* group, const std::function<bool(W*)>& want = [](W*) { return true; }) {
  for (int i = 0; i < group->children(); ++i) {
    Fl_Widget* c = group->child(i);
    if (W* w = dynamic_cast<W*>(c); w && w->visible() && want(w)) return w;
    if (Fl_Group* inner = c->as_group())
      if (W* w = find_in<W>(inner, want)) return w;
  }
  return nullptr;
}

// Runs inside the chooser's own event loop, for the same reason as answer_question. The chooser is
// known by its contents: the first shown window, other than the form's two, that holds a file name
// input. A button not found breaks out of the loop, so the whole search is repeated at the next
// timeout.
void drive_chooser(void*) {
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
    if (w == main_form->servers_window || w == main_form) continue;
    Fl_File_Input* name = find_in<Fl_File_Input>(w);
    if (!name) continue;
    // Read before anything is typed, as the pick would overwrite the starting folder the test
    // wants to see.
    g_chooser.shown_at = name->value();
    if (g_chooser.pick.empty()) {
      // fl_cancel is the label FLTK itself gives its Cancel buttons, so comparing with it holds in
      // either build language. OK is found by its type instead, being a return button.
      Fl_Button* cancel = find_in<Fl_Button>(
          w, [](Fl_Button* b) { return b->label() && std::string(b->label()) == fl_cancel; });
      if (!cancel) break;
      cancel->do_callback();
    } else {
      name->value(g_chooser.pick.c_str());
      Fl_Return_Button* ok = find_in<Fl_Return_Button>(w);
      if (!ok) break;
      ok->do_callback();
    }
    g_chooser.done = true;
    return;
  }
  Fl::repeat_timeout(0.05, drive_chooser);
}

class ServersDialog : public Form1Test {
 protected:
  // A live case's listings and tests end quickly (nobody answers at the port); their
  // events are taken off FLTK's queue with no window to apply them, so that none
  // reaches the next case's window.
  void TearDown() override {
    const bool drain = form && form->live;
    Form1Test::TearDown();
    if (!drain) return;
    for (int i = 0; i < 40; ++i) Fl::wait(0.05);
  }
  // The window opened from the settings, the dialog opened by its button. Live windows
  // start with nothing awaited: what loading asked for is not the dialog's.
  Form1& open_dialog(const std::string& settings_tsv = "", bool live = false) {
    Form1& f = open(settings_tsv);
    f.live = live;
    f.pending = 0;
    f.connecting = false;
    f.servers_button->do_callback();
    return f;
  }
  // Pumps the window until the host-key clean-ups asked for have run on their thread.
  static bool keys_settled(Form1& f, double seconds = 30) {
    return pump_until([&] { return no_key_cleanup(f); }, seconds);
  }
  std::string secret(int id) const { return rv::read_secret(rv::server_secret_name(id)); }
  bool secret_file(int id) const {
    return rv::file_exists(rv::secret_path(rv::server_secret_name(id)));
  }
  // 127.0.0.1 at a port where nothing listens: a listing fails at once.
  const std::string nowhere_port = std::to_string(free_port());
  Fields nowhere(const std::string& password) const {
    Fields v;
    v.host = "127.0.0.1";
    v.port = nowhere_port;
    v.user = "deploy";
    v.password_login = true;
    v.password = password;
    return v;
  }
};

TEST_F(ServersDialog, TheLayoutInCreationOrder) {
  Form1& f = open_dialog();
  Fl_Double_Window* w = f.servers_window;
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->shown());
  EXPECT_TRUE(w->modal());
  EXPECT_EQ(w->w(), 780);
  EXPECT_EQ(w->h(), 470);
  EXPECT_EQ(w->color(), fl_rgb_color(0xf4, 0xf6, 0xf9));
  EXPECT_EQ(std::string(w->label()), es_en("Servidores SSH", "SSH servers"));
  EXPECT_EQ(w->window(), nullptr);  // a window of its own, not a child of the main one
  struct Place {
    Fl_Widget* widget;  // null: the widget found by its label
    int x, y, w, h;
    std::string label;
  };
  // Listed in the order of the window's children, which is also FLTK's default Tab order. The key
  // row and the password field share y 234, since only one of them is visible at a time: the key
  // input's 254, a gap of 8 and the button's 92 add up to the password field's 354.
  const Place places[] = {
      {nullptr, 16, 10, 748, 46,
       es_en("Servidores Linux (Ubuntu, Debian…) con PostgreSQL: se entra por SSH y cada base de "
             "datos se vuelca con pg_dump a su carpeta de este equipo, con la misma secuencia. "
             "Entre como root o postgres, o con un usuario que tenga sudo sin contraseña para "
             "postgres.",
             "Linux servers (Ubuntu, Debian…) with PostgreSQL: it logs in over SSH and each "
             "database is dumped with pg_dump to its folder on this computer, on the same "
             "schedule. Log in as root or postgres, or with a user that has passwordless sudo "
             "for postgres.")},
      {f.server_list, 16, 64, 250, 334, ""},
      {f.server_name_input, 410, 64, 354, 28, es_en("Nombre", "Name")},
      {f.server_host_input, 410, 98, 354, 28, es_en("Servidor", "Server")},
      {f.server_port_input, 410, 132, 90, 28, es_en("Puerto", "Port")},
      {f.server_user_input, 410, 166, 354, 28, es_en("Usuario", "User")},
      {f.server_auth_choice, 410, 200, 354, 28, es_en("Entrar con", "Log in with")},
      {f.server_key_input, 410, 234, 254, 28, es_en("Archivo de clave", "Key file")},
      {f.key_choose_button, 672, 234, 92, 28, es_en("Elegir…", "Choose…")},
      {f.server_password_input, 410, 234, 354, 28, es_en("Contraseña", "Password")},
      {f.server_status, 282, 274, 482, 120, kNoServers},
      {nullptr, 16, 418, 120, 32, es_en("Nuevo", "New")},
      {f.server_remove_button, 146, 418, 120, 32, es_en("Quitar", "Remove")},
      {nullptr, 410, 418, 170, 32, es_en("Probar la conexión", "Test the connection")},
      {nullptr, 590, 418, 90, 32, es_en("Guardar", "Save")},
      {nullptr, 690, 418, 74, 32, es_en("Cerrar", "Close")},
  };
  // An assertion rather than an expectation, because the loop indexes places by child number and
  // an extra child would read past its end.
  ASSERT_EQ(w->children(), int(std::size(places)));
  for (int i = 0; i < w->children(); ++i) {
    const Place& p = places[i];
    Fl_Widget* c = w->child(i);
    SCOPED_TRACE(p.label);
    if (p.widget) {
      EXPECT_EQ(c, p.widget);
    }
    EXPECT_EQ(c->x(), p.x);
    EXPECT_EQ(c->y(), p.y);
    EXPECT_EQ(c->w(), p.w);
    EXPECT_EQ(c->h(), p.h);
    EXPECT_EQ(std::string(c->label() ? c->label() : ""), p.label);
  }
  EXPECT_EQ(w->child(0)->align(), 149);
  EXPECT_EQ(w->child(0)->labelsize(), 12);
  EXPECT_EQ(f.server_status->align(), 149);
  EXPECT_EQ(f.server_status->labelsize(), 13);
  EXPECT_EQ(f.server_status->labelcolor(), kNeutral);
  EXPECT_STREQ(f.server_key_input->tooltip(),
               es_en("Vacío: las claves de ~/.ssh", "Empty: the keys in ~/.ssh").c_str());
  ASSERT_EQ(f.server_auth_choice->size(), 3);  // FLTK counts the end mark
  EXPECT_EQ(std::string(f.server_auth_choice->text(0)),
            es_en("Clave SSH (sin contraseña)", "SSH key (no password)"));
  EXPECT_EQ(std::string(f.server_auth_choice->text(1)), es_en("Contraseña", "Password"));
  Fl_Widget* save = dialog_child(f, es_en("Guardar", "Save"));
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->color(), fl_rgb_color(0x25, 0x63, 0xeb));
  EXPECT_EQ(save->labelcolor(), FL_WHITE);
  EXPECT_EQ(save->labelfont(), 1);

  // The empty form of a new server, key mode.
  EXPECT_EQ(f.selected_server, -1);
  EXPECT_STREQ(f.server_port_input->value(), "22");
  EXPECT_STREQ(f.server_user_input->value(), "root");
  EXPECT_EQ(f.server_auth_choice->value(), 0);
  EXPECT_TRUE(f.server_key_input->visible() && f.key_choose_button->visible());
  EXPECT_FALSE(f.server_password_input->visible());
  EXPECT_FALSE(f.server_remove_button->active());

  // "Cerrar" hides it; the menu item shows it again, the same window.
  press(f, es_en("Cerrar", "Close"));
  // Closing only hides the window. The pointer comparison after the menu item shows that the
  // dialog is reused, not built again, so the widget pointers held by the form stay good.
  EXPECT_FALSE(w->shown());
  f.main_menu_picked(es_en("Archivo/Servidores SSH…", "File/SSH servers…"));
  EXPECT_EQ(f.servers_window, w);
  EXPECT_TRUE(w->shown());
}

TEST_F(ServersDialog, ReopensOnTheFirstServerThenOnTheOneLastShown) {
  Form1& f = open_dialog(server_line(1, "uno", "127.0.0.1") +
                         password_server_line(4, "dos", "::1", 2222, "deploy"));
  // The first line shows no port and the second ends in ":2222". An IPv6 host is shown without
  // brackets, so its own colons run straight into the port's.
  EXPECT_EQ(list_lines(f),
            (std::vector<std::string>{"uno  —  root@127.0.0.1", "dos  —  deploy@::1:2222"}));
  EXPECT_EQ(f.selected_server, 0);
  EXPECT_STREQ(f.server_name_input->value(), "uno");
  EXPECT_EQ(f.server_list->value(), 0);  // filled before the server was chosen
  EXPECT_TRUE(f.server_remove_button->active());
  EXPECT_EQ(status(f), "");

  click_line(f, 2);
  EXPECT_EQ(f.selected_server, 1);
  EXPECT_STREQ(f.server_host_input->value(), "::1");
  EXPECT_STREQ(f.server_port_input->value(), "2222");
  EXPECT_STREQ(f.server_user_input->value(), "deploy");
  EXPECT_EQ(f.server_auth_choice->value(), 1);
  EXPECT_FALSE(f.server_key_input->visible() || f.key_choose_button->visible());
  EXPECT_TRUE(f.server_password_input->visible());
  EXPECT_STREQ(f.server_password_input->value(), "");
  EXPECT_EQ(status(f), kKeepPassword);
  EXPECT_EQ(f.server_status->labelcolor(), kNeutral);

  f.servers_window->hide();
  f.servers_button_click();
  EXPECT_EQ(f.selected_server, 1);
  EXPECT_EQ(f.server_list->value(), 2);
  EXPECT_STREQ(f.server_name_input->value(), "dos");

  press(f, es_en("Nuevo", "New"));
  EXPECT_EQ(f.selected_server, -1);
  EXPECT_EQ(f.server_list->value(), 0);
  EXPECT_STREQ(f.server_name_input->value(), "");
  EXPECT_STREQ(f.server_user_input->value(), "root");
  EXPECT_EQ(f.server_auth_choice->value(), 0);
  EXPECT_FALSE(f.server_remove_button->active());
  EXPECT_EQ(status(f), "");  // there are servers: no hint
}

TEST_F(ServersDialog, FieldsAreCheckedInOrderAndTheFirstFailureIsTheMessage) {
  struct Case {
    const char* what;
    Fields fields;
    std::string message;  // empty: accepted
  };
  // Starts from fields that would be accepted and lets the case change only what it names, so a
  // refusal can come from nothing else. Cases that spoil two or three fields prove the order:
  // host, port, user, password.
  const auto with = [](auto change) {
    Fields v;
    v.host = "10.1.2.3";
    change(v);
    return v;
  };
  const Case cases[] = {
      {"empty host", with([](Fields& v) { v.host = ""; }), kHostMissing},
      {"blank host", with([](Fields& v) { v.host = "   "; }), kHostMissing},
      {"blank inside the host", with([](Fields& v) { v.host = "10.1 .2.3"; }), kHostMissing},
      {"host like an option", with([](Fields& v) { v.host = "-oProxyCommand=touch x"; }),
       kHostMissing},
      {"host like an option, no blank", with([](Fields& v) { v.host = " -p2"; }), kHostMissing},
      {"host before port", with([](Fields& v) {
         v.host = "";
         v.port = "0";
         v.user = "";
       }),
       kHostMissing},
      {"port 70000", with([](Fields& v) { v.port = "70000"; }), kPortRange},
      {"port 0", with([](Fields& v) { v.port = "0"; }), kPortRange},
      {"port empty", with([](Fields& v) { v.port = ""; }), kPortRange},
      {"port negative", with([](Fields& v) { v.port = "-22"; }), kPortRange},
      {"port far too long", with([](Fields& v) { v.port = "99999999999999999999022"; }),
       kPortRange},
      {"port before user", with([](Fields& v) {
         v.port = "65536";
         v.user = "";
       }),
       kPortRange},
      {"empty user", with([](Fields& v) { v.user = ""; }), kUserMissing},
      {"blank inside the user", with([](Fields& v) { v.user = "de ploy"; }), kUserMissing},
      {"user like an option", with([](Fields& v) { v.user = "-oProxyCommand=touch"; }),
       kUserMissing},
      {"user before password", with([](Fields& v) {
         v.user = "-x";
         v.password_login = true;
       }),
       kUserMissing},
      {"password login, nothing typed", with([](Fields& v) { v.password_login = true; }),
       kPasswordMissing},
      // Accepted: a tab in the host, the port read the way atoi reads it, a user with a
      // "-" inside, blanks around, a password of blanks.
      {"tab in the host", with([](Fields& v) { v.host = "10.1.2.3\tx"; }), ""},
      {"port with a sign and garbage", with([](Fields& v) { v.port = " +2222abc"; }), ""},
      {"port 1", with([](Fields& v) { v.port = "1"; }), ""},
      {"port 65535", with([](Fields& v) { v.port = "65535"; }), ""},
      {"user with a dash inside", with([](Fields& v) { v.user = " de-ploy "; }), ""},
      {"password of blanks", with([](Fields& v) {
         v.password_login = true;
         v.password = "  ";
       }),
       ""},
  };
  Form1& f = open_dialog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Goes back to an empty new server before each case. Without it, a case following an accepted
    // one would edit the server just saved instead of adding one, and the count would not grow.
    press(f, es_en("Nuevo", "New"));
    const size_t before = f.settings.servers.size();
    type(f, c.fields);
    rv::Server read;
    // An id that no case would produce by itself: read_server_fields must fill in the other fields
    // and leave the id to its caller, whether the fields are accepted or refused.
    read.id = 42;
    EXPECT_EQ(f.read_server_fields(read), c.message);
    EXPECT_EQ(read.id, 42);
    press_save(f);
    if (c.message.empty()) {
      ASSERT_EQ(f.settings.servers.size(), before + 1);
      EXPECT_EQ(status(f), saved_text(f.settings.servers.back().name));
      EXPECT_EQ(f.server_status->labelcolor(), kSuccess);
    } else {
      EXPECT_EQ(f.settings.servers.size(), before);
      EXPECT_EQ(status(f), c.message);
      EXPECT_EQ(f.server_status->labelcolor(), kError);
      EXPECT_EQ(f.selected_server, -1);
      // The test refuses the same way.
      f.server_status->copy_label("");
      // The label was emptied just before, so the message seen next comes from this press and
      // isn't left over from the save.
      press_test(f);
      EXPECT_EQ(status(f), c.message);
      EXPECT_EQ(f.server_status->labelcolor(), kError);
    }
  }
  // What the accepted cases stored, read back trimmed.
  const std::vector<rv::Server>& s = f.settings.servers;
  // One server for each accepted case, in table order. s[1] comes from " +2222abc": atoi skips the
  // blank, takes the sign and stops at the "a", giving 2222. s[4] is " de-ploy " without its outer
  // blanks.
  ASSERT_EQ(s.size(), 6u);
  EXPECT_EQ(s[0].host, "10.1.2.3\tx");
  EXPECT_EQ(s[1].port, 2222);
  EXPECT_EQ(s[4].user, "de-ploy");
  EXPECT_EQ(s[5].host, "10.1.2.3");
  EXPECT_TRUE(s[5].use_password);
  for (const rv::Server& server : s) EXPECT_EQ(server.password, "");
}

TEST_F(ServersDialog, ANewPasswordServerGetsTheNextIdAndKeepsNoPasswordInMemory) {
  Form1& f = open_dialog(server_line(1, "uno", "127.0.0.1"));
  press(f, es_en("Nuevo", "New"));
  Fields v;
  v.host = "10.1.2.3";
  v.port = "2222";
  v.user = "deploy";
  v.password_login = true;
  type(f, v);
  EXPECT_FALSE(f.server_key_input->visible());
  EXPECT_FALSE(f.key_choose_button->visible());
  EXPECT_TRUE(f.server_password_input->visible());
  press_save(f);
  EXPECT_EQ(status(f), kPasswordMissing);
  ASSERT_EQ(f.settings.servers.size(), 1u);

  // A refused save leaves the other fields as typed, so adding the password is enough for the
  // second save to pass.
  f.server_password_input->value("s3cret");
  press_save(f);
  ASSERT_EQ(f.settings.servers.size(), 2u);
  // A reference into the vector, good only while no server is added or removed; nothing below
  // saves again.
  const rv::Server& added = f.settings.servers[1];
  EXPECT_EQ(added.id, 2);
  EXPECT_EQ(added.name, "10.1.2.3");
  EXPECT_EQ(added.host, "10.1.2.3");
  EXPECT_EQ(added.port, 2222);
  EXPECT_EQ(added.user, "deploy");
  EXPECT_TRUE(added.use_password);
  EXPECT_EQ(added.password, "");
  EXPECT_EQ(f.selected_server, 1);
  EXPECT_STREQ(f.server_password_input->value(), "");
  EXPECT_EQ(list_lines(f).size(), 2u);
  EXPECT_EQ(f.server_list->value(), 2);
  EXPECT_TRUE(f.server_remove_button->active());  // the new server is the selected one
  EXPECT_EQ(status(f), saved_text("10.1.2.3"));
  // Not live: no secret, no listing.
  EXPECT_FALSE(secret_file(2));
  EXPECT_EQ(f.pending, 0);
}

TEST_F(ServersDialog, IdsGoOneAboveTheGreatestAndNamesBecomeOneLine) {
  Form1& f = open_dialog(server_line(5, "cinco", "127.0.0.1") + server_line(2, "dos", "::1"));
  press(f, es_en("Nuevo", "New"));
  Fields v;
  v.host = "127.0.0.1";
  // Tab, carriage return and line feed each become one blank, and the outer blanks are cut. The
  // "\r\n" therefore leaves two blanks in "la oficina  nueva". A raw tab or line break would split
  // the server's line in settings.tsv.
  v.name = "  la\toficina\r\nnueva  ";
  type(f, v);
  press_save(f);
  ASSERT_EQ(f.settings.servers.size(), 3u);
  // The ids in use are 5 and 2, so the new one is 5 + 1 = 6, whatever the order of the list.
  EXPECT_EQ(f.settings.servers[2].id, 6);
  EXPECT_EQ(f.settings.servers[2].name, "la oficina  nueva");
  // The greatest removed, its id comes again; a lower one is never refilled.
  press(f, es_en("Quitar", "Remove"));
  // No answer was queued for this removal, unlike in the live removal test, so outside live mode
  // the press has to return without a question. The form is then empty for a new server, which is
  // why typing and saving right away adds one.
  ASSERT_EQ(f.settings.servers.size(), 2u);
  type(f, v);
  press_save(f);
  EXPECT_EQ(f.settings.servers.back().id, 6);
  click_line(f, 2);  // "dos", id 2
  press(f, es_en("Quitar", "Remove"));
  press(f, es_en("Nuevo", "New"));
  type(f, v);
  press_save(f);
  // With ids 5 and 6 left after "dos" went, the next is 7, not the free 2.
  EXPECT_EQ(f.settings.servers.back().id, 7);
  // An edit keeps the id.
  click_line(f, 1);
  f.server_name_input->value("renamed");
  press_save(f);
  EXPECT_EQ(f.settings.servers[0].id, 5);
  EXPECT_EQ(f.settings.servers[0].name, "renamed");
  EXPECT_EQ(list_lines(f)[0], "renamed  —  root@127.0.0.1");
}

TEST_F(ServersDialog, PasswordsLiveOnlyInTheirSecret) {
  Form1& f = open_dialog("", true);
  Fields v = nowhere("pa ss\tword");
  v.name = "casa";
  type(f, v);
  press_save(f);
  ASSERT_EQ(f.settings.servers.size(), 1u);
  EXPECT_EQ(f.settings.servers[0].id, 1);
  EXPECT_EQ(f.settings.servers[0].password, "");
  // The blank and the tab come back as typed: a password is not trimmed or made into one line the
  // way a name is.
  EXPECT_EQ(secret(1), "pa ss\tword");
  std::string saved = saved_settings();
  EXPECT_NE(
      saved.find(password_server_line(1, "casa", "127.0.0.1", std::stoi(nowhere_port), "deploy")),
      std::string::npos)
      << saved;
  EXPECT_EQ(saved.find("pa ss"), std::string::npos);
  // The save's listing was asked for.
  EXPECT_EQ(f.pending, 1);
  EXPECT_TRUE(f.connecting);

  // Saved again with the field empty: the stored secret passes the check and stays.
  f.server_name_input->value("casa 2");
  // Checked before the press, to show that "casa 2" in the status comes from the second save and
  // not from editing the name field.
  EXPECT_EQ(status(f), saved_text("casa"));
  press_save(f);
  EXPECT_EQ(status(f), saved_text("casa 2"));
  EXPECT_EQ(secret(1), "pa ss\tword");
  EXPECT_EQ(f.pending, 2);
  // A new one typed replaces it.
  f.server_password_input->value("nueva");
  press_save(f);
  EXPECT_EQ(secret(1), "nueva");
  EXPECT_EQ(f.settings.servers[0].password, "");
  EXPECT_EQ(saved_settings().find("nueva"), std::string::npos);

  // Key login: the secret goes, whether or not a password was typed.
  f.server_auth_choice->value(0);
  // Setting a choice's value from code doesn't run its callback, which is what swaps the key row
  // and the password field.
  f.server_auth_choice->do_callback();
  // The field is hidden in key mode but can still hold text. The save must ignore it: neither a
  // secret nor a trace in settings.tsv may come of it.
  f.server_password_input->value("typed anyway");
  press_save(f);
  EXPECT_FALSE(secret_file(1));
  EXPECT_FALSE(f.settings.servers[0].use_password);
  saved = saved_settings();
  EXPECT_EQ(saved.find("typed anyway"), std::string::npos);
  EXPECT_NE(saved.find("server\t1\tcasa 2\t127.0.0.1\t" + nowhere_port + "\tdeploy\t0\t\n"),
            std::string::npos)
      << saved;

  // Back to a password with nothing typed and nothing stored: refused.
  f.server_auth_choice->value(1);
  f.server_auth_choice->do_callback();
  press_save(f);
  EXPECT_EQ(status(f), kPasswordMissing);
  // The refusal comes before anything is stored, so the saved server still logs in by key although
  // the form now says password.
  EXPECT_FALSE(f.settings.servers[0].use_password);
}

TEST_F(ServersDialog, ATestSavesNothing) {
  Form1& f = open_dialog("", true);
  type(f, nowhere("secreto"));
  press_test(f);
  // status() gives the address with a single "@" although the label itself holds two, so expected
  // texts can be written plainly.
  EXPECT_EQ(status(f), rv::format(es_en("Probando {0}…", "Testing {0}…"),
                                  {"deploy@127.0.0.1:" + nowhere_port}));
  EXPECT_EQ(f.server_status->labelcolor(), kNeutral);
  // "@" doubled, so FLTK draws the address whole.
  EXPECT_NE(std::string(f.server_status->label()).find("deploy@@127"), std::string::npos);
  EXPECT_TRUE(f.settings.servers.empty());
  EXPECT_EQ(f.pending, 0);
  EXPECT_FALSE(f.connecting);
  // The dialog was opened without settings, so this file would exist only if the test had saved
  // something.
  EXPECT_FALSE(rv::file_exists(data.file("settings.tsv")));
  EXPECT_FALSE(secret_file(999));
  EXPECT_STREQ(f.server_password_input->value(), "secreto");  // the form is kept
}

TEST_F(ServersDialog, RemovingAsksAndDropsTheServersRows) {
  const std::string tsv = server_line(1, "uno", "127.0.0.1") + server_line(2, "dos", "::1") +
                          inst_line(-11, "ventas", true, 1) + inst_line(-21, "compras", true, 2) +
                          inst_line(-22, "stock", true, 2) + inst_line(5, "acme", true);
  Form1& f = open_dialog(tsv, true);
  rv::write_secret(rv::server_secret_name(2), "pw");
  ASSERT_EQ(f.rows.size(), 4u);
  click_line(f, 2);

  for (const std::string& answer : {es_en("No", "No"), es_en("Sí", "Yes")}) {
    SCOPED_TRACE(answer);
    press_answering(f, es_en("Quitar", "Remove"), answer);
    if (answer == "No") {
      EXPECT_EQ(f.settings.servers.size(), 2u);
      EXPECT_EQ(f.rows.size(), 4u);
      EXPECT_EQ(f.selected_server, 1);
      EXPECT_TRUE(secret_file(2));
      EXPECT_EQ(saved_settings(), tsv);  // as the test wrote it
    }
  }
  ASSERT_EQ(f.settings.servers.size(), 1u);
  EXPECT_EQ(f.settings.servers[0].name, "uno");
  EXPECT_FALSE(secret_file(2));
  std::vector<std::string> names;
  for (const rv::Row& r : f.rows) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"ventas", "acme"}));
  EXPECT_EQ(list_lines(f), std::vector<std::string>{"uno  —  root@127.0.0.1"});
  EXPECT_EQ(f.selected_server, -1);
  EXPECT_STREQ(f.server_name_input->value(), "");
  EXPECT_STREQ(f.server_host_input->value(), "");
  EXPECT_FALSE(f.server_remove_button->active());
  const std::string saved = saved_settings();
  EXPECT_EQ(saved.find("server\t2\t"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("\tcompras\t"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\tventas\t"), std::string::npos) << saved;

  // Nothing selected: "Quitar" is inactive, and its action does nothing.
  f.remove_server();
  EXPECT_EQ(f.settings.servers.size(), 1u);

  // The last server gone: the empty form's hint.
  click_line(f, 1);
  press_answering(f, es_en("Quitar", "Remove"), es_en("Sí", "Yes"));
  EXPECT_TRUE(f.settings.servers.empty());
  EXPECT_EQ(status(f), kNoServers);
  EXPECT_EQ(f.rows.size(), 1u);
}

// The real ssh first on PATH, reading a configuration of the test's own.
struct SshReading {
  explicit SshReading(const std::string& text) { write_text(config, text, 0600); }
  TempFolder folder{"sshconfig"};
  const std::string config = folder.file("config");
  sshtest::FakeSsh ssh{sshtest::real_ssh_reading(config)};
};

// Two host keys, as ssh records them in known_hosts.
const std::string kKeyA =
    "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIFwDdMp4hdsMTlfqAtNBtLsIHsaVDZhpIrFfFPjW8ygm";
const std::string kKeyB =
    "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIJSNdWd0Ls94FCJCTAnNd/xbR1IH/KMZQA3BBdK07mQ8";

// A reinstalled server is removed and added again; its old key must go with the
// removal, or the new one is refused as changed. A server staying on the same host and
// port still needs the key, and every other line is the user's or another server's.
TEST_F(ServersDialog, RemovingAServerForgetsItsHostKeysUnlessAnotherStaysThere) {
  const std::string tsv = server_line(1, "a", "127.0.0.1", 2222) +
                          server_line(2, "b", "127.0.0.1") + server_line(3, "c", "127.0.0.1") +
                          server_line(4, "d", "::1", 2200) + server_line(5, "e", "LocalHost") +
                          server_line(6, "f", "localhost");
  Form1& f = open_dialog(tsv, true);
  struct Line {
    std::string text;
    std::string gone_with;  // the last server of its host and port; "" for a line that stays
  };
  const std::vector<Line> lines = {
      {"[127.0.0.1]:2222 " + kKeyA, "a"},
      {"# the user's own note", ""},
      {"127.0.0.1 " + kKeyA, "c"},
      {"[127.0.0.1]:2223 " + kKeyB, ""},
      {"127.0.0.2 " + kKeyB, ""},
      // "[::1]:2200", hashed as HashKnownHosts writes it.
      {"|1|n74c1jw8vUY239f9mc1ZdvzDJgw=|6mmDNNHEUdiQdOLAr1PyPyXo9Bk= " + kKeyB, "d"},
      // The host as ssh writes it, lowercased, and hashed; needed while either of the two
      // spellings of it stays.
      {"|1|kNMVxdv7Q5q4Ge1PB06sNnJGo7s=|+4RTqnSXfwu/7uBxWwiX8RrXf+Y= " + kKeyA, "f"},
      // A revocation is the user's word on a key, not a record of first contact.
      {"@revoked 127.0.0.1 " + kKeyB, ""},
  };
  const std::string known_hosts = data.file("known_hosts");
  const auto expected = [&](const std::set<std::string>& removed) {
    std::string text;
    for (const Line& l : lines)
      if (l.gone_with.empty() || !removed.count(l.gone_with)) text += l.text + "\n";
    return text;
  };
  ASSERT_TRUE(write_text(known_hosts, expected({}), 0640));
  // Left by the user's own ssh-keygen -R: not the program's to replace.
  write_text(data.file("known_hosts.old"), "the user's backup\n");

  std::set<std::string> removed;
  for (const std::string name : {"a", "b", "c", "d", "e", "f"}) {
    SCOPED_TRACE(name);
    const auto at = std::find_if(f.settings.servers.begin(), f.settings.servers.end(),
                                 [&](const rv::Server& s) { return s.name == name; });
    ASSERT_NE(at, f.settings.servers.end());
    click_line(f, int(at - f.settings.servers.begin()) + 1);
    press_answering(f, es_en("Quitar", "Remove"), es_en("Sí", "Yes"));
    ASSERT_EQ(f.settings.servers.end(),
              std::find_if(f.settings.servers.begin(), f.settings.servers.end(),
                           [&](const rv::Server& s) { return s.name == name; }));
    ASSERT_TRUE(keys_settled(f));
    removed.insert(name);
    EXPECT_EQ(read_text(known_hosts), expected(removed));
    struct stat st;
    ASSERT_EQ(::stat(known_hosts.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
  EXPECT_EQ(read_text(data.file("known_hosts.old")), "the user's backup\n");
  // Nothing of the rewrite is left beside the file.
  for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
    const std::string name = entry.path().filename().string();
    if (name.find("known_hosts") != std::string::npos) {
      EXPECT_TRUE(name == "known_hosts" || name == "known_hosts.old") << name;
    }
  }
}

// A saved edit that moves a server to another host or port forgets the old address's
// keys, as a removal would: a server added there later is not refused as changed.
TEST_F(ServersDialog, MovingAServerForgetsTheOldAddressesKeysUnlessAnotherStaysThere) {
  const std::string port = nowhere_port;
  const std::string old_line = "[127.0.0.1]:" + port + " " + kKeyA + "\n";
  const std::string other_line = "[localhost]:" + port + " " + kKeyB + "\n";
  struct Case {
    std::string what;
    std::string staying;  // a second server's settings line, or ""
    std::string host, port;
    bool forgotten;
  };
  const Case cases[] = {
      {"to another host", "", "localhost", port, true},
      {"to another port", "", "127.0.0.1", "1", true},
      {"renamed only", "", "127.0.0.1", port, false},
      {"with another server staying there", server_line(2, "b", "127.0.0.1", std::stoi(port)),
       "localhost", port, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Form1& f = open_dialog(server_line(1, "a", "127.0.0.1", std::stoi(port)) + c.staying, true);
    const std::string known_hosts = data.file("known_hosts");
    ASSERT_TRUE(write_text(known_hosts, old_line + other_line, 0640));
    click_line(f, 1);
    Fields v;
    v.name = "moved";
    v.host = c.host;
    v.port = c.port;
    type(f, v);
    press_save(f);
    EXPECT_EQ(status(f), saved_text("moved"));
    EXPECT_EQ(f.settings.servers[0].host, c.host);
    ASSERT_TRUE(keys_settled(f));
    EXPECT_EQ(read_text(known_hosts), (c.forgotten ? "" : old_line) + other_line);
    struct stat st;
    ASSERT_EQ(::stat(known_hosts.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    delete form;
    form = nullptr;
    main_form = nullptr;
  }
}

// The user's ssh configuration can make each look-up slow (a "Match exec", a name
// looked up in DNS): Save and Remove never wait for them, the window keeps taking
// events, and the old lines go once the commands have ended.
TEST_F(ServersDialog, SlowLookUpsNeverHoldTheWindowAndTheLinesStillGo) {
  TempFolder config_folder("sshconfig");
  const std::string config = config_folder.file("config");
  ASSERT_TRUE(write_text(config, "Match exec \"sleep 5\"\n", 0600));
  sshtest::FakeSsh ssh(sshtest::real_ssh_reading(config));
  const std::string port = nowhere_port;
  const std::string old_line = "[127.0.0.1]:" + port + " " + kKeyA + "\n";
  const std::string new_line = "[localhost]:" + port + " " + kKeyB + "\n";
  const std::string other_line = "127.0.0.2 " + kKeyB + "\n";
  Form1& f = open_dialog(server_line(1, "a", "127.0.0.1", std::stoi(port)), true);
  const std::string known_hosts = data.file("known_hosts");
  ASSERT_TRUE(write_text(known_hosts, old_line + new_line + other_line, 0600));

  // Counts the window's event loop turns while a clean-up is under way.
  int turns = 0;
  const auto settle_counting = [&] {
    turns = 0;
    const auto start = std::chrono::steady_clock::now();
    while (!(f.key_cleanups.empty() && !f.forgetting) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
      Fl::wait(0.02);
      ++turns;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const auto timed = [](const std::function<void()>& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };

  click_line(f, 1);
  Fields v;
  v.name = "a";
  v.host = "localhost";
  v.port = port;
  type(f, v);
  EXPECT_LT(timed([&] { press_save(f); }), 1.0);
  EXPECT_EQ(status(f), saved_text("a"));
  double took = settle_counting();
  EXPECT_GE(took, 4.0);  // the look-up's sleep
  EXPECT_GT(turns, took * 10);
  EXPECT_EQ(read_text(known_hosts), new_line + other_line);

  // The save's listing of localhost is still in its "Match exec" when the server goes:
  // its clean-up waits for it, and for a look-up of its own.
  EXPECT_LT(timed([&] { press_answering(f, es_en("Quitar", "Remove"), es_en("Sí", "Yes")); }), 1.0);
  EXPECT_TRUE(f.settings.servers.empty());
  took = settle_counting();
  EXPECT_GE(took, 4.0);
  EXPECT_GT(turns, took * 10);
  EXPECT_EQ(read_text(known_hosts), other_line);
}

// A clean-up that cannot rewrite known_hosts says so in the error colour, with the file
// and the reason, in the dialog and in the window's status line. The data folder is
// read-only, so the removal or move itself was not stored either: that stays in view,
// with the key message after it.
TEST_F(ServersDialog, AFailedCleanUpIsToldWithTheFileAndTheReason) {
  const SshReading ssh("");
  const std::string port = nowhere_port;
  const std::string known_hosts = data.file("known_hosts");
  const std::string line = "[127.0.0.1]:2222 " + kKeyA + "\n";
  const std::string other_line = "127.0.0.2 " + kKeyB + "\n";
  const std::string unsaved =
      rv::format(es_en("No se pudo guardar {0}", "Could not save {0}"),
                 {data.file("settings.tsv") + ", " + data.file("downloaded.tsv")});
  const std::string why = std::strerror(::geteuid() == 0 ? EROFS : EACCES);
  const std::string not_forgotten =
      rv::format(es_en("No se pudieron quitar de {0} las claves antiguas del servidor: {1}",
                       "The server's old keys could not be removed from {0}: {1}"),
                 {known_hosts, why});
  struct Case {
    std::string what;
    bool move;  // else a removal
    std::string known;
    std::string dialog, window;  // "" for the window: not looked at
  };
  const Case cases[] = {
      {"a removal", false, line, unsaved + "\n" + not_forgotten, unsaved + "  ·  " + not_forgotten},
      {"a removal with no key to remove", false, other_line, unsaved, unsaved},
      // The moved server's listing fails at once, and its message is the window's newest.
      {"a move", true, line, unsaved + "\n" + not_forgotten, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Form1& f = open_dialog(server_line(1, "a", "127.0.0.1", 2222), true);
    ASSERT_TRUE(write_text(known_hosts, c.known, 0600));
    {
      ReadOnlyFolder read_only(data.path());
      ASSERT_TRUE(read_only.ok());
      click_line(f, 1);
      if (c.move) {
        Fields v;
        v.name = "a";
        v.host = "127.0.0.1";
        v.port = port;
        type(f, v);
        press_save(f);
      } else {
        press_answering(f, es_en("Quitar", "Remove"), es_en("Sí", "Yes"));
      }
      ASSERT_TRUE(keys_settled(f));
    }
    EXPECT_EQ(f.settings.servers.size(), c.move ? 1u : 0u);
    EXPECT_EQ(status(f), c.dialog);
    EXPECT_EQ(f.server_status->labelcolor(), kError);
    if (!c.window.empty()) {
      EXPECT_EQ(f.status_text(), c.window);
    }
    EXPECT_EQ(read_text(known_hosts), c.known);
    delete form;
    form = nullptr;
    main_form = nullptr;
  }
}

// A reinstalled server removed and added again at the same address while an ssh to it is
// still under way (a listing, a run's dumps): the clean-up waits for that ssh, and the
// server added since does not keep the old key, which would refuse the new one as changed.
TEST_F(ServersDialog, AServerAddedAgainWhileAnSshIsUnderWayDoesNotKeepTheOldKey) {
  const SshReading ssh("");
  const std::string port = nowhere_port;
  const std::string old_line = "[127.0.0.1]:" + port + " " + kKeyA + "\n";
  const std::string other_line = "127.0.0.2 " + kKeyB + "\n";
  Form1& f = open_dialog(server_line(1, "a", "127.0.0.1", std::stoi(port)), true);
  const std::string known_hosts = data.file("known_hosts");
  ASSERT_TRUE(write_text(known_hosts, old_line + other_line, 0600));
  // As a listing or a run holds it while its ssh may reach the address.
  rv::SshClaim under_way = f.ssh_claims.claim(f.settings.servers);

  click_line(f, 1);
  press_answering(f, es_en("Quitar", "Remove"), es_en("Sí", "Yes"));
  press(f, es_en("Nuevo", "New"));
  Fields v;
  v.name = "a";
  v.host = "127.0.0.1";
  v.port = port;
  type(f, v);
  press_save(f);
  ASSERT_EQ(f.settings.servers.size(), 1u);
  EXPECT_EQ(f.key_cleanups.size(), 1u);
  EXPECT_EQ(read_text(known_hosts), old_line + other_line);

  under_way.reset();
  ASSERT_TRUE(keys_settled(f));
  EXPECT_EQ(read_text(known_hosts), other_line);
}

// A clean-up that waits for nothing starts at once, though one asked before it waits for
// an ssh under way (a run's, for hours maybe); still one at a time.
TEST_F(ServersDialog, ACleanUpWithNothingUnderWayStartsWhileAnotherWaits) {
  const SshReading ssh("");
  const int port = std::stoi(nowhere_port);
  const std::string a_line = "[127.0.0.1]:" + nowhere_port + " " + kKeyA + "\n";
  const std::string b_line = "[127.0.0.2]:" + nowhere_port + " " + kKeyB + "\n";
  Form1& f = open_dialog(
      server_line(1, "a", "127.0.0.1", port) + server_line(2, "b", "127.0.0.2", port), true);
  const std::string known_hosts = data.file("known_hosts");
  ASSERT_TRUE(write_text(known_hosts, a_line + b_line, 0600));
  rv::SshClaim run = f.ssh_claims.claim({f.settings.servers[0]});

  for (int removed = 0; removed < 2; ++removed) {
    click_line(f, 1);
    press_answering(f, es_en("Quitar", "Remove"), es_en("Sí", "Yes"));
  }
  ASSERT_TRUE(f.settings.servers.empty());
  EXPECT_TRUE(pump_until([&] { return !f.forgetting && read_text(known_hosts) == a_line; }, 20))
      << read_text(known_hosts);
  EXPECT_EQ(f.key_cleanups.size(), 1u);

  run.reset();
  ASSERT_TRUE(keys_settled(f));
  EXPECT_EQ(read_text(known_hosts), "");
}

// Clean-ups asked for while another runs are started one after the other: each one's end
// starts the next, under a configuration that makes every look-up slow.
TEST_F(ServersDialog, CleanUpsAskedBackToBackAllRun) {
  const SshReading ssh("Match exec \"sleep 2\"\n");
  const int port = std::stoi(nowhere_port);
  const std::string a_line = "[127.0.0.1]:" + nowhere_port + " " + kKeyA + "\n";
  const std::string b_line = "[127.0.0.2]:" + nowhere_port + " " + kKeyB + "\n";
  const std::string other_line = "127.0.0.3 " + kKeyB + "\n";
  Form1& f = open_dialog(
      server_line(1, "a", "127.0.0.1", port) + server_line(2, "b", "127.0.0.2", port), true);
  const std::string known_hosts = data.file("known_hosts");
  ASSERT_TRUE(write_text(known_hosts, a_line + b_line + other_line, 0600));

  for (int removed = 0; removed < 2; ++removed) {
    click_line(f, 1);
    press_answering(f, es_en("Quitar", "Remove"), es_en("Sí", "Yes"));
  }
  ASSERT_TRUE(f.settings.servers.empty());
  ASSERT_TRUE(keys_settled(f, 60));
  EXPECT_EQ(read_text(known_hosts), other_line);
}

TEST_F(ServersDialog, TheTestsResultTexts) {
  const std::string ok =
      es_en("Conectado: {0} bases de datos ({1})", "Connected: {0} databases ({1})");
  struct Case {
    std::vector<std::string> rows;
    std::string text;
    std::string shown;
    Fl_Color color;
  };
  // At most five names are listed. Five databases give "a, b, c, d, e" with no ellipsis; seven
  // give the same five followed by "…", while the count still says 7. The "x@y" case checks that a
  // name with an "@" reads whole.
  const Case cases[] = {
      {{"ventas", "compras"}, "", rv::format(ok, {"2", "ventas, compras"}), kSuccess},
      {{"a", "b", "c", "d", "e"}, "", rv::format(ok, {"5", "a, b, c, d, e"}), kSuccess},
      {{"a", "b", "c", "d", "e", "f", "g"},
       "",
       rv::format(ok, {"7", "a, b, c, d, e, …"}),
       kSuccess},
      {{},
       "",
       es_en("Conectado, pero no hay bases de datos", "Connected, but there are no databases"),
       kSuccess},
      {{"x@y"}, "", rv::format(ok, {"1", "x@y"}), kSuccess},
      {{},
       "casa: " + es_en("El servidor no acepta el usuario o la contraseña",
                        "The server does not accept the user or the password"),
       "casa: " + es_en("El servidor no acepta el usuario o la contraseña",
                        "The server does not accept the user or the password"),
       kError},
  };
  // Before the dialog exists a result changes nothing, and nothing breaks.
  Form1& f = open(server_line(1, "uno", "127.0.0.1") + inst_line(-11, "ventas", true, 1));
  // A value other than 0, so that a test result wrongly counted as an awaited listing would show.
  // It must still be 3 at the end.
  f.pending = 3;
  f.apply_result(test_event({"ventas"}));
  EXPECT_EQ(f.servers_window, nullptr);
  f.servers_button_click();
  click_line(f, 1);
  // The settings and rows as one text, so a single comparison at the end covers whatever a result
  // might have changed in either.
  const std::string settings_before = rv::settings_text(f.settings, f.rows);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    f.apply_result(test_event(c.rows, c.text));
    EXPECT_EQ(status(f), c.shown);
    EXPECT_EQ(f.server_status->labelcolor(), c.color);
  }
  // Shown also with the dialog hidden and another server chosen; nothing else moves.
  press(f, es_en("Nuevo", "New"));
  f.servers_window->hide();
  f.apply_result(test_event({"solo"}));
  EXPECT_EQ(status(f), rv::format(ok, {"1", "solo"}));
  EXPECT_EQ(f.pending, 3);
  EXPECT_EQ(rv::settings_text(f.settings, f.rows), settings_before);
  EXPECT_EQ(f.rows.size(), 1u);
}

TEST_F(ServersDialog, TheKeyFileChooserStartsInDotSshAndItsPickReplacesTheField) {
  // FLTK's own chooser, whose widgets a test can reach (GTK's, where the desktop has
  // it, takes the same calls).
  Fl::option(Fl::OPTION_FNFC_USES_GTK, false);
  const std::string ssh = home.path() + "/.ssh";
  // Made before the dialog is used, so that the chooser has a real folder to start in and a real
  // file to pick.
  std::filesystem::create_directories(ssh);
  write_text(ssh + "/id_test", "key");
  Form1& f = open_dialog();
  // An old value in the field tells Cancel, which must keep it, from a chooser that clears the
  // field. The first pass cancels and the second picks the file.
  f.server_key_input->value("/old/key");
  for (const std::string& pick : {std::string(), ssh + "/id_test"}) {
    SCOPED_TRACE(pick);
    // Clears done and shown_at from the pass before; otherwise the second pass could succeed on
    // the first one's results.
    g_chooser = ChooserDriver();
    g_chooser.pick = pick;
    Fl::add_timeout(0.05, drive_chooser);
    press(f, es_en("Elegir…", "Choose…"));
    Fl::remove_timeout(drive_chooser);
    ASSERT_TRUE(g_chooser.done);
    // rfind with start 0 finds a match only at the very beginning, so 0 here means the path starts
    // with the .ssh folder.
    EXPECT_EQ(g_chooser.shown_at.rfind(ssh, 0), 0u) << g_chooser.shown_at;
    EXPECT_STREQ(f.server_key_input->value(), pick.empty() ? "/old/key" : pick.c_str());
  }
  // The option holds for the whole process, so it is switched back on for the cases that follow.
  Fl::option(Fl::OPTION_FNFC_USES_GTK, true);
}

}  // namespace
