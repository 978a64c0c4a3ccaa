#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/CancelToken.h"
#include "platform/photos/AssetChangeRequest.h"
#include "platform/photos/AssetFileStore.h"
#include "platform/photos/ContentEditingInput.h"
#include "platform/photos/LibraryAuthorization.h"
#include "platform/photos/LibraryScanner.h"
#include "platform/photos/PhotoAlbum.h"
#include "platform/photos/PhotoAsset.h"
#include "platform/photos/PhotoLibraryChange.h"

class QThreadPool;

namespace halvane {

class LibraryWatcher;

// What "Modify image" would do with a photo, for the save chooser to ask
// before it offers the choice.
struct ModifyPlan {
    // The edit can be stored in the library.
    bool possible = false;
    // A raw photograph: it stays untouched as the original and the developed
    // picture is kept beside it as the library's edited version.
    bool keepsOriginalInPlace = false;
    // Why it is not possible, in words for the user (localised); empty when
    // it is.
    std::string reason;
};

// The photo library of the desktop: a folder (the user's Pictures folder
// unless another was chosen) whose pictures are the assets and whose
// subfolders are the albums; see PhotoAlbum. Pictures are never destroyed: an
// edit keeps the untouched original and its adjustment data in a hidden
// folder of the album and can be reverted (AssetFileStore).
//
// Fetches run on the calling thread and give nothing while access is not
// granted (LibraryAuthorization). Completions and change notices are
// delivered on the main queue (Dispatch::main).
class PhotoLibrary {
public:
    using TimePoint = PhotoAsset::TimePoint;
    using CanHandleAdjustmentData = std::function<bool(const std::string& identifier, const std::string& version)>;
    using ChangeCompletion = std::function<void(bool success, const std::string& error,
                                                const std::string& createdIdentifier)>;

    static constexpr const char* kHalvaneFolder = "Halvane";
    static constexpr int kRecentDays = 30;

    // A library on this folder (symbolic links in the path resolved).
    explicit PhotoLibrary(const std::string& root);
    ~PhotoLibrary();
    PhotoLibrary(const PhotoLibrary&) = delete;
    PhotoLibrary& operator=(const PhotoLibrary&) = delete;

    // The program's library on LibraryAuthorization::libraryRoot(), made on
    // first use; setRoot moves it when the user chose another folder.
    static PhotoLibrary& shared();
    // The same, for work that must keep the library while it runs.
    static std::shared_ptr<PhotoLibrary> sharedLibrary();
    void setRoot(const std::string& root);

    std::string root() const;

    // --- albums and assets ---
    std::vector<PhotoAlbum> fetchSmartAlbums();
    // The root's subfolders: albums, and folders of albums.
    std::vector<PhotoAlbum> fetchTopLevelUserCollections();
    // Still pictures of the album, newest first by creation date.
    std::vector<PhotoAsset> fetchAssets(const PhotoAlbum& album);
    std::optional<PhotoAsset> fetchAsset(const std::string& localIdentifier);

    // The kept original of an edited asset; nothing when it was never edited.
    std::optional<std::string> originalPath(const PhotoAsset& asset);

    // Whether "Modify image" can store an edit of the asset, and how. Looks at
    // the file system (a few status calls): ask from a worker or just before
    // showing the choice.
    ModifyPlan modifyPlan(const PhotoAsset& asset);

    // --- editing ---
    std::optional<ContentEditingInput> contentEditingInput(const PhotoAsset& asset,
                                                           const CanHandleAdjustmentData& canHandle);
    // Asynchronous form; the handler runs once on the main queue unless
    // cancelled first.
    void requestContentEditingInput(const PhotoAsset& asset, CanHandleAdjustmentData canHandle, CancelToken cancel,
                                    std::function<void(std::optional<ContentEditingInput>)> handler);

    // --- changes ---
    // Runs the change on the library's worker thread, one at a time; the
    // completion runs on the main queue.
    void performChanges(AssetChangeRequest request, ChangeCompletion completion);
    // The same on the calling thread.
    bool performChangesAndWait(const AssetChangeRequest& request, std::string* error = nullptr,
                               std::string* createdIdentifier = nullptr);

    // --- change observation (main thread) ---
    void registerChangeObserver(PhotoLibraryChangeObserver* observer);
    void unregisterChangeObserver(PhotoLibraryChangeObserver* observer);
    void setCoalescingInterval(int milliseconds);

    // Tests: the clock for "Recently Added" and copy names.
    void setClockForTesting(std::function<TimePoint()> clock);
    // Waits for queued work of the worker thread.
    void waitForWorker();

private:
    struct State;
    bool authorized() const;
    TimePoint now() const;
    std::vector<PhotoAsset> assetsBelow(const std::string& folder);
    PhotoAlbum collectionFor(const std::string& folder, int depth);
    std::string copyBaseName() const;
    void deliverChange(const PhotoLibraryChange& change);
    void startWatching();

    std::shared_ptr<State> state_;
};

} // namespace halvane
