// The build's table, made once from the texts its language file writes. Compiled into
// each language's library, so an executable has exactly the one table it links.
#include <iterator>
#include <type_traits>

#include "engine/store/schedule.h"
#include "engine/text/lang/table.h"

namespace rv {

// The window shows these lists by position: one text per value of the choice table.
static_assert(std::extent_v<decltype(Texts::design_every_items)> == std::size(every_choices),
              "one frequency text per entry of every_choices");
static_assert(std::extent_v<decltype(Texts::design_days_items)> == std::size(days_choices),
              "one retention text per entry of days_choices");

const Texts& texts() {
  static const Texts table = [] {
    Texts t;
    lang::fill_texts(t);
    return t;
  }();
  return table;
}

}  // namespace rv
