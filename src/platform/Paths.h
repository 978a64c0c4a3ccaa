#pragma once

#include <string>

namespace halvane {

// Where the program keeps its files.
class Paths {
public:
    // The documents folder: $XDG_DATA_HOME/Halvane, else ~/.local/share/Halvane.
    // Created on first use.
    static std::string documentsFolder();

    // The application's own resources (catalogue, lookups, textures): the
    // override if set, else `resources/` beside the program (a build), else
    // `../share/halvane` from the program (an install), else `resources/` one
    // level up (tests), else the build's resources.
    static std::string resourceFolder();
    static void setResourceFolder(const std::string& folder);
    static void setDocumentsFolder(const std::string& folder);

    // path of `name` in the resources, or empty when no such file exists.
    static std::string resourcePath(const std::string& name);

    static std::string version();
};

bool fileExists(const std::string& path);
bool makeDirectories(const std::string& path, std::string* error = nullptr);

} // namespace halvane
