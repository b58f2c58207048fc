// Fuzz target for tod88 as its command line drives it: the input is a disk
// file of any format, converted with --force into a D88 file of the
// fuzzer's folder. It must end with status 0 or 1, leave no temporary
// file, and where it writes, write a D88 file that the reader opens and
// that holds, where the status is 0, as many disk images as the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "diskimage/d88_file.h"
#include "fuzz/fuzz_folder.h"
#include "info/listing.h"
#include "platform/main.h"

namespace fs = std::filesystem;
using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // libFuzzer's own paths are relative to the folder it started in.
  static const fs::path home = fs::current_path();
  const fs::path& work = fuzz::WorkFolder("tod88_fuzz");
  fs::current_path(work);
  std::FILE* file = std::fopen("in.dsk", "wb");
  Check(file != nullptr, "the input is written");
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  std::vector<std::string> args = {"tod88", "--force", "in.dsk", "-o", "out.d88"};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int status = ProgramMain(static_cast<int>(args.size()), argv.data());
  Check(status == 0 || status == 1, "the status is 0 or 1");
  for (const auto& entry : fs::directory_iterator(work)) {
    const std::string name = entry.path().filename().string();
    Check(name == "in.dsk" || name == "out.d88", "no temporary file is left");
  }
  if (fs::exists("out.d88")) {
    d88::D88File reader;
    Check(reader.Open("out.d88") && reader.ImageCount() >= 1, "what tod88 writes is a D88 file");
    if (status == 0) {
      d88::D88File input;
      Check(input.Open("in.dsk"), "the input opens again");
      Check(info::SurveyFile(reader).images == info::SurveyFile(input).images,
            "status 0: every disk image of the input written");
    }
    fs::remove("out.d88");
  }
  fs::current_path(home);
  return 0;
}
