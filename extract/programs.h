// The two cutters: each is a usage line, a description and a plan.
#pragma once

#include "extract/front_end.h"

namespace extract {

const Program& Orvencut();
const Program& Telpcut();

}  // namespace extract
