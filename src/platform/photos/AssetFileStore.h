#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/photos/AdjustmentData.h"

namespace halvane {

// The file side of changing the library, ordered so that a crash at any moment
// leaves a picture either as it was or as it was meant to become, and never
// loses an original.
//
// For a picture "<folder>/<name>" everything the program adds lives in
// "<folder>/.halvane-originals/":
//   <name>                 the untouched original (kept from the first edit on)
//   <name>.halvane.xml     the adjustment data of the current edit
//   <name>.edited.jpg      the edited picture of a raw photograph (below)
//   <name>.journal         an unfinished change (present only while one runs)
//   <name>.rendered.tmp, <name>.halvane.xml.tmp, <name>.original.tmp
//                          staged files of a change in progress
//
// Modify: stage the rendered picture and the sidecar (written and flushed),
// write the journal (from here the change is carried through), keep the
// original (a hard link, or a verified copy where links are not possible),
// move the sidecar into place, move the rendered picture over the picture,
// remove the journal. Revert: write the journal, move the original back over
// the picture, remove the sidecar, remove the journal. A change found
// unfinished (a journal) is carried through the next time the folder is
// listed or the picture is touched; staged files without a journal are
// removed.
//
// A raw photograph is never written to: it stays in its place as the
// original, and the edited picture (a JPEG) is kept beside it as
// "<name>.edited.jpg" in the originals folder; the library shows that one as
// the photo. Modify then stages the edited picture and the sidecar, writes the
// journal, moves the sidecar and the edited picture into place; revert removes
// both.
class AssetFileStore {
public:
    static constexpr const char* kOriginalsFolder = ".halvane-originals";
    static constexpr const char* kEditedSuffix = ".edited.jpg";

    // True for pictures that are never replaced by their edit: raw files.
    static bool keepsOriginalInPlace(const std::string& name);
    // The name of a picture's edited version inside the originals folder;
    // empty for pictures whose edit replaces them.
    static std::string editedVersionName(const std::string& name);

    // Whether an edit of the picture can be stored: empty when it can,
    // otherwise why not (the folder cannot be written, the picture is gone).
    std::string whyEditCannotBeStored(const std::string& localIdentifier);

    // `root`: absolute, symbolic links resolved.
    explicit AssetFileStore(std::string root);

    const std::string& root() const { return root_; }

    // Replaces the picture by `rendered` (JPEG bytes; stored as PNG when the
    // picture's name says PNG) and stores the adjustment data beside its kept
    // original. False with a reason; the picture is then as it was.
    bool applyEdit(const std::string& localIdentifier, std::string_view rendered, const AdjustmentData& data,
                   std::string* error);

    // Puts the kept original back in the picture's place and drops the edit.
    bool revertToOriginal(const std::string& localIdentifier, std::string* error);

    // Adds a new file "<baseName><extension>" in `folder` (a folder right below
    // the root, made when missing), or "<baseName> (2)<extension>" and so on
    // when the name is taken; never replaces a file. Returns the new picture's
    // local identifier.
    std::optional<std::string> createFile(const std::string& folder, const std::string& baseName,
                                          const std::string& extension, std::string_view bytes, std::string* error);

    // The kept original of a picture, when there is one (a raw photograph
    // with an edit is its own original).
    std::optional<std::string> originalPath(const std::string& localIdentifier);

    // The stored adjustment data; nothing when there is none or it cannot be
    // read (logged).
    std::optional<AdjustmentData> readAdjustmentData(const std::string& localIdentifier);

    // Carries through unfinished changes in a folder (absolute path) and
    // removes staged files left by an interrupted change.
    void recoverFolder(const std::string& folder);

    // Tests: called with the name of each step of a change just after it is
    // done ("folder", "staged", "journal", "original", "sidecar", "replaced",
    // "restored", "done"), so a test can stop the process there.
    static void setStepHookForTesting(std::function<void(const std::string& step)> hook);

private:
    struct Files {
        std::string folder;       // absolute
        std::string name;
        std::string picture;
        std::string hidden;
        std::string original;
        std::string sidecar;
        std::string journal;
        std::string renderedTemp;
        std::string sidecarTemp;
        std::string originalTemp;
        std::string edited; // raw photographs only: their edited picture
    };
    struct Journal {
        std::string operation;
        bool firstOriginal = false;
        unsigned long long device = 0;
        unsigned long long inode = 0;
    };

    std::optional<Files> filesFor(const std::string& localIdentifier, bool pictureMustExist, std::string* why) const;
    static Files filesIn(const std::string& folder, const std::string& name);
    void recoverOne(const Files& files);
    bool finishModify(const Files& files, const Journal& journal, bool recovering, std::string* error);
    bool finishRevert(const Files& files, bool recovering, std::string* error);
    bool preserveOriginal(const Files& files, std::string* error);
    void rollBack(const Files& files);
    static std::optional<Journal> readJournal(const std::string& path);

    std::string root_;
    std::recursive_mutex mutex_;
};

} // namespace halvane
