#include <filesystem>

#include <gtest/gtest.h>

#include "photos/PhotoTestSupport.h"
#include "platform/Log.h"
#include "platform/photos/CameraAuthorization.h"
#include "platform/photos/LibraryAuthorization.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/StateFile.h"

namespace halvane::test {
namespace {

class AuthorizationTest : public PhotoLibraryTest {
protected:
    void SetUp() override {
        PhotoLibraryTest::SetUp();
        LibraryAuthorization::reset();
        CameraAuthorization::reset();
    }
    AuthorizationStatus request() {
        std::optional<AuthorizationStatus> status;
        LibraryAuthorization::requestAuthorization([&](AuthorizationStatus s) { status = s; });
        EXPECT_TRUE(runEventsUntil([&] { return status.has_value(); }));
        return status.value_or(AuthorizationStatus::NotDetermined);
    }
};

TEST_F(AuthorizationTest, AnswersAreAskedOnceAndKeptInTheStateFile) {
    struct Case {
        LibraryAccessAnswer answer;
        AuthorizationStatus expected;
    };
    const std::string other = home_.file("Elsewhere");
    std::filesystem::create_directories(other);
    const Case cases[] = {
        {{LibraryAccessAnswer::Choice::Allow, {}}, AuthorizationStatus::Authorized},
        {{LibraryAccessAnswer::Choice::DontAllow, {}}, AuthorizationStatus::Denied},
        {{LibraryAccessAnswer::Choice::ChooseFolder, other}, AuthorizationStatus::Authorized},
    };
    for (const auto& c : cases) {
        LibraryAuthorization::reset();
        EXPECT_EQ(LibraryAuthorization::authorizationStatus(), AuthorizationStatus::NotDetermined);
        int asked = 0;
        LibraryAuthorization::setPrompt([&](auto reply) {
            ++asked;
            reply(c.answer);
        });
        EXPECT_EQ(request(), c.expected);
        EXPECT_EQ(request(), c.expected); // kept: not asked again
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(LibraryAuthorization::authorizationStatus(), c.expected);
        EXPECT_TRUE(readFile(StateFile::path()).find("photoLibraryAuthorization") != std::string::npos);
    }
    EXPECT_EQ(LibraryAuthorization::libraryRoot(), other);
    LibraryAuthorization::reset();
    EXPECT_EQ(LibraryAuthorization::libraryRoot(), home_.file("Pictures"));
}

TEST_F(AuthorizationTest, DeniedLibraryFetchesNothingAndRefusesChanges) {
    putFile(at("a.jpg"), makeJpeg(8, 8, 10));
    LibraryAuthorization::setPrompt([](auto reply) { reply({LibraryAccessAnswer::Choice::DontAllow, {}}); });
    EXPECT_EQ(request(), AuthorizationStatus::Denied);
    PhotoLibrary library(root());
    EXPECT_TRUE(library.fetchSmartAlbums().empty());
    EXPECT_TRUE(library.fetchAssets(PhotoAlbum(PhotoAlbum::Kind::SmartAlbum, PhotoAlbum::Subtype::AllPhotos, "", ""))
                    .empty());
    std::string error;
    EXPECT_FALSE(library.performChangesAndWait(
        AssetChangeRequest::creationRequestForAssetFromImageData(makeJpeg(4, 4, 1)), &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(AuthorizationTest, UnusableFoldersAreRestrictedOrRefused) {
    // A file where the library folder should be.
    const std::string notAFolder = home_.file("file");
    putFile(notAFolder, "x");
    LibraryAuthorization::setPrompt(
        [&](auto reply) { reply({LibraryAccessAnswer::Choice::ChooseFolder, notAFolder}); });
    {
        LogCapture log;
        EXPECT_EQ(request(), AuthorizationStatus::NotDetermined);
        EXPECT_TRUE(log.contains("cannot be used"));
    }
    // A chosen folder that later went away.
    const std::string gone = home_.file("Gone");
    std::filesystem::create_directories(gone);
    LibraryAuthorization::setPrompt([&](auto reply) { reply({LibraryAccessAnswer::Choice::ChooseFolder, gone}); });
    EXPECT_EQ(request(), AuthorizationStatus::Authorized);
    std::filesystem::remove(gone);
    EXPECT_EQ(LibraryAuthorization::authorizationStatus(), AuthorizationStatus::Restricted);
}

TEST_F(AuthorizationTest, DamagedStateFileReadsAsUndecided) {
    putFile(StateFile::path(), "{ not json");
    LogCapture log;
    EXPECT_EQ(LibraryAuthorization::authorizationStatus(), AuthorizationStatus::NotDetermined);
    EXPECT_TRUE(log.contains("damaged state file"));
    LibraryAuthorization::setPrompt([](auto reply) { reply({LibraryAccessAnswer::Choice::Allow, {}}); });
    EXPECT_EQ(request(), AuthorizationStatus::Authorized);
}

TEST_F(AuthorizationTest, CameraAccessIsAskedOnce) {
    for (bool grant : {true, false}) {
        CameraAuthorization::reset();
        int asked = 0;
        CameraAuthorization::setPrompt([&](auto reply) {
            ++asked;
            reply(grant);
        });
        for (int i = 0; i < 2; ++i) {
            std::optional<bool> answer;
            CameraAuthorization::requestAccess([&](bool g) { answer = g; });
            ASSERT_TRUE(runEventsUntil([&] { return answer.has_value(); }));
            EXPECT_EQ(*answer, grant);
        }
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(CameraAuthorization::authorizationStatus(),
                  grant ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied);
    }
}

} // namespace
} // namespace halvane::test
