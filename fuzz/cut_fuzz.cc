// Fuzz target for the cutters' front end and run, as the command line
// drives them: the input, but for its last byte, is the disk files of a
// set, cut into as many equal parts as that byte says (1 to 4), each a file
// given in order; the byte's lowest bit chooses orvencut or telpcut. The
// run writes into a folder of its own, and must end with status 0 or 1,
// every file it writes whole and of the plan's length, and no temporary
// file, lock or journal left behind.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "extract/front_end.h"
#include "extract/programs.h"
#include "fuzz/fuzz_folder.h"

namespace fs = std::filesystem;
using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // libFuzzer's own paths are relative to the folder it started in: the
  // run goes into the fuzzer's folder, and back.
  static const fs::path home = fs::current_path();
  const fs::path& work = fuzz::WorkFolder("cut_fuzz");
  fs::create_directories(work / "out");
  const uint8_t control = data[size - 1];
  const extract::Program& program = (control & 1) != 0 ? extract::Telpcut() : extract::Orvencut();
  const size_t files = 1 + ((control >> 1) & 3);
  const size_t body = size - 1;
  std::vector<std::string> args = {program.name};
  for (size_t i = 0; i < files; ++i) {
    const size_t from = body * i / files;
    const size_t to = body * (i + 1) / files;
    const std::string name = (work / ("disk" + std::to_string(i + 1) + ".d88")).string();
    std::FILE* file = std::fopen(name.c_str(), "wb");
    Check(file != nullptr, "the disk files are written");
    if (to > from) std::fwrite(data + from, 1, to - from, file);
    std::fclose(file);
    args.push_back("../disk" + std::to_string(i + 1) + ".d88");
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  fs::current_path(work / "out");
  extract::RunReport report;
  const int status =
      extract::RunProgram(program, static_cast<int>(args.size()), argv.data(), {.report = &report});
  Check(status == 0 || status == 1, "the status is 0 or 1");
  std::vector<std::string> names = extract::OutputNames(program);
  for (const auto& entry : fs::directory_iterator(work / "out")) {
    const std::string name = entry.path().filename().string();
    bool planned = false;
    for (const extract::FileReport& file : report.files) {
      const std::string& as = file.writtenAs.empty() ? file.name : file.writtenAs;
      if (as != name) continue;
      planned = file.written;
      Check(entry.file_size() == static_cast<uintmax_t>(file.length),
            "a file written holds the plan's length");
    }
    Check(planned, "nothing but the files written is left in the folder");
    fs::remove(entry.path());
  }
  if (status == 0) {
    for (const extract::FileReport& file : report.files) {
      Check(file.written && file.notRead == 0, "status 0: every file written whole");
    }
  }
  fs::current_path(home);
  return 0;
}
