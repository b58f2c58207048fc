// Ctrl-C, and on Linux SIGINT, SIGTERM and SIGHUP, while a run has files
// half written: noted rather than obeyed at once, so that the run removes
// its temporary files and says which files it has already replaced before
// it ends. A second one ends the program at once, as the first would have.
#pragma once

namespace platform {

class InterruptWatch {
 public:
  // From here on an interruption is noted.
  InterruptWatch();
  // From here on it is obeyed again, as before.
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // True once an interruption has been noted.
  static bool Interrupted();
  // Ends the program as the interruption noted would have ended it: by the
  // signal itself on Linux, so that a shell or a script sees it; with
  // Windows' status for Ctrl-C there.
  [[noreturn]] static void EndAsInterrupted();
};

}  // namespace platform
