#pragma once

#include <ostream>

#include "app/develop/DevelopOptions.h"

namespace halvane {

// Runs the command-line darkroom; returns the exit code (0 all developed,
// 1 something failed, 2 a usage mistake). Messages go to `err`, listings to `out`.
int runDevelop(const DevelopOptions& options, std::ostream& out, std::ostream& err);

} // namespace halvane
