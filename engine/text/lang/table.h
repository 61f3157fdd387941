// What the two language files share. Each defines fill_texts with its build's texts;
// texts.cpp beside it makes the table from that once.
#pragma once

#include <cstddef>
#include <string>

#include "engine/text/texts.h"

namespace rv::lang {

// Writes every text of the build into `t`.
void fill_texts(Texts& t);

// Fills one of the table's fixed lists with exactly one item per position: a list with
// an item too many or too few does not compile.
template <std::size_t N, std::size_t M>
void set_list(std::string (&list)[N], const char* const (&items)[M]) {
  static_assert(M == N, "a list text needs exactly one item per position");
  for (std::size_t i = 0; i < N; ++i) list[i] = items[i];
}

}  // namespace rv::lang
