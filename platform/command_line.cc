#include "platform/main.h"

namespace platform {

bool IsArgument(const NativeChar* arg, const char* word) {
  for (; *word != '\0'; ++arg, ++word) {
    if (*arg != static_cast<unsigned char>(*word)) return false;
  }
  return *arg == 0;
}

bool IsHelpOption(const NativeChar* arg) {
#if defined(_WIN32)
  if (IsArgument(arg, "/?")) return true;
#endif
  return IsArgument(arg, "--help") || IsArgument(arg, "-h");
}

}  // namespace platform
