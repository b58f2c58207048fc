// Holds a file open as an editor or an emulator does on Windows: shared for
// reading and writing, not for deleting or renaming. Once it holds it, it
// writes HELD.txt; it lets go when RELEASE.txt appears in the current
// folder, or after a minute. For tests/run_under_wine.sh.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  const HANDLE held = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 1;
  if (std::FILE* marker = _wfopen(L"HELD.txt", L"w"); marker != nullptr) std::fclose(marker);
  for (int waited = 0; waited < 600; ++waited) {
    if (GetFileAttributesW(L"RELEASE.txt") != INVALID_FILE_ATTRIBUTES) break;
    Sleep(100);
  }
  CloseHandle(held);
  return 0;
}
