#pragma once

#include <ostream>

#include "app/develop/DevelopOptions.h"
#include "print/Print.h"

namespace halvane {

// Runs the command-line darkroom; returns the exit code (0 all developed,
// 1 something failed, 2 a usage mistake). Messages go to `err`, listings to `out`.
// The edit the options ask for, as records planned by the darkroom's rules
// without an engine: the stored edit's records (if any), then each layer
// asked for, in order. Film requests carry the film's id as their data.
PrintRef planEdit(const std::vector<LayerRequest>& layers, const Print* stored, std::optional<int> filmIso);

int runDevelop(const DevelopOptions& options, std::ostream& out, std::ostream& err);

} // namespace halvane
