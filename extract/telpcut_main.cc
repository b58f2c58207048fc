/*
 * Runs the telpcut plan on the process's arguments, returning the run's exit status.
 */
#include "extract/programs.h"

int ProgramMain(int argc, platform::NativeChar** argv) {
  return extract::RunProgram(extract::Telpcut(), argc, argv);
}
