// The English build's texts.
#include "engine/text/lang/table.h"

namespace rv::lang {

// texts() runs this once on a fresh table and hands the result out as const. A string field left
// out here still compiles and stays empty, while a list with a wrong number of items does not
// compile. Numbers in braces mark where callers put values: both language builds serve the same
// callers, so a rewording may move {0} and {1} within a sentence but must keep what each one
// stands for.
void fill_texts(Texts& t) {
  // --- the build -------------------------------------------------------------
  t.lang = "en";
  // A single character, not a string: decimal_text puts it where "%.*f" leaves the point, so 1.5
  // stays "1.5" in this build.
  t.decimal_separator = '.';
  t.backup_folder_word = "Vantory backups";
  t.sibling_executable = "Tidewell";

  // --- text functions, display texts ----------------------------------------
  t.weekdays_long = "Monday,Tuesday,Wednesday,Thursday,Friday,Saturday,Sunday";
  // Same order as the long names, Monday first, because weekday_name counts from 0 = Monday to 6 =
  // Sunday. Commas alone separate the names; a space after one would become part of the text.
  t.weekdays_short = "Mon,Tue,Wed,Thu,Fri,Sat,Sun";
  t.time_never = "never";
  // {0} takes the clock, as in "today 11:30". The day word and the placeholder share one text, so
  // a language can put them in its own order.
  t.when_today = "today {0}";
  t.when_tomorrow = "tomorrow {0}";
  t.when_yesterday = "yesterday {0}";
  t.state_queued = "Queued";
  t.state_creating = "backing up on the panel";
  t.state_searching = "looking";
  t.state_failed = "Could not be downloaded";
  t.state_not_downloaded = "not downloaded";

  // --- files, settings, schedule, retention ---------------------------------

  // --- curl transport, panel client, panel job -------------------------------
  t.curl_not_found = "curl not found";
  t.curl_unusable = "I can't use the installed curl: {0}";
  t.panel_unreadable = "The panel answered something I don't understand";
  t.panel_no_connection = "Can't connect to the panel: {0}";
  t.panel_token_refused =
      "The panel does not accept the token: it may be mistyped, expired or missing two-step "
      "verification";
  // The escapes spell the UTF-8 bytes of the curly quotes. A hex escape takes in every hex digit
  // that follows it, so it ends correctly here only because "M" and the space are not hex digits.
  // A quoted word starting with a to f or a number would need the literal split after the escape.
  t.panel_token_read_only =
      "The token is read-only and can't make backups: untick \xe2\x80\x9cMake a new "
      "backup\xe2\x80\x9d or use another token";
  t.panel_no_permission = "The token has no permission for the backups of this instance";
  t.panel_not_found = "The panel can't find it (is the address right?)";
  t.panel_too_many = "The panel asks to wait a little: too many requests";
  t.panel_answered = "The panel answered {0}";
  // read_token gives "" for a token file that is missing, unreadable or damaged, so a caller that
  // tests for an empty token cannot tell these cases apart. Typing the token again is advice that
  // fits each of them. token_missing repeats this wording for the window; change the two together
  // to keep them alike.
  t.job_token_missing = "The token is missing: type it above and press Connect";
  t.job_task_failed = "The backup failed on the panel: {0}";
  t.job_task_too_long = "The backup is taking too long on the panel";
  t.job_no_backups = "The panel has no backups of this instance";
  t.job_folder_unwritable = "I can't write to the folder {0}";
  // {0} is the amount that arrived and {1} the amount expected, for example "3 MB of 10 MB".
  // Swapping them would still read as a sentence but state the opposite.
  t.job_incomplete = "The file arrived incomplete ({0} of {1})";
  t.job_cannot_save = "I can't save the file in {0}";
  t.out_of_memory = "There is not enough memory for this task";

  // --- ssh client, database listing, dump job, ssh errors ---------------------
  t.ssh_password_missing = "The server password is missing: type it in SSH servers";
  t.dump_server_gone = "That server is no longer in the list";
  t.dump_damaged = "The database dump arrived empty or damaged";
  // The unit is part of the text, so {0} has to be a count of MiB and not of bytes: 8 gives "more
  // than 8 MiB".
  t.ssh_listing_too_large =
      "The server sent a database list that is too large (more than {0} MiB)";
  t.ssh_err_missing =
      "I can't find the ssh program (on Windows: Settings › Apps › Optional features › "
      "OpenSSH Client)";
  t.ssh_err_host_key =
      "The server fingerprint has changed (did you reinstall it?): remove it and add it again";
  t.ssh_err_password = "The server does not accept the user or the password";
  t.ssh_err_key = "The server does not accept the SSH key: check the user and the key file";
  t.ssh_err_connect = "Can't connect to the server: {0}";
  // Adjacent literals join with nothing between them, so the space before each closing quote is
  // what separates "it" from "passwordless".
  t.ssh_err_sudo =
      "The user {0} cannot use PostgreSQL: log in as root or postgres, or give it "
      "passwordless sudo for postgres";
  t.ssh_err_no_postgres = "The server has no PostgreSQL (psql or pg_dump)";
  t.ssh_err_code = "ssh ended with code {0}";

  // --- forms, designer window, start-up -------------------------------------
  t.design_title = "Vantory Backups";
  t.design_address = "Address";
  t.design_token = "Token";
  t.design_connect = "Connect";
  t.design_servers = "SSH servers…";
  t.design_folder = "Save to";
  t.design_choose_folder = "Choose folder…";
  t.design_open_folder = "Open the folder";
  t.design_every = "Back up";
  t.design_hour = "at";
  t.design_wday = "on";
  // This label and the chosen item of design_days_items form one phrase, "Delete after 3 days" or
  // "Delete never", so neither can be reworded alone.
  t.design_days = "Delete";
  t.design_backup_now = "Back up now";
  t.design_fresh = "Make a new backup before downloading";
  t.design_filestore = "with the attachments (filestore)";
  t.design_login = "Open at login";
  t.design_minimize = "Minimize to the bar";
  t.design_placeholder =
      "The list of instances and their backups is drawn by the code in Form1";
  // Position is the only link to every_choices: "every 6 hours" is item 4 because every_choices[4]
  // is 6, and "every day" is item 6, the one every_index falls back to. The compiler checks the
  // number of items but not their order, so a swap here would make the window show one frequency
  // and run another.
  set_list(t.design_every_items, {"every hour", "every 2 hours", "every 3 hours", "every 4 hours",
                                  "every 6 hours", "every 12 hours", "every day", "every week"});
  // set_list takes the length from the array declared in Texts, so adding an hour here means
  // changing that declaration and the other language's list as well.
  set_list(t.design_hour_items, {"00:00", "03:00", "12:00"});
  set_list(t.design_wday_items, {"Monday", "Sunday"});
  // Runs parallel to days_choices, {1, 2, 3, 7, 14, 30, 0}. The last value, 0, keeps every file,
  // which is why "never" stands at the end and not at the start.
  set_list(t.design_days_items, {"after 1 day", "after 2 days", "after 3 days", "after 7 days",
                                 "after 14 days", "after 30 days", "never"});
  // The part before the slash names the menu and the rest the entry, so a slash inside an entry's
  // own words would blur that split.
  set_list(t.design_menu, {"File/Back up now", "File/Open the backups folder", "File/SSH servers…",
                           "File/View the history", "File/-", "File/Minimize to the bar",
                           "File/Exit", "Help/How it works", "Help/About Vantory Backups"});
  t.already_open =
      "Vantory Backups is already open: look for it in the menu bar (on Windows, next to the clock).";
  // {1} sits in parentheses, and the lock reasons below are lower-case fragments without a full
  // stop so that they read on inside it.
  t.lock_not_taken =
      "The single-instance lock {0} cannot be taken ({1}); going on as the only copy.";
  t.lock_other_owner = "it belongs to another user";
  t.lock_not_file = "it is not a regular file";
  // {0} is the file and {1} the reason, worded like the read_ texts below. The text promises that
  // the program closes and leaves the file alone, so it must change if that behaviour does.
  t.data_file_unreadable =
      "{0} cannot be read ({1}).\n"
      "Vantory Backups closes without touching it, so that nothing it holds is lost:\n"
      "check the file and open the program again.";
  t.read_denied = "no permission to read it";
  t.read_folder = "a folder stands in its place";
  // This one has a placeholder of its own, so it must be filled before it goes into
  // data_file_unreadable as the reason; there {0} means the file.
  t.read_failed = "read error: {0}";
  t.save_failed = "Could not save {0}";

  // --- main window: state, listings, runs ------------------------------------
  t.button_close = "Close";
  t.minimize_no_tray = "Minimize";
  t.token_missing = "The token is missing: type it above and press Connect";
  // Stops after "like " with its space kept, because an example address has to follow directly.
  t.address_invalid = "That address is not valid: type something like ";
  t.connecting = "Connecting to the panel…";
  t.listing_failed = "Could not connect: {0}";
  t.listing_databases = "{0}: {1} databases";
  t.listing_instances = "Connected: {0} instances";
  t.next_backup = "Next backup: {0}";
  t.folder_missing = "Choose the folder where the backups go";
  t.folder_set = "Backups will be saved in {0}";
  t.status_running = "Backing up {0} of {1}…";
  t.status_counts = "{0} instances · {1} ticked";
  t.status_last = "Last: {0}";
  t.status_not_connected = "Not connected: type the panel and your token above";
  t.run_busy = "A backup is already running";
  t.run_none_marked = "Tick at least one instance";
  t.run_summary = "{0} backups downloaded";
  // Used apart from run_summary since it needs three values: 4, 1 and a detail give "4 downloaded
  // · 1 with errors (detail)".
  t.run_summary_failed = "{0} downloaded · {1} with errors ({2})";
  t.history_start = "Backup of {0} starts";
  t.history_failed = "✗ {0}: {1}";
  t.history_stored = "✓ {0}: {1} ({2})";
  t.history_end = "End: {0} downloaded, {1} with errors";

  // --- row list view ---------------------------------------------------------
  t.list_header_name = "INSTANCE";
  t.list_header_panel = "LATEST BACKUP ON THE PANEL";
  t.list_header_local = "ON THIS COMPUTER";
  t.list_db_subtitle = "PostgreSQL · {0} · {1}";
  t.list_odoo_subtitle = "Odoo {0} · {1}";
  t.list_db_line1 = "Database on the server";
  t.list_db_line2 = "{0} · dumped with pg_dump";
  // The joiner carries its own spaces, so the pieces around it should bring none.
  t.list_joiner = " · ";
  t.list_with_filestore = "with attachments";
  t.list_no_backup = "—";
  t.list_downloaded_bytes = "{0} downloaded";
  // The percent sign is plain text here, since values go in through braces. Handed to a
  // printf-style function as a format, it would be read as the start of a conversion. Example: "50
  // % · 5 MB of 10 MB".
  t.list_download_percent = "{0} % · {1} of {2}";
  t.list_queued = "Queued";
  t.list_creating = "The panel is making a new backup…";
  t.list_searching = "Looking for the latest backup…";
  t.list_stored = "Downloaded {0} · {1}";
  t.list_present = "Already downloaded · {0} · {1}";
  // The trailing space separates the mark from whatever is placed after it.
  t.list_stored_mark = "✓ ";
  t.list_failed = "Could not be downloaded";
  t.list_never_stored = "Not downloaded yet";
  t.list_download_button = "Download";
  t.list_folder_button = "Folder";
  t.list_empty_title = "No instances";
  t.list_empty_text = "The panel has no instances this token can back up.";
  t.list_connect_title = "Connect your Vantory panel or a server";
  t.list_connect_text =
      "Type the panel address and a personal token above (in the panel: Settings › API › "
      "Generate token) and press Connect. To make new backups, the token can't be read-only. "
      "For the databases of a Linux server over SSH, press “SSH servers…”.";

  // --- window commands ---------------------------------------------------------
  t.help_text =
      "Type the address of your Vantory panel and a personal token (in the panel: Settings › "
      "API › Generate token) and press Connect: your instances appear. Tick the ones you want "
      "to back up.\n\n"
      "Choose the folder to keep them in (each instance in its own subfolder), how often "
      "(every hour, every 2, 3, 4, 6 or 12 hours, every day or every week), the time (every 2 "
      "hours from 03:00: 03:00, 05:00, 07:00…) and, if weekly, the day. If the computer was "
      "off or asleep at that time, the backup runs when it is back.\n\n"
      "With “Make a new backup”, the panel makes one right then (with or without the "
      "attachments) and it is downloaded; without it, the latest one the panel already has is "
      "downloaded (a read-only token is enough). “Delete” removes the backups downloaded more "
      "than the chosen number of days ago (3 by default); the latest one of each instance "
      "always stays and only what this app downloaded is deleted.\n\n"
      "“SSH servers…” adds Linux servers (Ubuntu, Debian…) with PostgreSQL: it logs in with "
      "an SSH key or with a password (kept in the Keychain) and each database is dumped with "
      "pg_dump to its folder, on the same schedule. File › View the history shows what was "
      "downloaded and what failed, and why.\n\n"
      "Closing the window hides it: it stays in the menu bar (on Windows, next to the clock), "
      "with the next backup, each instance and “Back up now”.";
  t.about_text =
      "Vantory Backups is a demonstration by Velmora Studio built with FLTK. The window, its "
      "menu, the fields and the clock were designed in the studio's designer; the list is "
      "drawn in code; the panel's API is called with curl on another thread, and the "
      "notification-area icon is made with each platform's own interface (Shell_NotifyIconW "
      "on Windows).";
  t.history_title = "Backups history";
  t.folder_chooser_title = "Folder for the backups";
  t.login_on = "It will open at login, straight into the bar";
  t.login_off = "It will no longer open at login";
  t.login_failed = "I couldn't change the login item";

  // --- notification-area icon and its menu -------------------------------------
  t.tray_row_joiner = "  ·  ";
  // The opening piece brings the space before the parenthesis, so a name, this piece, a server and
  // the closing piece give "sales (alpha)" without a separator added between them.
  t.tray_server_open = " (";
  t.tray_server_close = ")";
  t.tray_row_backup = "Download now";
  t.tray_row_folder = "Open its folder";
  t.tray_running_line = "Backing up… {0} of {1}";
  t.tray_backup_now = "Back up now";
  t.tray_open_backups = "Open the backups folder";
  t.tray_open_window = "Open the window…";
  t.tray_quit = "Exit";
  // One character on screen but three bytes in UTF-8, so a cut measured in bytes has to leave room
  // for three.
  t.tray_cut_mark = "…";

  // --- SSH servers dialog ----------------------------------------------------
  t.servers_title = "SSH servers";
  t.servers_intro =
      "Linux servers (Ubuntu, Debian…) with PostgreSQL: it logs in over SSH and each database "
      "is dumped with pg_dump to its folder on this computer, on the same schedule. Log in as "
      "root or postgres, or with a user that has passwordless sudo for postgres.";
  t.servers_name = "Name";
  t.servers_host = "Server";
  t.servers_port = "Port";
  t.servers_user = "User";
  t.servers_login = "Log in with";
  t.servers_login_key = "SSH key (no password)";
  t.servers_login_password = "Password";
  t.servers_key_file = "Key file";
  t.servers_key_tip = "Empty: the keys in ~/.ssh";
  t.servers_choose_key = "Choose…";
  // The same word as servers_login_password but a different role: that one is a choice under "Log
  // in with", this one labels the field.
  t.servers_password = "Password";
  t.servers_new = "New";
  t.servers_remove = "Remove";
  t.servers_test = "Test the connection";
  t.servers_save = "Save";
  t.servers_close = "Close";
  // A blank field means "keep" only when a password is already stored; servers_password_missing is
  // the text for having none at all.
  t.servers_keep_password = "Leave the password blank to keep the saved one.";
  t.servers_none = "No servers: fill in the details and press Save.";
  t.servers_host_missing = "Type the server address";
  // The limits are written into the sentence, not filled in, so it must be edited by hand if the
  // accepted range changes. Port 0 is outside it.
  t.servers_port_range = "The port goes from 1 to 65535";
  t.servers_user_missing = "Type the user";
  t.servers_password_missing = "Type the password";
  t.servers_saved = "Saved: {0}. Its databases appear in the list.";
  t.servers_testing = "Testing {0}…";
  // A text of its own for an empty result, because servers_connected would give "0 databases"
  // followed by empty parentheses.
  t.servers_connected_empty = "Connected, but there are no databases";
  t.servers_connected = "Connected: {0} databases ({1})";
  t.servers_remove_ask =
      "Remove the server “{0}”? What was already downloaded stays in the folder.";
  t.servers_no = "No";
  t.servers_yes = "Yes";
  // {0} is where the keys are kept and {1} the reason. The two keygen texts below have no full
  // stop, so they can stand after the colon.
  t.keys_not_forgotten = "The server's old keys could not be removed from {0}: {1}";
  t.keys_keygen_missing = "ssh-keygen could not be run";
  t.keys_keygen_silent = "ssh-keygen did not answer in time";

  // --- diagnostic modes --------------------------------------------------------
  t.mode_no_display = "{0}: no X display (DISPLAY) to draw the window on";
}

}  // namespace rv::lang
