#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TemporaryFiles.h"

namespace halvane {

namespace {

std::string errnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

} // namespace

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    std::string folder = folderOf(path);
    std::string tmpl = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return fail(errnoText("cannot create a temporary file for", path));
    // Marks it as ours and alive, so a clean-up of leftovers passes it by.
    markTemporaryInUse(fd);

    // Keep the permissions of the file being replaced; new files get 0644 less umask.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }

    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::string text = errnoText("cannot write", path);
            ::close(fd);
            ::unlink(tmpl.c_str());
            return fail(text);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        std::string text = errnoText("cannot flush", path);
        ::close(fd);
        ::unlink(tmpl.c_str());
        return fail(text);
    }
    if (::close(fd) != 0) {
        std::string text = errnoText("cannot close", path);
        ::unlink(tmpl.c_str());
        return fail(text);
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        std::string text = errnoText("cannot replace", path);
        ::unlink(tmpl.c_str());
        return fail(text);
    }
    // The rename itself must reach the disk too.
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

std::optional<std::string> readRegularFile(const std::string& path, size_t maxBytes, std::string* error,
                                           bool* tooLarge) {
    auto fail = [&](const std::string& text) -> std::optional<std::string> {
        if (error) *error = text;
        return std::nullopt;
    };
    if (tooLarge) *tooLarge = false;
    // Non-blocking, so that opening a FIFO never waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(errnoText("cannot open", path));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(errnoText("cannot read", path));
    if (!S_ISREG(st.st_mode)) return fail(path + " is not a regular file");
    size_t want = size_t(st.st_size);
    if (maxBytes > 0 && want > maxBytes) {
        if (!tooLarge) return fail(path + " is larger than " + std::to_string(maxBytes) + " bytes");
        *tooLarge = true;
        want = maxBytes;
    }
    std::string bytes(want, '\0');
    size_t done = 0;
    while (done < want) {
        const ssize_t n = ::read(fd, bytes.data() + done, want - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errnoText("cannot read", path));
        if (n == 0) break; // shrank meanwhile
        done += size_t(n);
    }
    bytes.resize(done);
    return bytes;
}

std::optional<std::string> readWholeFile(const std::string& path) { return readRegularFile(path, 0); }

} // namespace halvane
