/*
 * Tests the edit path. An editor takes a ContentEditingInput for an asset, writes a rendered
 * picture and adjustment data into a ContentEditingOutput, and commits it with a change request.
 * The library keeps the unedited file and an XML sidecar in a hidden .halvane-originals folder
 * beside the picture. On reopening it hands back that original as the base picture, and on revert
 * it puts the original back. Further tests cover sidecars that must be ignored, bad outputs, links
 * that lead outside the library, keeping each picture's format, naming new copies, and the
 * asynchronous calls answering on the main queue.
 */
#include <chrono>
#include <ctime>
#include <filesystem>

#include <gtest/gtest.h>

#include "photos/PhotoTestSupport.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/image/HeifCodec.h"
#include "platform/image/ImageCodec.h"
#include "platform/photos/AdjustmentSidecar.h"
#include "platform/photos/PhotoLibrary.h"
#include "print/Print.h"

namespace halvane::test {
namespace {

namespace fs = std::filesystem;

// Builds print-format adjustment data with the marker inside the uuid element, so tests can tell
// one edit's data from another's by comparing the data string.
AdjustmentData printData(const std::string& marker) {
    return {kPrintFormatIdentifier, kPrintFormatVersion,
            "<print>\n<layerinformation>\n\t<layertype value=\"10\"/>\n\t<uuid value=\"" + marker +
                "\"/>\n</layerinformation>\n</print>"};
}

class EditingTest : public PhotoLibraryTest {
protected:
    void SetUp() override {
        PhotoLibraryTest::SetUp();
        library_ = std::make_unique<PhotoLibrary>(root());
        // The first channel value of 100 lets later checks tell the original's pixels from
        // rendered ones.
        original_ = makeJpeg(48, 32, 100, "2022:02:02 10:00:00");
        putFile(at("Album/IMG_1.jpg"), original_);
    }

    // The editor's side of a save: input, output with the rendered JPEG and
    // the adjustment data, and the change request.
    bool modify(const std::string& id, const std::string& rendered, const AdjustmentData& data,
                std::string* error = nullptr) {
        auto asset = library_->fetchAsset(id);
        if (!asset) return false;
        auto input = library_->contentEditingInput(*asset, canHandleAdjustmentData);
        if (!input) return false;
        auto output = std::make_shared<ContentEditingOutput>(*input);
        EXPECT_TRUE(output->writeRenderedContent(rendered));
        output->setAdjustmentData(data);
        auto request = AssetChangeRequest::changeRequestForAsset(*asset);
        request.setContentEditingOutput(output);
        return library_->performChangesAndWait(request, error);
    }
    std::optional<ContentEditingInput> input(const std::string& id) {
        auto asset = library_->fetchAsset(id);
        // nullopt when the id is not found, so callers can tell a missing asset from an input
        // without adjustment data.
        return asset ? library_->contentEditingInput(*asset, canHandleAdjustmentData) : std::nullopt;
    }
    // The hidden original keeps the picture's name, and its sidecar adds .halvane.xml to that
    // name.
    std::string hidden(const std::string& name) const { return at("Album/.halvane-originals/" + name); }

    std::string original_;
    std::unique_ptr<PhotoLibrary> library_;
};

TEST_F(EditingTest, ModifyReopenModifyAgainAndRevertKeepTheOriginal) {
    // Before any edit: no adjustment data, the picture itself is the base.
    auto first = input("Album/IMG_1.jpg");
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->adjustmentData());
    EXPECT_EQ(first->fullSizeImagePath(), at("Album/IMG_1.jpg"));

    const std::string rendered1 = makeJpeg(48, 32, 200);
    ASSERT_TRUE(modify("Album/IMG_1.jpg", rendered1, printData("one")));
    EXPECT_EQ(readFile(at("Album/IMG_1.jpg")), rendered1);
    // The first edit moves the unedited bytes into the hidden folder and puts the rendered bytes
    // in the picture's place.
    EXPECT_EQ(readFile(hidden("IMG_1.jpg")), original_);
    EXPECT_TRUE(library_->fetchAsset("Album/IMG_1.jpg")->hasAdjustments());

    // Reopening: our data, and the UNEDITED original as the base picture.
    auto reopened = input("Album/IMG_1.jpg");
    ASSERT_TRUE(reopened && reopened->adjustmentData());
    EXPECT_EQ(reopened->adjustmentData()->data, printData("one").data);
    // printData uses kPrintFormatVersion, so this also pins that constant to "1.0".
    EXPECT_EQ(reopened->adjustmentData()->formatVersion, "1.0");
    EXPECT_TRUE(reopened->baseIsOriginal());
    EXPECT_EQ(readFile(reopened->fullSizeImagePath()), original_);
    auto base = reopened->loadFullSizeImage();
    ASSERT_TRUE(base);
    // A value near 100 rather than 200 proves the base was decoded from the original and not from
    // the current edit.
    EXPECT_NEAR(base->pixel(0, 0)[0], 100, 3);

    // A second edit keeps the first original.
    const std::string rendered2 = makeJpeg(48, 32, 50);
    ASSERT_TRUE(modify("Album/IMG_1.jpg", rendered2, printData("two")));
    EXPECT_EQ(readFile(at("Album/IMG_1.jpg")), rendered2);
    // The second edit must not replace the hidden original with the first rendered picture.
    EXPECT_EQ(readFile(hidden("IMG_1.jpg")), original_);
    EXPECT_EQ(input("Album/IMG_1.jpg")->adjustmentData()->data, printData("two").data);

    // Revert: the original back in place, byte for byte, and nothing left over.
    auto revert = AssetChangeRequest::changeRequestForAsset(*library_->fetchAsset("Album/IMG_1.jpg"));
    revert.revertAssetContentToOriginal();
    std::string error;
    ASSERT_TRUE(library_->performChangesAndWait(revert, &error)) << error;
    EXPECT_EQ(readFile(at("Album/IMG_1.jpg")), original_);
    // After the revert, the whole hidden folder is gone, not just its files.
    EXPECT_FALSE(fs::exists(at("Album/.halvane-originals")));
    EXPECT_FALSE(input("Album/IMG_1.jpg")->adjustmentData());
    // Running the same request again fails, because the picture no longer has an original to go
    // back to.
    EXPECT_FALSE(library_->performChangesAndWait(revert, &error)); // nothing to revert now
}

TEST_F(EditingTest, SidecarsThatAreNotOursAreIgnored) {
    ASSERT_TRUE(modify("Album/IMG_1.jpg", makeJpeg(48, 32, 200), printData("one")));
    const std::string sidecar = hidden("IMG_1.jpg.halvane.xml");
    struct Case {
        const char* name;
        std::string content;
        const char* logged;
    };
    // Each case pairs sidecar content with the log text expected when it is rejected; a different
    // identifier and a different version are both "not ours".
    const Case cases[] = {
        {"another program", AdjustmentSidecar::serialize({"org.other.editor", "1.0", "<x/>"}), "not ours"},
        {"another version", AdjustmentSidecar::serialize({kPrintFormatIdentifier, "1.1", "<print/>"}), "not ours"},
        {"malformed", "<adjustmentdata formatidentifier=\"x\" <<<", "malformed"},
        {"another kind of XML", "<?xml version=\"1.0\"?><svg/>", "not an adjustment data file"},
        {"empty", "", "malformed"},
    };
    for (const auto& c : cases) {
        putFile(sidecar, c.content);
        // The capture is made inside the loop, so each case's message is checked on its own.
        LogCapture log;
        auto in = input("Album/IMG_1.jpg");
        ASSERT_TRUE(in) << c.name;
        EXPECT_FALSE(in->adjustmentData()) << c.name;
        // A rejected sidecar makes the input fall back to the current picture as its base.
        EXPECT_EQ(in->fullSizeImagePath(), at("Album/IMG_1.jpg")) << c.name; // the current picture
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
    }
    // A sidecar whose original is gone would rebuild the edit on the edit.
    putFile(sidecar, AdjustmentSidecar::serialize(printData("one")));
    fs::remove(hidden("IMG_1.jpg"));
    LogCapture log;
    EXPECT_FALSE(input("Album/IMG_1.jpg")->adjustmentData());
    EXPECT_TRUE(log.contains("original is missing"));
}

TEST_F(EditingTest, SidecarKeepsAnyDataExactly) {
    // Round trips line breaks, XML special characters, quotes, tabs and bytes outside text, with
    // formatIdentifier kept as well.
    for (const std::string& data : {printData("x").data, std::string("a\r\nb & <c> \"d\"\t"),
                                   std::string("\x01\x02 binary \xff\xfe", 12)}) {
        auto back = AdjustmentSidecar::parse(AdjustmentSidecar::serialize({"id.saved", "1.0", data}));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->data, data);
        EXPECT_EQ(back->formatIdentifier, "id.saved");
    }
}

TEST_F(EditingTest, BadEditsLeaveThePictureAlone) {
    std::string error;
    // modify EXPECTs the output to accept these bytes, so the rejection of a non-picture and of a
    // PNG happens when the change is performed.
    EXPECT_FALSE(modify("Album/IMG_1.jpg", "not a jpeg", printData("x"), &error));
    EXPECT_FALSE(modify("Album/IMG_1.jpg", makePng(4, 4, 1), printData("x"), &error));
    EXPECT_EQ(readFile(at("Album/IMG_1.jpg")), original_);
    // A failed edit must leave no hidden original behind.
    EXPECT_FALSE(fs::exists(hidden("IMG_1.jpg")));

    // An output without adjustment data, or for another picture.
    putFile(at("Album/other.jpg"), makeJpeg(8, 8, 1));
    auto asset = library_->fetchAsset("Album/IMG_1.jpg");
    // The output comes from other.jpg's input but goes into IMG_1's request. The first attempt
    // also lacks adjustment data, and the second still fails on the mismatch.
    auto output = std::make_shared<ContentEditingOutput>(*input("Album/other.jpg"));
    output->writeRenderedContent(makeJpeg(8, 8, 3));
    auto request = AssetChangeRequest::changeRequestForAsset(*asset);
    request.setContentEditingOutput(output);
    EXPECT_FALSE(library_->performChangesAndWait(request, &error));
    output->setAdjustmentData(printData("x"));
    EXPECT_FALSE(library_->performChangesAndWait(request, &error));
    EXPECT_EQ(readFile(at("Album/IMG_1.jpg")), original_);
}

TEST_F(EditingTest, OriginalsAndSidecarsNeverLeadOutsideTheLibrary) {
    const std::string outside = home_.file("outside");
    fs::create_directories(outside);
    // The originals folder made a link to somewhere else.
    fs::create_directory_symlink(outside, at("Album/.halvane-originals"));
    std::string error;
    EXPECT_FALSE(modify("Album/IMG_1.jpg", makeJpeg(48, 32, 200), printData("x"), &error));
    EXPECT_EQ(readFile(at("Album/IMG_1.jpg")), original_);
    EXPECT_TRUE(fs::is_empty(outside));
    // fs::remove deletes the link itself, leaving the outside folder in place.
    fs::remove(at("Album/.halvane-originals"));

    // An original or sidecar that is a link to a file outside is not used.
    ASSERT_TRUE(modify("Album/IMG_1.jpg", makeJpeg(48, 32, 200), printData("x")));
    putFile(outside + "/fake.jpg", makeJpeg(8, 8, 1));
    putFile(outside + "/fake.xml", AdjustmentSidecar::serialize(printData("evil")));
    fs::remove(hidden("IMG_1.jpg"));
    fs::create_symlink(outside + "/fake.jpg", hidden("IMG_1.jpg"));
    // A linked original is not reported, and without a usable original the sidecar is not used
    // either.
    EXPECT_FALSE(library_->originalPath(*library_->fetchAsset("Album/IMG_1.jpg")));
    EXPECT_FALSE(input("Album/IMG_1.jpg")->adjustmentData());
    fs::remove(hidden("IMG_1.jpg.halvane.xml"));
    // The original link is still in place, so the linked sidecar is the second reason the input
    // must show no data.
    fs::create_symlink(outside + "/fake.xml", hidden("IMG_1.jpg.halvane.xml"));
    EXPECT_FALSE(input("Album/IMG_1.jpg")->adjustmentData());
    auto revert = AssetChangeRequest::changeRequestForAsset(*library_->fetchAsset("Album/IMG_1.jpg"));
    revert.revertAssetContentToOriginal();
    // The revert is refused, and the file the link points to must survive it.
    EXPECT_FALSE(library_->performChangesAndWait(revert, &error));
    EXPECT_TRUE(fs::exists(outside + "/fake.jpg"));
}

TEST_F(EditingTest, PicturesKeepTheKindTheirNameSays) {
    for (ImageFormat format : {ImageFormat::Png, ImageFormat::Webp, ImageFormat::Heif}) {
        // A rendered JPEG is written back in the format the file's extension names, then a revert
        // restores the source bytes exactly.
        if (format == ImageFormat::Heif && !canEncodeHeif()) continue; // a libheif without x265
        const std::string name = std::string("shot") + fileExtensionFor(format);
        const std::string source = makePicture(format, 20, 10, 7);
        ASSERT_FALSE(source.empty()) << name;
        putFile(at("Album/" + name), source);
        ASSERT_TRUE(modify("Album/" + name, makeJpeg(20, 10, 90), printData("p"))) << name;
        const std::string edited = readFile(at("Album/" + name));
        EXPECT_EQ(sniffImageFormat(edited), format) << name;
        std::string why;
        auto picture = decodeImage(edited, &why);
        ASSERT_TRUE(picture) << name << ": " << why;
        // The tolerance allows for lossy re-encoding into the target format.
        EXPECT_NEAR(picture->pixel(5, 5)[0], 90, 8) << name; // the rendered picture, not the old one
        EXPECT_EQ(readFile(hidden(name)), source) << name;
        EXPECT_EQ(input("Album/" + name)->adjustmentData()->data, printData("p").data) << name;

        auto revert = AssetChangeRequest::changeRequestForAsset(*library_->fetchAsset("Album/" + name));
        revert.revertAssetContentToOriginal();
        ASSERT_TRUE(library_->performChangesAndWait(revert)) << name;
        EXPECT_EQ(readFile(at("Album/" + name)), source) << name;
    }
}

// A fixed clock makes the copy names predictable. tm_mon is zero-based and tm_year counts from
// 1900, which is why the expected names show month 12.
TEST_F(EditingTest, CopiesAreNamedByDateAndNeverReplaceAFile) {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 13;
    tm.tm_hour = 19;
    tm.tm_min = 42;
    tm.tm_sec = 5;
    tm.tm_isdst = -1;
    // mktime reads tm as local time, and tm_isdst -1 lets it decide daylight saving.
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    library_->setClockForTesting([when] { return when; });

    const std::string first = makeJpeg(10, 10, 1), second = makeJpeg(10, 10, 2), third = makePng(5, 5, 3);
    std::vector<std::string> created;
    for (const auto& bytes : {first, second, third}) {
        std::string id, error;
        ASSERT_TRUE(library_->performChangesAndWait(AssetChangeRequest::creationRequestForAssetFromImageData(bytes),
                                                   &error, &id))
            << error;
        created.push_back(id);
    }
    // The second JPEG made in the same second gets " (2)". The PNG has its own extension, so it
    // clashes with neither name and gets no suffix.
    EXPECT_EQ(created, (std::vector<std::string>{"Halvane/Halvane 2026-12-13 19.42.05.jpg",
                                                 "Halvane/Halvane 2026-12-13 19.42.05 (2).jpg",
                                                 "Halvane/Halvane 2026-12-13 19.42.05.png"}));
    EXPECT_EQ(readFile(at(created[0])), first);
    EXPECT_EQ(readFile(at(created[1])), second);
    // Nothing staged is left behind, and the album lists them.
    for (const auto& e : fs::directory_iterator(at("Halvane")))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    // The third smart album is the one that lists the copies.
    auto halvane = library_->fetchSmartAlbums()[2];
    EXPECT_EQ(library_->fetchAssets(halvane).size(), 3u);

    std::string error;
    // Both bytes that are not a picture and empty bytes are refused.
    EXPECT_FALSE(library_->performChangesAndWait(AssetChangeRequest::creationRequestForAssetFromImageData("junk"),
                                                &error));
    EXPECT_FALSE(library_->performChangesAndWait(AssetChangeRequest::creationRequestForAssetFromImageData(""),
                                                &error));
}

TEST_F(EditingTest, AsynchronousCallsCompleteOnTheMainQueue) {
    auto asset = library_->fetchAsset("Album/IMG_1.jpg");
    // The outer optional records that the callback ran; the inner one is the input the callback
    // was given.
    std::optional<std::optional<ContentEditingInput>> got;
    bool mainThread = false;
    library_->requestContentEditingInput(*asset, canHandleAdjustmentData, CancelToken(), [&](auto in) {
        mainThread = Dispatch::isMainThread();
        got = std::move(in);
    });
    ASSERT_TRUE(runEventsUntil([&] { return got.has_value(); }));
    EXPECT_TRUE(mainThread);
    ASSERT_TRUE(got->has_value());

    // A cancelled input request never answers.
    bool called = false;
    CancelToken cancel;
    library_->requestContentEditingInput(*asset, canHandleAdjustmentData, cancel, [&](auto) { called = true; });
    // Cancelling straight after the request must stop the answer. called is only checked at the
    // end, after the later pumping.
    cancel.cancel();

    // The output is built from the first request's input.
    auto output = std::make_shared<ContentEditingOutput>(**got);
    output->writeRenderedContent(makeJpeg(48, 32, 9));
    output->setAdjustmentData(printData("async"));
    auto request = AssetChangeRequest::changeRequestForAsset(*asset);
    request.setContentEditingOutput(output);
    std::optional<bool> ok;
    library_->performChanges(request, [&](bool success, const std::string&, const std::string&) {
        mainThread = Dispatch::isMainThread();
        ok = success;
    });
    ASSERT_TRUE(runEventsUntil([&] { return ok.has_value(); }));
    EXPECT_TRUE(*ok);
    EXPECT_TRUE(mainThread);
    // The extra pumping gives a cancelled request that answers anyway the time to do so.
    runEventsFor(0.1);
    EXPECT_FALSE(called);
}

} // namespace
} // namespace halvane::test
