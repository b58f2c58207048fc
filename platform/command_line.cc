#include "platform/console.h"
#include "platform/main.h"

namespace platform {

bool IsArgument(const NativeChar* arg, const char* word) {
  for (; *word != '\0'; ++arg, ++word) {
    if (*arg != static_cast<unsigned char>(*word)) return false;
  }
  return *arg == 0;
}

int32_t ParseIndex(const NativeChar* text) {
  int32_t value = 0;
  int32_t digits = 0;
  for (; *text != 0; ++text, ++digits) {
    if (*text < '0' || *text > '9' || digits == 4) return -1;
    value = value * 10 + static_cast<int32_t>(*text - '0');
  }
  return digits > 0 ? value : -1;
}

bool IsHelpOption(const NativeChar* arg) {
  // The forms people bring from other programs: -h and --help, and -? and
  // -help; on Windows also /?, /h and /help, which elsewhere are paths.
  for (const char* word : {"--help", "-h", "-?", "-help"}) {
    if (IsArgument(arg, word)) return true;
  }
#if defined(_WIN32)
  // Windows' switches are case-blind: /H and /HELP too.
  for (const char* word : {"/?", "/h", "/help"}) {
    const NativeChar* at = arg;
    for (; *word != '\0'; ++at, ++word) {
      const NativeChar lower = *at >= L'A' && *at <= L'Z' ? static_cast<NativeChar>(*at + 32) : *at;
      if (lower != static_cast<unsigned char>(*word)) break;
    }
    if (*word == '\0' && *at == 0) return true;
  }
#endif
  return false;
}

int TakeCommonOptions(int argc, NativeChar** argv) {
  int kept = 1;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    if (!optionsEnd && IsArgument(argv[i], "--utf8")) {
      UseUtf8Output();
      continue;
    }
    if (IsArgument(argv[i], "--")) optionsEnd = true;
    argv[kept++] = argv[i];
  }
  if (kept < argc) argv[kept] = nullptr;
  return kept;
}

}  // namespace platform
