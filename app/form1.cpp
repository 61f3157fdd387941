#include "app/form1.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/hand_back.h"
#include "app/list_view.h"
#include "app/login_item.h"
#include "app/single_instance.h"
#include "app/tray.h"
#include "app/tray_menu.h"
#include "engine/ssh/ssh.h"
#include "engine/store/files.h"
#include "engine/store/final_name.h"
#include "engine/text/display.h"
#include "engine/text/text.h"
#include "engine/text/texts.h"
#include "forms/message_text.h"
#include "forms/steady_box.h"
#include "forms/ui_fonts.h"

Form1* main_form = nullptr;

namespace {

// Tells on stderr (whoever started us from a terminal or a script sees it too) and in a
// box under the program's name, then ends the process.
[[noreturn]] void tell_and_end(const std::string& text, bool error, int status) {
  const rv::Texts& t = rv::texts();
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  fl_message_title(t.design_title.c_str());
  fl_close = t.button_close.c_str();
  const std::string wrapped = qel::message_text(text);
  if (error) {
    fl_alert("%s", wrapped.c_str());
  } else {
    fl_message("%s", wrapped.c_str());
  }
  std::exit(status);
}

}  // namespace

Form1::Form1(const std::vector<Mode>& modes) {
  run_modes(modes);
  if (!rv::single_instance()) tell_and_end(rv::texts().already_open, false, 0);
}

Form1::~Form1() {
  Fl::remove_idle(apply_incoming, this);
  Fl::remove_timeout(poll_key_cleanups, this);
  // The dialog is a window of its own, not one of this window's children.
  delete servers_window;
}

void Form1::form_create() {
  qel::set_ui_fonts();
  rv::enable_wake_ups();
  setup();
  // No run has started yet: ssh files left in the data folder belong to a run that
  // ended without its clean-up (a crash, a kill), and so do the temporary files of a
  // write a kill cut short, unless their writer still runs.
  if (live) {
    rv::remove_stale_ssh_files();
    rv::remove_stale_temp_files();
  }
  // A data file that cannot be read ends the program before anything is written.
  const std::string unreadable = load_settings();
  if (!unreadable.empty()) tell_and_end(unreadable, true, 1);
  // Nor has a download or dump: the partial files in the rows' folders are what a
  // killed program left, which nothing else would ever remove.
  if (live) {
    std::vector<std::string> folders;
    for (const rv::Row& row : rows) folders.push_back(row.folder);
    rv::remove_partial_files(settings.folder, folders, downloaded);
  }
  const bool icon = rv::tray_create();
  // Also without an icon now: a tray host that appears later gets the icon, and its
  // commands must reach the window.
  rv::tray_handler = on_tray_command;
  rv::tray_presence = on_tray_presence;
  if (!icon) minimize_button->set_text(rv::texts().minimize_no_tray);
  if ((!token.empty() && !settings.base.empty()) || !settings.servers.empty()) connect(false);
  refresh();
  // Started at login: into the tray once the window has been seen to start; without an
  // icon to hide in, the window stays shown.
  if (rv::started_iconic()) {
    if (rv::tray_shown()) {
      Fl::add_timeout(0.4, hide_to_tray);
    } else {
      // FLTK reads "-iconic" as its own switch and starts the window minimized.
      show();
    }
  }
}

void Form1::setup() {
  main_form = this;
  list_placeholder->hide();
  list_frame->box(FL_FLAT_BOX);
  top_frame->box(FL_FLAT_BOX);
  top_frame->resizable(nullptr);
  // The captions and check boxes lying flat on the top frame keep its colour greyed out.
  for (int i = 0; i < top_frame->children(); ++i)
    if (top_frame->child(i)->box() == FL_FLAT_BOX) top_frame->child(i)->box(qel::steady_flat_box());
  resizable(list_frame);
  list = new rv::ListView(list_frame->x(), list_frame->y(), list_frame->w(), list_frame->h());
  list_frame->add(list);
  list_frame->resizable(list);
  list->rows = &rows;
  list->on_click = on_list_click;
  std::vector<std::string> hours;
  for (int h = 0; h < 24; ++h) {
    char item[8];
    std::snprintf(item, sizeof item, "%02d:00", h);
    hours.push_back(item);
  }
  hour_combo->set_items(hours);
  std::vector<std::string> days;
  for (int d = 0; d < 7; ++d) days.push_back(rv::weekday_name(d, false));
  wday_combo->set_items(days);
  callback(on_main_window, this);
}

void Form1::on_awake(void*) {
  std::vector<std::unique_ptr<rv::Ev>> taken = rv::take_events();
  if (main_form) main_form->receive(std::move(taken));
}

void Form1::receive(std::vector<std::unique_ptr<rv::Ev>> events) {
  if (events.empty()) return;
  // A busy worker posts for as long as it runs; applying here could hold the loop for
  // seconds. The results wait their turn instead.
  if (incoming.empty()) Fl::add_idle(apply_incoming, this);
  for (std::unique_ptr<rv::Ev>& ev : events) incoming.push_back(std::move(ev));
}

void Form1::apply_incoming(void* data) {
  Form1* f = static_cast<Form1*>(data);
  // At most a slice of the loop's time, then input, timers and drawing come first; one
  // save and one refresh cover the results applied in it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
  bool changed = false;
  while (!f->incoming.empty() && std::chrono::steady_clock::now() < until) {
    const std::unique_ptr<rv::Ev> ev = std::move(f->incoming.front());
    f->incoming.pop_front();
    changed = f->apply_result(*ev, false) || changed;
  }
  if (f->incoming.empty()) Fl::remove_idle(apply_incoming, f);
  if (changed) {
    f->save_settings();
    f->refresh();
  }
}

void Form1::set_message(const std::string& text) {
  message = text;
  message_until = rv::now() + 6;
  refresh();
}

std::string Form1::status_text() const { return status_text(rv::now()); }

std::string Form1::status_text(int64_t now) const {
  const rv::Texts& t = rv::texts();
  if (!message.empty() && now < message_until) return message;
  if (running) {
    return rv::format(t.status_running, {std::to_string(std::min(run_done + 1, run_total)),
                                         std::to_string(run_total)});
  }
  if (!token.empty() || !settings.servers.empty()) {
    const auto marked = std::count_if(rows.begin(), rows.end(),
                                      [](const rv::Row& r) { return r.marked; });
    return rv::format(t.status_counts, {std::to_string(rows.size()), std::to_string(marked)}) +
           "  ·  " + rv::format(t.next_backup, {rv::when_text(settings.next, now)}) + "  ·  " +
           rv::format(t.status_last, {rv::when_text(settings.last, now)});
  }
  return t.status_not_connected;
}

void Form1::clock_tick() {
  const int64_t now = rv::now();
  if (!running) {
    if ((!token.empty() || !settings.servers.empty()) && settings.next > 0 &&
        now >= settings.next)
      start_run(-1);
    if (!running && now - last_prune > 3599) prune();
  }
  for (rv::Row& row : rows) {
    if (row.state != rv::downloading || row.part_path.empty()) continue;
    row.download_done = std::max<int64_t>(0, rv::file_size(row.part_path));
  }
  refresh();
}

void Form1::refresh() {
  const int64_t now = rv::now();
  // Cut with "…" to the room inside the bar's box and FLTK's label margins.
  fl_font(status_bar->labelfont(), status_bar->labelsize());
  const std::string label =
      rv::fit_text(" " + status_text(now), status_bar->w() - Fl::box_dw(status_bar->box()) - 6);
  // The clock refreshes every second: an unchanged status is not drawn again.
  if (!status_bar->label() || label != status_bar->label()) status_bar->set_text(label);
  if (running) {
    backup_now_button->deactivate();
  } else {
    backup_now_button->activate();
  }
  if (list) {
    list->connected = connected;
    list->redraw();
  }
  if (rv::tray_shown()) refresh_tray(now);
}

void Form1::refresh_tray(int64_t now) {
  rv::tray_set_tip(rv::texts().design_title + "\n" + status_text(now));
  std::vector<rv::TrayItem> menu = rv::tray_menu(
      rows, running, std::min(run_done + 1, run_total), run_total, settings.next, settings.last,
      now);
  std::string signature = rv::tray_signature(menu);
  // The clock refreshes every second: the tray gets a model only when it changed.
  if (signature == menu_signature) return;
  menu_signature = std::move(signature);
  rv::tray_set_menu(menu);
}

namespace {

// Every widget below `group` that may take the keyboard focus, in creation order.
void focus_candidates(Fl_Group* group, std::vector<Fl_Widget*>& out) {
  for (int i = 0; i < group->children(); ++i) {
    Fl_Widget* w = group->child(i);
    if (!w->visible() || !w->active()) continue;
    if (Fl_Group* inner = w->as_group()) {
      focus_candidates(inner, out);
    } else if (w->visible_focus()) {
      out.push_back(w);
    }
  }
}

}  // namespace

int Form1::handle(int event) {
  // FLTK's own navigation stops at the last widget of the nested top frame; the walk
  // here wraps over the whole window in both directions instead.
  if (event == FL_KEYBOARD && Fl::event_key() == FL_Tab &&
      !(Fl::event_state() & (FL_CTRL | FL_ALT | FL_META))) {
    std::vector<Fl_Widget*> order;
    focus_candidates(this, order);
    if (!order.empty()) {
      const int n = static_cast<int>(order.size());
      const int step = (Fl::event_state() & FL_SHIFT) ? n - 1 : 1;
      const auto at = std::find(order.begin(), order.end(), Fl::focus());
      int i = at == order.end() ? (step == 1 ? n - 1 : 0) : int(at - order.begin());
      for (int tries = 0; tries < n; ++tries) {
        i = (i + step) % n;
        if (order[size_t(i)]->take_focus()) return 1;
      }
    }
  }
  return FormDesign::handle(event);
}
