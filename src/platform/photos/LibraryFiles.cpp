#include "platform/photos/LibraryFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvane {

namespace {

void setText(std::string* out, const std::string& text) {
    if (out) *out = text;
}

std::string errnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

bool writeAll(int fd, const char* p, size_t left) {
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

} // namespace

bool LibraryFiles::isPlainRelativePath(std::string_view relative) {
    if (relative.empty() || relative.front() == '/') return false;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view part = relative.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (part.find('\0') != std::string_view::npos) return false;
        start = end + 1;
    }
    return true;
}

bool LibraryFiles::staysInsideRoot(const std::string& root, const std::string& relative, bool mustExist, bool folder,
                                   std::string* why) {
    if (!isPlainRelativePath(relative)) {
        setText(why, "not a plain path below the library: " + relative);
        return false;
    }
    std::string path = root;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        const bool last = end == std::string::npos;
        if (last) end = relative.size();
        path += "/";
        path.append(relative, start, end - start);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT && last && !mustExist) return true;
            setText(why, errnoText("cannot reach", path));
            return false;
        }
        if (S_ISLNK(st.st_mode)) {
            setText(why, path + " is a symbolic link");
            return false;
        }
        if (!last && !S_ISDIR(st.st_mode)) {
            setText(why, path + " is not a folder");
            return false;
        }
        if (last && folder && !S_ISDIR(st.st_mode)) {
            setText(why, path + " is not a folder");
            return false;
        }
        if (last && !folder && !S_ISREG(st.st_mode)) {
            setText(why, path + " is not a regular file");
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::optional<std::string> LibraryFiles::readRegularFile(const std::string& path, size_t maxBytes, std::string* reason,
                                                         bool* complete) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        setText(reason, errnoText("cannot open", path));
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        setText(reason, path + " is not a regular file");
        return std::nullopt;
    }
    size_t want = size_t(st.st_size);
    if (maxBytes > 0 && want > maxBytes) want = maxBytes;
    std::string bytes(want, '\0');
    size_t done = 0;
    while (done < want) {
        const ssize_t n = ::read(fd, bytes.data() + done, want - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            setText(reason, errnoText("cannot read", path));
            return std::nullopt;
        }
        if (n == 0) break; // shrank while reading
        done += size_t(n);
    }
    bytes.resize(done);
    if (complete) *complete = done >= size_t(st.st_size);
    return bytes;
}

int LibraryFiles::openRegularFile(const std::string& path, std::string* reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        setText(reason, errnoText("cannot open", path));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setText(reason, path + " is not a regular file");
        return -1;
    }
    return fd;
}

bool LibraryFiles::readRegularFileInto(const std::string& path, std::string& buffer, std::string* reason) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        setText(reason, errnoText("cannot open", path));
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        setText(reason, path + " is not a regular file");
        return false;
    }
    buffer.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            setText(reason, errnoText("cannot read", path));
            return false;
        }
        if (n == 0) break;
        done += size_t(n);
    }
    buffer.resize(done);
    return true;
}

bool LibraryFiles::writeNewFile(const std::string& path, std::string_view bytes, std::string* error,
                                const std::string& modeOf) {
    struct stat like {};
    const bool hasModel = !modeOf.empty() && ::stat(modeOf.c_str(), &like) == 0;
    // Private while written; opened up no further than its model afterwards.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, hasModel ? 0600 : 0644);
    if (fd < 0) {
        setText(error, errnoText("cannot create", path));
        return false;
    }
    if (hasModel && ::fchmod(fd, like.st_mode & 0777) != 0) {
        setText(error, errnoText("cannot set the permissions of", path));
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    if (!writeAll(fd, bytes.data(), bytes.size()) || ::fsync(fd) != 0) {
        setText(error, errnoText("cannot write", path));
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    if (::close(fd) != 0) {
        setText(error, errnoText("cannot close", path));
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

bool LibraryFiles::copyFileVerified(const std::string& from, const std::string& to, std::string* error) {
    std::string reason;
    bool complete = false;
    auto bytes = readRegularFile(from, 0, &reason, &complete);
    if (!bytes || !complete) {
        setText(error, bytes ? "the file changed while it was copied: " + from : reason);
        return false;
    }
    if (!writeNewFile(to, *bytes, error, from)) return false;
    auto back = readRegularFile(to, 0, &reason);
    if (!back || *back != *bytes) {
        setText(error, "the copy does not match its source: " + to);
        ::unlink(to.c_str());
        return false;
    }
    return true;
}

bool LibraryFiles::ensureRealFolder(const std::string& path, std::string* error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        setText(error, path + (S_ISLNK(st.st_mode) ? " is a symbolic link" : " is not a folder"));
        return false;
    }
    // Made private, then given exactly its parent's permissions (the umask
    // would otherwise decide).
    struct stat parent {};
    const bool hasParent = ::stat(folderOf(path).c_str(), &parent) == 0;
    const bool made = ::mkdir(path.c_str(), hasParent ? 0700 : 0755) == 0;
    if (!made && errno != EEXIST) {
        setText(error, errnoText("cannot make the folder", path));
        return false;
    }
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        setText(error, path + " is not a folder");
        return false;
    }
    if (made && hasParent) ::chmod(path.c_str(), parent.st_mode & 0777);
    syncFolder(folderOf(path));
    return true;
}

void LibraryFiles::syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool LibraryFiles::sameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    if (::lstat(a.c_str(), &sa) != 0 || ::lstat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool LibraryFiles::isRegularFile(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string LibraryFiles::folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string LibraryFiles::nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LibraryFiles::join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (name.empty()) return folder;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string LibraryFiles::cacheHome() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.cache";
}

} // namespace halvane
