// What the program remembers between starts: the photographs opened last and
// where its window stood, in its own file in the configuration folder.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QtTest>

#include "DesktopTestSupport.h"
#include "platform/views/Window.h"
#include "shell/AppConfiguration.h"
#include "shell/DesktopState.h"

using namespace halvane;

namespace {

// Creates or truncates the named file, writes one byte so that it exists on disk, and returns its
// full path; the tests need real files because reading the recent list drops paths whose file is
// gone.
QString touch(const QString& folder, const QString& name) {
    QFile file(folder + "/" + name);
    file.open(QIODevice::WriteOnly);
    file.write("x");
    return file.fileName();
}

} // namespace

class DesktopStateTest : public QObject {
    Q_OBJECT
private slots:
    void theFileLivesBesideTheConfiguration() {
        test::DesktopHome home;
        // DesktopHome points XDG_CONFIG_HOME at home/.config, so the state file lands under it, in
        // the same folder as the configuration file.
        QCOMPARE(DesktopState::filePath(), home.path() + "/.config/halvane/desktop.conf");
        QCOMPARE(QFileInfo(DesktopState::filePath()).absolutePath(),
                 QFileInfo(AppConfiguration::configFilePath()).absolutePath());
    }

    void recentPhotosAreNewestFirstOnceEachAndTenAtMost() {
        test::DesktopHome home;
        QStringList files;
        // Twelve files, two more than the list holds, so the two oldest, p0 and p1, must fall off.
        for (int i = 0; i < 12; ++i) files.push_back(touch(home.path(), QString("p%1.jpg").arg(i)));
        for (const QString& file : files) DesktopState::addRecentPhoto(file);
        DesktopState::addRecentPhoto(files[5]); // opened again: to the front, once
        DesktopState::addRecentPhoto(home.path() + "/sub/../" + "p11.jpg"); // the same file, spelt longer

        // Traced: p0 to p11 leave p11, p10 … p2; p5 again moves to the front (p5, p11, p10 … p6,
        // p4, p3, p2); the longer spelling resolves to files[11] and moves it ahead of p5 without
        // a second entry.
        QStringList expected = {files[11], files[5], files[10], files[9], files[8],
                                files[7],  files[6], files[4],  files[3], files[2]};
        QCOMPARE(DesktopState::recentPhotos(), expected);
        QCOMPARE(DesktopState::maxRecentPhotos, 10);
    }

    void recentPhotosOutliveTheProgramAndForgetWhatIsGone() {
        test::DesktopHome home;
        const QString kept = touch(home.path(), "kept.jpg");
        const QString gone = touch(home.path(), "gone.jpg");
        DesktopState::addRecentPhoto(kept);
        DesktopState::addRecentPhoto(gone);
        DesktopState::addRecentPhoto("relative.jpg"); // never kept
        // The file still lists the removed one; only the read below filters it.
        QVERIFY(QFile::remove(gone));
        // Read from the file, as the next start does.
        QCOMPARE(QSettings(DesktopState::filePath(), QSettings::IniFormat).value("recent/photos").toStringList(),
                 QStringList({gone, kept}));
        // The stored order is newest first, {gone, kept}, with the relative path absent; reading
        // then drops gone because its file no longer exists.
        QCOMPARE(DesktopState::recentPhotos(), QStringList({kept}));
        DesktopState::clearRecentPhotos();
        // Clearing leaves nothing to read back.
        QVERIFY(DesktopState::recentPhotos().isEmpty());
    }

    void aDamagedListKeepsWhatItCan() {
        test::DesktopHome home;
        const QString a = touch(home.path(), "a.jpg");
        {
            // Written straight into the file, not through addRecentPhoto: a relative path, a twice
            // and twenty more real files, 23 entries in all.
            QSettings file(DesktopState::filePath(), QSettings::IniFormat);
            QStringList stored = {"relative.jpg", a, a};
            for (int i = 0; i < 20; ++i) stored.push_back(touch(home.path(), QString("x%1.jpg").arg(i)));
            file.setValue("recent/photos", stored);
        }
        // Reading drops the relative path and the second a, then keeps at most ten in stored
        // order, so a, the first valid entry, leads once.
        const QStringList recent = DesktopState::recentPhotos();
        QCOMPARE(recent.size(), DesktopState::maxRecentPhotos);
        QCOMPARE(recent.front(), a);
        QCOMPARE(recent.count(a), 1);
    }

    void theWindowComesBackWhereItStood() {
        test::DesktopHome home;
        // A fresh home has stored no window, so both reads give an empty optional.
        QVERIFY(!DesktopState::windowPosition());
        QVERIFY(!DesktopState::windowSize());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // An offset inside the primary screen's available area, so the stored place lies on a
        // screen and restoring accepts it.
        const QPoint where = screen.topLeft() + QPoint(37, 21);
        {
            // The window is destroyed at the closing brace, before the reads below, so they cannot
            // come from it.
            Window window(QSize(390, 844));
            window.move(where);
            window.show();
            QCOMPARE(window.pos(), where);
            DesktopState::saveWindow(window, window.pointSize());
        }
        QCOMPARE(DesktopState::windowSize(), std::optional<QSize>(QSize(390, 844)));
        QCOMPARE(DesktopState::windowPosition(), std::optional<QPoint>(where));

        Window next(*DesktopState::windowSize());
        // True here because the stored place is on a screen; the window is then moved there.
        QVERIFY(DesktopState::restoreWindowPosition(next));
        QCOMPARE(next.pos(), where);
    }

    void aPlaceNoLongerOnAnyScreenIsNotUsed_data() {
        QTest::addColumn<QString>("stored");
        // The rows hold a place far off every screen, text that is no place, and a number too
        // large to stand for one; stored as text under window/position.
        QTest::newRow("far right") << "100000,0";
        QTest::newRow("above") << "0,-5000";
        QTest::newRow("not a place") << "here";
        QTest::newRow("out of range") << "9999999,0";
    }
    void aPlaceNoLongerOnAnyScreenIsNotUsed() {
        QFETCH(QString, stored);
        test::DesktopHome home;
        QSettings(DesktopState::filePath(), QSettings::IniFormat).setValue("window/position", stored);
        Window window;
        const QPoint before = window.pos();
        // Each row is refused and the window is left where it was made.
        QVERIFY(!DesktopState::restoreWindowPosition(window));
        QCOMPARE(window.pos(), before);
    }

    void aDamagedFileFallsBackToTheDefaultWindow_data() {
        QTest::addColumn<QByteArray>("bytes");
        // Each row is file content that yields no usable window section; the empty file is the
        // plainest case.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe[window\x01size=\x00\x00", 16);
        QTest::newRow("half a line") << QByteArray("[window]\nsize=41");
        QTest::newRow("no section end, size cut") << QByteArray("[window\nsize=900x\nposition=1,");
        QTest::newRow("a stored object") << QByteArray("[window]\nsize=@Variant(\\0\\0\\0\\x7f\\0)\n");
        QTest::newRow("empty") << QByteArray();
    }
    void aDamagedFileFallsBackToTheDefaultWindow() {
        QFETCH(QByteArray, bytes);
        test::DesktopHome home;
        // The folder need not exist yet in a fresh home, so it is made before the raw bytes are
        // written.
        QDir().mkpath(QFileInfo(DesktopState::filePath()).absolutePath());
        QFile file(DesktopState::filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // Whatever the bytes, the size reads as absent or as the default, and maximized as false,
        // so the window opens at the default size.
        QCOMPARE(DesktopState::windowSize().value_or(Window::defaultSize), Window::defaultSize);
        QVERIFY(!DesktopState::windowMaximized());
        Window window(DesktopState::windowSize().value_or(Window::defaultSize));
        QCOMPARE(window.size(), Window::defaultSize);
    }

    void aResizedWindowComesBackAtItsNewSizeAndPlace() {
        test::DesktopHome home;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint where = screen.topLeft() + QPoint(15, 12);
        {
            Window window(Window::defaultSize);
            window.move(where);
            window.show();
            window.resize(900, 1000);
            QTRY_COMPARE(window.size(), QSize(900, 1000));
            // Runs the relayout that otherwise waits for its delay, checking it ran, so pointSize
            // is 900x1000 when saved.
            QVERIFY(window.relayoutNow());
            DesktopState::saveWindow(window, window.pointSize());
        }
        // Written whole: no temporary file is left beside it.
        const QStringList beside = QDir(QFileInfo(DesktopState::filePath()).absolutePath()).entryList(QDir::Files);
        QCOMPARE(beside, QStringList({"desktop.conf"}));
        // Size and place come back as saved, not maximized.
        QCOMPARE(DesktopState::windowSize(), std::optional<QSize>(QSize(900, 1000)));
        QCOMPARE(DesktopState::windowPosition(), std::optional<QPoint>(where));
        QVERIFY(!DesktopState::windowMaximized());
    }

    void aStoredSizeBelowTheSmallestComesBackAtTheSmallest() {
        test::DesktopHome home;
        QSettings(DesktopState::filePath(), QSettings::IniFormat).setValue("window/size", "200x900");
        // A stored size is text, width x height; 200x900 comes back as 360x900, the width raised
        // to 360 and the height kept.
        QCOMPARE(DesktopState::windowSize(), std::optional<QSize>(QSize(360, 900)));
    }

    void aSizeOutsideTheWindowsRangeIsNotUsed() {
        test::DesktopHome home;
        // Unlike 200x900, these are refused rather than raised: too small on both sides, too wide,
        // or not a size at all.
        for (const char* stored : {"20x30", "99999x800", "big"}) {
            QSettings(DesktopState::filePath(), QSettings::IniFormat).setValue("window/size", stored);
            QVERIFY2(!DesktopState::windowSize(), stored);
        }
    }
};

QTEST_MAIN(DesktopStateTest)
#include "DesktopStateTest.moc"
