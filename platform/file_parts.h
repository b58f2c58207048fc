// The few calls of the system that platform/file.cc, the part of files
// that is the same everywhere, takes from the part of its system
// (file_posix.cc, file_windows.cc). For those three files only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::file_parts {

// A read of bytes held in memory, as a read of a file at an offset.
int64_t FromMemory(const uint8_t* memory, int64_t held, int64_t offset, void* dest, int64_t size);

// Creates `path` for writing, failing where it exists: a descriptor, or -1.
int CreateNew(const char* path);
// Writes all `size` bytes, or fails with errno set.
bool WriteAll(int fd, const uint8_t* data, size_t size);
// Puts what is written on the disk.
bool SyncFile(int fd);
int CloseFile(int fd);
// Puts what is written on the disk, then closes `fd`: true where both
// went well; errno tells the first that failed.
bool SyncAndClose(int fd);

}  // namespace platform::file_parts
