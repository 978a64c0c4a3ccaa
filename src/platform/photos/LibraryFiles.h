#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvane {

// File operations the library is built from. Every path the library touches
// stays below its root: relative paths are checked component by component and
// symbolic links are never followed, so nothing resolves outside the root.
class LibraryFiles {
public:
    // A relative path made of plain names ("a/b.jpg"): not absolute, no empty,
    // "." or ".." components.
    static bool isPlainRelativePath(std::string_view relative);

    // True when every folder from the root down to the last component is a real
    // folder (no symbolic link) and the last component, if it exists, is a
    // regular file (or a real folder when `folder` is set). `mustExist` asks for
    // the last component to exist.
    static bool staysInsideRoot(const std::string& root, const std::string& relative, bool mustExist, bool folder,
                                std::string* why);

    // The first `maxBytes` bytes of a regular file (0 = all of it), opened
    // without following a link and without blocking on special files.
    static std::optional<std::string> readRegularFile(const std::string& path, size_t maxBytes, std::string* reason,
                                                      bool* complete = nullptr);
    // An open descriptor of a regular file (not through a symlink), or -1
    // with a reason. The caller closes it.
    static int openRegularFile(const std::string& path, std::string* reason);
    // The same as readRegularFile into a buffer the caller keeps: a large
    // buffer used again costs no fresh page faults, which dominate reading
    // big files on virtual machines.
    static bool readRegularFileInto(const std::string& path, std::string& buffer, std::string* reason);

    // A new file written whole and flushed to disk before this returns; it is
    // created exclusively and fails when the name exists. It takes the
    // permissions of `modeOf` (the file it replaces or stands beside) when
    // that is given and exists, else 0644 less the umask.
    static bool writeNewFile(const std::string& path, std::string_view bytes, std::string* error,
                             const std::string& modeOf = {});

    // Copies a regular file to a new file, with the source's permissions, and
    // reads the copy back to compare.
    static bool copyFileVerified(const std::string& from, const std::string& to, std::string* error);

    // Makes the folder (one level), with its parent's permissions, unless it
    // exists as a real folder; fails for a symbolic link or a file in its place.
    static bool ensureRealFolder(const std::string& path, std::string* error);

    // Flushes a folder's entries (renames, links, unlinks) to disk.
    static void syncFolder(const std::string& folder);

    // Both names lead to the same file (device and inode).
    static bool sameFile(const std::string& a, const std::string& b);

    // lstat: a regular file that is no symbolic link.
    static bool isRegularFile(const std::string& path);

    static std::string folderOf(const std::string& path);
    static std::string nameOf(const std::string& path);
    static std::string join(const std::string& folder, const std::string& name);

    // The user's cache folder ($XDG_CACHE_HOME or ~/.cache).
    static std::string cacheHome();
};

} // namespace halvane
