#pragma once

#include <optional>
#include <string>

namespace halvane {

// The program's own small state file, "state.json" in the documents folder:
// answers the user gave once (library and camera access, the chosen library
// folder). Kept apart from settings.xml. Written atomically; a damaged file is
// logged and read as empty. Thread-safe.
class StateFile {
public:
    static std::string path();
    static std::optional<std::string> value(const std::string& key);
    static bool setValue(const std::string& key, const std::string& value);
    static bool removeValue(const std::string& key);
};

} // namespace halvane
