// What the fuzzers that run a program share: a check that stops the fuzzer
// where it fails, and a folder of the fuzzer's own to write files in.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

inline void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

// A new folder under /tmp, named from `prefix`, made at the first call.
inline const std::filesystem::path& WorkFolder(const char* prefix) {
  static const std::filesystem::path work = [prefix] {
    std::string name = std::string("/tmp/") + prefix + "-XXXXXX";
    const char* made = mkdtemp(name.data());
    Check(made != nullptr, "a folder to work in");
    return std::filesystem::path(made);
  }();
  return work;
}

}  // namespace fuzz
