// telpcut: LDAT1 to LDAT13 from the first disk image of the scenario disk's
// D88 file, each three whole 1,024-byte sectors. Sectors are numbered 1 to 5
// on each track and the disk is two-sided; the runs overlap.
#include "extract/programs.h"

namespace {

using extract::Cut;
using extract::CutEntry;
using extract::PlanStep;

constexpr CutEntry Scenario(int32_t number, int32_t track, int32_t startSector) {
  return {{"LDAT%d", number}, track, startSector, 0xC00, 0, 0xC00};
}

constexpr PlanStep kPlan[] = {
    extract::SelectImage(0), extract::SetSectorRange(1, 5), Cut(Scenario(1, 1, 3)),
    Cut(Scenario(2, 1, 4)),  Cut(Scenario(3, 1, 5)),        Cut(Scenario(4, 2, 3)),
    Cut(Scenario(5, 2, 4)),  Cut(Scenario(6, 2, 5)),        Cut(Scenario(7, 3, 1)),
    Cut(Scenario(8, 3, 2)),  Cut(Scenario(9, 3, 3)),        Cut(Scenario(10, 3, 5)),
    Cut(Scenario(11, 4, 1)), Cut(Scenario(12, 4, 2)),       Cut(Scenario(13, 4, 4)),
};
static_assert(extract::IsWellFormed(kPlan));

// "Usage: telpcut [d88file(<scenario disk>)]" with the words in Shift_JIS.
constexpr char kUsage[] =
    "Usage: telpcut [d88file("
    "\x83\x56\x83\x69\x83\x8A\x83\x49\x83\x66\x83\x42\x83\x58\x83\x4E"
    ")]\n";

constexpr extract::Program kTelpcut = {"telpcut",
                                       kUsage,
                                       messages::Id::kGiveTelpcut,
                                       messages::Id::kAboutTelpcut,
                                       messages::Id::kBriefTelpcut,
                                       kPlan};

}  // namespace

const extract::Program& extract::Telpcut() { return kTelpcut; }
