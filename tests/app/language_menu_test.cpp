// The language menu in-process on a display: where the menu goes, its radio items, a
// window that had no menu bar, and what picking an item does with its confirmation
// answered through the dialog's own buttons.
#include <gtest/gtest.h>  // first: X11 headers pulled in below define None and Bool

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Bar.H>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "app/language.h"
#include "app/run_app.h"
#include "engine/text/texts.h"
#include "forms/form_design.h"
#include "forms/qel_menu.h"
#include "support/build_language.h"
#include "support/file_text.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"
#include "ui/x_support.h"

namespace {

namespace fs = std::filesystem;

const std::string own = rv::texts().lang;
const std::string sibling = own == "es" ? "en" : "es";
const std::string prefix = es_en("Idioma/", "Language/");

std::string item_path(const std::string& code) {
  return prefix + (code == "es" ? "Español" : "English");
}

// Runs the event loop until the condition holds or the time is up.
template <typename Condition>
bool pump_until(Condition done, double seconds = 5) {
  for (int i = 0; i < int(seconds * 100) && !done(); ++i) Fl::wait(0.01);
  return done();
}

// The confirmation dialog, answered with one of its buttons once it is on screen. It
// notes what the dialog said; a test that expects no dialog sees `shown` stay false.
class Answer {
 public:
  explicit Answer(std::string button) : button_(std::move(button)) {
    Fl::add_timeout(0.05, look, this);
  }
  ~Answer() { Fl::remove_timeout(look, this); }

  bool shown = false;
  std::vector<std::string> texts;    // the dialog's labels but its buttons'
  std::vector<std::string> buttons;  // its buttons' labels, sorted

 private:
  static void look(void* data) {
    Answer* self = static_cast<Answer*>(data);
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
      Fl_Button* press = nullptr;
      std::vector<std::string> texts, buttons;
      for (int i = 0; i < w->children(); ++i) {
        Fl_Widget* c = w->child(i);
        if (!c->label() || !*c->label() || !c->visible()) continue;
        Fl_Button* button = dynamic_cast<Fl_Button*>(c);
        (button ? buttons : texts).push_back(c->label());
        if (button && self->button_ == c->label()) press = button;
      }
      if (!press) continue;
      std::sort(buttons.begin(), buttons.end());
      self->shown = true;
      self->texts = texts;
      self->buttons = buttons;
      press->do_callback();
      return;
    }
    Fl::repeat_timeout(0.05, look, data);
  }
  std::string button_;
};

// The designer window with its Closing event and menu slot counted.
struct CountingDesign : FormDesign {
  int closings = 0;
  std::vector<std::string> menu_picks;
  void form_close() override { ++closings; }
  void main_menu_picked(std::string path) override { menu_picks.push_back(path); }
};

// Shows the window and runs the language menu's timeout on it, as the first turn does.
void show_with_menu(CountingDesign& form) {
  form.show();
  rv::add_language_menu(nullptr);
}

// Picks the language's item as a click does: FLTK moves the radio mark, then calls the
// item's callback.
void pick(CountingDesign& form, const std::string& code) {
  form.main_menu->picked(form.main_menu->find_item(item_path(code).c_str()));
}

std::vector<std::string> titles(const Fl_Menu_Bar* bar) {
  std::vector<std::string> out;
  const Fl_Menu_Item* m = bar->menu();
  for (int i = 0; m && i < bar->size() && m[i].label(); i = m[i].next() - m) {
    out.push_back(m[i].label());
    if (m[i].next() <= &m[i]) break;
  }
  return out;
}

// Hides every window, so the next test starts with none shown.
void hide_all() {
  while (Fl_Window* w = Fl::first_window()) w->hide();
  Fl::wait(0.01);
}

class LanguageMenu : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::ensure_display(); }
  void SetUp() override {
    hide_all();
    relaunch_path.clear();
  }
  void TearDown() override {
    Fl::remove_timeout(rv::add_language_menu);
    hide_all();
    relaunch_path.clear();
  }
  TempFolder home{"lang"};
  ScopedEnv appdata{"APPDATA", home.path() + "/not yet/made"};
  std::string file() const { return home.path() + "/not yet/made/Velmora Studio Demos/lang"; }
};

TEST_F(LanguageMenu, TheFirstMenuBarDepthFirstInChildOrderIsFound) {
  Fl_Double_Window nested(200, 200);
  Fl_Box box(0, 0, 10, 10);
  Fl_Group outer(0, 20, 200, 100);
  Fl_Group inner(0, 20, 200, 50);
  QelMenu deep(0, 20, 200, 25);
  inner.end();
  outer.end();
  Fl_Menu_Bar later(0, 150, 200, 25);
  nested.end();
  EXPECT_EQ(rv::find_menu_bar(&nested), &deep);  // a class derived from the bar counts
  EXPECT_EQ(rv::find_menu_bar(&inner), &deep);

  Fl_Double_Window first(200, 200);
  Fl_Menu_Bar top(0, 0, 200, 25);
  Fl_Group group(0, 30, 200, 100);
  QelMenu below(0, 30, 200, 25);
  group.end();
  first.end();
  EXPECT_EQ(rv::find_menu_bar(&first), &top);

  Fl_Double_Window none(100, 100);
  Fl_Group empty(0, 0, 50, 50);
  empty.end();
  Fl_Box label(0, 60, 50, 20, "x");
  none.end();
  EXPECT_EQ(rv::find_menu_bar(&none), nullptr);
}

TEST_F(LanguageMenu, GoesAfterTheDesignersMenusWithTheBuildsOwnLanguageOn) {
  CountingDesign form;
  rv::add_language_menu(nullptr);  // no window shown yet: nothing is added
  const std::vector<std::string> before = titles(form.main_menu);
  EXPECT_EQ(form.main_menu->find_item(item_path("es").c_str()), nullptr);

  form.show();
  rv::add_language_menu(nullptr);
  std::vector<std::string> expected = before;
  expected.push_back(es_en("Idioma", "Language"));
  EXPECT_EQ(titles(form.main_menu), expected);
  EXPECT_EQ(form.children(), 4);  // no bar of its own was added
  for (const std::string code : {"es", "en"}) {
    SCOPED_TRACE(code);
    const Fl_Menu_Item* item = form.main_menu->find_item(item_path(code).c_str());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->flags, code == own ? FL_MENU_RADIO | FL_MENU_VALUE : FL_MENU_RADIO);
    EXPECT_EQ(item->flags, code == own ? 12 : 8);
    EXPECT_EQ(item->callback(), &rv::on_language_picked);
    EXPECT_EQ(item->shortcut(), 0);
    EXPECT_STREQ(static_cast<const char*>(item->user_data()), code.c_str());
  }
  // The first item is "Español" in both builds, each language named in itself.
  const Fl_Menu_Item* es = form.main_menu->find_item(item_path("es").c_str());
  EXPECT_EQ(es + 1, form.main_menu->find_item(item_path("en").c_str()));

  // The language already in use: no dialog, nothing written, the window stays, and the
  // designer's menu slot never hears of it.
  Answer answer(es_en("Cancelar", "Cancel"));
  pick(form, own);
  Fl::wait(0.3);
  EXPECT_FALSE(answer.shown);
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_TRUE(relaunch_path.empty());
  EXPECT_TRUE(form.shown());
  EXPECT_EQ(form.closings, 0);
  EXPECT_TRUE(form.menu_picks.empty());
}

TEST_F(LanguageMenu, AModalBoxShownFirstGetsNoMenuTheMainWindowGetsItOnceShown) {
  CountingDesign form;
  Fl_Double_Window box(300, 100, "box");
  Fl_Box text(10, 10, 280, 40, "already open");
  box.end();
  box.set_modal();
  box.show();
  rv::add_language_menu(nullptr);
  Fl::wait(0.2);
  EXPECT_EQ(box.children(), 1);
  EXPECT_EQ(box.h(), 100);
  EXPECT_EQ(rv::find_menu_bar(&box), nullptr);

  box.hide();
  form.show();
  EXPECT_TRUE(pump_until(
      [&] { return form.main_menu->find_item(item_path(own).c_str()) != nullptr; }));
  Fl::wait(0.2);  // and only once
  const std::vector<std::string> t = titles(form.main_menu);
  EXPECT_EQ(std::count(t.begin(), t.end(), es_en("Idioma", "Language")), 1);
}

TEST_F(LanguageMenu, AWindowWithoutAMenuBarGetsOne26PixelsHighAboveItsChildren) {
  Fl_Double_Window window(300, 200, "bare");
  Fl_Box box(10, 10, 50, 40, "box");
  Fl_Group group(20, 60, 200, 100);
  Fl_Box inner(30, 70, 40, 30, "inner");
  group.end();
  window.end();
  window.resizable(window);  // FLTK's default; children stay their size regardless
  window.show();
  rv::add_language_menu(nullptr);

  EXPECT_EQ(window.w(), 300);
  EXPECT_EQ(window.h(), 226);
  const struct {
    Fl_Widget* widget;
    int x, y, w, h;
  } moved[] = {{&box, 10, 36, 50, 40}, {&group, 20, 86, 200, 100}, {&inner, 30, 96, 40, 30}};
  for (const auto& m : moved) {
    SCOPED_TRACE(m.widget->label() ? m.widget->label() : "group");
    EXPECT_EQ(m.widget->x(), m.x);
    EXPECT_EQ(m.widget->y(), m.y);
    EXPECT_EQ(m.widget->w(), m.w);
    EXPECT_EQ(m.widget->h(), m.h);
  }
  ASSERT_EQ(window.children(), 3);
  Fl_Menu_Bar* bar = dynamic_cast<Fl_Menu_Bar*>(window.child(2));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(rv::find_menu_bar(&window), bar);
  EXPECT_EQ(bar->x(), 0);
  EXPECT_EQ(bar->y(), 0);
  EXPECT_EQ(bar->w(), 300);
  EXPECT_EQ(bar->h(), 26);
  EXPECT_EQ(titles(bar), std::vector<std::string>{es_en("Idioma", "Language")});
  const Fl_Menu_Item* mine = bar->find_item(item_path(own).c_str());
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->flags, 12);

  // Later resizes keep the new layout: the bar stays at the top.
  window.size(600, 452);
  EXPECT_EQ(bar->y(), 0);
  EXPECT_EQ(box.y(), 72);
}

TEST_F(LanguageMenu, CancellingTheSwitchChangesNothingAndPutsTheMarkBack) {
  CountingDesign form;
  show_with_menu(form);
  Answer answer(es_en("Cancelar", "Cancel"));
  pick(form, sibling);
  ASSERT_TRUE(answer.shown);
  const std::string question =
      es_en("La aplicación se volverá a abrir en English. Lo que no esté guardado se perderá.",
            "The app will reopen in Español. Anything not saved will be lost.");
  EXPECT_NE(std::find(answer.texts.begin(), answer.texts.end(), question), answer.texts.end());
  EXPECT_EQ(answer.buttons, (std::vector<std::string>{es_en("Aceptar", "Cancel"),
                                                      es_en("Cancelar", "OK")}));
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_TRUE(relaunch_path.empty());
  EXPECT_TRUE(form.shown());
  EXPECT_EQ(form.closings, 0);
  EXPECT_TRUE(form.main_menu->find_item(item_path(own).c_str())->value());
  EXPECT_FALSE(form.main_menu->find_item(item_path(sibling).c_str())->value());
}

TEST_F(LanguageMenu, ConfirmingWritesTheFileSetsTheSiblingAndClosesEveryWindowOnce) {
  CountingDesign form;
  show_with_menu(form);
  // A second window open beside the main one, as the servers dialog may be.
  Fl_Double_Window dialog(200, 100, "dialog");
  dialog.end();
  int dialog_calls = 0;
  dialog.callback(
      [](Fl_Widget* w, void* calls) {
        ++*static_cast<int*>(calls);
        w->hide();
      },
      &dialog_calls);
  dialog.show();
  ASSERT_TRUE(pump_until([&] { return dialog.visible(); }));

  Answer answer(es_en("Aceptar", "OK"));
  pick(form, sibling);
  ASSERT_TRUE(answer.shown);
  // The folders above the file did not exist; the file holds the code and nothing else.
  EXPECT_EQ(read_text(file()), sibling);
  EXPECT_EQ(relaunch_path, rv::other_language_exe());
  EXPECT_EQ(Fl::first_window(), nullptr);
  EXPECT_EQ(form.closings, 1);
  EXPECT_EQ(dialog_calls, 1);
  EXPECT_FALSE(form.shown());
  EXPECT_FALSE(dialog.shown());
}

TEST_F(LanguageMenu, AFileThatCannotBeWrittenStillSwitches) {
  // The language file's folder is a plain file: nothing can be written below it.
  fs::create_directories(home.path() + "/not yet/made");
  write_text(home.path() + "/not yet/made/Velmora Studio Demos", "in the way");
  CountingDesign form;
  show_with_menu(form);
  Answer answer(es_en("Aceptar", "OK"));
  pick(form, sibling);
  ASSERT_TRUE(answer.shown);
  EXPECT_EQ(read_text(home.path() + "/not yet/made/Velmora Studio Demos"), "in the way");
  EXPECT_EQ(relaunch_path, rv::other_language_exe());
  EXPECT_EQ(Fl::first_window(), nullptr);
  EXPECT_EQ(form.closings, 1);
}

}  // namespace
