/*
 * Exercises the photo library's change notices. A Recorder observer keeps every PhotoLibraryChange
 * it is given and notes whether each one arrived on the main thread. The fixture lets the watcher
 * settle into a quiet baseline before each test. Tests then change files on disk, or edit through
 * the library itself, and pump the event loop until the expected number of notices arrive.
 * Observers are registered by raw pointer, so each one is unregistered before it goes out of
 * scope.
 */
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "photos/PhotoTestSupport.h"
#include "platform/Dispatch.h"
#include "platform/photos/PhotoLibrary.h"
#include "print/Print.h"

namespace halvane::test {
namespace {

namespace fs = std::filesystem;

struct Recorder : PhotoLibraryChangeObserver {
    std::vector<PhotoLibraryChange> changes;
    bool onMain = true;
    void photoLibraryDidChange(const PhotoLibraryChange& change) override {
        // Sticky: once any single notice arrives off the main thread, onMain stays false for the
        // rest of the test.
        onMain = onMain && Dispatch::isMainThread();
        changes.push_back(change);
    }
};

// Takes the vector by value, so the caller's copy keeps its order; the order of inserted ids is
// not fixed, so tests sort before comparing.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

class ChangeObserverTest : public PhotoLibraryTest {
protected:
    void SetUp() override {
        PhotoLibraryTest::SetUp();
        putFile(at("a.jpg"), makeJpeg(10, 10, 1));
        putFile(at("Album/b.jpg"), makeJpeg(10, 10, 2));
        library_ = std::make_unique<PhotoLibrary>(root());
        // The burst test relies on this window being wide enough to gather its five file
        // operations into one notice.
        library_->setCoalescingInterval(200);
        library_->registerChangeObserver(&recorder_);
        // The watcher's first listing, and its one look after, are its baseline.
        for (int i = 0; i < 2; ++i) {
            // Each round drains the worker and then pumps events, so the listing and the look
            // after it both finish before the baseline is checked.
            library_->waitForWorker();
            runEventsFor(0.3);
        }
        library_->waitForWorker();
        runEventsFor(0.05);
        // Any notice left over from start-up would throw off the exact counts the tests assert on.
        EXPECT_TRUE(recorder_.changes.empty());
    }
    void TearDown() override {
        // The observer is removed before the library goes; library_ is reset explicitly because
        // recorder_, declared after it, would otherwise be destroyed first.
        library_->unregisterChangeObserver(&recorder_);
        library_.reset();
        PhotoLibraryTest::TearDown();
    }
    // Uses >= so extra notices do not fail the wait; it returns false after the 5.0 timeout, which
    // the ASSERTs turn into failures.
    bool waitForChanges(size_t n) { return runEventsUntil([&] { return recorder_.changes.size() >= n; }, 5.0); }

    std::unique_ptr<PhotoLibrary> library_;
    Recorder recorder_;
};

TEST_F(ChangeObserverTest, AddedRemovedAndModifiedPicturesAreReportedTogether) {
    // A burst of changes in several folders becomes one notice.
    putFile(at("c.jpg"), makeJpeg(10, 10, 3));
    putFile(at("Album/d.jpg"), makeJpeg(10, 10, 4));
    fs::remove(at("a.jpg"));
    // A new width with the same name makes b.jpg a modified picture, not a removal plus an
    // insertion.
    putFile(at("Album/b.jpg"), makeJpeg(12, 10, 2));
    // A file that is not a picture must show up in none of the lists.
    putFile(at("Album/notes.txt"), "not a picture");
    ASSERT_TRUE(waitForChanges(1));
    // Pumping on after the first notice lets a split second notice show in the exact count below.
    runEventsFor(0.5);
    ASSERT_EQ(recorder_.changes.size(), 1u);
    const auto& c = recorder_.changes[0];
    EXPECT_EQ(sorted(c.inserted), (std::vector<std::string>{"Album/d.jpg", "c.jpg"}));
    EXPECT_EQ(c.removed, (std::vector<std::string>{"a.jpg"}));
    EXPECT_EQ(c.changed, (std::vector<std::string>{"Album/b.jpg"}));
    EXPECT_TRUE(recorder_.onMain);
}

TEST_F(ChangeObserverTest, NewFoldersAreWatchedAndTheProgramsOwnChangesHeard) {
    putFile(at("New/Deeper/e.jpg"), makeJpeg(10, 10, 5));
    ASSERT_TRUE(waitForChanges(1));
    EXPECT_EQ(recorder_.changes.back().inserted, (std::vector<std::string>{"New/Deeper/e.jpg"}));

    // This can only be heard if the folder created by the previous step was added to the watch.
    putFile(at("New/Deeper/f.jpg"), makeJpeg(10, 10, 6)); // in the folder that came in
    ASSERT_TRUE(waitForChanges(2));
    EXPECT_EQ(recorder_.changes.back().inserted, (std::vector<std::string>{"New/Deeper/f.jpg"}));

    // An edit made through the library's own change request must also be reported, as a change to
    // the picture.
    auto asset = library_->fetchAsset("Album/b.jpg");
    auto input = library_->contentEditingInput(*asset, canHandleAdjustmentData);
    auto output = std::make_shared<ContentEditingOutput>(*input);
    output->writeRenderedContent(makeJpeg(10, 10, 200));
    output->setAdjustmentData({kPrintFormatIdentifier, "1.0", "<print>\n</print>"});
    auto request = AssetChangeRequest::changeRequestForAsset(*asset);
    request.setContentEditingOutput(output);
    ASSERT_TRUE(library_->performChangesAndWait(request));
    ASSERT_TRUE(waitForChanges(3));
    EXPECT_EQ(recorder_.changes.back().changed, (std::vector<std::string>{"Album/b.jpg"}));
    EXPECT_TRUE(recorder_.changes.back().inserted.empty()); // the hidden original is no picture
}

TEST_F(ChangeObserverTest, UnregisteredObserversHearNothing) {
    // A control that stays registered shows the change was delivered, so
    // the silence of the unregistered one means something.
    Recorder control;
    library_->registerChangeObserver(&control);
    // Only recorder_ is removed, so control is the one that shows the file change was delivered at
    // all.
    library_->unregisterChangeObserver(&recorder_);
    putFile(at("g.jpg"), makeJpeg(10, 10, 7));
    ASSERT_TRUE(runEventsUntil([&] { return !control.changes.empty(); }, 5.0));
    EXPECT_EQ(control.changes.back().inserted, (std::vector<std::string>{"g.jpg"}));
    EXPECT_TRUE(recorder_.changes.empty());
    // control is a local object, so it must be unregistered before the test returns.
    library_->unregisterChangeObserver(&control);
}

// No baseline setup here, so the observer is registered right after the listing, with no settling
// time in between.
class ChangeObserverStartTest : public PhotoLibraryTest {};

TEST_F(ChangeObserverStartTest, APictureRemovedJustAfterTheListingIsReported) {
    // The grid lists the library, starts observing, and a picture goes at
    // once: the observer must still hear of it.
    putFile(at("a.jpg"), makeJpeg(10, 10, 1));
    putFile(at("b.jpg"), makeJpeg(10, 10, 2));
    PhotoLibrary library(root());
    // A short window makes the removal come through quickly.
    library.setCoalescingInterval(20);
    Recorder recorder;
    ASSERT_EQ(library.fetchAssets(library.fetchSmartAlbums().front()).size(), 2u);
    library.registerChangeObserver(&recorder);
    fs::remove(at("b.jpg"));
    ASSERT_TRUE(runEventsUntil([&] { return !recorder.changes.empty(); }, 5.0));
    // The first notice must already carry the removal; a baseline taken after the delete would
    // miss it.
    EXPECT_EQ(recorder.changes.front().removed, (std::vector<std::string>{"b.jpg"}));
    library.unregisterChangeObserver(&recorder);
}

} // namespace
} // namespace halvane::test
