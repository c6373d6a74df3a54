#pragma once

#include "engine/ScalingSweep.h"
#include "platform/MachineInfo.h"

#include <string>

// A scaling sweep as one self-contained HTML page: speedup against threads with the ideal
// (linear) speedup and the machine's usable processor count marked, the efficiency, the sweep's
// table, the warnings of its thread counts and the machine.

namespace html {

std::string sweepPage(const SweepResult& sweep, const platform::MachineInfo& machine,
                      const std::string& program = "quorvex-run");

} // namespace html
