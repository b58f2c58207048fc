// Runs the built programs as real processes, for the end-to-end tests.
//
// Which programs, and how, come from the environment, so that the same cases
// run against the Windows build under Wine:
//   D88_ORVENCUT, D88_TELPCUT, D88_D88INFO, D88_TOD88  a program (default: the one
//                  built here)
//   D88_RUNNER     a command that runs them, e.g. "wine"
//   D88_LINE_END   "crlf" where the console ends lines with CR LF
// Under a runner the programs are Windows programs, run in an English
// locale: a path they print is in its ANSI code page, 1252.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace d88::test {

// Where the program `name` ("orvencut", "telpcut", "d88info", "tod88") is.
std::string ProgramPath(const std::string& name);
bool UnderRunner();
// `text` with each line feed as the programs' console writes it.
std::string WithLineEnds(const std::string& text);
// A path given as UTF-8 as a cutter prints it: as it is, or under a runner
// with '?' for each character beyond ASCII (the test names use none that
// code page 1252 holds).
std::string AsPrinted(const std::string& path);

// True when `actual` is `expected` with each "{reason}" standing for the
// system's text for an error: one or more characters up to the line end.
bool MatchesWithReasons(const std::string& actual, const std::string& expected);

// A folder as a program prints it when it runs there: its full path, or
// under a runner the DOS path that Wine gives it (Z: is the root).
std::string AsFolder(const std::filesystem::path& folder);

// kSharedPipe: stdout and stderr go into one pipe, as with `2>&1 |`;
// kTerminal: both go to one pseudo-terminal, as a user's shell has them.
// With either, all of it lands in RunResult::err.
enum class Stdout { kCaptured, kDevFull, kClosed, kSharedPipe, kTerminal };

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// How a program is run, beyond its arguments and folder.
struct How {
  Stdout stdoutMode = Stdout::kCaptured;
  // Drops root's rights; the program must then lie where that user can
  // reach it.
  bool asNobody = false;
  std::vector<std::string> environment = {};  // "NAME=value" settings
  // The largest file the program may write, as a full disk would stop it
  // (RLIMIT_FSIZE); -1 for no limit.
  int64_t fileSizeLimit = -1;
  // Bytes the program reads on standard input, through a pipe; none given,
  // it has the tests' own.
  const std::vector<uint8_t>* input = nullptr;
  // Called while the program runs, with its process id and the file that
  // its standard error goes to (Stdout::kCaptured only); the run's result
  // is taken when it returns and the program has ended.
  std::function<void(int pid, const std::filesystem::path& stderrFile)> whileRunning = nullptr;
};

// Runs the program at `path` with `args` in `folder`, its stdout and stderr
// captured in files beside the folder.
RunResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                     const std::filesystem::path& folder, const How& how = {});

}  // namespace d88::test
