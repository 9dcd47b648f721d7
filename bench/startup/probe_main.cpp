// The desktop program as shipped, plus one line on standard error when the
// main page has loaded, for the start-up benchmark.
#include <cstdio>

#include "app/startup.hpp"

int main(int argc, char** argv) {
  return corvalen::desktop::run(argc, argv, {.page_loaded = [](std::string_view label) {
                                  if (label == "main") std::fputs("loaded\n", stderr);
                                }});
}
