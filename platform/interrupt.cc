#include "platform/interrupt.h"

#include <csignal>
#include <cstdlib>
#include <iterator>

#if defined(_WIN32)
#include <windows.h>
#elif !defined(__EMSCRIPTEN__)
#include <unistd.h>
#endif

namespace platform {
namespace {

// The signal noted (on Windows the console's event, plus one); 0 for none.
volatile std::sig_atomic_t noted = 0;

}  // namespace

bool InterruptWatch::Interrupted() { return noted != 0; }

#if defined(_WIN32)

namespace {

BOOL WINAPI Note(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    if (noted != 0) return FALSE;  // the second: the default, which ends the program
    noted = static_cast<std::sig_atomic_t>(event + 1);
    return TRUE;
  }
  // The window closes: Windows ends the program once this returns, so the
  // run is given a moment to clean up first.
  noted = static_cast<std::sig_atomic_t>(event + 1);
  Sleep(2000);
  return FALSE;
}

}  // namespace

InterruptWatch::InterruptWatch() { SetConsoleCtrlHandler(Note, TRUE); }
InterruptWatch::~InterruptWatch() { SetConsoleCtrlHandler(Note, FALSE); }

void InterruptWatch::EndAsInterrupted() { ExitProcess(STATUS_CONTROL_C_EXIT); }

#elif defined(__EMSCRIPTEN__)

// The page cancels a run by ending its worker.
InterruptWatch::InterruptWatch() = default;
InterruptWatch::~InterruptWatch() = default;
void InterruptWatch::EndAsInterrupted() { std::abort(); }

#else

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction before[std::size(kSignals)];

void Note(int signal) {
  if (noted != 0) {
    // The second: what the signal does by default, at once.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  noted = signal;
}

}  // namespace

InterruptWatch::InterruptWatch() {
  struct sigaction action = {};
  action.sa_handler = Note;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // a write under way goes on
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &action, &before[i]);
    // A signal that the program was started to ignore (nohup) stays ignored.
    if (before[i].sa_handler == SIG_IGN) sigaction(kSignals[i], &before[i], nullptr);
  }
}

InterruptWatch::~InterruptWatch() {
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &before[i], nullptr);
}

void InterruptWatch::EndAsInterrupted() {
  const int signal = noted != 0 ? static_cast<int>(noted) : SIGINT;
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  _exit(128 + signal);
}

#endif

}  // namespace platform
