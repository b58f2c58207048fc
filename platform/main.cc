#include "platform/main.h"

#if defined(_WIN32)
int wmain(int argc, wchar_t** argv) {
  return ProgramMain(platform::TakeCommonOptions(argc, argv), argv);
}
#else
#include <fcntl.h>

#include <cerrno>

int main(int argc, char** argv) {
  // A standard stream that the caller closed gets /dev/null, read-only, in
  // its place: writing to it still fails as it would have, and no file that
  // the program opens takes its number and receives its text.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && open("/dev/null", O_RDONLY) != fd) break;
  }
  return ProgramMain(platform::TakeCommonOptions(argc, argv), argv);
}
#endif
