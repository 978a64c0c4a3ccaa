#pragma once

#include "platform/views/View.h"
#include "platform/CancelToken.h"

namespace halvane {

class ImageView;
class MyButton;
class TextView;

// The page that asks for the camera. On the desktop it is the question
// itself: its Continue grants access (kept in the state file, no second
// dialog), posts "allowToUseCamera" (the root opens the camera), fades out
// and removes itself. Refused earlier: the text says so and the button
// grants it now. The back button fades it out without an answer.
class AllowCameraAccessView : public View {
    Q_OBJECT
public:
    static constexpr double fadeSeconds = 0.25;

    explicit AllowCameraAccessView(const QRectF& frame);
    ~AllowCameraAccessView() override;

    void askPermissionsToCamera();
    void animateOut();
    void backButtonPressed();
    void showAppsSettings();
    bool isShowingRefusedState() const { return m_refused; }

    TextView* textView() const { return m_textView; }
    MyButton* okButton() const { return m_okButton; }
    MyButton* backButton() const { return m_backButton; }
    ImageView* topImage() const { return m_picture; }

    static QString introText();
    static QString refusedText();

private:
    void showRefusedState();
    void fadeOutAndRemove();

    ImageView* m_picture = nullptr;
    TextView* m_textView = nullptr;
    MyButton* m_okButton = nullptr;
    MyButton* m_backButton = nullptr;
    bool m_refused = false;
    bool m_leaving = false;
    CancelToken m_alive;  // cancelled when this goes: late answers are dropped
};

} // namespace halvane
