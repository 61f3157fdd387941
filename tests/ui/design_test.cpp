// The designer window: every member where it belongs, its texts in the build's
// language, the design-time selections, the menu, and slots that do nothing until a
// derived window overrides them.
#include <gtest/gtest.h>  // first: X11 headers pulled in below define None and Bool

#include <FL/Fl.H>

#include <map>

#include "engine/text/texts.h"
#include "forms/form_design.h"
#include "support/build_language.h"
#include "ui/x_support.h"

namespace {

// One expected widget: its name for failure messages, its parent, and its rectangle. FLTK measures
// x and y from the window, not from the parent group, so address_label at y 37 lies 12 pixels
// below the top of top_frame, which starts at 25.
struct Geometry {
  const char* name;
  Fl_Widget* widget;
  Fl_Group* parent;
  int x, y, w, h;
};

// Rows sharing a parent must stand in the order the form creates them, because the test below
// takes them as that parent's children 0, 1, 2 and so on. The four rows parented by the window
// stack without gaps: 25 + 172 = 197, 197 + 524 = 721, and 721 + 24 = 745, the window's height.
std::vector<Geometry> geometry_of(FormDesign& f) {
  Fl_Group* window = &f;
  return {
      {"main_menu", f.main_menu, window, 0, 0, 1100, 25},
      {"top_frame", f.top_frame, window, 0, 25, 1100, 172},
      {"address_label", f.address_label, f.top_frame, 16, 37, 90, 30},
      {"address_entry", f.address_entry, f.top_frame, 106, 37, 300, 30},
      {"token_label", f.token_label, f.top_frame, 418, 37, 56, 30},
      {"token_entry", f.token_entry, f.top_frame, 474, 37, 252, 30},
      {"connect_button", f.connect_button, f.top_frame, 738, 37, 150, 30},
      {"servers_button", f.servers_button, f.top_frame, 898, 37, 186, 30},
      {"folder_label", f.folder_label, f.top_frame, 16, 77, 90, 30},
      {"folder_entry", f.folder_entry, f.top_frame, 106, 77, 620, 30},
      {"choose_folder_button", f.choose_folder_button, f.top_frame, 738, 77, 150, 30},
      {"open_folder_button", f.open_folder_button, f.top_frame, 898, 77, 186, 30},
      {"every_label", f.every_label, f.top_frame, 16, 117, 90, 30},
      {"every_combo", f.every_combo, f.top_frame, 106, 117, 150, 30},
      {"hour_label", f.hour_label, f.top_frame, 266, 117, 50, 30},
      {"hour_combo", f.hour_combo, f.top_frame, 316, 117, 90, 30},
      {"wday_label", f.wday_label, f.top_frame, 416, 117, 30, 30},
      {"wday_combo", f.wday_combo, f.top_frame, 446, 117, 130, 30},
      {"days_label", f.days_label, f.top_frame, 596, 117, 80, 30},
      {"days_combo", f.days_combo, f.top_frame, 676, 117, 150, 30},
      {"backup_now_button", f.backup_now_button, f.top_frame, 898, 117, 186, 30},
      {"fresh_check", f.fresh_check, f.top_frame, 16, 157, 330, 30},
      {"filestore_check", f.filestore_check, f.top_frame, 352, 157, 250, 30},
      {"login_check", f.login_check, f.top_frame, 610, 157, 270, 30},
      {"minimize_button", f.minimize_button, f.top_frame, 898, 157, 186, 30},
      {"list_frame", f.list_frame, window, 0, 197, 1100, 524},
      {"list_placeholder", f.list_placeholder, f.list_frame, 150, 497, 800, 40},
      {"status_bar", f.status_bar, window, 0, 721, 1100, 24},
  };
}

TEST(FormDesign, EveryMemberAtItsPlaceInCreationOrder) {
  FormDesign f;
  EXPECT_EQ(f.w(), 1100);
  EXPECT_EQ(f.h(), 745);
  // Counts the rows seen so far for each parent, starting from 0 on first use. address_label is
  // the third row of the table but the first under top_frame, so it is compared with child(0)
  // there.
  std::map<Fl_Group*, int> next_child;
  for (const Geometry& g : geometry_of(f)) {
    SCOPED_TRACE(g.name);
    // A null member ends the test here, since the checks after it go through the pointer.
    ASSERT_NE(g.widget, nullptr);
    EXPECT_EQ(g.widget->parent(), g.parent);
    EXPECT_EQ(g.parent->child(next_child[g.parent]++), g.widget);  // creation order
    EXPECT_EQ(g.widget->x(), g.x);
    EXPECT_EQ(g.widget->y(), g.y);
    EXPECT_EQ(g.widget->w(), g.w);
    EXPECT_EQ(g.widget->h(), g.h);
  }
  // The loop only proves that the listed widgets are present; these totals (4 + 23 + 1, the
  // table's 28 rows) also catch a widget added to the form but not to the table.
  EXPECT_EQ(f.children(), 4);
  EXPECT_EQ(f.top_frame->children(), 23);
  EXPECT_EQ(f.list_frame->children(), 1);
  // An FLTK group becomes the current one when constructed, and one left open would adopt widgets
  // created later, including those of another test's window.
  EXPECT_EQ(Fl_Group::current(), nullptr);  // every group is closed
  EXPECT_EQ(f.clock.interval, 1.0);
  // Building the form must not start the clock; only its interval is set.
  EXPECT_FALSE(f.clock.running);
  // Nothing else is created after the form in this test, so the newest registry entry has to be
  // its clock.
  EXPECT_EQ(timer_registry.back(), &f.clock);
}

TEST(FormDesign, TextsOfTheBuild) {
  FormDesign f;
  // label() returns a C string; wrapping it compares the characters instead of the addresses.
  EXPECT_EQ(std::string(f.label()), es_en("Respaldos de Vantory", "Vantory Backups"));
  struct Text {
    Fl_Widget* widget;
    std::string text;
  } texts[] = {
      {f.address_label, es_en("Dirección", "Address")},
      {f.token_label, "Token"},
      {f.connect_button, es_en("Conectar", "Connect")},
      {f.servers_button, es_en("Servidores SSH…", "SSH servers…")},
      {f.folder_label, es_en("Guardar en", "Save to")},
      {f.choose_folder_button, es_en("Elegir carpeta…", "Choose folder…")},
      {f.open_folder_button, es_en("Abrir la carpeta", "Open the folder")},
      {f.every_label, es_en("Respaldar", "Back up")},
      {f.hour_label, es_en("a las", "at")},
      {f.wday_label, es_en("el", "on")},
      {f.days_label, es_en("Eliminar", "Delete")},
      {f.backup_now_button, es_en("Respaldar ahora", "Back up now")},
      {f.fresh_check,
       es_en("Crear un respaldo nuevo antes de bajarlo", "Make a new backup before downloading")},
      {f.filestore_check,
       es_en("con los adjuntos (filestore)", "with the attachments (filestore)")},
      {f.login_check, es_en("Abrir al iniciar sesión", "Open at login")},
      {f.minimize_button, es_en("Minimizar a la barra", "Minimize to the bar")},
      {f.list_placeholder,
       es_en("La lista de instancias y sus respaldos la dibuja el código de Form1",
            "The list of instances and their backups is drawn by the code in Form1")},
  };
  for (const Text& t : texts) {
    // Stops before a std::string is built from a null label, which is undefined; the expected text
    // is printed because it tells which widget lacks one.
    ASSERT_NE(t.widget->label(), nullptr) << t.text;
    EXPECT_EQ(std::string(t.widget->label()), t.text);
  }
  // Either a null label or an empty one counts as no text, and the null case is tested first so
  // that it is never turned into a string.
  EXPECT_TRUE(f.status_bar->label() == nullptr || std::string(f.status_bar->label()).empty());
}

// Reads a flat menu's item texts in order. FLTK's size() includes the closing terminator, so a
// choice with three items reports 4 and the loop stops after index 2. An empty menu, with size 0,
// gives an empty list. Submenus would not work here, as the entry that ends one has a null label.
std::vector<std::string> labels(const Fl_Menu_* menu) {
  std::vector<std::string> out;
  for (int i = 0; i + 1 < menu->size(); ++i) out.push_back(menu->menu()[i].label());
  return out;
}

TEST(FormDesign, ChoicesHoldTheDesignItemsAndSelections) {
  FormDesign f;
  // The extra parentheses keep the preprocessor from splitting the braced list at its commas into
  // more macro arguments.
  EXPECT_EQ(labels(f.every_combo),
            (spanish() ? std::vector<std::string>{"cada hora", "cada 2 horas", "cada 3 horas",
                                                 "cada 4 horas", "cada 6 horas", "cada 12 horas",
                                                 "cada día", "cada semana"}
                      : std::vector<std::string>{"every hour", "every 2 hours", "every 3 hours",
                                                 "every 4 hours", "every 6 hours",
                                                 "every 12 hours", "every day", "every week"}));
  EXPECT_EQ(labels(f.hour_combo), (std::vector<std::string>{"00:00", "03:00", "12:00"}));
  EXPECT_EQ(labels(f.wday_combo),
            (spanish() ? std::vector<std::string>{"lunes", "domingo"}
                      : std::vector<std::string>{"Monday", "Sunday"}));
  EXPECT_EQ(labels(f.days_combo),
            (spanish() ? std::vector<std::string>{"tras 1 día", "tras 2 días", "tras 3 días",
                                                 "tras 7 días", "tras 14 días", "tras 30 días",
                                                 "nunca"}
                      : std::vector<std::string>{"after 1 day", "after 2 days", "after 3 days",
                                                 "after 7 days", "after 14 days",
                                                 "after 30 days", "never"}));
  // value() is a zero-based index into the lists above: 6 is "every day", 1 is "03:00", 0 is
  // "Monday" and 2 is "after 3 days". Inserting an item ahead of a selected one therefore shifts
  // the number expected here.
  EXPECT_EQ(f.every_combo->value(), 6);
  EXPECT_EQ(f.hour_combo->value(), 1);
  EXPECT_EQ(f.wday_combo->value(), 0);
  EXPECT_EQ(f.days_combo->value(), 2);
}

TEST(FormDesign, MenuHasSixFileItemsWithOneDividerAndTwoHelpItems) {
  FormDesign f;
  const Fl_Menu_Item* items = f.main_menu->menu();
  std::vector<std::string> top;
  std::map<std::string, std::vector<std::pair<std::string, bool>>> under;
  std::string parent;
  // FLTK keeps the whole menu as one flat array: a submenu's title, its items, then an entry with
  // a null label that ends it. The bound leaves out the terminator of the whole menu.
  for (int i = 0; i + 1 < f.main_menu->size(); ++i) {
    if (!items[i].label()) {
      // Leaving a submenu forgets its title, so an item placed directly on the bar would be filed
      // under "" and not under the submenu before it.
      parent.clear();
    } else if (items[i].submenu()) {
      parent = items[i].label();
      top.push_back(parent);
    } else {
      // The divider flag sits on the item above the line, so a line between "View the history" and
      // "Minimize to the bar" shows up as true on the former.
      under[parent].push_back({items[i].label(), (items[i].flags & FL_MENU_DIVIDER) != 0});
    }
  }
  const std::string file = es_en("Archivo", "File"), help = es_en("Ayuda", "Help");
  EXPECT_EQ(top, (std::vector<std::string>{file, help}));
  using Items = std::vector<std::pair<std::string, bool>>;
  // A missing title makes operator[] create an empty list, so the comparison fails with a readable
  // difference instead of crashing.
  EXPECT_EQ(under[file],
            (spanish() ? Items{{"Respaldar ahora", false},
                              {"Abrir la carpeta de respaldos", false},
                              {"Servidores SSH…", false},
                              {"Ver el historial", true},
                              {"Minimizar a la barra", false},
                              {"Salir", false}}
                      : Items{{"Back up now", false},
                              {"Open the backups folder", false},
                              {"SSH servers…", false},
                              {"View the history", true},
                              {"Minimize to the bar", false},
                              {"Exit", false}}));
  EXPECT_EQ(under[help], (spanish() ? Items{{"Cómo funciona", false},
                                           {"Acerca de Respaldos de Vantory", false}}
                                   : Items{{"How it works", false},
                                           {"About Vantory Backups", false}}));
  // Counts the items that can be picked, 6 under the first title and 2 under the second; the two
  // titles themselves are not included.
  EXPECT_EQ(f.main_menu->paths.size(), 8u);
}

TEST(FormDesign, DesignerStyles) {
  FormDesign f;
  // Expected colours pass through the same parse_color as any other text colour, so these checks
  // are about which colour the form uses and not about whether the parsing is right.
  EXPECT_EQ(f.color(), parse_color("#f4f6f9"));
  for (QelLabel* caption : {f.address_label, f.token_label, f.folder_label, f.every_label,
                            f.hour_label, f.wday_label, f.days_label}) {
    EXPECT_EQ(int(caption->align()), 148);
    EXPECT_EQ(caption->box(), FL_FLAT_BOX);
    EXPECT_EQ(caption->color(), parse_color("#f6f7fb"));
    EXPECT_EQ(caption->labelcolor(), parse_color("#374151"));
    EXPECT_EQ(caption->labelsize(), 13);
  }
  // Naming the element type lets entries of different classes share one list through their common
  // base; a bare braced list needs all its pointers to have the same type.
  for (Fl_Input_* entry : std::initializer_list<Fl_Input_*>{f.address_entry, f.token_entry,
                                                             f.folder_entry}) {
    EXPECT_EQ(entry->textsize(), 14);
    // Calls back on Enter even when the text is unchanged, and not on loss of focus; the Enter
    // test further down drives exactly this behaviour.
    EXPECT_EQ(entry->when(), FL_WHEN_ENTER_KEY_ALWAYS);
  }
  EXPECT_EQ(f.connect_button->color(), parse_color("#2563eb"));
  EXPECT_EQ(f.backup_now_button->color(), parse_color("#16a34a"));
  for (QelButton* accent : {f.connect_button, f.backup_now_button}) {
    EXPECT_NE(accent->box(), FL_FLAT_BOX);  // keeps its raised box
    EXPECT_EQ(accent->labelcolor(), parse_color("#ffffff"));
    EXPECT_EQ(accent->labelfont(), FL_HELVETICA_BOLD);
  }
  for (QelCheck* check : {f.fresh_check, f.filestore_check, f.login_check}) {
    EXPECT_EQ(check->box(), FL_FLAT_BOX);
    EXPECT_EQ(check->color(), parse_color("#f6f7fb"));
  }
  EXPECT_EQ(f.top_frame->box(), FL_ENGRAVED_BOX);
  EXPECT_EQ(f.top_frame->color(), parse_color("#f6f7fb"));
  EXPECT_EQ(f.list_frame->box(), FL_ENGRAVED_BOX);
  EXPECT_EQ(f.list_frame->color(), parse_color("#f4f6f9"));
  EXPECT_EQ(int(f.list_placeholder->align()), int(FL_ALIGN_INSIDE | FL_ALIGN_WRAP));
  EXPECT_EQ(f.list_placeholder->labelcolor(), parse_color("#6b7280"));
  EXPECT_EQ(f.list_placeholder->labelsize(), 14);
  EXPECT_EQ(f.status_bar->box(), FL_THIN_UP_BOX);
  EXPECT_EQ(int(f.status_bar->align()), 20);
}

// Records which slot each event reached.
class Recorder : public FormDesign {
 public:
  // Kept in the order of arrival, so a test can check the sequence as well as the set of slots
  // reached. A slot called while the FormDesign part is still being constructed would not appear,
  // because C++ does not use a derived class's overrides until then.
  std::vector<std::string> calls;
  void form_create() override { calls.push_back("form_create"); }
  void form_close() override { calls.push_back("form_close"); }
  // Keeps the path with the slot's name, so the test also sees which item was passed on: picking
  // the exit item in the English build records "menu:File/Exit".
  void main_menu_picked(std::string path) override { calls.push_back("menu:" + path); }
  void clock_tick() override { calls.push_back("clock_tick"); }
  void address_entry_enter() override { calls.push_back("address_entry_enter"); }
  void token_entry_enter() override { calls.push_back("token_entry_enter"); }
  void connect_button_click() override { calls.push_back("connect_button_click"); }
  void servers_button_click() override { calls.push_back("servers_button_click"); }
  void folder_entry_enter() override { calls.push_back("folder_entry_enter"); }
  void choose_folder_button_click() override { calls.push_back("choose_folder_button_click"); }
  void open_folder_button_click() override { calls.push_back("open_folder_button_click"); }
  void every_combo_change() override { calls.push_back("every_combo_change"); }
  void hour_combo_change() override { calls.push_back("hour_combo_change"); }
  void wday_combo_change() override { calls.push_back("wday_combo_change"); }
  void days_combo_change() override { calls.push_back("days_combo_change"); }
  void backup_now_button_click() override { calls.push_back("backup_now_button_click"); }
  void fresh_check_click() override { calls.push_back("fresh_check_click"); }
  void filestore_check_click() override { calls.push_back("filestore_check_click"); }
  void login_check_click() override { calls.push_back("login_check_click"); }
  void minimize_button_click() override { calls.push_back("minimize_button_click"); }
};

// The 16 widgets whose callbacks lead to a slot of their own. The order is part of the contract:
// the next test expects the recorded names in this same sequence. The menu and the clock are left
// out because they are triggered in other ways.
std::vector<Fl_Widget*> callback_widgets(FormDesign& f) {
  return {f.address_entry, f.token_entry, f.connect_button, f.servers_button,
          f.folder_entry, f.choose_folder_button, f.open_folder_button, f.every_combo,
          f.hour_combo, f.wday_combo, f.days_combo, f.backup_now_button, f.fresh_check,
          f.filestore_check, f.login_check, f.minimize_button};
}

TEST(FormDesign, EachCallbackReachesItsSlotInADerivedWindow) {
  Recorder r;
  // Runs each callback directly, so this test needs neither a shown window nor a display.
  for (Fl_Widget* w : callback_widgets(r)) w->do_callback();
  // picked() takes a menu item, not a path, so the path is first turned into an index. The path
  // must exist in the menu, as find_index returns -1 for one it does not know.
  r.main_menu->picked(&r.main_menu->menu()[r.main_menu->find_index(
      rv::texts().design_menu[6].c_str())]);
  r.clock.on_tick();
  r.on_create();
  r.on_close();
  // Comparing the whole list catches a slot reached twice or a callback wired to the wrong slot as
  // well as a missing one: 16 widget calls, then the menu, the clock, creation and closing, 20 in
  // all.
  EXPECT_EQ(r.calls,
            (std::vector<std::string>{
                "address_entry_enter", "token_entry_enter", "connect_button_click",
                "servers_button_click", "folder_entry_enter", "choose_folder_button_click",
                "open_folder_button_click", "every_combo_change", "hour_combo_change",
                "wday_combo_change", "days_combo_change", "backup_now_button_click",
                "fresh_check_click", "filestore_check_click", "login_check_click",
                "minimize_button_click", "menu:" + es_en("Archivo/Salir", "File/Exit"),
                "clock_tick", "form_create", "form_close"}));
}

TEST(FormDesign, EnterCallsTheSlotEvenUnchangedAndLeavingCallsNothing) {
  // Has to come before show(), which opens the X display.
  uitest::ensure_display();
  Recorder r;
  r.show();
  while (!r.visible()) Fl::wait(0.05);
  for (Fl_Input_* entry :
       std::initializer_list<Fl_Input_*>{r.address_entry, r.token_entry, r.folder_entry}) {
    entry->take_focus();
    // handle() takes the key from FLTK's global event state and not from its arguments, so the
    // state that a real key press would leave is filled in by hand.
    Fl::e_keysym = FL_Enter;
    Fl::e_text = const_cast<char*>("\r");
    Fl::e_length = 1;
    // No text is ever typed, so a field that called back only on a change would record nothing for
    // either press.
    entry->handle(FL_KEYBOARD);  // unchanged text, Enter
    entry->handle(FL_KEYBOARD);  // and again
    // An entry set to call back on release would add a call here. Moving the focus to the next
    // entry also sends this event to the previous one, and that must stay silent too.
    entry->handle(FL_UNFOCUS);   // leaving without Enter
  }
  // Three entries with two presses each give exactly six calls; a seventh would come from leaving
  // a field.
  EXPECT_EQ(r.calls, (std::vector<std::string>{"address_entry_enter", "address_entry_enter",
                                               "token_entry_enter", "token_entry_enter",
                                               "folder_entry_enter", "folder_entry_enter"}));
  r.hide();
}

TEST(FormDesign, AloneEverySlotDoesNothingAndClosingHides) {
  uitest::ensure_display();
  FormDesign f;
  f.show();
  while (!f.visible()) Fl::wait(0.05);
  // Copied into a string before the slots run, so that a label changed by one of them would be
  // noticed afterwards.
  const std::string title = f.label();
  // FormDesign is used directly here, without Recorder's overrides, so these calls end in the base
  // class's own slots.
  for (Fl_Widget* w : callback_widgets(f)) w->do_callback();
  f.main_menu->picked(&f.main_menu->menu()[f.main_menu->find_index(
      rv::texts().design_menu[0].c_str())]);
  f.clock.on_tick();
  f.on_create();
  // The checks from here on look for side effects: the window is still shown, and the title, the
  // selected interval and the empty address are as built.
  EXPECT_TRUE(f.visible());
  EXPECT_EQ(f.label(), title);
  EXPECT_EQ(f.every_combo->value(), 6);
  EXPECT_STREQ(f.address_entry->value(), "");
  f.do_callback();  // what FLTK does when the user closes the window
  EXPECT_FALSE(f.visible());
}

}  // namespace
