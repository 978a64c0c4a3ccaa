#include "platform/TemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <vector>

#include "platform/Log.h"

namespace halvane {

namespace {

bool isTemplateCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

constexpr std::string_view kMarker = ".tmp-";
constexpr size_t kRandomLength = 6;

} // namespace

bool isTemporaryName(std::string_view name) {
    if (name.size() <= kMarker.size() + kRandomLength) return false;
    const std::string_view tail = name.substr(name.size() - kRandomLength);
    for (char c : tail)
        if (!isTemplateCharacter(c)) return false;
    return name.substr(name.size() - kRandomLength - kMarker.size(), kMarker.size()) == kMarker;
}

bool isTemporaryNameFor(std::string_view name, std::string_view base) {
    return !base.empty() && name.size() == base.size() + kMarker.size() + kRandomLength &&
           name.substr(0, base.size()) == base && isTemporaryName(name);
}

void markTemporaryInUse(int fd) {
    if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);
}

int removeStaleTemporaries(const std::string& folder, const std::function<bool(std::string_view name)>& ours,
                           int64_t minAgeSeconds) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir))
            if (ours(e->d_name)) names.emplace_back(e->d_name);
        ::closedir(dir);
    }
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {}, current {};
        const bool candidate = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                               now - st.st_mtime >= minAgeSeconds && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        // Still the same file under that name (not replaced meanwhile).
        if (candidate && ::lstat(path.c_str(), &current) == 0 && current.st_dev == st.st_dev &&
            current.st_ino == st.st_ino && ::unlink(path.c_str()) == 0) {
            ++removed;
            Log::message("Removed a stale file of ours " + path);
        }
        ::close(fd);
    }
    return removed;
}

} // namespace halvane
