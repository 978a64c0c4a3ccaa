#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "content/Editorial.h"

namespace halvane {

class NotificationCenter;
class UrlFetcher;
class UrlResponseCache;

// The process-wide store of articles. At start it merges the shipped
// "editorials.xml" with the copy saved in the documents folder (a shipped
// article wins over a saved one with its id), prepares each article in the
// background and accepts the ones that became ready, saving the documents
// copy and posting "newEditorialHasFullData" for each.
class EditorialManager : public std::enable_shared_from_this<EditorialManager> {
public:
    struct Options {
        // Empty: the shared ones of ContentNetwork at load time.
        std::shared_ptr<UrlFetcher> fetcher;
        std::shared_ptr<UrlResponseCache> cache;
        // Empty: the default centre.
        NotificationCenter* notificationCenter = nullptr;
    };

    static EditorialManager& getInstance();
    // A store of its own (tests).
    static std::shared_ptr<EditorialManager> create(Options options);

    // Merges the two files and starts preparing every article. Main thread.
    void loadIncludedEditorialFromApp();
    // Accepts a ready article unless one with its id is already there. Main thread.
    void addEditorialWithAllData(const EditorialRef& editorial);
    // The ready articles in display order: ids of 18 and more first, highest
    // first, then the others from the lowest id up.
    std::vector<EditorialRef> getAllEditorialsThatContainsAllData() const;
    // Writes the documents copy of the ready articles, atomically, under the lock.
    void saveEditorials();

    // Articles still being prepared (tests and the article list's first look).
    int pendingPreparations() const;

    // The file text of these articles as the store writes it.
    static std::string textForEditorials(const std::vector<EditorialRef>& editorials);
    // The articles sorted for display (a copy).
    static std::vector<EditorialRef> sortedForDisplay(std::vector<EditorialRef> editorials);

    explicit EditorialManager(Options options);
    // Preparations still under way stop and deliver nothing.
    ~EditorialManager();

private:
    void preparationEnded();
    void removeUnusedStoredPictures();

    Options options_;
    std::mutex theLock; // held for the whole of a save
    mutable std::mutex listMutex_;
    std::vector<EditorialRef> editorialsWithAllData_;
    int pending_ = 0;
    // Stored picture names the merged articles pointed at when they were read.
    std::set<std::string> namesInFiles_;
    CancelToken preparations_;
};

} // namespace halvane
