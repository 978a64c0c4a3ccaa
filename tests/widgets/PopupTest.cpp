/*
 * Tests how Popup picks its button titles and answers from its type, and when an answer reaches
 * the selector. An answer is delivered only while the receiver is alive. The receiver can be a
 * QObject pointer, which stops answers once destroyed, or a shared pointer, which the popup holds
 * without keeping its owner alive.
 */
#include "widgets/Popup.h"

#include <QObject>
#include <QtTest>

#include <memory>
#include <vector>

using namespace halvane;

class PopupTest : public QObject {
    Q_OBJECT
private slots:
    void answersByType_data();
    void answersByType();
    void noReceiverAnswersNothing();
    void goneReceiverAnswersNothing();
    void sharedReceiverIsHeldWeakly();
};

// Type 0 is a one-button message and type 1 a two-button question. For a message, button 0 answers
// 0; for a question, button 0 answers 1 and button 1 answers 2.
void PopupTest::answersByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("answer");
    QTest::newRow("message Ok") << 0 << 0 << "Ok" << 0;
    QTest::newRow("question Yes") << 1 << 0 << "Yes" << 1;
    QTest::newRow("question No") << 1 << 1 << "No" << 2;
}

void PopupTest::answersByType()
{
    QFETCH(int, type);
    QFETCH(int, button);
    QFETCH(QString, title);
    QFETCH(int, answer);

    QObject receiver;
    std::vector<int> heard;
    auto popup = Popup::create("Save the picture?", type, &receiver, [&](int a) { heard.push_back(a); });
    QCOMPARE(int(popup->buttonTitles().size()), type == 0 ? 1 : 2);
    QCOMPARE(QString::fromStdString(popup->buttonTitles().at(button)), title);
    QCOMPARE(popup->answerForButton(button), answer);
    // Index 2 is past the buttons of both types, so either layout answers -1.
    QCOMPARE(popup->answerForButton(2), -1);

    // sendAnswer returns true when the selector ran, and the selector ran once, so heard holds
    // exactly the one answer.
    QVERIFY(popup->sendAnswer(popup->answerForButton(button)));
    QCOMPARE(heard, std::vector<int> {answer});
}

void PopupTest::noReceiverAnswersNothing()
{
    int calls = 0;
    // With a null receiver theReceiver is never alive, so sendAnswer returns false and the
    // selector is not called.
    Popup popup("For some reason, you cannot send SMS.", 0, nullptr, [&](int) { ++calls; });
    QVERIFY(!popup.theReceiver().isAlive());
    QVERIFY(!popup.sendAnswer(Popup::Ok));
    QCOMPARE(calls, 0);

    // A receiver without a selector hears nothing either, and nothing breaks.
    QObject receiver;
    Popup silent("Hello", 1, &receiver);
    QVERIFY(!silent.sendAnswer(Popup::Yes));
}

void PopupTest::goneReceiverAnswersNothing()
{
    int calls = 0;
    auto receiver = std::make_unique<QObject>();
    Popup popup("Quit without saving?", 1, receiver.get(), [&](int) { ++calls; });
    QVERIFY(popup.sendAnswer(Popup::No));
    QCOMPARE(calls, 1);
    // Destroying the QObject ends delivery, so the next answer returns false and calls stays at 1.
    receiver.reset();
    QVERIFY(!popup.sendAnswer(Popup::Yes));
    QCOMPARE(calls, 1);
}

void PopupTest::sharedReceiverIsHeldWeakly()
{
    int calls = 0;
    auto owner = std::make_shared<int>(7);
    Popup popup("Ok?", 0, owner, [&](int) { ++calls; });
    // A use count of 1 shows the popup adds no strong reference, so resetting owner alone is
    // enough to stop delivery.
    QCOMPARE(owner.use_count(), 1L);
    QVERIFY(popup.sendAnswer(Popup::Ok));
    owner.reset();
    QVERIFY(!popup.sendAnswer(Popup::Ok));
    QCOMPARE(calls, 1);
}

QTEST_MAIN(PopupTest)
#include "PopupTest.moc"
