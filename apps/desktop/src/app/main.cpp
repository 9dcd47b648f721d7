/*
 * Hands the command line to run() and exits with its result.
 */
#include "app/startup.hpp"

int main(int argc, char** argv) {
  return corvalen::desktop::run(argc, argv);
}
