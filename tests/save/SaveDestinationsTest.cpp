// Where developed pictures go, against a temporary photo library.
#include <filesystem>

#include <gtest/gtest.h>

#include "foundation/MyAnalytics.h"
#include "foundation/Settings.h"
#include "layers/LayerEngine.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/SavedPhotosAlbum.h"
#include "platform/image/ImageCodec.h"
#include "platform/photos/AssetChangeRequest.h"
#include "platform/photos/LibraryAuthorization.h"
#include "platform/photos/PhotoLibrary.h"
#include "photos/PhotoTestSupport.h"
#include "print/Print.h"
#include "print/SaveAnalytics.h"
#include "print/save/AssetModifier.h"
#include "print/save/PhotoAlbumSaver.h"
#include "print/save/PrintReopener.h"
#include "print/save/ShareImage.h"

using namespace halvane;
using namespace halvane::test;
namespace fs = std::filesystem;

namespace {

BitmapRef gradient(int w, int h) {
    auto bitmap = Bitmap::createUninitialized(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = bitmap->pixel(x, y);
            p[0] = uint8_t(x * 255 / w), p[1] = uint8_t(y * 255 / h), p[2] = 77, p[3] = 255;
        }
    return bitmap;
}

bool samePixels(const BitmapRef& a, const BitmapRef& b) {
    return a && b && a->width() == b->width() && a->height() == b->height() &&
           std::equal(a->data(), a->data() + a->byteCount(), b->data());
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    return names;
}

class SaveDestinationsTest : public PhotoLibraryTest {
protected:
    void SetUp() override {
        PhotoLibraryTest::SetUp();
        Settings::reloadInstanceForTesting();
        library_ = std::make_shared<PhotoLibrary>(root());
        PhotoAlbumSaver::installLibraryAlbum(library_);
    }
    void TearDown() override {
        SavedPhotosAlbum::setWriter({});
        library_->waitForWorker();
        library_.reset();
        PhotoLibraryTest::TearDown();
    }
    SaveOutcome saveCopy(PhotoAlbumSaver::Caller caller) {
        std::optional<SaveOutcome> outcome;
        PhotoAlbumSaver::requestPermissionsToPhotoLibraryWithImage(gradient(40, 30), caller,
                                                                   [&](const SaveOutcome& o) { outcome = o; });
        EXPECT_TRUE(runEventsUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(SaveOutcome{});
    }
    void answerNextQuestion(LibraryAccessAnswer::Choice choice) {
        LibraryAuthorization::reset();
        LibraryAuthorization::setPrompt([this, choice](auto reply) { reply({choice, root()}); });
    }
    std::shared_ptr<PhotoLibrary> library_;
};

} // namespace

TEST_F(SaveDestinationsTest, ACopyGoesToTheProgramsAlbumByAccessStatus) {
    using Kind = SaveOutcome::Kind;
    using Caller = PhotoAlbumSaver::Caller;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        Caller caller;
        Kind expected;
        std::string message;
    };
    const std::string darkroomText =
        localized("It doesn't have permission to access the photo library. Allow it with Settings on the photo screen.");
    const std::string cameraText =
        localized("Halvane doesn't have permission to access the photo library. Allow it with Settings on the photo screen.");
    std::vector<Case> cases = {
        {"authorised", [] {}, Caller::Darkroom, Kind::Saved, ""},
        // Granted for this test's folder rather than the Pictures folder.
        {"asked and granted", [&] { answerNextQuestion(LibraryAccessAnswer::Choice::ChooseFolder); },
         Caller::Darkroom, Kind::Saved, ""},
        {"asked and refused", [&] { answerNextQuestion(LibraryAccessAnswer::Choice::DontAllow); }, Caller::Darkroom,
         Kind::Refused, darkroomText},
        {"refused before", [&] {
             answerNextQuestion(LibraryAccessAnswer::Choice::DontAllow);
             bool done = false;
             LibraryAuthorization::requestAuthorization([&](AuthorizationStatus) { done = true; });
             runEventsUntil([&] { return done; });
         },
         Caller::Camera, Kind::Refused, cameraText},
    };
    int saved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grantAccess(root());
        c.arrange();
        SaveOutcome outcome = saveCopy(c.caller);
        EXPECT_EQ(int(outcome.kind), int(c.expected)) << outcome.message;
        EXPECT_EQ(outcome.message, c.message);
        if (c.expected == Kind::Saved) ++saved;
        library_->waitForWorker();
        EXPECT_EQ(int(filesIn(at(PhotoLibrary::kHalvaneFolder)).size()), saved);
    }
}

TEST_F(SaveDestinationsTest, ACopyFollowsTheJpegOrPngSetting) {
    Settings::getInstance().setUserWantsToSaveImagesWithJpeg(false);
    EXPECT_EQ(int(saveCopy(PhotoAlbumSaver::Caller::Darkroom).kind), int(SaveOutcome::Kind::Saved));
    library_->waitForWorker();
    auto names = filesIn(at(PhotoLibrary::kHalvaneFolder));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(fs::path(names[0]).extension(), ".png");
    // Lossless: the album holds exactly the developed picture.
    EXPECT_TRUE(samePixels(decodeImageFile(at(std::string(PhotoLibrary::kHalvaneFolder) + "/" + names[0])),
                           gradient(40, 30)));
}

TEST_F(SaveDestinationsTest, ACopyThatCannotBeWrittenIsAFailureNotASave) {
    // The album's place is taken by a file.
    putFile(at(PhotoLibrary::kHalvaneFolder), "not a folder");
    SaveOutcome outcome = saveCopy(PhotoAlbumSaver::Caller::Darkroom);
    EXPECT_EQ(int(outcome.kind), int(SaveOutcome::Kind::Failed));
    EXPECT_FALSE(outcome.message.empty());
    EXPECT_EQ(readFile(at(PhotoLibrary::kHalvaneFolder)), "not a folder");
}

TEST_F(SaveDestinationsTest, ShareHandsTheDecodedFileToTheShareDialog) {
    for (bool jpeg : {false, true}) {
        SCOPED_TRACE(jpeg);
        Settings::getInstance().setUserWantsToSaveImagesWithJpeg(jpeg);
        std::optional<SharedImage> posted;
        NotificationCenter::defaultCenter().addObserver(this, "shareSavedImage", [&](const Notification& n) {
            posted = std::any_cast<SharedImage>(n.object);
        });
        std::optional<std::string> error;
        ShareImage::shareImage(gradient(64, 48), [&](const std::string& e) { error = e; });
        ASSERT_TRUE(runEventsUntil([&] { return error.has_value(); }));
        NotificationCenter::defaultCenter().removeObserver(this);
        EXPECT_EQ(*error, "");
        ASSERT_TRUE(posted);
        EXPECT_EQ(fs::path(posted->path).extension(), jpeg ? ".jpg" : ".png");
        EXPECT_EQ(fs::path(posted->path).parent_path(), fs::path(ShareImage::shareFolder()));
        // What is shared is what the file decodes to.
        EXPECT_TRUE(samePixels(posted->picture, decodeImageFile(posted->path)));
        if (!jpeg) {
            EXPECT_TRUE(samePixels(posted->picture, gradient(64, 48)));
        }
    }
}

TEST_F(SaveDestinationsTest, ModifyTwiceReopenOnTheOriginalAndRevertKeepTheFirstOriginal) {
    const std::string original = makeJpeg(64, 48, 90, "2021:06:01 12:00:00");
    putFile(at("Trips/IMG_7.jpg"), original);
    auto asset = library_->fetchAsset("Trips/IMG_7.jpg");
    ASSERT_TRUE(asset);
    auto originalPixels = decodeImage(original);

    auto record = [](int type, double value) {
        auto r = std::make_shared<LayerInformation>();
        r->setNumber("layertype", type);
        r->setNumber("filtervalue", value);
        r->setString("uuid", std::string("u").append(std::to_string(type)));
        return r;
    };
    for (double value : {0.5, 1.5}) {
        std::optional<bool> saved;
        AssetModifier::modifyAsset(library_, *asset, gradient(64, 48), {record(1, value), record(2, 1.1)},
                                   [&](bool ok, const std::string&) { saved = ok; });
        ASSERT_TRUE(runEventsUntil([&] { return saved.has_value(); }));
        ASSERT_TRUE(*saved);
        asset = library_->fetchAsset("Trips/IMG_7.jpg");
        EXPECT_EQ(readFile(*library_->originalPath(*asset)), original);

        std::optional<ReopenedPhoto> reopened;
        PrintReopener::reopen(library_, *asset, CancelToken(), [&](ReopenedPhoto r) { reopened = std::move(r); });
        ASSERT_TRUE(runEventsUntil([&] { return reopened.has_value(); }));
        // The stack is rebuilt on the untouched original, never on the rendered picture.
        EXPECT_TRUE(samePixels(reopened->picture, originalPixels));
        ASSERT_TRUE(reopened->print);
        const auto& records = reopened->print->getLayerInformationArray();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0]->getDouble("filtervalue"), value);
        EXPECT_EQ(records[1]->getInt("layertype"), 2);
    }
    // The saved picture is the developed one at quality 1.0.
    auto stored = decodeImageFile(at("Trips/IMG_7.jpg"));
    ASSERT_TRUE(stored);
    EXPECT_NEAR(stored->pixel(32, 24)[0], gradient(64, 48)->pixel(32, 24)[0], 2);

    auto revert = AssetChangeRequest::changeRequestForAsset(*asset);
    revert.revertAssetContentToOriginal();
    ASSERT_TRUE(library_->performChangesAndWait(revert));
    EXPECT_EQ(readFile(at("Trips/IMG_7.jpg")), original);
}

TEST_F(SaveDestinationsTest, AnUneditedPhotoReopensAsItIsWithoutAPrint) {
    const std::string bytes = makeJpeg(32, 24, 140);
    putFile(at("IMG_2.jpg"), bytes);
    std::optional<ReopenedPhoto> reopened;
    PrintReopener::reopen(library_, *library_->fetchAsset("IMG_2.jpg"), CancelToken(),
                          [&](ReopenedPhoto r) { reopened = std::move(r); });
    ASSERT_TRUE(runEventsUntil([&] { return reopened.has_value(); }));
    EXPECT_FALSE(reopened->print);
    EXPECT_TRUE(samePixels(reopened->picture, decodeImage(bytes)));
}

TEST_F(SaveDestinationsTest, SavingNamesEveryVisibleLayerForTheStatistics) {
    std::vector<std::string> events;
    MyAnalytics::setListenerForTesting([&](const std::string& e) { events.push_back(e); });
    LayerEngine engine;
    engine.setDisplayFitBox({40, 30});
    engine.addNegativeToLayerEngine(gradient(40, 30));
    for (int code : {kLayerExposure, kLayerContrast, kLayerVignette}) {
        engine.createOrReuseLayerOfType(code, "");
        engine.useAnyChangesInCurrentEditingLayer();
    }
    engine.setVisibility(false, engine.getLayerAtPosition(1));
    logAllLayersForAnalytics(engine);
    MyAnalytics::setListenerForTesting({});
    EXPECT_EQ(events, (std::vector<std::string>{"SAVE_IMAGE", "LAYER_EXPOSURE", "LAYER_VIGNETTE"}));
}
