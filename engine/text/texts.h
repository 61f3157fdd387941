// Every user-visible text of the program, one table per build language. The engine
// compiles once; each executable (and each test binary) links one language library,
// whose texts_es.cpp or texts_en.cpp fills this table (lang/table.h).
//
// Each area keeps its texts in its own block, in the same order in this header and in
// both table files.
#pragma once

#include <cstddef>
#include <string>

namespace rv {

// The designer menu's items, in the order its paths are listed and added.
enum MenuItem : size_t {
  menu_backup_now,
  menu_open_folder,
  menu_servers,
  menu_history,
  menu_divider,  // never picked
  menu_minimize,
  menu_quit,
  menu_help,
  menu_about,
  menu_count
};

struct Texts {
  // --- the build -------------------------------------------------------------
  std::string lang;                  // "es" or "en"
  char decimal_separator = '.';      // shown in sizes and numbers for people
  std::string backup_folder_word;    // the default backup folder under Documents
  std::string sibling_executable;    // the other build's executable name

  // --- text functions, display texts ----------------------------------------
  std::string weekdays_long;         // comma-separated, Monday first
  std::string weekdays_short;        // comma-separated, Monday first
  std::string time_never;            // a time never set
  std::string when_today;            // {0}: clock
  std::string when_tomorrow;         // {0}: clock
  std::string when_yesterday;        // {0}: clock
  std::string state_queued;
  std::string state_creating;
  std::string state_searching;
  std::string state_failed;
  std::string state_not_downloaded;  // nothing stored yet

  // --- files, settings, schedule, retention ---------------------------------

  // --- curl transport, panel client, panel job -------------------------------
  std::string curl_not_found;          // curl cannot be started
  std::string curl_unusable;           // {0}: curl's words (an option it refused...)
  std::string panel_unreadable;        // an answer the client cannot read
  std::string panel_no_connection;     // {0}: curl's reason
  std::string panel_token_refused;     // 401
  std::string panel_token_read_only;   // 403 to the new-backup request
  std::string panel_no_permission;     // 403 otherwise
  std::string panel_not_found;         // 404
  std::string panel_too_many;          // 429
  std::string panel_answered;          // {0}: any other status (": detail" may follow)
  std::string job_token_missing;
  std::string job_task_failed;         // {0}: the task's reason
  std::string job_task_too_long;
  std::string job_no_backups;
  std::string job_folder_unwritable;   // {0}: the folder (panel and dump jobs, ssh files)
  std::string job_incomplete;          // {0}: size received, {1}: size promised
  std::string job_cannot_save;         // {0}: the final path (panel and dump jobs)
  std::string out_of_memory;           // a job or listing that memory could not hold

  // --- ssh client, database listing, dump job, ssh errors ---------------------
  std::string ssh_password_missing;
  std::string dump_server_gone;
  std::string dump_damaged;
  std::string ssh_listing_too_large;   // {0}: the limit in MiB
  std::string ssh_err_missing;
  std::string ssh_err_host_key;
  std::string ssh_err_password;
  std::string ssh_err_key;
  std::string ssh_err_connect;         // {0} = ssh's line
  std::string ssh_err_sudo;            // {0} = login user
  std::string ssh_err_no_postgres;
  std::string ssh_err_code;            // {0} = exit code

  // --- forms, designer window, start-up -------------------------------------
  std::string design_title;          // the main window's title
  std::string design_address, design_token, design_connect, design_servers;
  std::string design_folder, design_choose_folder, design_open_folder;
  std::string design_every, design_hour, design_wday, design_days, design_backup_now;
  std::string design_fresh, design_filestore, design_login, design_minimize;
  std::string design_placeholder;
  std::string design_every_items[8];  // by position of every_choices (checked in lang/)
  std::string design_hour_items[3];   // design-time samples; set-up puts the 24 hours
  std::string design_wday_items[2];   // design-time samples; set-up puts the 7 days
  std::string design_days_items[7];   // by position of days_choices (checked in lang/)
  std::string design_menu[menu_count];  // menu paths in order, by MenuItem
  std::string already_open;           // a second instance of the program was started
  std::string lock_not_taken;         // {0}: lock file, {1}: why; the program goes on
  std::string lock_other_owner;       // why: the lock file belongs to another user
  std::string lock_not_file;          // why: the lock path is a link, folder or the like
  std::string data_file_unreadable;   // {0}: a data file that is there, {1}: why (3 lines)
  std::string read_denied;            // why: no permission to read the file
  std::string read_folder;            // why: a folder stands at the file's name
  std::string read_failed;            // why: {0}: the system's words
  std::string save_failed;            // {0}: a data file that could not be written

  // --- main window: state, listings, runs ------------------------------------
  std::string button_close;          // the button of a message box
  std::string minimize_no_tray;      // the minimize button when there is no tray icon
  std::string token_missing;
  std::string address_invalid;       // followed by the panel service's host name
  std::string connecting;
  std::string listing_failed;        // {0}: the error
  std::string listing_databases;     // {0}: server name, {1}: count
  std::string listing_instances;     // {0}: count
  std::string next_backup;           // {0}: when
  std::string folder_missing;
  std::string folder_set;            // {0}: the folder
  std::string status_running;        // {0}: job, {1}: jobs
  std::string status_counts;         // {0}: rows, {1}: marked rows
  std::string status_last;           // {0}: when
  std::string status_not_connected;
  std::string run_busy;
  std::string run_none_marked;
  std::string run_summary;           // {0}: stored or present
  std::string run_summary_failed;    // {0}: stored or present, {1}: failed, {2}: first failure
  std::string history_start;         // {0}: jobs
  std::string history_failed;        // {0}: row, {1}: error
  std::string history_stored;        // {0}: row, {1}: file, {2}: size
  std::string history_end;           // {0}: stored or present, {1}: failed

  // --- row list view ---------------------------------------------------------
  std::string list_header_name, list_header_panel, list_header_local;  // the three columns
  std::string list_db_subtitle;       // {0}: server name, {1}: its connection label
  std::string list_odoo_subtitle;     // {0}: Odoo version, {1}: status
  std::string list_db_line1;          // column 2 of a database row
  std::string list_db_line2;          // {0}: the database's size
  std::string list_joiner;            // between the parts of column 2's second line
  std::string list_with_filestore;    // column 2, the backup holds the filestore
  std::string list_no_backup;         // column 2, no backup known
  std::string list_downloaded_bytes;  // {0}: bytes so far, no total known
  std::string list_download_percent;  // {0}: percent, {1}: done, {2}: total
  std::string list_queued, list_creating, list_searching;
  std::string list_stored;            // {0}: when, {1}: size
  std::string list_present;           // {0}: when, {1}: size
  std::string list_stored_mark;       // in front of the stored line
  std::string list_failed;
  std::string list_never_stored;
  std::string list_download_button, list_folder_button;
  std::string list_empty_title, list_empty_text;          // connected, no rows
  std::string list_connect_title, list_connect_text;      // not connected yet

  // --- window commands ---------------------------------------------------------
  std::string help_text;             // Help/How it works: paragraphs between empty lines
  std::string about_text;            // Help/About
  std::string history_title;         // the first line of a new history log
  std::string folder_chooser_title;
  std::string login_on;              // start at login turned on
  std::string login_off;
  std::string login_failed;

  // --- notification-area icon and its menu -------------------------------------
  // Its title is design_title; the next and last lines are next_backup and status_last.
  std::string tray_row_joiner;       // between a row's label and its state
  std::string tray_server_open, tray_server_close;  // around a database row's server
  std::string tray_row_backup;       // submenu of a row: back it up now
  std::string tray_row_folder;       // submenu of a row: open its folder
  std::string tray_running_line;     // {0} of {1}
  std::string tray_backup_now;
  std::string tray_open_backups;
  std::string tray_open_window;
  std::string tray_quit;
  std::string tray_cut_mark;         // ends an error text that was cut

  // --- SSH servers dialog ----------------------------------------------------
  std::string servers_title;
  std::string servers_intro;
  std::string servers_name, servers_host, servers_port, servers_user, servers_login;
  std::string servers_login_key, servers_login_password;  // the login choice's items
  std::string servers_key_file;       // the key file's field and its chooser's title
  std::string servers_key_tip;
  std::string servers_choose_key;
  std::string servers_password;
  std::string servers_new, servers_remove, servers_test, servers_save, servers_close;
  std::string servers_keep_password;  // a password server shown
  std::string servers_none;           // no server yet
  std::string servers_host_missing;
  std::string servers_port_range;
  std::string servers_user_missing;
  std::string servers_password_missing;
  std::string servers_saved;          // {0}: server name
  std::string servers_testing;        // {0}: server address
  std::string servers_connected_empty;
  std::string servers_connected;      // {0}: databases, {1}: the first names
  std::string servers_remove_ask;     // {0}: server name
  std::string servers_no, servers_yes;
  std::string keys_not_forgotten;     // {0}: known_hosts, {1}: why
  std::string keys_keygen_missing;    // why: ssh-keygen could not be started
  std::string keys_keygen_silent;     // why: ssh-keygen did not answer in time

  // --- diagnostic modes --------------------------------------------------------
  std::string mode_no_display;  // {0}: the mode's variable; a window mode without X
};

// The table of the build this binary was linked with.
const Texts& texts();

}  // namespace rv
