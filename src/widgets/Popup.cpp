/*
 * Holds a popup's text, type, weak receiver and answer callback. The showing controller asks
 * buttonTitles for the buttons, turns a tapped index into an answer with answerForButton and hands
 * that answer to sendAnswer.
 */
#include "widgets/Popup.h"

namespace halvane {

Popup::Popup(std::string text, int type, WeakReceiver receiver, Selector selector)
    : m_text(std::move(text))
    , m_type(type)
    , m_receiver(std::move(receiver))
    , m_selector(std::move(selector))
{
}

std::shared_ptr<Popup> Popup::create(std::string text, int type, WeakReceiver receiver, Selector selector)
{
    return std::make_shared<Popup>(std::move(text), type, std::move(receiver), std::move(selector));
}

std::vector<std::string> Popup::buttonTitles() const
{
    if (m_type == TypeYesNo)
        return {"Yes", "No"}; // localisable
    return {"Ok"}; // localisable
}

int Popup::answerForButton(int index) const
{
    // For yes/no, index 0 gives Yes (1) and index 1 gives No (2); any other index gives -1.
    if (m_type == TypeYesNo) {
        if (index == 0)
            return Yes;
        if (index == 1)
            return No;
        return -1;
    }
    return index == 0 ? Ok : -1;
}

bool Popup::sendAnswer(int answer) const
{
    if (!m_selector || !m_receiver.isAlive())
        return false;
    // A copy: the receiver may drop this popup while answering.
    Selector selector = m_selector;
    selector(answer);
    return true;
}

} // namespace halvane
