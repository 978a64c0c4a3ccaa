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

// Reads a whole regular file; nothing when it cannot be opened or read, or is
// a folder, FIFO, socket or device (which could block or never end).
std::optional<std::string> readWholeFile(const std::string& path);

// The same with a reason, refusing files larger than `maxBytes` (0: no limit).
// With `tooLarge`, a larger file gives its first `maxBytes` bytes instead and
// sets *tooLarge.
std::optional<std::string> readRegularFile(const std::string& path, size_t maxBytes, std::string* error = nullptr,
                                           bool* tooLarge = nullptr);

} // namespace halvane
