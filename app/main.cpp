#include <cstdio>

#include "engine/texts.h"

int main() {
  std::printf("Tidewell (%s): the backup engine is built; the window is not built yet.\n",
              rv::texts().lang.c_str());
  return 0;
}
