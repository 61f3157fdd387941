// The SSH servers dialog against the SSH rig (a real sshd and PostgreSQL on loopback):
// "Probar la conexión" logs in with a key and with a password (this test binary is the
// askpass program, as the executable is), a refused login shows its message in the error
// colour, and "Guardar" brings the server's databases into the main list.
// With TIDEWELL_SHOTS set, the dialog is written there as PNGs after each test.
#include "app/form1_fixture.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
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
#include "forms/fltk_compat.h"
#include "ssh/rig.h"
#include "support/build_language.h"

namespace {

rig::Rig* g_rig = nullptr;
std::string g_error;

class RigEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static rig::Rig rig;
    if (!rig.start(g_error)) return;
    for (const char* db : {"ventas", "compras"})
      if (!rig.create_database(db, 20)) {
        g_error = std::string("cannot create database ") + db;
        rig.stop();
        return;
      }
    g_rig = &rig;
  }
  void TearDown() override {
    if (g_rig) g_rig->stop();
    g_rig = nullptr;
  }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new RigEnvironment);

const Fl_Color kError = fl_rgb_color(0xb9, 0x1c, 0x1c);
const Fl_Color kSuccess = fl_rgb_color(0x15, 0x80, 0x3d);

const std::string kConnected = rv::format(
    es_en("Conectado: {0} bases de datos ({1})", "Connected: {0} databases ({1})"),
    {"2", "compras, ventas"});

#define NEED_RIG()                                          \
  if (!g_rig) FAIL() << "SSH rig not running: " << g_error; \
  rig::Rig& rig = *g_rig

bool pump_until(const std::function<bool()>& done, double seconds) {
  const auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<int>(seconds * 1000));
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    Fl::wait(0.05);
  }
  return true;
}

void press(Form1& f, const std::string& label) {
  for (int i = 0; i < f.servers_window->children(); ++i) {
    Fl_Widget* w = f.servers_window->child(i);
    if (w->label() && label == w->label()) return w->do_callback();
  }
  ADD_FAILURE() << "no button " << label;
}

struct Fields {
  std::string name, user, key, password;
  bool password_login = false;
};

void type(Form1& f, const rig::Rig& rig, const Fields& v) {
  press(f, es_en("Nuevo", "New"));
  f.server_name_input->value(v.name.c_str());
  f.server_host_input->value("127.0.0.1");
  f.server_port_input->value(std::to_string(rig.port).c_str());
  f.server_user_input->value(v.user.c_str());
  f.server_auth_choice->value(v.password_login ? 1 : 0);
  f.server_auth_choice->do_callback();
  f.server_key_input->value(v.key.c_str());
  f.server_password_input->value(v.password.c_str());
}

// The status as it reads on screen: FLTK draws a doubled "@" as one.
std::string status(const Form1& f) {
  std::string out;
  for (const char* p = f.server_status->label(); p && *p; ++p) {
    out += *p;
    if (*p == '@' && p[1] == '@') ++p;
  }
  return out;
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
  const std::string path = std::string(folder) + "/" + rv::texts().lang + "-servers-" + name + ".png";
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
      {"key", {"rig", rig.user, rig.key_file, "", false}, kConnected, kSuccess},
      {"password", {"rig", rig.user, "", rig.password, true}, kConnected, kSuccess},
      {"wrong-password", {"rig", rig.user, "", rig.password + "x", true}, "rig: " + refused,
       kError},
      {"no-sudo", {"", rig.nosudo_user, rig.key_file, "", false}, "127.0.0.1: " + no_sudo,
       kError},
  };
  Form1& f = open_live();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shot);
    type(f, rig, c.fields);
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
      {{"llave", rig.user, rig.key_file, "", false}, 1},
      {{"clave", rig.user, "", rig.password, true}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.name);
    type(f, rig, c.fields);
    press(f, es_en("Guardar", "Save"));
    EXPECT_EQ(status(f), rv::format(es_en("Guardado: {0}. Sus bases de datos aparecen en la lista.",
                                          "Saved: {0}. Its databases appear in the list."),
                                    {c.fields.name}));
    EXPECT_EQ(f.server_status->labelcolor(), kSuccess);
    EXPECT_EQ(f.pending, 1);
    ASSERT_TRUE(pump_until([&] { return f.pending == 0; }, 40)) << f.status_text();
    EXPECT_FALSE(f.connecting);
    EXPECT_EQ(databases_of(c.id), "compras;ventas;") << f.status_text();
    EXPECT_EQ(f.status_text(),
              rv::format(es_en("{0}: {1} bases de datos", "{0}: {1} databases"),
                         {c.fields.name, "2"}));
    for (const rv::Row& r : f.rows) {
      if (r.server_id == c.id) EXPECT_EQ(r.folder, c.fields.name + "\\" + r.name);
    }
  }
  ASSERT_EQ(f.settings.servers.size(), 2u);
  EXPECT_EQ(f.settings.servers[1].password, "");
  EXPECT_EQ(rv::read_secret(rv::server_secret_name(2)), rig.password);
  // The listing's rows were saved with the settings, the password never.
  ASSERT_TRUE(pump_until([&] {
    return saved_settings().find("\tventas\t") != std::string::npos;
  }, 5));
  const std::string saved = saved_settings();
  EXPECT_EQ(saved.find(rig.password), std::string::npos);
  EXPECT_NE(saved.find("server\t2\tclave\t127.0.0.1\t" + std::to_string(rig.port) + "\t" +
                       rig.user + "\t1\t\n"),
            std::string::npos)
      << saved;
}

}  // namespace
