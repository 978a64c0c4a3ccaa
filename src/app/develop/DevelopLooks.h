#pragma once

#include <ostream>

#include "app/develop/DevelopOptions.h"

namespace halvane {

// --import-lut: adds the file's look as a custom film and prints its catalogue
// line (id, group, manufacturer, name, ISO). --remove-film: takes a custom
// film away. Exit codes as for developing; the catalogue must be loaded.
int importLook(const DevelopOptions& options, std::ostream& out, std::ostream& err);
int removeLook(const DevelopOptions& options, std::ostream& out, std::ostream& err);

} // namespace halvane
