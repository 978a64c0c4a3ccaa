// What the root controller does for other screens: the question box, the
// share dialog, the feedback e-mail, the recommendation, and handing the
// notifications over to a controller presented over it.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "ShellTestSupport.h"
#include "foundation/MyAnalytics.h"
#include "foundation/Settings.h"
#include "platform/NotificationCenter.h"
#include "platform/views/ManualAnimationClock.h"
#include "platform/views/Window.h"
#include "print/save/ShareImage.h"
#include "shell/AppConfiguration.h"
#include "shell/AppDelegate.h"
#include "widgets/PresentedController.h"
#include "shell/ShareDialog.h"
#include "shell/ViewController.h"
#include "widgets/Popup.h"

using namespace halvane;

namespace {

// Gives each test its own home folder, clock, window and root controller. Members are built in
// declaration order and destroyed in reverse, so the root is destroyed first, before the drafts
// vector and window it uses.
struct Fixture {
    test::IsolatedHome home;
    ManualAnimationClock clock;
    Window window;
    // Collects every draft the fake composer writes. The composer holds a pointer to this vector,
    // so the vector has to outlive the root that owns the composer.
    std::vector<MailDraft> drafts;
    // Non-owning pointer, kept so a test can switch the composer's availability after ownership
    // has moved into the root. It is only valid while root is alive.
    test::FakeMailComposer* mail = nullptr;
    std::unique_ptr<ViewController> root;

    Fixture()
    {
        auto composer = std::make_unique<test::FakeMailComposer>();
        // The draft sink and the raw pointer are taken before std::move, because after the move
        // composer is empty.
        composer->drafts = &drafts;
        mail = composer.get();
        root = std::make_unique<ViewController>(window, StartScreens {}, std::move(composer));
        // Steps the manual clock 90 frames once the root exists, so start-up work driven by this
        // clock is done before a test looks at the root.
        clock.advanceFrames(90);
    }
};

// Sorted so comparisons do not depend on the order the box lays out its buttons. A yes/no box, for
// example, gives {"No", "Yes"}.
QStringList buttonTexts(QMessageBox* box)
{
    QStringList texts;
    for (QAbstractButton* b : box->buttons()) texts << b->text();
    texts.sort();
    return texts;
}

// Returns the first button whose text matches exactly, or nullptr if none does.
QAbstractButton* buttonNamed(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text) return b;
    return nullptr;
}

// The payload defaults to an empty std::any for notifications that carry none, such as
// sendEmailMessage.
void post(const char* name, std::any object = {}) { NotificationCenter::defaultCenter().post(name, std::move(object)); }

// The smallest presented controller that reports a film-look flag. The presentation test expects
// only a controller returning true to count as a visible camera.
class FakeCamera : public PresentedController {
public:
    explicit FakeCamera(bool filmLook) : m_filmLook(filmLook) {}
    // A plain empty view is enough for the controller to be presented.
    std::unique_ptr<View> loadView() override { return std::make_unique<View>(); }
    bool usesFilmSelectorToManipulateCameraImage() const override { return m_filmLook; }

private:
    bool m_filmLook;
};

} // namespace

class RootServicesTest : public QObject {
    Q_OBJECT
private slots:
    // Installs an inline dispatch backend before each test. The tests inspect the question box
    // straight after posting, so dispatched work must already be done when post returns.
    void init() { Dispatch::setBackend(std::make_shared<test::InlineDispatch>()); }
    // Clears the backend so no test's dispatcher carries over into the next.
    void cleanup() { Dispatch::setBackend(nullptr); }

    // A settings file cut off mid-element must produce one notice on the first root screen only.
    // Whatever could still be parsed must survive.
    void damagedSettingsAreSaidOnceOnScreen()
    {
        test::IsolatedHome home;
        QDir().mkpath(home.documents());
        QFile file(home.documents() + "/settings.xml");
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first setting is complete and the second breaks off inside its key, so only
        // SHOW_YEAR_FIRST can be recovered.
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n\t<setting key=\"SHOW_YEAR_FIRST\" "
                   "value=\"1\" />\n\t<setting key=\"SAVE_IMA");
        file.close();
        // Makes the isolated home pick up the file just written, before the root is created.
        test::IsolatedHome::reload();
        ManualAnimationClock clock;
        Window window;
        auto root = std::make_unique<ViewController>(window, StartScreens {}, std::make_unique<test::FakeMailComposer>());
        // Lets queued events run before the box is looked up.
        QCoreApplication::processEvents();
        QMessageBox* box = root->questionBox();
        QVERIFY(box);
        QVERIFY(box->text().contains("settings file was damaged"));
        // What could be read is kept.
        QVERIFY(Settings::getInstance().getShowYearFirst());
        buttonNamed(box, "Ok")->click();
        // Delivers pending deleteLater calls so the clicked box is really gone before the root is
        // replaced.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // Said once: the next root screen has nothing to say.
        root.reset();
        root = std::make_unique<ViewController>(window, StartScreens {}, std::make_unique<test::FakeMailComposer>());
        QCoreApplication::processEvents();
        QVERIFY(!root->questionBox());
    }

    // A popup posted with no receiver closes on Ok and is deleted, but its callback never runs.
    void aPopupWithoutReceiverClosesWithoutEffect()
    {
        Fixture f;
        int answered = 0;
        post("showPopupAndReturnAnswer", Popup::create("Nothing to decide.", Popup::TypeOk, {},
                                                       [&answered](int) { ++answered; }));
        QMessageBox* box = f.root->questionBox();
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("Nothing to decide."));
        QVERIFY(box->windowTitle().isEmpty());
        QCOMPARE(buttonTexts(box), QStringList {"Ok"});
        // The QPointer turns null only when the box is destroyed, which proves deletion and not
        // just hiding.
        QPointer<QMessageBox> watched(box);
        buttonNamed(box, "Ok")->click();
        QVERIFY(!box->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(watched.isNull());
        QCOMPARE(answered, 0);
    }

    // Type 0 is the Ok-only popup and 1 the yes/no one. The answer column is what the callback
    // receives: Ok gives 0, Yes gives 1, No gives 2.
    void answersReachTheReceiver_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("answer");
        QTest::newRow("ok") << 0 << "Ok" << 0;
        QTest::newRow("yes") << 1 << "Yes" << 1;
        QTest::newRow("no") << 1 << "No" << 2;
    }
    void answersReachTheReceiver()
    {
        QFETCH(int, type);
        QFETCH(QString, button);
        QFETCH(int, answer);
        Fixture f;
        QObject receiver;
        std::vector<int> answers;
        post("showPopupAndReturnAnswer",
             Popup::create("Quit?", type, &receiver, [&answers](int a) { answers.push_back(a); }));
        QMessageBox* box = f.root->questionBox();
        QVERIFY(box);
        // An Ok box has one button and a yes/no box two.
        QCOMPARE(buttonTexts(box).size(), type == 0 ? 1 : 2);
        buttonNamed(box, button)->click();
        // Exactly one element, so a single click delivers the answer once.
        QCOMPARE(answers, std::vector<int> {answer});
    }

    // The callback is tied to the receiver's lifetime. Destroying the receiver before the click
    // must drop the answer.
    void aReceiverGoneBeforeTheAnswerHearsNothing()
    {
        Fixture f;
        auto receiver = std::make_unique<QObject>();
        int answered = 0;
        post("showPopupAndReturnAnswer",
             Popup::create("Quit?", Popup::TypeYesNo, receiver.get(), [&answered](int) { ++answered; }));
        receiver.reset();
        buttonNamed(f.root->questionBox(), "Yes")->click();
        QCOMPARE(answered, 0);
    }

    void aSavedPictureOpensTheShareDialog()
    {
        Fixture f;
        const QString path = f.home.path() + "/shared.jpg";
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(200, 120, 40));
        // A real JPEG is written so the save-as copy can be compared byte for byte.
        QVERIFY(picture.save(path, "JPEG"));

        SharedImage shared;
        shared.path = path.toStdString();
        post("shareSavedImage", shared);
        ShareDialog* dialog = f.root->shareDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isModal());
        QVERIFY(!dialog->isForText());
        QCOMPARE(dialog->path(), path);
        QCOMPARE(dialog->saveAsButton()->text(), QStringLiteral("Save as..."));
        QCOMPARE(dialog->copyButton()->text(), QStringLiteral("Copy image"));
        QCOMPARE(dialog->openButton()->text(), QStringLiteral("Open with the default program"));
        QCOMPARE(dialog->emailButton()->text(), QStringLiteral("Send by e-mail"));
        QCOMPARE(dialog->closeButton()->text(), QStringLiteral("Close"));

        // Save as: a copy of the very file.
        const QString target = f.home.path() + "/copy.jpg";
        QVERIFY(dialog->saveTo(target));
        QFile a(path), b(target);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), a.readAll());
        // A folder that does not exist makes saveTo return false and raise an error box. The box
        // is dismissed so it does not linger into the later checks.
        QVERIFY(!dialog->saveTo(f.home.path() + "/no/such/folder/copy.jpg"));
        QVERIFY(f.root->questionBox());
        QCOMPARE(f.root->questionBox()->text(), QStringLiteral("The picture could not be saved there."));
        f.root->questionBox()->buttons().first()->click();

        // E-mail: the file goes along as an attachment.
        dialog->emailButton()->click();
        QCOMPARE(f.drafts.size(), size_t(1));
        QCOMPARE(f.drafts[0].attachment, path);
        QVERIFY(!dialog->isVisible());
    }

    void withoutAMailProgramTheShareDialogSaysSo()
    {
        Fixture f;
        f.mail->available = false;
        SharedImage shared;
        // The file is never created; the test only needs the mail-program check to fail.
        shared.path = (f.home.path() + "/x.png").toStdString();
        post("shareSavedImage", shared);
        QVERIFY(!f.root->shareDialog()->sendByEmail());
        QVERIFY(f.drafts.empty());
        QCOMPARE(f.root->questionBox()->text(),
                 QStringLiteral("For some reason, you cannot send e-mail. Please check your default mail program."));
    }

    void feedbackEmail()
    {
        Fixture f;
        std::vector<std::string> events;
        // Records analytics events so the test can count what a successful or failed send reports.
        MyAnalytics::setListenerForTesting([&events](const std::string& e) { events.push_back(e); });

        // No support address configured: off, and said so.
        post("sendEmailMessage");
        QVERIFY(f.drafts.empty());
        QCOMPARE(f.root->questionBox()->text(),
                 QStringLiteral("Feedback by e-mail is not set up in this copy of Halvane."));
        f.root->questionBox()->buttons().first()->click();

        qputenv("HALVANE_SUPPORT_EMAIL", "help@example.org");
        // Configuration is re-read so the newly set environment variable takes effect.
        AppConfiguration::reload();
        post("sendEmailMessage");
        QCOMPARE(f.drafts.size(), size_t(1));
        QCOMPARE(f.drafts[0].to, QStringLiteral("help@example.org"));
        QCOMPARE(f.drafts[0].subject, QStringLiteral("Feedback on Halvane"));
        QVERIFY(f.drafts[0].body.startsWith(
            "Hi Halvane team.\n\n[ENTER YOUR QUESTION HERE (I prefer English, please)]\n\n\n\n\n---\n"));
        // The fixed opening holds eight line breaks, so eleven parts leave exactly two more breaks
        // for the tail, one of them directly before the version line.
        QCOMPARE(f.drafts[0].body.split('\n').size(), 11);
        QVERIFY(f.drafts[0].body.contains("\nVersion: "));
        // Only the successful draft is reported; the unconfigured attempt before it added no
        // event.
        QCOMPARE(events, std::vector<std::string> {"SET_CONTACT"});

        // No mail program: the stated message and nothing else.
        f.mail->available = false;
        post("sendEmailMessage");
        QCOMPARE(f.drafts.size(), size_t(1));
        QCOMPARE(f.root->questionBox()->text(),
                 QStringLiteral("For some reason, you cannot send e-mail. Please check your default mail program."));
        // The failed attempt adds neither a draft nor an analytics event.
        QCOMPARE(events.size(), size_t(1));
        // Restores the global listener, environment and configuration so later tests see no
        // support address.
        MyAnalytics::setListenerForTesting({});
        qunsetenv("HALVANE_SUPPORT_EMAIL");
        AppConfiguration::reload();
    }

    void recommendation()
    {
        Fixture f;
        // Without a store address, no share dialog opens and a notice is shown instead.
        post("sendSMSMessage");
        QVERIFY(!f.root->shareDialog());
        QCOMPARE(f.root->questionBox()->text(),
                 QStringLiteral("Recommending Halvane is not set up in this copy of Halvane."));

        qputenv("HALVANE_STORE_URL", "https://example.org/halvane");
        AppConfiguration::reload();
        post("sendSMSMessage");
        ShareDialog* dialog = f.root->shareDialog();
        QVERIFY(dialog && dialog->isForText());
        QCOMPARE(dialog->text(),
                 QStringLiteral("Check out this awesome cool photo-app called Halvane. https://example.org/halvane"));
        // A text share has no save-as or open buttons, and its copy button says "Copy text".
        QVERIFY(!dialog->saveAsButton() && !dialog->openButton());
        QCOMPARE(dialog->copyButton()->text(), QStringLiteral("Copy text"));
        f.mail->available = false;
        QVERIFY(!dialog->sendByEmail());
        QCOMPARE(f.root->questionBox()->text(), QStringLiteral("For some reason, you cannot send e-mail. Please check your default mail program."));
        // Removes the store address and reloads so no later test inherits it.
        qunsetenv("HALVANE_STORE_URL");
        AppConfiguration::reload();
    }

    // The window's presenter shows questions and shares over a presented
    // controller as over the root screen.
    void questionsAndSharesShowOverAPresentedController()
    {
        Fixture f;
        // The static query reflects whichever controller is in front, so it is false with only the
        // root showing.
        QVERIFY(!AppDelegate::isCameraViewControllerVisible());
        f.root->presentViewController(std::make_unique<FakeCamera>(true));
        QVERIFY(AppDelegate::isCameraViewControllerVisible());
        post("showPopupAndReturnAnswer", Popup::create("From the camera.", Popup::TypeOk));
        QVERIFY(f.root->questionBox());
        QCOMPARE(f.root->questionBox()->text(), QStringLiteral("From the camera."));
        // Closed so the next check sees the box raised by its own notification.
        f.root->questionBox()->close();
        SharedImage shared;
        shared.path = "/tmp/x.jpg";
        post("shareSavedImage", shared);
        QVERIFY(f.root->shareDialog());
        f.root->shareDialog()->close();

        // The camera presenting something else in turn is no longer in front.
        f.root->presentedViewController()->present(std::make_unique<FakeCamera>(false));
        QVERIFY(!AppDelegate::isCameraViewControllerVisible());

        // After dismissal the root is in front again, and popups still reach it.
        f.root->dismissViewController();
        QVERIFY(!AppDelegate::isCameraViewControllerVisible());
        post("showPopupAndReturnAnswer", Popup::create("Back home.", Popup::TypeOk));
        QVERIFY(f.root->questionBox());
        QCOMPARE(f.root->questionBox()->text(), QStringLiteral("Back home."));

        // A presented controller that reports no film look does not count as the camera.
        f.root->presentViewController(std::make_unique<FakeCamera>(false));
        QVERIFY(!AppDelegate::isCameraViewControllerVisible());
    }

    // Once the root is destroyed there is no key root, and posted notifications must neither crash
    // nor produce drafts.
    void theRootStopsListeningWhenItGoes()
    {
        auto f = std::make_unique<Fixture>();
        f->root.reset();
        QVERIFY(!ViewController::keyRootViewController());
        post("showPopupAndReturnAnswer", Popup::create("Nobody home.", Popup::TypeOk)); // must not crash
        post("sendEmailMessage");
        QVERIFY(f->drafts.empty());
    }
};

// Builds the application object and runs every private slot, with init before and cleanup after
// each.
QTEST_MAIN(RootServicesTest)
#include "RootServicesTest.moc"
