#include "platform/photos/PhotoLibrary.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <map>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QThreadPool>

#include "platform/Dispatch.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/image/ImageCodec.h"
#include "platform/photos/LibraryFiles.h"
#include "platform/photos/LibraryWatcher.h"

namespace halvane {

namespace {

constexpr int kMaxFolderDepth = 16;

std::string resolvedRoot(const std::string& root) {
    if (root.empty() || root.front() != '/') {
        Log::format("Photo library: \"%s\" is no absolute folder; the library stays empty", root.c_str());
        return {};
    }
    if (char* real = ::realpath(root.c_str(), nullptr)) {
        std::string out = real;
        std::free(real);
        return out;
    }
    std::string out = root;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

void sortNewestFirst(std::vector<PhotoAsset>& assets) {
    std::sort(assets.begin(), assets.end(), [](const PhotoAsset& a, const PhotoAsset& b) {
        if (a.creationDate() != b.creationDate()) return a.creationDate() > b.creationDate();
        return a.localIdentifier() < b.localIdentifier();
    });
}

struct FolderEntries {
    bool hasPicture = false;
    std::vector<std::string> folders;
};

FolderEntries listFolder(const std::string& path) {
    FolderEntries out;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return out;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::lstat((path + "/" + e->d_name).c_str(), &st) != 0) continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR)
            out.folders.emplace_back(e->d_name);
        else if (type == DT_REG && LibraryScanner::isPictureName(e->d_name))
            out.hasPicture = true;
    }
    ::closedir(dir);
    std::sort(out.folders.begin(), out.folders.end());
    return out;
}

// A listing of the whole library: its pictures and its folders (relative).
struct Listing {
    std::string root;
    std::vector<PhotoAsset> assets;
    std::vector<std::string> folders;
};

// A listing as the watcher compares them.
LibraryWatcher::Snapshot snapshotOf(Listing listing) {
    LibraryWatcher::Snapshot snapshot;
    for (PhotoAsset& asset : listing.assets) {
        std::string id = asset.localIdentifier();
        snapshot.assets.emplace(std::move(id), std::move(asset));
    }
    for (const auto& f : listing.folders) snapshot.folders.push_back(f.empty() ? listing.root : listing.root + "/" + f);
    return snapshot;
}

} // namespace

struct PhotoLibrary::State {
    std::mutex mutex;
    std::string root;
    std::shared_ptr<LibraryScanner> scanner;
    std::shared_ptr<AssetFileStore> store;
    std::function<TimePoint()> clock;

    std::vector<PhotoLibraryChangeObserver*> observers;
    int coalescingMs = 200;
    std::unique_ptr<LibraryWatcher> watcher;
    // The last listing of the whole library made while not watching: what
    // the observers saw, the watcher's baseline when it starts.
    std::optional<Listing> lastListing;
    // Whether the watcher runs, for fetches on any thread.
    std::atomic<bool> watching{false};
    std::unique_ptr<QThreadPool> worker;


    void setRoot(const std::string& path) {
        auto store = std::make_shared<AssetFileStore>(path);
        auto scanner = std::make_shared<LibraryScanner>(path);
        std::weak_ptr<AssetFileStore> weakStore = store;
        scanner->setRecoveryHandler([weakStore](const std::string& folder) {
            if (auto s = weakStore.lock()) s->recoverFolder(folder);
        });
        std::lock_guard<std::mutex> lock(mutex);
        root = path;
        this->store = std::move(store);
        this->scanner = std::move(scanner);
        lastListing.reset();
    }
    std::shared_ptr<LibraryScanner> currentScanner() {
        std::lock_guard<std::mutex> lock(mutex);
        return scanner;
    }
    std::shared_ptr<AssetFileStore> currentStore() {
        std::lock_guard<std::mutex> lock(mutex);
        return store;
    }
};

PhotoLibrary::PhotoLibrary(const std::string& root) : state_(std::make_shared<State>()) {
    state_->setRoot(resolvedRoot(root));
    state_->worker = std::make_unique<QThreadPool>();
    state_->worker->setMaxThreadCount(1);
    state_->worker->setExpiryTimeout(-1);
}

PhotoLibrary::~PhotoLibrary() {
    // Work on a worker may hold the library last; the watcher belongs to the
    // main thread, so it is stopped there.
    auto tearDown = [state = state_] {
        if (state->watcher) state->watcher->stop();
        state->worker->waitForDone();
        state->watcher.reset();
        state->worker.reset();
    };
    if (Dispatch::isMainThread()) tearDown();
    else Dispatch::main(std::move(tearDown));
}

std::shared_ptr<PhotoLibrary> PhotoLibrary::sharedLibrary() {
    // Kept to the end: work on the workers may still hold it while the program exits.
    static auto* library = new std::shared_ptr<PhotoLibrary>(
        std::make_shared<PhotoLibrary>(LibraryAuthorization::libraryRoot()));
    return *library;
}

PhotoLibrary& PhotoLibrary::shared() { return *sharedLibrary(); }

void PhotoLibrary::setRoot(const std::string& root) {
    const bool watching = state_->watcher && state_->watcher->isRunning();
    if (state_->watcher) state_->watcher->stop();
    state_->worker->waitForDone();
    state_->setRoot(resolvedRoot(root));
    if (watching) state_->watcher->start();
}

std::string PhotoLibrary::root() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->root;
}

bool PhotoLibrary::authorized() const {
    const std::string folder = root();
    if (folder.empty() || folder.front() != '/') return false; // never the working folder
    return LibraryAuthorization::authorizationStatus() == AuthorizationStatus::Authorized;
}

PhotoLibrary::TimePoint PhotoLibrary::now() const {
    std::function<TimePoint()> clock;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        clock = state_->clock;
    }
    return clock ? clock() : std::chrono::system_clock::now();
}

void PhotoLibrary::setClockForTesting(std::function<TimePoint()> clock) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->clock = std::move(clock);
}

std::vector<PhotoAsset> PhotoLibrary::assetsBelow(const std::string& folder) {
    if (!authorized()) return {};
    auto scanner = state_->currentScanner();
    const bool watching = state_->watching.load();
    std::vector<std::string> folders;
    auto assets = scanner->scan(folder, folder.empty() && !watching ? &folders : nullptr);
    if (folder.empty() && !watching) {
        // A copy only: the watcher's form is made if and when it starts.
        Listing listing{scanner->root(), assets, std::move(folders)};
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->lastListing = std::move(listing);
    }
    sortNewestFirst(assets);
    return assets;
}

std::vector<PhotoAlbum> PhotoLibrary::fetchSmartAlbums() {
    if (!authorized()) return {};
    return {PhotoAlbum(PhotoAlbum::Kind::SmartAlbum, PhotoAlbum::Subtype::AllPhotos, localized("All Photos"), ""),
            PhotoAlbum(PhotoAlbum::Kind::SmartAlbum, PhotoAlbum::Subtype::RecentlyAdded, localized("Recently Added"), ""),
            PhotoAlbum(PhotoAlbum::Kind::SmartAlbum, PhotoAlbum::Subtype::Halvane, kHalvaneFolder, kHalvaneFolder)};
}

PhotoAlbum PhotoLibrary::collectionFor(const std::string& folder, int depth) {
    const std::string name = LibraryFiles::nameOf(folder);
    const FolderEntries entries = listFolder(root() + "/" + folder);
    if (entries.hasPicture || entries.folders.empty() || depth >= kMaxFolderDepth)
        return PhotoAlbum(PhotoAlbum::Kind::UserAlbum, PhotoAlbum::Subtype::Regular, name, folder);
    PhotoAlbum collection(PhotoAlbum::Kind::Folder, PhotoAlbum::Subtype::Regular, name, folder);
    std::vector<PhotoAlbum> children;
    for (const auto& sub : entries.folders) children.push_back(collectionFor(folder + "/" + sub, depth + 1));
    collection.setChildren(std::move(children));
    return collection;
}

std::vector<PhotoAlbum> PhotoLibrary::fetchTopLevelUserCollections() {
    if (!authorized()) return {};
    std::vector<PhotoAlbum> out;
    for (const auto& sub : listFolder(root()).folders) {
        if (sub == kHalvaneFolder) continue; // a smart album of its own
        out.push_back(collectionFor(sub, 1));
    }
    return out;
}

std::vector<PhotoAsset> PhotoLibrary::fetchAssets(const PhotoAlbum& album) {
    if (album.kind() == PhotoAlbum::Kind::Folder) return {};
    if (album.kind() == PhotoAlbum::Kind::SmartAlbum) {
        switch (album.subtype()) {
        case PhotoAlbum::Subtype::AllPhotos:
            return assetsBelow("");
        case PhotoAlbum::Subtype::RecentlyAdded: {
            auto assets = assetsBelow("");
            const TimePoint since = now() - std::chrono::hours(24 * kRecentDays);
            assets.erase(std::remove_if(assets.begin(), assets.end(),
                                        [&](const PhotoAsset& a) { return a.addedDate() < since; }),
                         assets.end());
            return assets;
        }
        case PhotoAlbum::Subtype::Halvane:
            return assetsBelow(kHalvaneFolder);
        case PhotoAlbum::Subtype::Regular:
            break;
        }
    }
    if (album.folder().empty()) return {};
    return assetsBelow(album.folder());
}

std::optional<PhotoAsset> PhotoLibrary::fetchAsset(const std::string& localIdentifier) {
    if (!authorized()) return std::nullopt;
    return state_->currentScanner()->assetFor(localIdentifier);
}

std::optional<std::string> PhotoLibrary::originalPath(const PhotoAsset& asset) {
    if (!authorized()) return std::nullopt;
    return state_->currentStore()->originalPath(asset.localIdentifier());
}

ModifyPlan PhotoLibrary::modifyPlan(const PhotoAsset& asset) {
    ModifyPlan plan;
    plan.keepsOriginalInPlace = AssetFileStore::keepsOriginalInPlace(LibraryFiles::nameOf(asset.localIdentifier()));
    if (!authorized()) {
        plan.reason = localized("Halvane has no access to your photo library.");
        return plan;
    }
    if (!fetchAsset(asset.localIdentifier())) {
        plan.reason = localized("This photo is no longer in your photo library.");
        return plan;
    }
    const std::string why = state_->currentStore()->whyEditCannotBeStored(asset.localIdentifier());
    if (!why.empty()) {
        Log::format("Cannot modify %s: %s", asset.localIdentifier().c_str(), why.c_str());
        plan.reason = plan.keepsOriginalInPlace
                          ? localized("The raw original stays untouched, but its folder cannot take the edited "
                                      "picture. Create a copy or share it instead.")
                          : localized("The photo's folder cannot be written to. Create a copy or share the "
                                      "picture instead.");
        return plan;
    }
    plan.possible = true;
    return plan;
}

std::optional<ContentEditingInput> PhotoLibrary::contentEditingInput(const PhotoAsset& asset,
                                                                     const CanHandleAdjustmentData& canHandle) {
    auto current = fetchAsset(asset.localIdentifier());
    if (!current) {
        Log::format("Cannot edit %s: it is no picture of the library now", asset.localIdentifier().c_str());
        return std::nullopt;
    }
    auto store = state_->currentStore();
    ContentEditingInput input;
    input.asset_ = *current;
    input.fullSizeImagePath_ = current->path();
    auto data = store->readAdjustmentData(current->localIdentifier());
    if (data) {
        auto original = store->originalPath(current->localIdentifier());
        if (!canHandle || !canHandle(data->formatIdentifier, data->formatVersion)) {
            Log::format("Ignoring adjustment data %s %s of %s: not ours to reopen", data->formatIdentifier.c_str(),
                        data->formatVersion.c_str(), current->localIdentifier().c_str());
        } else if (!original) {
            Log::format("Ignoring adjustment data of %s: its original is missing",
                        current->localIdentifier().c_str());
        } else {
            input.adjustmentData_ = std::move(*data);
            input.fullSizeImagePath_ = *original;
            input.baseIsOriginal_ = true;
        }
    }
    return input;
}

void PhotoLibrary::requestContentEditingInput(const PhotoAsset& asset, CanHandleAdjustmentData canHandle,
                                              CancelToken cancel,
                                              std::function<void(std::optional<ContentEditingInput>)> handler) {
    std::weak_ptr<State> weak = state_;
    state_->worker->start([this, weak, asset, canHandle = std::move(canHandle), handler = std::move(handler), cancel] {
        if (cancel.isCancelled()) return;
        auto input = contentEditingInput(asset, canHandle);
        Dispatch::main(cancel, [weak, handler, input = std::move(input)]() mutable {
            if (weak.expired()) return;
            if (handler) handler(std::move(input));
        });
    });
}

std::string PhotoLibrary::copyBaseName() const {
    const std::time_t t = std::chrono::system_clock::to_time_t(now());
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof(text), "Halvane %Y-%m-%d %H.%M.%S", &tm);
    return text;
}

bool PhotoLibrary::performChangesAndWait(const AssetChangeRequest& request, std::string* error,
                                         std::string* createdIdentifier) {
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    if (!authorized()) return fail("access to the photo library is not granted");
    auto store = state_->currentStore();
    bool ok = false;
    std::string why;
    switch (request.kind()) {
    case AssetChangeRequest::Kind::None:
        return fail("the change request asks for nothing");
    case AssetChangeRequest::Kind::EditContent: {
        const auto& output = request.contentEditingOutput();
        if (!output) return fail("no editing output");
        if (!output->adjustmentData()) return fail("the editing output carries no adjustment data");
        if (output->assetIdentifier() != request.asset().localIdentifier())
            return fail("the editing output belongs to another picture");
        auto rendered = LibraryFiles::readRegularFile(output->renderedContentPath(), 0, &why);
        if (!rendered || rendered->empty())
            return fail("no rendered picture in the editing output" + (why.empty() ? "" : ": " + why));
        ok = store->applyEdit(request.asset().localIdentifier(), *rendered, *output->adjustmentData(), &why);
        break;
    }
    case AssetChangeRequest::Kind::RevertToOriginal:
        ok = store->revertToOriginal(request.asset().localIdentifier(), &why);
        break;
    case AssetChangeRequest::Kind::CreateAsset: {
        const std::string& bytes = request.imageData();
        const ImageFormat format = sniffImageFormat(bytes);
        if (bytes.empty() || format == ImageFormat::Unknown || !readImageInfo(bytes, &why))
            return fail("the new picture is not a picture this program reads" + (why.empty() ? "" : ": " + why));
        auto created = store->createFile(kHalvaneFolder, copyBaseName(), fileExtensionFor(format), bytes, &why);
        ok = created.has_value();
        if (ok && createdIdentifier) *createdIdentifier = *created;
        break;
    }
    }
    if (!ok) return fail(why);
    if (state_->watcher)
        QMetaObject::invokeMethod(state_->watcher.get(), [w = state_->watcher.get()] { w->rescanSoon(); },
                                  Qt::QueuedConnection);
    return true;
}

void PhotoLibrary::performChanges(AssetChangeRequest request, ChangeCompletion completion) {
    state_->worker->start([this, request = std::move(request), completion = std::move(completion)] {
        std::string error, created;
        const bool ok = performChangesAndWait(request, &error, &created);
        if (completion) Dispatch::main([completion, ok, error, created] { completion(ok, error, created); });
    });
}

void PhotoLibrary::waitForWorker() { state_->worker->waitForDone(); }

void PhotoLibrary::startWatching() {
    if (!state_->watcher) {
        std::weak_ptr<State> weak = state_;
        auto scan = [weak]() {
            auto state = weak.lock();
            if (!state) return LibraryWatcher::Snapshot{};
            if (LibraryAuthorization::authorizationStatus() != AuthorizationStatus::Authorized)
                return LibraryWatcher::Snapshot{};
            auto scanner = state->currentScanner();
            Listing listing{scanner->root(), {}, {}};
            listing.assets = scanner->scan("", &listing.folders);
            return snapshotOf(std::move(listing));
        };
        state_->watcher = std::make_unique<LibraryWatcher>(state_->worker.get(), scan,
                                                           [this](const PhotoLibraryChange& c) { deliverChange(c); });
        state_->watcher->setCoalescingInterval(state_->coalescingMs);
    }
    std::optional<Listing> listing;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        listing = std::move(state_->lastListing);
        state_->lastListing.reset();
    }
    state_->watching = true;
    if (!listing) {
        state_->watcher->start();
        return;
    }
    // With the observers' listing as the baseline, whatever changes after it
    // is reported however late watching starts: it starts after the current
    // event, so the screen that listed the library paints first.
    std::weak_ptr<State> weak = state_;
    auto seed = std::make_shared<Listing>(std::move(*listing));
    QMetaObject::invokeMethod(
        state_->watcher.get(),
        [weak, seed] {
            auto state = weak.lock();
            if (!state || !state->watching || !state->watcher) return;
            state->watcher->start(snapshotOf(std::move(*seed)));
        },
        Qt::QueuedConnection);
}

void PhotoLibrary::registerChangeObserver(PhotoLibraryChangeObserver* observer) {
    if (!observer) return;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        if (std::find(state_->observers.begin(), state_->observers.end(), observer) != state_->observers.end()) return;
        state_->observers.push_back(observer);
    }
    if (!QCoreApplication::instance()) {
        Log::message("Photo library: no QCoreApplication, changes are not watched");
        return;
    }
    startWatching();
}

void PhotoLibrary::unregisterChangeObserver(PhotoLibraryChangeObserver* observer) {
    bool none = false;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        auto& list = state_->observers;
        list.erase(std::remove(list.begin(), list.end(), observer), list.end());
        none = list.empty();
    }
    if (none && state_->watcher) {
        state_->watcher->stop();
        state_->watching = false;
    }
}

void PhotoLibrary::setCoalescingInterval(int milliseconds) {
    state_->coalescingMs = milliseconds;
    if (state_->watcher) state_->watcher->setCoalescingInterval(milliseconds);
}

void PhotoLibrary::deliverChange(const PhotoLibraryChange& change) {
    std::weak_ptr<State> weak = state_;
    Dispatch::main([weak, change] {
        auto state = weak.lock();
        if (!state) return;
        std::vector<PhotoLibraryChangeObserver*> observers;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            observers = state->observers;
        }
        for (auto* observer : observers) {
            {
                // One may have been removed by an earlier one's handling.
                std::lock_guard<std::mutex> lock(state->mutex);
                if (std::find(state->observers.begin(), state->observers.end(), observer) == state->observers.end())
                    continue;
            }
            observer->photoLibraryDidChange(change);
        }
    });
}

} // namespace halvane
