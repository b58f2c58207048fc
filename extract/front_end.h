// The entry point that orvencut and telpcut share: the command line, the
// console messages, the exit status, the work buffer and the cut step. Each
// program is a usage line and a plan (plan.h), a fixed list of steps run in
// order. A run's facts, its refusal and its report, are in report.h, the
// set's in set.h, their words in words.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "extract/plan.h"
#include "extract/report.h"
#include "platform/main.h"

namespace extract {

struct RunOptions {
  RunReport* report = nullptr;  // filled in when given
  // The files are in the order of their names, not in one that a person
  // chose: the numbers in the names of the disks and of the files decide
  // their order (the page, whose files come in the order of their names
  // until the user confirms or changes it).
  bool orderFromNames = false;
  // The files were dropped on the program's icon, as Windows gives them
  // (a test's stand-in for a drop, which only Windows makes).
  bool dropped = false;
};

// Runs `program` with the process's arguments and returns its exit status:
// 0 when every file was written and every byte of it read from the disk
// image; 1 for no argument, an input that does not open or from which the
// plan reads nothing (then no file is written), and when a file holds bytes
// not read from the image, would hold none (it is not written), or the
// files could not be written (then none is). Several arguments are the disk
// files of one set, in the order given, each holding its own images, and
// they must hold exactly the disks of the program's set. Where the order
// comes from the files' names (a drop on a Windows program, a folder, a
// pattern: platform::ComesBefore), the run says so first, asks in a window
// of its own, and refuses an order that the disks' own names contradict.
int RunProgram(const Program& program, int argc, platform::NativeChar** argv,
               const RunOptions& options = {});

}  // namespace extract
