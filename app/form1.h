// The main window: the designer window plus the program's behaviour. Constructing it
// either ends the process (a diagnostic mode, or another instance already open) or
// leaves it holding the single-instance lock.
//
// Everything here runs on the main thread. Worker threads (listings, the run) get
// copies and hand their results back as heap rv::Ev through Fl::awake; the cancel flag
// and the run thread's end (run_end) are the only state they share with the window.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/ssh_claims.h"
#include "engine/records.h"
#include "engine/store/downloaded.h"
#include "engine/store/settings.h"
#include "forms/form_design.h"

class Fl_Box;
class Fl_Button;
class Fl_Choice;
class Fl_Double_Window;
class Fl_Hold_Browser;
class Fl_Input;
class Fl_Int_Input;
class Fl_Secret_Input;

namespace rv {
class ListView;
class WorkerEnd;
}

class Form1 : public FormDesign {
 public:
  // A mode the executable runs instead of the window: the environment variable that
  // selects it, and what it does; its result is the process's exit status.
  struct Mode {
    const char* variable;
    int (*run)(Form1& form, const char* value);
  };

  // Runs the askpass reply or the first of `modes` whose variable is set, which ends the
  // process; otherwise takes the single-instance lock.
  explicit Form1(const std::vector<Mode>& modes = {});
  ~Form1() override;

  // --- state (form1.cpp) ---------------------------------------------------------
  rv::Settings settings;
  std::vector<rv::Row> rows;  // the list model, read by the list view
  std::vector<rv::Downloaded> downloaded;
  rv::ListView* list = nullptr;
  std::string token;
  bool connected = false;   // the panel answered a listing since start
  bool connecting = false;  // listings asked for by connect are still awaited
  bool running = false;     // a backup run is in progress
  bool hidden = false;      // hidden in the tray, a nested wait loop running
  bool quitting = false;
  bool live = true;  // false: nothing written, deleted, started or opened
  int32_t run_total = 0;
  int32_t run_done = 0;
  int32_t run_stored = 0;
  int32_t run_failed = 0;
  int32_t pending = 0;            // listings still awaited
  std::vector<int32_t> run_rows;  // ids of the rows of the current run, in row order
  std::vector<std::string> history;  // history messages when not live
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<rv::WorkerEnd> run_end;  // the last run thread's end; null before any
  int end_status = 0;   // the status a language switch ends the process with (end_window)
  std::string message;  // the transient status message
  // What the last save of the settings could not write, as it was told; "" once a save
  // has written everything. Told again beside a later message that would hide it.
  std::string save_failure;
  std::string menu_signature;
  int64_t message_until = 0;
  int64_t last_prune = 0;
  int32_t selected_server = -1;

  // The Load event, fired once by run_app after the window is shown.
  void form_create() override;
  // One-time set-up of the window.
  void setup();
  // The clock's second: scheduled runs, hourly retention, download progress.
  void clock_tick() override;
  // Brings the status bar, the run button, the list and the tray up to date.
  void refresh();
  // Shows a transient status message for 6 s.
  void set_message(const std::string& text);
  std::string status_text() const;

  // Tab and Shift+Tab walk every widget that takes the focus, wrapping at both ends.
  int handle(int event) override;

  // FLTK's wake-up handler for the workers' results (data is not read): takes every
  // event handed over so far (rv::take_events) into `incoming` when the window is set
  // up; before that they are freed unapplied.
  static void on_awake(void* data);
  // Worker results received and not yet applied, in the order posted.
  std::deque<std::unique_ptr<rv::Ev>> incoming;
  // Queues taken events behind `incoming`, to be applied in the main loop's idle time.
  void receive(std::vector<std::unique_ptr<rv::Ev>> events);

  // --- settings (form1_settings.cpp) ----------------------------------------------
  // "" when loaded. A data file that is there but cannot be read stops the load: the
  // message naming it comes back, and `live` is cleared so that nothing is written.
  std::string load_settings();
  // Writes settings.tsv and downloaded.tsv; a file not written is told (tell_unsaved)
  // and kept in save_failure. False when one was not written.
  bool save_settings();
  // The files named could not be written: said in the status line and on stderr. The
  // text said.
  std::string tell_unsaved(const std::vector<std::string>& paths);
  void fill_widgets();
  void update_schedule();
  void set_folder(const std::string& text);

  // --- connecting and listings (form1_connect.cpp) --------------------------------
  void connect(bool interactive);
  bool validate_panel();
  // Lists one server's databases on a detached thread; the result is an event of `kind`
  // (listing, or test for the servers dialog).
  void fetch_server(rv::Server server, int kind);
  void rebuild_rows();
  std::string row_label(const rv::Row& row) const;

  // --- runs and results (form1_run.cpp) -------------------------------------------
  // row -1: every marked row, and the schedule moves; else that row alone.
  void start_run(int row);
  // Applies one worker result on the main thread; true when it changed what is saved and
  // shown, which is then saved and refreshed unless the caller does that once for a batch.
  bool apply_result(const rv::Ev& ev, bool save_and_refresh = true);
  void prune();
  // 0 toggle the mark, 1 back up the row, 2 open the row's folder; 1 and 2 first take
  // the folder typed in the field, as the window's own buttons do.
  void row_action(int action, int row);
  void append_history(const std::string& message);

  // --- window commands (form1_commands.cpp) ---------------------------------------
  void address_entry_enter() override;
  void token_entry_enter() override;
  void connect_button_click() override;
  void folder_entry_enter() override;
  void every_combo_change() override;
  void hour_combo_change() override;
  void wday_combo_change() override;
  void backup_now_button_click() override;
  void form_close() override;
  // Ends the process: cancels the run, deletes partial downloads, saves. Never returns;
  // the status is 1 when the save failed, else 0.
  [[noreturn]] void quit();
  // What quit and a language switch both do before the process ends: end_run, the last
  // save, the icon removed, the window hidden. The status to end with: 1 when the save
  // failed, else 0.
  int end_window();
  // Salir's command: quits now or, hidden in the tray, once the hidden loop sees it.
  void ask_quit();
  // For a process about to end: takes the results handed over so far, cancels the run
  // and ends its children, applies every result taken, waits a bounded time for the run
  // thread's end and applies the files it stored meanwhile, then deletes the partial
  // files of the rows still downloading.
  void end_run();
  // FLTK's wake-up handler for a request to end from outside (SIGTERM, SIGINT,
  // SIGHUP): quits as "Salir" does. data is not read.
  static void on_end_request(void* data);

  // --- the other commands, hiding to the tray, the tray's commands (form1_commands.cpp)
  void main_menu_picked(std::string path) override;
  void servers_button_click() override;
  void choose_folder_button_click() override;
  void open_folder_button_click() override;
  void days_combo_change() override;
  void fresh_check_click() override;
  void filestore_check_click() override;
  void login_check_click() override;
  void minimize_button_click() override;
  // The history log with the desktop's program for it (created first when missing).
  void open_history();
  // Hides the window in the tray and waits there until it is shown again or the program
  // quits; iconizes it when the tray icon is not up.
  void minimize_to_tray();
  // The same with the icon known to be up: a nested wait loop while hidden.
  void hide_in_tray();
  // The tray's show command: the window back, the hidden loop ended.
  void show_from_tray();

  // --- the SSH servers dialog (form1_servers.cpp) ---------------------------------
  // Built on first use and then only hidden and shown again; its widgets belong to the
  // window. Until then every pointer is null.
  Fl_Double_Window* servers_window = nullptr;
  Fl_Hold_Browser* server_list = nullptr;
  Fl_Input* server_name_input = nullptr;
  Fl_Input* server_host_input = nullptr;
  Fl_Input* server_user_input = nullptr;
  Fl_Input* server_key_input = nullptr;
  Fl_Int_Input* server_port_input = nullptr;
  Fl_Choice* server_auth_choice = nullptr;  // 0 key, 1 password
  Fl_Secret_Input* server_password_input = nullptr;
  Fl_Button* key_choose_button = nullptr;
  Fl_Button* server_remove_button = nullptr;
  Fl_Box* server_status = nullptr;
  // selected_server (above): the server in the fields, -1 for a new one.

  // Builds the dialog without showing it; nothing when it exists.
  void build_servers_dialog();
  // The button's and the menu item's command: the dialog on the server last shown.
  void open_servers_dialog();
  void fill_server_list();
  void select_server(int32_t i);
  void auth_choice_change();
  void choose_key_file();
  // Reads and checks the fields into `server` (its id untouched); the message of the
  // first check that fails, empty when every field is valid.
  std::string read_server_fields(rv::Server& server);
  void save_server();
  void test_server();
  void remove_server();
  // The test branch of apply_result: the connection test's outcome in the dialog.
  void apply_test(const rv::Ev& ev);
  // The status line of the dialog in its colour: 0 neutral, 1 error, 2 success.
  void set_server_status(const std::string& text, int tone);
  // selected_server names one of the servers.
  bool server_selected() const;

  // --- host keys of removed and moved servers (form1_host_keys.cpp) -----------------
  // The claims of the workers that may run ssh (listings, tests, runs).
  rv::SshClaims ssh_claims;
  // An address whose keys are to be forgotten once the claims on it that were held when
  // it was left have ended.
  struct KeyCleanup {
    rv::Server gone;
    std::vector<rv::Server> staying;  // the servers left then (no passwords)
    std::vector<rv::SshClaimSeen> awaited;
  };
  std::deque<KeyCleanup> key_cleanups;  // waiting, in the order asked
  bool forgetting = false;  // a clean-up runs on its worker thread
  // Forgets the keys of an address no server uses any more (a removal, a move), on a
  // worker thread and once no ssh to it is still under way; the window never waits.
  void forget_keys_later(const rv::Server& gone);
  // Starts a waiting clean-up whose claims have ended, the one asked first, when no other
  // runs; polls again while some wait.
  void start_key_cleanup();
  // The host_keys branch of apply_result: a failed clean-up is said in the dialog's
  // status line and the window's, after a failed save of the settings still standing.
  void apply_key_cleanup(const rv::Ev& ev);
  // The timeout that has start_key_cleanup look again; data: the Form1.
  static void poll_key_cleanups(void* form);

 private:
  // The environment variables that turn the executable into ssh's askpass program or
  // into one of `modes`; the first one set runs and ends the process.
  void run_modes(const std::vector<Mode>& modes);
  // Applies the received results in slices of the main loop's idle time, with one save
  // and one refresh per slice: a busy run posts many events a second, and saving after
  // each would rewrite the settings file as often.
  static void apply_incoming(void* data);
  // The listing branch of apply_result.
  void apply_listing(const rv::Ev& ev);
  // The tooltip and menu steps of refresh, while the tray icon is up.
  void refresh_tray(int64_t now);
  std::string status_text(int64_t now) const;
};

// The one main window, set by Form1::setup; null until then.
extern Form1* main_form;

// The main window's callback: the close box and Escape (which never closes it).
void on_main_window(Fl_Widget* widget, void* data);
// The list's click handler: Form1::row_action on the main window.
void on_list_click(int action, int row);
// The tray's command handler: the ids of the tray menu's model (and 54000, hide).
void on_tray_command(int id);
// The tray's presence handler: the minimize button's label follows the icon, and a
// window hidden in the tray comes back when the icon is lost.
void on_tray_presence(bool shown);
// Timeout callback of an "-iconic" start: hides the window in the tray.
void hide_to_tray(void*);
