#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvane {

// Writes a whole file so that a reader, or a crash at any moment, sees either
// the old file or the new one: a temporary file in the same folder, fsync,
// rename, fsync of the folder. On failure the old file is untouched, no
// temporary is left behind, and `error` says why.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Reads a whole file; nothing when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::string& path);

} // namespace halvane
