// What the page's worker calls: the cutters and d88info's JSON document,
// compiled unchanged from their own folders. Each call takes the path of the
// D88 file in the module's file system; the worker gives every request a
// fresh module instance, as a fresh process would be.
#include <emscripten/emscripten.h>

#include <string>

#include "diskimage/d88_file.h"
#include "extract/programs.h"
#include "info/json.h"
#include "platform/cp932.h"

namespace {

// The text a call returns lives here until the next call.
std::string result;

const extract::Program* ProgramOf(int program) {
  switch (program) {
    case 0:
      return &extract::Orvencut();
    case 1:
      return &extract::Telpcut();
    default:
      return nullptr;
  }
}

}  // namespace

extern "C" {

// Runs orvencut (0) or telpcut (1) as its command line would with the one
// argument `path`, writing its files to the current folder. Returns its exit
// status; standard output and standard error go where the worker set them.
EMSCRIPTEN_KEEPALIVE int web_cut(int program, const char* path) {
  const extract::Program* chosen = ProgramOf(program);
  if (chosen == nullptr) return 1;
  char* argv[] = {const_cast<char*>(chosen->name), const_cast<char*>(path), nullptr};
  return extract::RunProgram(*chosen, 2, argv);
}

// How many images the directory of `path` counts; -1 when it does not open.
EMSCRIPTEN_KEEPALIVE int web_count(const char* path) {
  d88::D88File reader;
  return reader.Open(path) ? reader.ImageCount() : -1;
}

// The document of `d88info --json FILE`, with `label` as its "file"; an
// empty string when the file does not open.
EMSCRIPTEN_KEEPALIVE const char* web_inspect(const char* path, const char* label) {
  result.clear();
  d88::D88File reader;
  if (reader.Open(path)) {
    info::WriteJson(reader, label, -1, [](const std::string& piece) { result += piece; });
  }
  return result.c_str();
}

// The records that orvencut (0) or telpcut (1) reads from `path`, as a JSON
// array in read order: [{"file": "MDAT1", "offset": 12345, "written": 414}],
// "offset" being where the record's header lies in the file and "written"
// how many of its bytes go into the file. "[]" when nothing can be read.
EMSCRIPTEN_KEEPALIVE const char* web_reads(int program, const char* path) {
  result = "[";
  d88::D88File reader;
  const extract::Program* chosen = ProgramOf(program);
  if (chosen != nullptr && reader.Open(path) && reader.ImageCount() > 0) {
    for (const extract::PlannedRead& read : extract::PlanReads(*chosen, reader)) {
      result += result.size() > 1 ? ",\n{\"file\": " : "\n{\"file\": ";
      info::AppendJsonString(result, read.file);
      result += ", \"offset\": " + std::to_string(read.sector.fileOffset) +
                ", \"written\": " + std::to_string(read.written) + "}";
    }
  }
  result += "]";
  return result.c_str();
}

// The programs' messages, Shift_JIS bytes, as UTF-8 text: the decoder that
// the programs use for a terminal.
EMSCRIPTEN_KEEPALIVE const char* web_text(const char* bytes, int length) {
  result =
      platform::Cp932ToUtf8(std::string_view(bytes, length > 0 ? static_cast<size_t>(length) : 0));
  return result.c_str();
}

}  // extern "C"
