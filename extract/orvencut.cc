// orvencut: DRIVER.BIN from the second disk image of a D88 file, and the data
// files MDAT1 to MDAT10 from the fourth. Every sector read is 1,024 bytes,
// sectors are numbered 1 to 5 on each track, and the disks are two-sided.
#include "extract/programs.h"

namespace {

using extract::Cut;
using extract::CutEntry;
using extract::PlanStep;

constexpr CutEntry Data(int32_t number, int32_t track, int32_t startSector, int32_t sliceOffset) {
  return {{"MDAT%d", number}, track, startSector, 0x1000, sliceOffset, 0xB00};
}

constexpr PlanStep kPlan[] = {
    extract::SelectImage(1),
    extract::SetSectorRange(1, 5),
    // From C1 H1 R5 through C3 H0 R3: fourteen sectors, all but the last 16 bytes.
    Cut({{"DRIVER.BIN"}, 3, 5, 0x3800, 0, 0x37F0}),
    extract::SelectImage(3),
    // Four sectors each; the slice offsets count bytes into the run.
    Cut(Data(1, 32, 4, 610)),
    Cut(Data(2, 33, 2, 353)),
    Cut(Data(3, 33, 4, 864)),
    Cut(Data(4, 33, 5, 863)),
    Cut(Data(5, 34, 1, 734)),
    Cut(Data(6, 34, 3, 221)),
    Cut(Data(7, 34, 4, 92)),
    Cut(Data(8, 34, 5, 91)),
    Cut(Data(9, 34, 5, 858)),
    Cut(Data(10, 35, 2, 89)),
};
static_assert(extract::IsWellFormed(kPlan));

constexpr extract::Program kOrvencut = {"orvencut",
                                        "Usage: orvencut [d88file()]\n",
                                        messages::Id::kGiveOrvencut,
                                        messages::Id::kAboutOrvencut,
                                        messages::Id::kBriefOrvencut,
                                        kPlan};

}  // namespace

const extract::Program& extract::Orvencut() { return kOrvencut; }
