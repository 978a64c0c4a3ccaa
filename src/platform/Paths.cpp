#include "platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#ifndef HALVANE_VERSION
#define HALVANE_VERSION "0.0.0"
#endif
#ifndef HALVANE_BUILD_RESOURCE_DIR
#define HALVANE_BUILD_RESOURCE_DIR ""
#endif

namespace halvane {

namespace fs = std::filesystem;

namespace {
std::mutex& pathsMutex() {
    static std::mutex m;
    return m;
}
std::string& resourceOverride() {
    static std::string s;
    return s;
}
std::string& documentsOverride() {
    static std::string s;
    return s;
}

std::string executableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}
} // namespace

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool makeDirectories(const std::string& path, std::string* error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
        if (error) *error = ec.message();
        return false;
    }
    if (!fs::is_directory(path, ec)) {
        if (error) *error = path + " is not a folder";
        return false;
    }
    return true;
}

std::string Paths::documentsFolder() {
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(pathsMutex());
        folder = documentsOverride();
    }
    if (folder.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        if (xdg && *xdg && xdg[0] == '/') {
            folder = std::string(xdg) + "/Halvane";
        } else {
            const char* home = std::getenv("HOME");
            folder = std::string(home && *home ? home : ".") + "/.local/share/Halvane";
        }
    }
    makeDirectories(folder);
    return folder;
}

void Paths::setDocumentsFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(pathsMutex());
    documentsOverride() = folder;
}

std::string Paths::resourceFolder() {
    {
        std::lock_guard<std::mutex> lock(pathsMutex());
        if (!resourceOverride().empty()) return resourceOverride();
    }
    // An installed program (bin/ beside share/halvane) uses its own copy
    // before any build tree it was made in.
    std::string exeDir = executableFolder();
    for (const std::string& candidate :
         {exeDir + "/resources", exeDir + "/../share/halvane", exeDir + "/../resources",
          std::string(HALVANE_BUILD_RESOURCE_DIR)}) {
        std::error_code ec;
        if (!candidate.empty() && fs::is_directory(candidate, ec)) return fs::path(candidate).lexically_normal().string();
    }
    return exeDir + "/resources";
}

void Paths::setResourceFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(pathsMutex());
    resourceOverride() = folder;
}

std::string Paths::resourcePath(const std::string& name) {
    std::string path = resourceFolder() + "/" + name;
    return fileExists(path) ? path : std::string();
}

std::string Paths::version() { return HALVANE_VERSION; }

} // namespace halvane
