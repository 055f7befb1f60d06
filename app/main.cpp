/*
 * Starts the program through ProgramMain and exits with status 0.
 */
#include "app/program_main.h"

int main() {
  ProgramMain();
  return 0;
}
