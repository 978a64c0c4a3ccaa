#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/photos/PhotoAsset.h"

struct statx; // <sys/stat.h>

namespace halvane {

// Walks the library's folders and knows every picture's header facts. What it
// read once (pixel size, creation date) is kept per file and read again only
// when the file's size, time or inode change, so listing a library again costs
// one stat per file. Hidden entries (names starting with '.') are neither
// albums nor pictures; symbolic links are not followed. Files that cannot be
// read, are empty or are no pictures are skipped with one log line each.
// Thread-safe.
class LibraryScanner {
public:
    // The hidden folder beside a modified picture that keeps its original.
    static constexpr const char* kOriginalsFolder = ".halvane-originals";

    // `root` must be an absolute path with symbolic links resolved.
    explicit LibraryScanner(std::string root);

    const std::string& root() const { return root_; }

    // Every picture below `folder` (a path below the root, "" for all),
    // unsorted. A folder that is missing or not a real folder gives nothing.
    std::vector<PhotoAsset> scan(const std::string& folder, std::vector<std::string>* foldersSeen = nullptr);

    // The picture at this path below the root as it is now.
    std::optional<PhotoAsset> assetFor(const std::string& localIdentifier);

    // Called with a folder's absolute path before it is listed when its
    // originals folder holds an unfinished change (a journal).
    void setRecoveryHandler(std::function<void(const std::string& folder)> handler);

    // Forgets what was read (the next scan reads every header again).
    void clearCache();

    // The pictures read (JPEG, PNG, HEIF, WebP) by file name extension
    // (case-insensitive).
    static bool isPictureName(std::string_view name);

    // Tests: called with a path just before a folder is opened or a file is
    // read, so a test can remove it in between.
    static void setScanHookForTesting(std::function<void(const std::string& path)> hook);

private:
    struct Signature {
        int64_t size = -1;
        int64_t mtimeNs = 0;
        int64_t ctimeNs = 0;
        uint64_t inode = 0;
        bool operator==(const Signature&) const = default;
    };
    struct Record {
        Signature signature;
        bool picture = false; // false: known not to be a readable picture
        int width = 0;
        int height = 0;
        PhotoAsset::TimePoint creationDate{};
        PhotoAsset::TimePoint modificationDate{};
        PhotoAsset::TimePoint addedDate{};
        uint64_t generation = 0;
    };
    struct Candidate {
        std::string relative;
        std::string path;
        Signature signature;
        PhotoAsset::TimePoint modificationDate{};
        PhotoAsset::TimePoint addedDate{};
        bool hasOriginal = false;
        Record record;
        bool needsRead = false;
    };

    static Candidate candidateFor(const struct statx& status, std::string relative, std::string path,
                                  bool hasOriginal);
    // A raw photograph with an edit shows its edited picture: the candidate
    // then describes that file, but keeps the photograph's name and the time
    // it came into the library.
    static void showEditedVersion(Candidate& candidate, const std::string& folder, const std::string& name,
                                  const std::set<std::string>& originals);
    void readHeader(Candidate& candidate);
    PhotoAsset makeAsset(const Candidate& candidate) const;
    void logOnce(const std::string& key, const std::string& text);
    std::set<std::string> listOriginals(const std::string& folder);

    std::string root_;
    std::mutex mutex_;
    std::unordered_map<std::string, Record> cache_;
    uint64_t generation_ = 0;
    std::set<std::string> logged_;
    std::function<void(const std::string&)> recovery_;
};

} // namespace halvane
