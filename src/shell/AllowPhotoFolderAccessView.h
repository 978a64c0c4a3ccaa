#pragma once

#include "platform/views/View.h"
#include "platform/CancelToken.h"

namespace halvane {

class ImageView;
class Label;
class MyButton;
class PhotoLibrary;
class TextView;

// The page that explains why the program wants the photo folder and asks
// for it through the desktop's access dialog (allow the Pictures folder,
// choose another folder, don't allow). Granted: it posts "allowToUsePhotos"
// and whoever listens removes it. Refused: the text says so and the button
// asks again.
class AllowPhotoFolderAccessView : public View {
    Q_OBJECT
public:
    // The library whose root follows a chosen folder: the shared one unless given.
    explicit AllowPhotoFolderAccessView(const QRectF& frame, std::shared_ptr<PhotoLibrary> library = nullptr);

    void askPermissionsToPhotoLibrary();
    void animateOut();
    // The refused state's button: puts the access question again.
    void showAppsSettings();
    bool isShowingRefusedState() const { return m_refused; }

    TextView* textView() const { return m_textView; }
    MyButton* okButton() const { return m_okButton; }
    Label* titleLabel() const { return m_title; }
    ImageView* backgroundImage() const { return m_picture; }

    static QString continueText();
    static QString introText();
    static QString refusedText();

private:
    void showRefusedState();
    void accessAnswered(int status);

    std::shared_ptr<PhotoLibrary> m_library;
    ImageView* m_picture = nullptr;
    Label* m_title = nullptr;
    TextView* m_textView = nullptr;
    MyButton* m_okButton = nullptr;
    bool m_refused = false;
    CancelToken m_alive;  // cancelled when this goes: late answers are dropped
};

} // namespace halvane
