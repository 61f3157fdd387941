// The SSH servers dialog against the SSH rig (a real sshd and PostgreSQL on loopback):
// "Probar la conexión" logs in with a key and with a password (this test binary is the
// askpass program, as the executable is), a refused login shows its message in the error
// colour, and "Guardar" brings the server's databases into the main list.
// With TIDEWELL_SHOTS set, the dialog is written there as PNGs after each test.
#include "app/form1_fixture.h"
#include "app/servers_dialog_driver.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/fl_draw.H>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/store/files.h"
#include "engine/store/secrets.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "forms/fltk_compat.h"
#include "ssh/rig_environment.h"
#include "ssh/support.h"
#include "support/build_language.h"
#include "support/file_text.h"

namespace {

const bool registered = rig::register_environment({{"ventas", 20}, {"compras", 20}});

const Fl_Color kError = fl_rgb_color(0xb9, 0x1c, 0x1c);
const Fl_Color kSuccess = fl_rgb_color(0x15, 0x80, 0x3d);

const std::string kConnected =
    rv::format(es_en("Conectado: {0} bases de datos ({1})", "Connected: {0} databases ({1})"),
               {"2", "compras, ventas"});


// An ssh configuration whose route takes three seconds, then relays to the host. The half
// that reads the connection goes with the other, and neither holds ssh's standard error,
// so ssh's end is the call's end.
bool write_slow_route(const std::string& config) {
  return write_text(config,
                    "Host *\n    ProxyCommand /bin/bash -c 'exec 2>/dev/null; sleep 3; "
                    "exec 3<>/dev/tcp/%h/%p; cat <&3 & cat >&3; kill $!'\n",
                    0600);
}

// Whether known_hosts holds a key of the rig's address, hashed or not.
bool rig_key_recorded(const rig::Rig& rig, const std::string& known_hosts) {
  std::string found;
  return run_child({"ssh-keygen", "-F", "[127.0.0.1]:" + std::to_string(rig.port), "-f",
                    known_hosts},
                   &found) == 0;
}

// A new server at the rig, typed in.
void type_new(Form1& f, const rig::Rig& rig, Fields v) {
  press(f, es_en("Nuevo", "New"));
  v.host = "127.0.0.1";
  v.port = std::to_string(rig.port);
  type(f, v);
}

// The fields of a login at the rig: by key when a key file is given, else by password.
Fields login(const std::string& name, const std::string& user, const std::string& key,
             const std::string& password) {
  Fields v;
  v.name = name;
  v.user = user;
  v.key = key;
  v.password = password;
  v.password_login = key.empty();
  return v;
}

// The dialog as drawn on the display, when TIDEWELL_SHOTS names a folder.
void shot(Form1& f, const std::string& name) {
  const char* folder = std::getenv("TIDEWELL_SHOTS");
  if (!folder || !*folder) return;
  for (int i = 0; i < 10; ++i) Fl::wait(0.05);
  Fl::flush();
  Fl_Double_Window* w = f.servers_window;
  w->make_current();
  unsigned char* pixels = fl_read_image(nullptr, 0, 0, w->w(), w->h());
  ASSERT_NE(pixels, nullptr);
  const std::string path =
      std::string(folder) + "/" + rv::texts().lang + "-servers-" + name + ".png";
  EXPECT_EQ(qel::write_png(path.c_str(), pixels, w->w(), w->h()), 0) << path;
  delete[] pixels;
}

class ServersRig : public Form1Test {
 protected:
  Form1& open_live() {
    Form1& f = open();
    f.live = true;
    f.servers_button_click();
    return f;
  }
};

TEST_F(ServersRig, TheConnectionTestLogsInWithAKeyOrAPassword) {
  NEED_RIG();
  const std::string refused = es_en("El servidor no acepta el usuario o la contraseña",
                                    "The server does not accept the user or the password");
  const std::string no_sudo = rv::format(
      es_en("El usuario {0} no puede usar PostgreSQL: entre como root o postgres, o dele sudo "
            "sin contraseña para postgres",
            "The user {0} cannot use PostgreSQL: log in as root or postgres, or give it "
            "passwordless sudo for postgres"),
      {rig.nosudo_user});
  struct Case {
    const char* shot;
    Fields fields;
    std::string shown;
    Fl_Color color;
  };
  const Case cases[] = {
      {"key", login("rig", rig.user, rig.key_file, ""), kConnected, kSuccess},
      {"password", login("rig", rig.user, "", rig.password), kConnected, kSuccess},
      {"wrong-password", login("rig", rig.user, "", rig.password + "x"), "rig: " + refused, kError},
      {"no-sudo", login("", rig.nosudo_user, rig.key_file, ""), "127.0.0.1: " + no_sudo, kError},
  };
  Form1& f = open_live();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    type_new(f, rig, c.fields);
    press(f, es_en("Probar la conexión", "Test the connection"));
    const std::string testing = status(f);
    EXPECT_EQ(testing, rv::format(es_en("Probando {0}…", "Testing {0}…"),
                                  {c.fields.user + "@127.0.0.1:" + std::to_string(rig.port)}));
    ASSERT_TRUE(pump_until([&] { return status(f) != testing; }, 40));
    EXPECT_EQ(status(f), c.shown);
    EXPECT_EQ(f.server_status->labelcolor(), c.color);
    shot(f, c.shot);
  }
  // Tests save nothing and ask for no listing.
  EXPECT_TRUE(f.settings.servers.empty());
  EXPECT_TRUE(f.rows.empty());
  EXPECT_EQ(f.pending, 0);
  EXPECT_FALSE(rv::file_exists(data.file("settings.tsv")));
}

TEST_F(ServersRig, SavingAddsTheServerAndItsDatabasesEnterTheMainList) {
  NEED_RIG();
  Form1& f = open_live();
  const auto databases_of = [&f](int server_id) {
    std::string names;
    for (const rv::Row& r : f.rows)
      if (r.server_id == server_id) names += r.name + ";";
    return names;
  };
  struct Case {
    Fields fields;
    int id;
  };
  const Case cases[] = {
      {login("llave", rig.user, rig.key_file, ""), 1},
      {login("clave", rig.user, "", rig.password), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.name);
    type_new(f, rig, c.fields);
    press(f, es_en("Guardar", "Save"));
    EXPECT_EQ(status(f), rv::format(es_en("Guardado: {0}. Sus bases de datos aparecen en la lista.",
                                          "Saved: {0}. Its databases appear in the list."),
                                    {c.fields.name}));
    EXPECT_EQ(f.server_status->labelcolor(), kSuccess);
    EXPECT_EQ(f.pending, 1);
    ASSERT_TRUE(pump_until([&] { return f.pending == 0; }, 40)) << f.status_text();
    EXPECT_FALSE(f.connecting);
    EXPECT_EQ(databases_of(c.id), "compras;ventas;") << f.status_text();
    EXPECT_EQ(f.status_text(), rv::format(es_en("{0}: {1} bases de datos", "{0}: {1} databases"),
                                          {c.fields.name, "2"}));
  }
  ASSERT_EQ(f.settings.servers.size(), 2u);
  EXPECT_EQ(f.settings.servers[1].password, "");
  EXPECT_EQ(rv::read_secret(rv::server_secret_name(2)), rig.password);
  // The listing's rows were saved with the settings, the password never.
  ASSERT_TRUE(
      pump_until([&] { return saved_settings().find("\tventas\t") != std::string::npos; }, 5));
  const std::string saved = saved_settings();
  EXPECT_EQ(saved.find(rig.password), std::string::npos);
  EXPECT_NE(saved.find("server\t2\tclave\t127.0.0.1\t" + std::to_string(rig.port) + "\t" +
                       rig.user + "\t1\t\n"),
            std::string::npos)
      << saved;
  shot(f, "saved");
}

// A reinstalled server, as its row advises: removed and added again with the same host
// and port, it is trusted on first contact with its new key.
TEST_F(ServersRig, AServerWhoseKeyChangedIsRemovedAndAddedAgain) {
  NEED_RIG();
  const std::string known_hosts = data.file("known_hosts");
  const std::string place = "[127.0.0.1]:" + std::to_string(rig.port);
  // The key it had before.
  const std::string old_line =
      place + " ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIFwDdMp4hdsMTlfqAtNBtLsIHsaVDZhpIrFfFPjW8ygm\n";
  ASSERT_TRUE(write_text(known_hosts, old_line));
  Form1& f = open_live();
  const Fields v = login("llave", rig.user, rig.key_file, "");
  const auto save_and_list = [&] {
    type_new(f, rig, v);
    press(f, es_en("Guardar", "Save"));
    ASSERT_TRUE(pump_until([&] { return f.pending == 0; }, 40)) << f.status_text();
  };
  save_and_list();
  EXPECT_EQ(f.status_text(), "llave: " + rv::texts().ssh_err_host_key);
  EXPECT_TRUE(f.rows.empty());

  const auto remove_it = [&] {
    f.server_list->select(1);
    f.server_list->do_callback();
    press_answering(f, es_en("Quitar", "Remove"), es_en("Sí", "Yes"));
    ASSERT_TRUE(f.settings.servers.empty());
    ASSERT_TRUE(pump_until([&] { return no_key_cleanup(f); }, 40));
    EXPECT_EQ(read_text(known_hosts), "");
  };
  remove_it();

  save_and_list();
  std::string names;
  for (const rv::Row& r : f.rows) names += r.name + ";";
  EXPECT_EQ(names, "compras;ventas;") << f.status_text();
  const std::string recorded = read_text(known_hosts);
  EXPECT_NE(recorded, "");
  EXPECT_EQ(recorded.find(old_line.substr(place.size())), std::string::npos) << recorded;
  // What ssh itself recorded (hashed, where the system's ssh_config asks for it) goes too.
  remove_it();
}

// A route slower than the user's clicks: the save's listing is still on its way when the
// server is removed, and ssh records the key after the removal. The clean-up waits for
// that listing's end, so no key of the server is left once everything has ended.
TEST_F(ServersRig, AKeyRecordedAfterTheRemovalGoesOnceTheListingHasEnded) {
  NEED_RIG();
  TempFolder config_folder("sshconfig");
  const std::string config = config_folder.file("config");
  ASSERT_TRUE(write_slow_route(config));
  sshtest::FakeSsh ssh(sshtest::real_ssh_reading(config));
  const std::string known_hosts = data.file("known_hosts");
  Form1& f = open_live();
  type_new(f, rig, login("lento", rig.user, rig.key_file, ""));
  const auto start = std::chrono::steady_clock::now();
  press(f, es_en("Guardar", "Save"));
  press_answering(f, es_en("Quitar", "Remove"), es_en("Sí", "Yes"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  ASSERT_TRUE(f.settings.servers.empty());
  ASSERT_TRUE(pump_until([&] { return f.pending == 0; }, 60)) << f.status_text();
  ASSERT_TRUE(pump_until([&] { return no_key_cleanup(f); }, 60));
  // The listing got through (its rows were dropped with the server).
  EXPECT_EQ(f.status_text(),
            rv::format(es_en("{0}: {1} bases de datos", "{0}: {1} databases"), {"", "2"}));
  EXPECT_FALSE(rig_key_recorded(rig, known_hosts)) << read_text(known_hosts);
}

// A run reaches its servers for as long as it lasts, hours maybe: a server removed while
// its database is dumped keeps no key once the run is over, though the dump's ssh, on a
// slow route, records the key after the removal.
TEST_F(ServersRig, AKeyRecordedByARunAfterTheRemovalGoesOnceTheRunHasEnded) {
  NEED_RIG();
  TempFolder config_folder("sshconfig");
  const std::string config = config_folder.file("config");
  ASSERT_TRUE(write_slow_route(config));
  sshtest::FakeSsh ssh(sshtest::real_ssh_reading(config));
  TempFolder backups("backups");
  const std::string known_hosts = data.file("known_hosts");
  Form1& f = open_live();
  f.settings.folder = backups.path();
  type_new(f, rig, login("lento", rig.user, rig.key_file, ""));
  press(f, es_en("Guardar", "Save"));
  ASSERT_TRUE(pump_until([&] { return f.pending == 0; }, 60)) << f.status_text();
  ASSERT_TRUE(pump_until([&] { return no_key_cleanup(f); }, 60));
  ASSERT_EQ(f.rows.size(), 2u) << f.status_text();
  ASSERT_TRUE(rig_key_recorded(rig, known_hosts));

  f.start_run(0);
  ASSERT_TRUE(f.running);
  press_answering(f, es_en("Quitar", "Remove"), es_en("Sí", "Yes"));
  ASSERT_TRUE(f.settings.servers.empty());
  ASSERT_TRUE(pump_until([&] { return !f.running; }, 120)) << f.status_text();
  ASSERT_TRUE(pump_until([&] { return no_key_cleanup(f); }, 60));
  // The dump got through after the removal: its ssh reached the server.
  const std::vector<std::string> stored = sshtest::list_tree(backups.path());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].find(".part"), std::string::npos) << stored[0];
  EXPECT_FALSE(rig_key_recorded(rig, known_hosts)) << read_text(known_hosts);
}

}  // namespace
