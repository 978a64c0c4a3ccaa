#include "platform/photos/AssetFileStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/PngCodec.h"
#include "platform/photos/AdjustmentSidecar.h"
#include "platform/photos/LibraryFiles.h"

namespace halvane {

namespace {

constexpr const char* kJournalSuffix = ".journal";
constexpr const char* kRenderedSuffix = ".rendered.tmp";
constexpr const char* kSidecarTempSuffix = ".halvane.xml.tmp";
constexpr const char* kOriginalTempSuffix = ".original.tmp";
constexpr const char* kCopyTempPrefix = ".halvane-copy-";
constexpr size_t kMaxSidecarBytes = 16 << 20;
// Pictures kept as PNG, HEIF or WebP get the rendered JPEG re-encoded at this.
constexpr double kRenderedQuality = 0.92;

std::mutex& hookMutex() {
    static std::mutex m;
    return m;
}
std::function<void(const std::string&)>& stepHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

void step(const char* name) {
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        hook = stepHook();
    }
    if (hook) hook(name);
}

void setText(std::string* out, const std::string& text) {
    if (out) *out = text;
}

std::string errnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool endsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing
    // name just as well.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace

AssetFileStore::AssetFileStore(std::string root) : root_(std::move(root)) {}

bool AssetFileStore::keepsOriginalInPlace(const std::string& name) {
    return imageFormatForName(name) == ImageFormat::Raw;
}

std::string AssetFileStore::editedVersionName(const std::string& name) {
    return keepsOriginalInPlace(name) ? name + kEditedSuffix : std::string();
}

void AssetFileStore::setStepHookForTesting(std::function<void(const std::string&)> hook) {
    std::lock_guard<std::mutex> lock(hookMutex());
    stepHook() = std::move(hook);
}

AssetFileStore::Files AssetFileStore::filesIn(const std::string& folder, const std::string& name) {
    Files f;
    f.folder = folder;
    f.name = name;
    f.picture = folder + "/" + name;
    f.hidden = folder + "/" + kOriginalsFolder;
    f.original = f.hidden + "/" + name;
    f.sidecar = f.original + AdjustmentSidecar::kSuffix;
    f.journal = f.original + kJournalSuffix;
    f.renderedTemp = f.original + kRenderedSuffix;
    f.sidecarTemp = f.original + kSidecarTempSuffix;
    f.originalTemp = f.original + kOriginalTempSuffix;
    if (keepsOriginalInPlace(name)) f.edited = f.hidden + "/" + editedVersionName(name);
    return f;
}

std::optional<AssetFileStore::Files> AssetFileStore::filesFor(const std::string& localIdentifier,
                                                              bool pictureMustExist, std::string* why) const {
    if (!LibraryFiles::staysInsideRoot(root_, localIdentifier, pictureMustExist, false, why)) return std::nullopt;
    const std::string name = LibraryFiles::nameOf(localIdentifier);
    if (name.empty() || localIdentifier[0] == '.' || localIdentifier.find("/.") != std::string::npos) {
        setText(why, "not a picture of the library: " + localIdentifier);
        return std::nullopt;
    }
    Files f = filesIn(LibraryFiles::folderOf(root_ + "/" + localIdentifier), name);
    struct stat st {};
    if (::lstat(f.hidden.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        setText(why, f.hidden + " is not a folder");
        return std::nullopt;
    }
    return f;
}

std::optional<AssetFileStore::Journal> AssetFileStore::readJournal(const std::string& path) {
    auto text = LibraryFiles::readRegularFile(path, 4096, nullptr);
    if (!text) return std::nullopt;
    Journal j;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "operation") j.operation = value;
        else if (key == "firstOriginal") j.firstOriginal = value == "1";
        else if (key == "device") j.device = std::strtoull(value.c_str(), nullptr, 10);
        else if (key == "inode") j.inode = std::strtoull(value.c_str(), nullptr, 10);
    }
    if (j.operation != "modify" && j.operation != "revert") return std::nullopt;
    return j;
}

bool AssetFileStore::preserveOriginal(const Files& f, std::string* error) {
    if (::link(f.picture.c_str(), f.original.c_str()) == 0) {
        LibraryFiles::syncFolder(f.hidden);
        return true;
    }
    if (errno == EEXIST) {
        setText(error, f.original + " exists already");
        return false;
    }
    // No hard links here (some removable-disk file systems): a copy, read back
    // and compared, then moved into place.
    ::unlink(f.originalTemp.c_str());
    if (!LibraryFiles::copyFileVerified(f.picture, f.originalTemp, error)) return false;
    if (!renameNoReplace(f.originalTemp, f.original)) {
        setText(error, errnoText("cannot keep the original as", f.original));
        ::unlink(f.originalTemp.c_str());
        return false;
    }
    LibraryFiles::syncFolder(f.hidden);
    return true;
}

void AssetFileStore::rollBack(const Files& f) {
    ::unlink(f.renderedTemp.c_str());
    ::unlink(f.sidecarTemp.c_str());
    ::unlink(f.originalTemp.c_str());
    ::unlink(f.journal.c_str());
    LibraryFiles::syncFolder(f.hidden);
}

bool AssetFileStore::finishModify(const Files& f, const Journal& j, bool recovering, std::string* error) {
    if (!f.edited.empty()) {
        // A raw photograph is its own original: it is never touched.
    } else if (!exists(f.original)) {
        // The picture still holds the original only if it is the very file
        // the change started from.
        struct stat st {};
        const bool unchanged = ::lstat(f.picture.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                               (unsigned long long)st.st_dev == j.device && (unsigned long long)st.st_ino == j.inode;
        if (!j.firstOriginal || !unchanged) {
            Log::format("Abandoning an unfinished edit of %s: its original is not where it should be",
                        f.picture.c_str());
            rollBack(f);
            setText(error, "the original of " + f.picture + " is missing");
            return false;
        }
        if (!preserveOriginal(f, error)) {
            if (recovering) Log::format("Abandoning an unfinished edit of %s: %s", f.picture.c_str(),
                                        error ? error->c_str() : "");
            rollBack(f);
            return false;
        }
        if (!recovering) step("original");
    } else if (!LibraryFiles::isRegularFile(f.original)) {
        rollBack(f);
        setText(error, f.original + " is not a regular file");
        return false;
    }
    if (exists(f.sidecarTemp)) {
        if (::rename(f.sidecarTemp.c_str(), f.sidecar.c_str()) != 0) {
            setText(error, errnoText("cannot store the adjustment data", f.sidecar));
            return false; // the journal stays: carried through later
        }
        LibraryFiles::syncFolder(f.hidden);
    }
    if (!recovering) step("sidecar");
    if (exists(f.renderedTemp)) {
        const std::string& target = f.edited.empty() ? f.picture : f.edited;
        if (::rename(f.renderedTemp.c_str(), target.c_str()) != 0) {
            setText(error, errnoText(f.edited.empty() ? "cannot replace" : "cannot store the edited picture", target));
            return false;
        }
        LibraryFiles::syncFolder(f.edited.empty() ? f.folder : f.hidden);
    }
    if (!recovering) step("replaced");
    ::unlink(f.journal.c_str());
    LibraryFiles::syncFolder(f.hidden);
    if (!recovering) step("done");
    return true;
}

bool AssetFileStore::finishRevert(const Files& f, bool recovering, std::string* error) {
    if (exists(f.original)) {
        if (!LibraryFiles::isRegularFile(f.original)) {
            setText(error, f.original + " is not a regular file");
            ::unlink(f.journal.c_str());
            return false;
        }
        if (::rename(f.original.c_str(), f.picture.c_str()) != 0) {
            setText(error, errnoText("cannot restore", f.picture));
            return false;
        }
        LibraryFiles::syncFolder(f.folder);
        LibraryFiles::syncFolder(f.hidden);
    }
    if (!f.edited.empty() && exists(f.edited) && ::unlink(f.edited.c_str()) != 0) {
        setText(error, errnoText("cannot remove the edited picture", f.edited));
        return false;
    }
    if (!recovering) step("restored");
    if (exists(f.sidecar)) ::unlink(f.sidecar.c_str());
    LibraryFiles::syncFolder(f.hidden);
    if (!recovering) step("sidecar");
    ::unlink(f.journal.c_str());
    LibraryFiles::syncFolder(f.hidden);
    ::rmdir(f.hidden.c_str()); // only when nothing else is kept there
    if (!recovering) step("done");
    return true;
}

void AssetFileStore::recoverOne(const Files& f) {
    if (exists(f.journal)) {
        auto journal = readJournal(f.journal);
        std::string error;
        if (!journal) {
            // A journal is written atomically, so an unreadable one is not
            // ours to act on; the staged files go, the picture stays.
            Log::format("Ignoring an unreadable change journal %s", f.journal.c_str());
            rollBack(f);
        } else if (journal->operation == "modify") {
            if (finishModify(f, *journal, true, &error))
                Log::format("Finished an interrupted edit of %s", f.picture.c_str());
            else if (!error.empty())
                Log::format("Could not finish an interrupted edit of %s: %s", f.picture.c_str(), error.c_str());
        } else {
            if (finishRevert(f, true, &error))
                Log::format("Finished an interrupted revert of %s", f.picture.c_str());
            else
                Log::format("Could not finish an interrupted revert of %s: %s", f.picture.c_str(), error.c_str());
        }
        return;
    }
    // Staged files of a change that never reached its journal.
    for (const std::string* temp : {&f.renderedTemp, &f.sidecarTemp, &f.originalTemp})
        if (exists(*temp)) ::unlink(temp->c_str());
}

void AssetFileStore::recoverFolder(const std::string& folder) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const std::string hidden = folder + "/" + kOriginalsFolder;
    struct stat st {};
    if (::lstat(hidden.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(hidden.c_str())) {
        while (dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
        ::closedir(dir);
    }
    std::vector<std::string> pictures;
    for (const auto& n : names) {
        for (const char* suffix : {kJournalSuffix, kRenderedSuffix, kSidecarTempSuffix, kOriginalTempSuffix}) {
            if (endsWith(n, suffix) && n.size() > std::strlen(suffix)) {
                pictures.push_back(n.substr(0, n.size() - std::strlen(suffix)));
                break;
            }
        }
        // Left-over temporaries of atomic writes (journals).
        if (n.find(std::string(kJournalSuffix) + ".tmp-") != std::string::npos) ::unlink((hidden + "/" + n).c_str());
    }
    for (const auto& p : pictures)
        if (p.find('/') == std::string::npos && p != "." && p != "..") recoverOne(filesIn(folder, p));
}

bool AssetFileStore::applyEdit(const std::string& localIdentifier, std::string_view rendered,
                               const AdjustmentData& data, std::string* error) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto files = filesFor(localIdentifier, true, error);
    if (!files) return false;
    const Files& f = *files;
    recoverOne(f);
    if (!LibraryFiles::isRegularFile(f.picture)) {
        setText(error, f.picture + " is no longer there");
        return false;
    }

    std::string reason;
    auto info = readImageInfo(rendered, &reason);
    if (!info || info->format != ImageFormat::Jpeg) {
        setText(error, "the rendered picture is not a JPEG: " + reason);
        return false;
    }
    std::string converted;
    const ImageFormat kind = imageFormatForName(f.name);
    if (f.edited.empty() && kind != ImageFormat::Jpeg && kind != ImageFormat::Unknown) {
        // Keep the file's kind in step with its name.
        auto bitmap = decodeImage(rendered, &reason);
        auto encoded = bitmap ? encodeImage(*bitmap, kind, kRenderedQuality, &reason) : std::nullopt;
        if (!encoded) {
            setText(error, std::string("cannot store the rendered picture as ") + (fileExtensionFor(kind) + 1) +
                               ": " + reason);
            return false;
        }
        converted = std::move(*encoded);
        rendered = converted;
    }

    if (!LibraryFiles::ensureRealFolder(f.hidden, error)) return false;
    step("folder");
    if (exists(f.original) && !LibraryFiles::isRegularFile(f.original)) {
        setText(error, f.original + " is not a regular file");
        return false;
    }
    // The edited picture replaces the photo, and the edit tells of it: both
    // are as private as the photo.
    if (!LibraryFiles::writeNewFile(f.renderedTemp, rendered, error, f.picture) ||
        !LibraryFiles::writeNewFile(f.sidecarTemp, AdjustmentSidecar::serialize(data), error, f.picture)) {
        rollBack(f);
        return false;
    }
    LibraryFiles::syncFolder(f.hidden);
    step("staged");

    struct stat st {};
    if (::lstat(f.picture.c_str(), &st) != 0) {
        setText(error, errnoText("cannot reach", f.picture));
        rollBack(f);
        return false;
    }
    Journal j;
    j.operation = "modify";
    j.firstOriginal = !exists(f.original);
    j.device = st.st_dev;
    j.inode = st.st_ino;
    char text[256];
    std::snprintf(text, sizeof(text), "operation=modify\nfirstOriginal=%d\ndevice=%llu\ninode=%llu\n",
                  j.firstOriginal ? 1 : 0, j.device, j.inode);
    if (!writeFileAtomically(f.journal, text, error)) {
        rollBack(f);
        return false;
    }
    step("journal");
    return finishModify(f, j, false, error);
}

bool AssetFileStore::revertToOriginal(const std::string& localIdentifier, std::string* error) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto files = filesFor(localIdentifier, false, error);
    if (!files) return false;
    const Files& f = *files;
    recoverOne(f);
    const bool edited = f.edited.empty() ? LibraryFiles::isRegularFile(f.original)
                                         : exists(f.edited) || exists(f.sidecar);
    if (!edited) {
        setText(error, "there is no original of " + f.picture + " to restore");
        return false;
    }
    if (!writeFileAtomically(f.journal, "operation=revert\n", error)) return false;
    step("journal");
    return finishRevert(f, false, error);
}

std::optional<std::string> AssetFileStore::createFile(const std::string& folder, const std::string& baseName,
                                                      const std::string& extension, std::string_view bytes,
                                                      std::string* error) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!LibraryFiles::isPlainRelativePath(folder) || folder.find('/') != std::string::npos || folder[0] == '.' ||
        baseName.empty() || baseName.find('/') != std::string::npos || baseName[0] == '.') {
        setText(error, "not a name for a new picture: " + folder + "/" + baseName);
        return std::nullopt;
    }
    const std::string folderPath = root_ + "/" + folder;
    if (!LibraryFiles::ensureRealFolder(folderPath, error)) return std::nullopt;

    // Copies staged by a run that was cut short long ago are dropped.
    if (DIR* dir = ::opendir(folderPath.c_str())) {
        const time_t now = ::time(nullptr);
        while (dirent* e = ::readdir(dir)) {
            if (std::strncmp(e->d_name, kCopyTempPrefix, std::strlen(kCopyTempPrefix)) != 0) continue;
            struct stat st {};
            const std::string stale = folderPath + "/" + e->d_name;
            if (::lstat(stale.c_str(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > 3600)
                ::unlink(stale.c_str());
        }
        ::closedir(dir);
    }
    // Staged under a hidden name, so no one sees a half-written picture.
    std::string temp = folderPath + "/" + kCopyTempPrefix + "XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        setText(error, errnoText("cannot create a file in", folderPath));
        return std::nullopt;
    }
    ::close(fd);
    ::unlink(temp.c_str());
    if (!LibraryFiles::writeNewFile(temp, bytes, error)) return std::nullopt;
    step("staged");
    for (int n = 1; n < 100000; ++n) {
        const std::string name = n == 1 ? baseName + extension : baseName + " (" + std::to_string(n) + ")" + extension;
        if (renameNoReplace(temp, folderPath + "/" + name)) {
            LibraryFiles::syncFolder(folderPath);
            step("done");
            return folder + "/" + name;
        }
        if (errno != EEXIST) {
            setText(error, errnoText("cannot add", folderPath + "/" + name));
            ::unlink(temp.c_str());
            return std::nullopt;
        }
    }
    ::unlink(temp.c_str());
    setText(error, "no free name for " + baseName);
    return std::nullopt;
}

std::optional<std::string> AssetFileStore::originalPath(const std::string& localIdentifier) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto files = filesFor(localIdentifier, false, nullptr);
    if (!files) return std::nullopt;
    recoverOne(*files);
    if (!files->edited.empty()) {
        if (!LibraryFiles::isRegularFile(files->edited) || !LibraryFiles::isRegularFile(files->picture))
            return std::nullopt;
        return files->picture;
    }
    if (!LibraryFiles::isRegularFile(files->original)) return std::nullopt;
    return files->original;
}

std::string AssetFileStore::whyEditCannotBeStored(const std::string& localIdentifier) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::string why;
    auto files = filesFor(localIdentifier, true, &why);
    if (!files) return why.empty() ? "not a picture of the library: " + localIdentifier : why;
    const Files& f = *files;
    if (!LibraryFiles::isRegularFile(f.picture)) return f.picture + " is no longer there";
    struct stat st {};
    if (::lstat(f.hidden.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return f.hidden + " is not a folder";
        if (::access(f.hidden.c_str(), W_OK | X_OK) != 0) return errnoText("cannot write in", f.hidden);
    } else if (::access(f.folder.c_str(), W_OK | X_OK) != 0) {
        return errnoText("cannot write in", f.folder);
    }
    // Replacing the picture writes in its own folder too.
    if (f.edited.empty() && ::access(f.folder.c_str(), W_OK | X_OK) != 0) return errnoText("cannot write in", f.folder);
    return {};
}

std::optional<AdjustmentData> AssetFileStore::readAdjustmentData(const std::string& localIdentifier) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto files = filesFor(localIdentifier, false, nullptr);
    if (!files) return std::nullopt;
    recoverOne(*files);
    if (!exists(files->sidecar)) return std::nullopt;
    std::string reason;
    bool complete = false;
    auto text = LibraryFiles::readRegularFile(files->sidecar, kMaxSidecarBytes, &reason, &complete);
    if (!text) {
        Log::format("Ignoring adjustment data %s: %s", files->sidecar.c_str(), reason.c_str());
        return std::nullopt;
    }
    if (!complete) {
        Log::format("Ignoring adjustment data %s: too large", files->sidecar.c_str());
        return std::nullopt;
    }
    auto data = AdjustmentSidecar::parse(*text, &reason);
    if (!data) Log::format("Ignoring adjustment data %s: %s", files->sidecar.c_str(), reason.c_str());
    return data;
}

} // namespace halvane
