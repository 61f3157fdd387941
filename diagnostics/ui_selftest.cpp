// The UI self-test: the main window's own handlers driven offline on the demo state, the
// way a user would (a widget's value, then its event), each result read back from the
// window. The labels are Spanish in both builds; the expected messages are the build's.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Secret_Input.H>

#include <cstdio>
#include <ctime>
#include <string>

#include "app/form1.h"
#include "app/list_view.h"
#include "diagnostics/demo_window.h"
#include "diagnostics/snapshot.h"
#include "diagnostics/ui_selftest.h"
#include "engine/ssh/databases.h"
#include "engine/store/settings.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "platform/local_time.h"

namespace {

// Reset when the self-test starts and read at its end to choose the return value.
int failures = 0;

void fail(const char* label) {
  std::printf("FAIL %s\n", label);
  ++failures;
}

// Runs the body at once, so it sees the form as the preceding lines left it. A failure is counted
// and the test goes on, which means later checks may start from a state that an earlier failed one
// did not reach.
template <class Body>
void check(const char* label, Body body) {
  if (!body()) fail(label);
}

bool english() { return rv::texts().lang == "en"; }
// Picks the expected message by the language of the texts in use, so one check serves both builds.
std::string say(const char* es, const char* en) { return english() ? en : es; }

std::tm local(int64_t t) {
  std::tm tm{};
  rv::platform::local_tm(t, tm);
  return tm;
}

// Tested in local time, because the schedule's hours are compared as local hours throughout this
// test.
bool on_the_hour(int64_t t) {
  const std::tm tm = local(t);
  return tm.tm_min == 0 && tm.tm_sec == 0;
}

// The host of the panel service's own address: what the address message names.
std::string service_domain() {
  std::string address = rv::default_panel_address();
  const size_t scheme = address.find("://");
  const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  return address.substr(start, address.find_first_of("/:", start) - start);
}

// The right and bottom edges are excluded: a hit with x 10 and w 5 covers 10 to 14, so regions
// that touch do not share a pixel.
bool hit_contains(const rv::ListView::Hit& hit, int px, int py) {
  return hit.x <= px && px < hit.x + hit.w && hit.y <= py && py < hit.y + hit.h;
}

// A run's event about one row, as the run's thread would post it.
rv::Ev event_of(int kind, int32_t id = 0, int32_t state = 0) {
  rv::Ev ev;
  ev.kind = kind;
  ev.id = id;
  ev.state = state;
  return ev;
}

}  // namespace

// The sections run in order on one form and build on each other: the schedule and folder set first
// are read back in the settings round trip, and the rows left by the run are counted again in the
// servers dialog. Moving or removing a step changes what later checks must expect.
int rv::ui_selftest(Form1& form) {
  failures = 0;
  // The checks below count on this state holding at least four rows and one SSH server.
  rv::load_demo(form, 1100, 720);

  // --- the schedule -------------------------------------------------------------
  form.every_combo->value(0);
  // Setting a widget's value from code does not run its callback in FLTK, so the event is fired by
  // hand after the value.
  form.every_combo->do_callback();
  check("cada hora", [&] {
    return form.settings.every == 1 && !form.hour_combo->active() && !form.wday_combo->active();
  });
  // The next run is the coming full hour: at 10:20 it is 11:00, and at 11:00 exactly it is 12:00,
  // since the time must lie after now but at most 3600 seconds away.
  check("la próxima, dentro de una hora", [&] {
    const int64_t now = rv::now();
    return on_the_hour(form.settings.next) && now < form.settings.next && form.settings.next <= now + 3600;
  });
  form.every_combo->value(5);
  // No callback is fired for the hour, so the handler of the interval has to read this box too.
  form.hour_combo->value(5);
  form.every_combo->do_callback();
  check("cada 12 horas", [&] {
    return form.settings.every == 12 && form.settings.hour == 5 && form.hour_combo->active() &&
           !form.wday_combo->active();
  });
  // Starting from hour 5, a 12-hour step gives 5 and 5 + 12 = 17; which of them is next depends on
  // when the test runs.
  check("la próxima, cada 12 horas", [&] {
    const int hour = local(form.settings.next).tm_hour;
    return on_the_hour(form.settings.next) && (hour == 5 || hour == 17) &&
           form.settings.next > rv::now();
  });
  form.every_combo->value(7);
  form.every_combo->do_callback();
  form.wday_combo->value(4);
  form.wday_combo->do_callback();
  // The weekday box counts from Monday as 0, while tm_wday counts from Sunday. Friday is 5 there,
  // and (5 + 6) % 7 = 4; Sunday gives 6. Hour 5 is still the one chosen for the 12-hour schedule.
  check("cada semana el viernes", [&] {
    const std::tm next = local(form.settings.next);
    return form.wday_combo->active() && (next.tm_wday + 6) % 7 == 4 && next.tm_hour == 5 &&
           on_the_hour(form.settings.next);
  });

  // --- the folder, the retention, the options -----------------------------------
  form.folder_entry->value("  /tmp/mis respaldos/  ");
  form.folder_entry->do_callback();
  // Outer spaces are trimmed and the inner one stays.
  check("carpeta", [&] { return form.settings.folder == "/tmp/mis respaldos"; });
  form.folder_entry->value("");
  form.folder_entry->do_callback();
  // An empty entry is refused with a message, and the previous folder stays in the settings.
  check("carpeta vacía", [&] {
    return form.settings.folder == "/tmp/mis respaldos" &&
           form.message == say("Elija la carpeta donde guardar los respaldos",
                          "Choose the folder where the backups go");
  });
  form.days_combo->value(6);
  form.days_combo->do_callback();
  // Zero days is the stored form of keeping backups for good.
  check("no borrar nunca", [&] { return form.settings.days == 0; });
  form.fresh_check->value(0);
  form.fresh_check->do_callback();
  check("sin respaldo nuevo, sin adjuntos",
        [&] { return !form.settings.fresh && !form.filestore_check->active(); });
  form.fresh_check->value(1);
  form.fresh_check->do_callback();
  check("con respaldo nuevo", [&] { return form.settings.fresh && form.filestore_check->active(); });
  form.login_check->value(1);
  form.login_check->do_callback();
  check("al iniciar sesión", [&] {
    return form.settings.login && form.message == say("Se abrirá al iniciar sesión, ya en la barra",
                                            "It will open at login, straight into the bar");
  });

  // --- form.connecting ---------------------------------------------------------------
  const std::string domain = service_domain();
  form.address_entry->value("no vale");
  form.connect_button->do_callback();
  check("dirección mala", [&] {
    return form.message == say("Esa dirección no vale: escriba algo como ",
                          "That address is not valid: type something like ") +
                          domain;
  });
  form.address_entry->value((domain + "/").c_str());
  form.token_entry->value("");
  std::vector<rv::Server> servers;
  // With an SSH server configured, an empty token still leaves something to connect to, as the
  // check after next shows. The servers are swapped out to reach the missing-token message, then
  // swapped back before anything else needs them.
  servers.swap(form.settings.servers);
  form.connect_button->do_callback();
  form.settings.servers.swap(servers);
  check("falta el token (sin servidores)", [&] {
    return form.settings.base == "https://" + domain &&
           form.message == say("Falta el token: escríbalo arriba y pulse Conectar",
                          "The token is missing: type it above and press Connect");
  });
  const std::string connecting_text = say("Conectando con el panel…", "Connecting to the panel…");
  form.token.clear();
  form.connect_button->do_callback();
  // One request is pending, for the single SSH server; the panel is left out because both the
  // token box and the stored token are empty.
  check("sin token, solo los servidores",
        [&] { return form.connecting && form.pending == 1 && form.message == connecting_text; });
  // No answer is delivered to the form in this section, so the connecting state is cleared by hand
  // before the next press.
  form.connecting = false;
  form.pending = 0;
  form.token_entry->value("vxq_otrox");
  form.connect_button->do_callback();
  // Two requests now: the panel, since there is a token, and the server.
  check("conectar el panel y los servidores", [&] {
    return form.token == "vxq_otrox" && form.connecting && form.pending == 2 && form.message == connecting_text;
  });
  form.pending = 0;
  form.connecting = false;

  // --- the form.list -----------------------------------------------------------------
  rv::save_snapshot(&form, "");
  check("dibujado", [&] { return form.list->hits.size() >= 15; });
  check("marcar con el ratón", [&] {
    for (const rv::ListView::Hit& hit : form.list->hits) {
      if (hit.action != 0 || hit.row != 3) continue;
      const bool before = form.rows[3].marked;
      // FLTK handlers read the mouse position from these globals, so setting them and calling
      // handle directly stands in for a real press at the centre of the region.
      Fl::e_x = hit.x + hit.w / 2;
      Fl::e_y = hit.y + hit.h / 2;
      form.list->handle(FL_PUSH);
      return form.rows[3].marked != before;
    }
    return false;
  });
  check("fuera de todo", [&] {
    for (const rv::ListView::Hit& hit : form.list->hits)
      if (hit_contains(hit, -1, -1)) return false;
    return true;
  });
  for (const rv::ListView::Hit& hit : form.list->hits) {
    if (hit.action != 1 || hit.row != 1) continue;
    const int cx = hit.x + hit.w / 2, cy = hit.y + hit.h / 2;
    const rv::ListView::Hit* found = nullptr;
    // Searched from the last region to the first, so where regions overlap the later one wins. The
    // centre of the button must resolve to the button's own action, not to that of something laid
    // over it.
    for (auto h = form.list->hits.rbegin(); h != form.list->hits.rend() && !found; ++h)
      if (hit_contains(*h, cx, cy)) found = &*h;
    if (!found || found->action != 1) fail("clic en Bajar");
  }

  // --- a run and its events -----------------------------------------------------
  for (rv::Row& row : form.rows) row.marked = false;
  form.backup_now_button->do_callback();
  check("ninguna marcada", [&] {
    return !form.running && form.message == say("Marque al menos una instancia", "Tick at least one instance");
  });
  form.rows[0].marked = true;
  form.rows[2].marked = true;
  const int64_t next_before = form.settings.next;
  // A time far in the past, so the check on the next run passes only if starting the backup
  // computes it again.
  form.settings.next = 1;
  form.backup_now_button->do_callback();
  check("respaldar las marcadas", [&] {
    return form.running && form.run_total == 2 && form.rows[0].state == rv::queued &&
           form.rows[1].state != rv::queued;
  });
  check("la próxima, después de respaldar",
        [&] { return form.settings.next > rv::now() && next_before > 0; });
  // Pressed while the first run is still marked as running, so it must be turned down with a
  // message.
  form.backup_now_button->do_callback();
  check("uno a la vez", [&] {
    return form.message == say("Ya hay un respaldo en curso", "A backup is already running");
  });
  // From here the run's progress is simulated: events are built by hand and given straight to
  // apply_result, in the order update, stored, failed, finished.
  rv::Ev downloading = event_of(rv::update, form.rows[0].id, rv::downloading);
  downloading.part_path = "/nada/a.part";
  downloading.total = 100;
  form.apply_result(downloading);
  // Draws the list once with a row in the middle of a download, then checks that drawing left its
  // state and total alone.
  rv::save_snapshot(&form, "");
  check("bajando", [&] {
    return form.rows[0].state == rv::downloading && form.rows[0].download_total == 100;
  });
  rv::Ev stored = event_of(rv::stored, form.rows[0].id, rv::saved);
  stored.file = "/nada/a.zip";
  stored.size = 100;
  form.apply_result(stored);
  rv::Ev failed = event_of(rv::update, form.rows[2].id, rv::failed);
  failed.text = "x";
  form.apply_result(failed);
  form.apply_result(event_of(rv::finished));
  check("terminado", [&] {
    return !form.running && form.run_stored == 1 && form.run_failed == 1 && form.rows[0].local_path == "/nada/a.zip" &&
           form.downloaded.size() == 1;
  });
  // One row was stored and one failed, so the summary ends with the failed row's name and the text
  // of its event, "crm-ventas: x".
  check("el resumen, con el que falló", [&] {
    return form.message == rv::format(say("{0} bajados · {1} con errores ({2})",
                                     "{0} downloaded · {1} with errors ({2})"),
                                 {"1", "1", "crm-ventas: x"});
  });
  // New history lines go at the end: the closing line is last and the failure just before it. The
  // size test also keeps n - 1 and n - 2 from wrapping below zero.
  check("el historial", [&] {
    const size_t n = form.history.size();
    return n >= 4 &&
           form.history[n - 1] == rv::format(say("Fin: {0} bajados, {1} con errores",
                                            "End: {0} downloaded, {1} with errors"),
                                        {"1", "1"}) &&
           form.history[n - 2] == rv::format("✗ {0}: {1}", {"crm-ventas", "x"});
  });
  rv::Ev listing = event_of(rv::listing);
  // Server 0 stands for the panel. Its listing replaces the panel's rows with this single one and
  // leaves the two rows of server 1 after it, hence three in all.
  listing.server_id = 0;
  listing.rows = {form.rows[2]};
  listing.rows[0].marked = true;
  form.apply_result(listing);
  check("instancias nuevas del panel (las bases se quedan)", [&] {
    return form.rows.size() == 3 && form.rows[0].marked && form.rows[0].state == rv::failed &&
           form.rows[1].server_id == 1 && form.rows[2].server_id == 1;
  });
  form.row_action(1, 0);
  // The finished event cleared the running flag, so a new run may start; this one holds a single
  // row.
  check("bajar desde el menú", [&] { return form.running && form.run_total == 1; });
  // Writes the settings to text and parses them into fresh objects, so a field lost either way
  // shows up. The weekly interval is kept in hours: 7 * 24 = 168.
  check("guardado", [&] {
    rv::Settings read;
    std::vector<rv::Row> read_rows;
    rv::parse_settings(rv::settings_text(form.settings, form.rows), read, read_rows);
    return read.folder == form.settings.folder && read.every == 168 && read.wday == 4 &&
           read.days == 0 && read.login && read_rows.size() == 3 && read.servers.size() == 1;
  });

  // --- the SSH servers dialog ---------------------------------------------------
  const auto status_is = [&](const std::string& text) {
    // A widget without a label returns null, which is compared as an empty text.
    const char* label = form.server_status->label();
    return text == (label ? label : "");
  };
  // The run started above gets no finished event, so its flag is cleared by hand before the dialog
  // is tested.
  form.running = false;
  form.build_servers_dialog();
  // With -1 no existing server is selected, so saving adds a new one. The saves that follow
  // correct one field at a time, and each gets as far as the next missing or wrong value.
  form.select_server(-1);
  form.server_host_input->value("");
  form.save_server();
  check("servidor sin dirección", [&] {
    return form.settings.servers.size() == 1 &&
           status_is(say("Escriba la dirección del servidor", "Type the server address"));
  });
  form.server_host_input->value("10.1.2.3");
  form.server_port_input->value("70000");
  form.save_server();
  check("puerto malo",
        [&] { return status_is(say("El puerto va de 1 a 65535", "The port goes from 1 to 65535")); });
  form.server_port_input->value("2222");
  form.server_user_input->value("deploy");
  form.server_auth_choice->value(1);
  // Setting the choice from code fires nothing, so the handler that swaps the key and password
  // fields is called directly.
  form.auth_choice_change();
  check("con contraseña, el campo de la contraseña",
        [&] { return form.server_password_input->visible() && !form.server_key_input->visible(); });
  form.save_server();
  check("falta la contraseña",
        [&] { return status_is(say("Escriba la contraseña", "Type the password")); });
  form.server_password_input->value("lumbrix");
  form.server_name_input->value("");
  form.save_server();
  // An empty name falls back to the address, and the new server gets id 2. The password must not
  // remain in the settings entry, although the entry records that one is used.
  check("servidor guardado (la contraseña, aparte)", [&] {
    if (form.settings.servers.size() != 2) return false;
    const rv::Server& added = form.settings.servers[1];
    return added.name == "10.1.2.3" && added.id == 2 && added.use_password &&
           added.port == 2222 && added.password.empty() && form.server_list->size() == 2;
  });
  const std::vector<rv::Server> saved_servers = form.settings.servers;
  // A failed check does not stop the test, so the second server may be absent here; the size test
  // avoids reading past the end.
  const rv::Server second = saved_servers.size() > 1 ? saved_servers[1] : rv::Server();
  rv::Ev tested = event_of(rv::test);
  // Two lines of text become two rows, whose count and names the dialog then shows as the result
  // of the connection test.
  tested.rows = rv::parse_databases("ventas|10\ncompras|20\n", second);
  form.apply_result(tested);
  check("probar la conexión", [&] {
    return status_is(rv::format(say("Conectado: {0} bases de datos ({1})",
                                    "Connected: {0} databases ({1})"),
                                {"2", "ventas, compras"}));
  });
  rv::Ev databases = event_of(rv::listing);
  databases.server_id = 2;
  // The same two rows arrive again as the listing of server 2. They go after the three existing
  // rows, so the first is at index 3, with a folder made of the server's name and the database's.
  databases.rows = tested.rows;
  form.apply_result(databases);
  check("las bases del servidor nuevo", [&] {
    return form.rows.size() == 5 && form.rows[3].server_id == 2 && form.rows[3].folder == "10.1.2.3/ventas" &&
           form.rows[3].odoo_version == "10.1.2.3";
  });
  // Also unmarks the rows of the panel and of server 1, so the run must hold exactly the two new
  // ones.
  for (rv::Row& row : form.rows) row.marked = row.server_id == 2;
  form.backup_now_button->do_callback();
  check("respaldar las bases del servidor",
        [&] { return form.running && form.run_total == 2 && form.run_rows.size() == 2; });
  form.running = false;
  form.select_server(1);
  form.remove_server();
  // Removing the server takes its two rows along: 5 - 2 = 3.
  check("quitar el servidor (y sus bases)", [&] {
    return form.settings.servers.size() == 1 && form.rows.size() == 3 && form.server_list->size() == 1;
  });

  if (failures == 0) std::puts("uitest ok");
  // Pushes out buffered results now, so they are not lost if the process ends without the usual
  // stream cleanup.
  std::fflush(stdout);
  return failures == 0 ? 0 : 1;
}
