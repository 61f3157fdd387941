#include "forms/ui_fonts.h"

#include <FL/Fl.H>
#include <fontconfig/fontconfig.h>

namespace qel {

namespace {

// True only when a font of exactly this family is installed; fc-match would hand back
// a substitute instead.
bool has_family(const char* family) {
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
  const bool found = fonts && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

const std::string& family() {
  static const std::string name = has_family("Segoe UI") ? "Segoe UI" : "DejaVu Sans";
  return name;
}

}  // namespace

std::string ui_font_name(bool bold) { return (bold ? "B" : " ") + family(); }

void set_ui_fonts() {
  // FLTK keeps the pointers, so the names must live as long as the process.
  static const std::string regular = ui_font_name(false);
  static const std::string bold = ui_font_name(true);
  Fl::set_font(FL_HELVETICA, regular.c_str());
  Fl::set_font(FL_HELVETICA_BOLD, bold.c_str());
}

}  // namespace qel
