#pragma once

#include "widgets/WeakReceiver.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvane {

// A question or message that a screen hands to whichever controller is in
// front (posted as "showPopupAndReturnAnswer" with a shared Popup as its
// object). The controller shows it and sends the answer back through
// sendAnswer: 0 "Ok", 1 "Yes", 2 "No".
class Popup {
public:
    enum Type { TypeOk = 0, TypeYesNo = 1 };
    enum Answer { Ok = 0, Yes = 1, No = 2 };
    // The receiver's method that takes the answer; it runs only while the
    // receiver lives.
    using Selector = std::function<void(int answer)>;

    Popup() = default;
    Popup(std::string text, int type, WeakReceiver receiver = {}, Selector selector = {});
    static std::shared_ptr<Popup> create(std::string text, int type, WeakReceiver receiver = {},
        Selector selector = {});

    const std::string& text() const { return m_text; }
    void setText(std::string text) { m_text = std::move(text); }
    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    const WeakReceiver& theReceiver() const { return m_receiver; }
    void setTheReceiver(WeakReceiver receiver) { m_receiver = std::move(receiver); }
    const Selector& selector() const { return m_selector; }
    void setSelector(Selector selector) { m_selector = std::move(selector); }

    // The buttons to show, left to right, as localisation keys: "Ok" for
    // type 0, "Yes" and "No" for type 1.
    std::vector<std::string> buttonTitles() const;
    // The answer of the button at that index of buttonTitles(); -1 for none.
    int answerForButton(int index) const;

    // Sends the answer to the receiver; nothing when there is no receiver,
    // it is gone, or no selector was given. True when it was delivered.
    bool sendAnswer(int answer) const;

private:
    std::string m_text;
    int m_type = TypeOk;
    WeakReceiver m_receiver;
    Selector m_selector;
};

using PopupRef = std::shared_ptr<Popup>;

} // namespace halvane
