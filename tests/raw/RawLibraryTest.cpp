// Raw photographs in the photo library and the command-line darkroom: listed
// and thumbnailed like any photo, never written to by an edit.
#include <csignal>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/develop/DevelopRun.h"
#include "foundation/Settings.h"
#include "photos/PhotoTestSupport.h"
#include "platform/Paths.h"
#include "platform/image/ImageCodec.h"
#include "platform/photos/AssetFileStore.h"
#include "platform/photos/ContentEditingOutput.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/PhotoLibrary.h"
#include "print/Print.h"
#include "raw/DngWriter.h"

namespace halvane::test {
namespace {

namespace fs = std::filesystem;

// Builds print-format adjustment data with one layer whose uuid is the marker. Two edits can then
// be told apart by comparing their data strings, as "one" and "two" are below.
AdjustmentData printData(const std::string& marker) {
    return {kPrintFormatIdentifier, kPrintFormatVersion,
            "<print>\n<layerinformation>\n\t<layertype value=\"10\"/>\n\t<uuid value=\"" + marker +
                "\"/>\n</layerinformation>\n</print>"};
}

// A 96 x 64 raw photograph stored turned (orientation 6), with a preview of
// its size in a colour of its own.
std::string rawPhotograph(const std::string& date = "2019:07:08 09:10:11") {
    // Every preview pixel gets the same opaque colour (230, 30, 40), while the raw data itself
    // comes from knownPicture(96, 64). The colour a thumbnail shows therefore tells which of the
    // two was decoded.
    auto preview = Bitmap::createUninitialized(96, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x) {
            uint8_t* p = preview->pixel(x, y);
            p[0] = 230, p[1] = 30, p[2] = 40, p[3] = 255;
        }
    DngOptions options;
    // EXIF orientation 6 means the stored 96 x 64 picture is shown turned a quarter turn, so it
    // should be listed as 64 wide and 96 tall.
    options.orientation = 6;
    options.dateTimeOriginal = date;
    options.previewJpeg = *encodeJpeg(*preview, 0.95);
    options.previewWidth = 96;
    options.previewHeight = 64;
    return makeDng(*knownPicture(96, 64), options);
}

// Each test starts with a single raw file, Trip/IMG_7.DNG, in the library root. raw_ keeps its
// exact bytes so tests can prove the file was never rewritten, not merely that it still exists.
class RawLibraryTest : public PhotoLibraryTest {
protected:
    void SetUp() override {
        PhotoLibraryTest::SetUp();
        library_ = std::make_unique<PhotoLibrary>(root());
        raw_ = rawPhotograph();
        putFile(at("Trip/IMG_7.DNG"), raw_);
    }

    // Walks the edit path a client takes: fetch the asset, get its editing input, write the
    // rendered picture and adjustment data into an output, and commit a change request. It returns
    // false if the asset or input is missing, otherwise the result of performChangesAndWait with
    // any reason in error.
    bool modify(const std::string& id, const std::string& rendered, const AdjustmentData& data,
                std::string* error = nullptr) {
        auto asset = library_->fetchAsset(id);
        if (!asset) return false;
        auto input = library_->contentEditingInput(*asset, canHandleAdjustmentData);
        if (!input) return false;
        auto output = std::make_shared<ContentEditingOutput>(*input);
        // EXPECT rather than ASSERT, because gtest's fatal ASSERT macros only work in functions
        // returning void.
        EXPECT_TRUE(output->writeRenderedContent(rendered));
        output->setAdjustmentData(data);
        auto request = AssetChangeRequest::changeRequestForAsset(*asset);
        request.setContentEditingOutput(output);
        return library_->performChangesAndWait(request, error);
    }
    // The edit of a raw photograph is expected as a JPEG named after the raw file, inside a hidden
    // .halvane-originals folder in the same directory.
    std::string edited() const { return at("Trip/.halvane-originals/IMG_7.DNG.edited.jpg"); }

    std::string raw_;
    std::unique_ptr<PhotoLibrary> library_;
};

TEST_F(RawLibraryTest, ARawPhotographIsListedUprightWithItsDateAndThumbnailedFromItsPreview) {
    // The first smart album is taken to list every photo, here the one raw file.
    auto assets = library_->fetchAssets(library_->fetchSmartAlbums()[0]);
    ASSERT_EQ(assets.size(), 1u);
    const PhotoAsset& asset = assets[0];
    EXPECT_EQ(asset.localIdentifier(), "Trip/IMG_7.DNG");
    // 64 x 96 rather than the stored 96 x 64: orientation 6 swaps width and height.
    EXPECT_EQ(asset.pixelWidth(), 64);
    EXPECT_EQ(asset.pixelHeight(), 96);
    EXPECT_FALSE(asset.hasAdjustments());
    EXPECT_EQ(asset.creationDate(), *parseExifDate("2019:07:08 09:10:11"));

    ImageManager manager(*library_);
    ImageRequestOptions options;
    options.deliveryMode = ImageRequestOptions::DeliveryMode::FastFormat;
    std::string reason;
    // A small FastFormat request; reason carries the cause if no picture comes back.
    BitmapRef thumbnail = manager.image(asset, 40, 40, ImageContentMode::AspectFill, options, &reason);
    ASSERT_TRUE(thumbnail) << reason;
    EXPECT_GT(thumbnail->height(), thumbnail->width()); // turned as the file says
    const auto colour = averageColour(*thumbnail, 0, 0, thumbnail->width(), thumbnail->height());
    EXPECT_NEAR(colour[0], 230, 8); // the camera's preview, not a development
    EXPECT_NEAR(colour[1], 30, 8);
}

TEST_F(RawLibraryTest, ModifyKeepsTheRawOriginalAndStoresTheEditedPictureBesideIt) {
    auto asset = library_->fetchAsset("Trip/IMG_7.DNG");
    ASSERT_TRUE(asset);
    // The plan is asked for before any edit: a raw file must be editable, with the original kept
    // where it is.
    const ModifyPlan plan = library_->modifyPlan(*asset);
    EXPECT_TRUE(plan.possible) << plan.reason;
    EXPECT_TRUE(plan.keepsOriginalInPlace);

    const std::string rendered1 = makeJpeg(64, 96, 200, "2019:07:08 09:10:11");
    std::string error;
    ASSERT_TRUE(modify("Trip/IMG_7.DNG", rendered1, printData("one"), &error)) << error;
    // Byte-for-byte equal to raw_, so the edit went beside the raw file and never into it.
    EXPECT_EQ(readFile(at("Trip/IMG_7.DNG")), raw_);
    EXPECT_EQ(readFile(edited()), rendered1);

    // The library shows the edited picture and reopens the edit on the raw original.
    auto after = library_->fetchAsset("Trip/IMG_7.DNG");
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->hasAdjustments());
    EXPECT_EQ(after->path(), edited());
    // path() now names the edited JPEG while originalPath still names the raw file.
    EXPECT_EQ(library_->originalPath(*after), at("Trip/IMG_7.DNG"));
    auto input = library_->contentEditingInput(*after, canHandleAdjustmentData);
    ASSERT_TRUE(input && input->adjustmentData());
    EXPECT_EQ(input->adjustmentData()->data, printData("one").data);
    // The edit reopens on the raw original, not on the earlier edited JPEG, and the base loads
    // upright at width 64.
    EXPECT_TRUE(input->baseIsOriginal());
    EXPECT_EQ(input->fullSizeImagePath(), at("Trip/IMG_7.DNG"));
    BitmapRef base = input->loadFullSizeImage(&error);
    ASSERT_TRUE(base) << error;
    EXPECT_EQ(base->width(), 64);
    auto listed = library_->fetchAssets(library_->fetchSmartAlbums()[0]);
    ASSERT_EQ(listed.size(), 1u); // the edited picture is no photo of its own

    // Again: the edited picture is replaced, the raw file still untouched.
    const std::string rendered2 = makeJpeg(64, 96, 90);
    ASSERT_TRUE(modify("Trip/IMG_7.DNG", rendered2, printData("two"), &error)) << error;
    EXPECT_EQ(readFile(edited()), rendered2);
    EXPECT_EQ(readFile(at("Trip/IMG_7.DNG")), raw_);

    // Revert drops the edit and shows the raw photograph again.
    auto request = AssetChangeRequest::changeRequestForAsset(*library_->fetchAsset("Trip/IMG_7.DNG"));
    // Reverting is a change request of its own, committed the same way as an edit.
    request.revertAssetContentToOriginal();
    ASSERT_TRUE(library_->performChangesAndWait(request, &error)) << error;
    // After reverting, the edited JPEG is deleted and the asset points at the raw file again
    // without adjustments.
    EXPECT_FALSE(fs::exists(edited()));
    EXPECT_EQ(readFile(at("Trip/IMG_7.DNG")), raw_);
    auto reverted = library_->fetchAsset("Trip/IMG_7.DNG");
    ASSERT_TRUE(reverted);
    EXPECT_FALSE(reverted->hasAdjustments());
    EXPECT_EQ(reverted->path(), at("Trip/IMG_7.DNG"));
    EXPECT_FALSE(library_->contentEditingInput(*reverted, canHandleAdjustmentData)->adjustmentData());
}

TEST_F(RawLibraryTest, TheChooserIsToldWhenAnEditCannotBeKept) {
    putFile(at("Trip/IMG_8.jpg"), makeJpeg(20, 10, 50));
    putFile(at("Blocked/IMG_9.nef"), raw_);
    // Where the edited picture would go there is a file, not a folder.
    putFile(at("Blocked/.halvane-originals"), "in the way");
    auto jpeg = library_->fetchAsset("Trip/IMG_8.jpg");
    auto blocked = library_->fetchAsset("Blocked/IMG_9.nef");
    auto gone = library_->fetchAsset("Trip/IMG_7.DNG");
    ASSERT_TRUE(jpeg && blocked && gone);
    // The file is removed only after its asset was fetched, so modifyPlan must notice on its own
    // that the photo is gone.
    fs::remove(at("Trip/IMG_7.DNG"));

    struct Case {
        const char* what;
        PhotoAsset asset;
        bool possible, keepsOriginal;
        const char* reasonHas;
    };
    // A JPEG is replaced by its edit, so keepsOriginal is false and the reason empty. Its
    // reasonHas of "" is found at position 0 of any string, so the find check always passes for
    // that row.
    const Case cases[] = {
        {"a JPEG is replaced by its edit", *jpeg, true, false, ""},
        {"a raw file whose folder cannot take the edit", *blocked, false, true, "raw original"},
        {"a photo no longer there", *gone, false, true, "no longer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ModifyPlan plan = library_->modifyPlan(c.asset);
        EXPECT_EQ(plan.possible, c.possible);
        EXPECT_EQ(plan.keepsOriginalInPlace, c.keepsOriginal);
        // The reason is empty exactly when the plan is possible.
        EXPECT_EQ(plan.reason.empty(), c.possible);
        EXPECT_NE(plan.reason.find(c.reasonHas), std::string::npos) << plan.reason;
    }
    // Modifying anyway fails with a reason and leaves the raw file as it was.
    std::string error;
    // Calling modify despite a refused plan must fail with a reason, and the blocked raw file's
    // bytes must stay as they were.
    EXPECT_FALSE(modify("Blocked/IMG_9.nef", makeJpeg(64, 96, 10), printData("x"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFile(at("Blocked/IMG_9.nef")), raw_);
}

TEST_F(RawLibraryTest, AnEditKilledAtAnyStepLeavesTheRawFileAndTheOldOrNewEdit) {
    const std::string rendered = makeJpeg(64, 96, 200);
    // Applies the edit straight through AssetFileStore, without a PhotoLibrary, so a forked child
    // can run it on its own.
    auto change = [&] {
        AssetFileStore store(library_->root());
        return store.applyEdit("Trip/IMG_7.DNG", rendered, printData("new"), nullptr);
    };
    // The child counts each step the store reports and raises SIGKILL at step killAt; killAt 0
    // never matches because counting starts at 1. The child exits with the step count capped at
    // 200 (to stay clear of 255), or 255 if the edit failed. _exit skips atexit handlers and
    // static destructors in the child. The raw waitpid status is returned.
    auto runKilledAt = [&](int killAt) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int steps = 0;
            AssetFileStore::setStepHookForTesting([&](const std::string&) {
                if (++steps == killAt) ::raise(SIGKILL);
            });
            ::_exit(change() ? std::min(steps, 200) : 255);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    };
    // A run that is never killed tells how many steps one edit takes; at least four are required.
    const int whole = runKilledAt(0);
    ASSERT_TRUE(WIFEXITED(whole) && WEXITSTATUS(whole) != 255);
    const int steps = WEXITSTATUS(whole);
    ASSERT_GE(steps, 4);
    // Each step is killed in turn. Every run starts with the edit folder removed, so every run
    // begins from the same state.
    for (int killAt = 1; killAt <= steps; ++killAt) {
        SCOPED_TRACE(killAt);
        fs::remove_all(at("Trip/.halvane-originals"));
        const int status = runKilledAt(killAt);
        // WIFSIGNALED shows the child died at the hook rather than finishing the edit.
        ASSERT_TRUE(WIFSIGNALED(status));
        // A fresh program finishes or drops what was left.
        PhotoLibrary fresh(root());
        // The album is listed once before the single asset is fetched; the listing's result is not
        // checked.
        fresh.fetchAssets(fresh.fetchSmartAlbums()[0]);
        auto asset = fresh.fetchAsset("Trip/IMG_7.DNG");
        ASSERT_TRUE(asset);
        EXPECT_EQ(readFile(at("Trip/IMG_7.DNG")), raw_);
        auto input = fresh.contentEditingInput(*asset, canHandleAdjustmentData);
        ASSERT_TRUE(input);
        // Either outcome passes, but it must be whole. With adjustment data, the new JPEG is
        // complete and shown; without it, the raw file is shown.
        if (input->adjustmentData()) {
            EXPECT_EQ(readFile(edited()), rendered);
            EXPECT_EQ(asset->path(), edited());
        } else {
            EXPECT_EQ(asset->path(), at("Trip/IMG_7.DNG"));
        }
        // The folder may not exist if the kill came before it was made. Otherwise no file with
        // .tmp or .journal in its name may remain.
        if (!fs::exists(at("Trip/.halvane-originals"))) continue;
        for (const auto& e : fs::directory_iterator(at("Trip/.halvane-originals"))) {
            const std::string n = e.path().filename().string();
            EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
            EXPECT_EQ(n.find(".journal"), std::string::npos) << n;
        }
    }
}

class RawDevelopTest : public IsolatedHomeTest {
protected:
    void SetUp() override {
        IsolatedHomeTest::SetUp();
        // Settings are reloaded so they are read inside the isolated home. The resource folder is
        // set here and cleared in TearDown, so other tests never see it.
        Settings::reloadInstanceForTesting();
        Paths::setResourceFolder(HALVANE_RESOURCE_DIR);
    }
    void TearDown() override {
        Paths::setResourceFolder("");
        IsolatedHomeTest::TearDown();
    }
    // Prepends -q and parses the arguments. A parse failure writes its reason to err_ and returns
    // 2; otherwise the result of runDevelop is returned, with its output in out_ and err_.
    int run(std::vector<std::string> args) {
        std::string error;
        args.insert(args.begin(), "-q");
        auto options = parseDevelopOptions(args, &error);
        if (!options) {
            err_ << error;
            return 2;
        }
        return runDevelop(*options, out_, err_);
    }
    TempDir work_;
    std::ostringstream out_, err_;
};

TEST_F(RawDevelopTest, TheCommandLineDevelopsARawFileAndNeverWritesOne) {
    const std::string input = work_.file("IMG_7.dng");
    writeFile(input, rawPhotograph());
    // Film 0 without grain, written as PNG, is expected to match plain decoding of the raw file:
    // same upright 64 x 96 size and a mean difference below 1.
    ASSERT_EQ(run({"--film", "0", "--no-grain", "--png", "-o", work_.file("out.png"), input}), 0) << err_.str();
    BitmapRef developed = decodeImageFile(work_.file("out.png"));
    ASSERT_TRUE(developed);
    BitmapRef decoded = decodeImageFile(input);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(developed->width(), 64);
    EXPECT_EQ(developed->height(), 96);
    EXPECT_LT(meanDifference(*developed, *decoded), 1.0);

    // Asking for a .dng output must fail, say "never written", and leave no file behind.
    EXPECT_NE(run({"--film", "0", "-o", work_.file("out.dng"), input}), 0);
    EXPECT_NE(err_.str().find("never written"), std::string::npos) << err_.str();
    EXPECT_FALSE(fs::exists(work_.file("out.dng")));
}

} // namespace
} // namespace halvane::test
