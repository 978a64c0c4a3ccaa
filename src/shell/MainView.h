#pragma once

#include <QPointer>
#include "platform/CancelToken.h"
#include <functional>
#include <memory>

#include "content/PixabayView.h"
#include "content/PixabayViewParent.h"
#include "darkroom/DarkroomView.h"
#include "platform/views/Label.h"
#include "platform/views/ScrollView.h"
#include "platform/views/TextView.h"
#include "platform/views/ScrollViewDelegate.h"
#include "platform/views/View.h"
#include "shell/CameraRollFolderView.h"
#include "shell/CameraRollParent.h"
#include "shell/CameraRollView.h"
#include "widgets/CircleView.h"
#include "widgets/MyButton.h"

namespace halvane {

class CameraRollFolderView;
class CameraRollView;
class CircleView;
class CommercialTopImage;
class ImageManager;
class Label;
class MyButton;
class PhotoLibrary;
class PixabayView;
class TextView;

// The photo screen: the top picture with its buttons, under it the user's
// photographs, one swipe to the left the free stock images, the captions and
// the folder button along the bottom. A chosen picture opens the darkroom on
// top of it; leaving the darkroom brings the screen back.
class MainView : public View,
                 public CameraRollParent,
                 public DarkroomParent,
                 public PixabayViewParent,
                 public ScrollViewDelegate {
    Q_OBJECT
public:
    static constexpr double buttonStripHeight = 60.0;
    static constexpr double slideSeconds = 0.25;
    // The stock-image hint: not before two days after the first start, 2 s in.
    static constexpr double hintAfterSeconds = 172800.0;
    static constexpr double hintDelaySeconds = 2.0;
    static constexpr double folderCircleSize = 78.0;
    static constexpr double buttonCircleSize = 90.0;
    static constexpr double logoScale = 0.8;

    // The shared library and image manager unless others are given (tests).
    explicit MainView(const QRectF& frame, std::shared_ptr<PhotoLibrary> library = nullptr, ImageManager* images = nullptr);
    ~MainView() override;

    // How far the top panel has been pushed up by the grid, 0...1 (process-wide).
    static double topProgress();
    // Seconds since 1970 as the hint reads the time; the system clock unless
    // replaced (tests). An empty function restores the system clock.
    static void setNowForTesting(std::function<double()> now);

    // CameraRollParent / PixabayViewParent
    void showTopAtPosition(double offsetY) override;
    void showDarkroomWithoutImage() override;
    void startDevelopImage(const BitmapRef& image, const std::optional<PhotoAsset>& asset) override;
    void changeFolderInCameraRoll(const std::vector<PhotoAsset>& fetch, const PhotoAlbum& album) override;
    double darkroomToolbarHeight() const override;
    double filmToolbarHeight() const override;

    // DarkroomParent
    bool answersExitDarkroomAndShowPhotoAlbum() const override { return true; }
    void exitDarkroomAndShowPhotoAlbum() override;

    // Notification handlers.
    void hideImageWhenEnteringDarkroom();
    void closingDownCameraAndShowMainViewGraphicsNow();

    // Button actions.
    void folderButtonPressed();
    void cameraButtonPressed();
    void editorialButtonPressed();
    void showSettings();
    void pixabayLogoPressed();
    // The photographs (0) or the free photos (1), sliding there.
    void showPage(int page);
    // The page the scroll has come to, 0 or 1.
    int currentPage() const;
    // Puts the photo access question again (the desktop's dialog); granted,
    // the photo area takes the place of the text.
    void showAppsSettings();

    void showToastBarForPixabayView();
    void removeToastBar();
    bool hasUserDeclinePermissionsToPhotoLibrary() const;

    // ScrollViewDelegate (the horizontal two-page scroll).
    void scrollViewDidScroll(ScrollView& view) override;
    // The wheel over the top picture scrolls the photographs.
    bool scrollWheel(const WheelInput& input) override;

    // ---- parts, for tests ----
    View* top() const { return m_top; }
    CommercialTopImage* topImageView() const { return m_topImageView; }
    MyButton* editorialButton() const { return m_editorialButton; }
    MyButton* cameraButton() const { return m_cameraButton; }
    ScrollView* scroll() const { return m_scroll; }
    CameraRollView* cameraRollView() const { return m_cameraRollView; }
    PixabayView* pixabayView() const { return m_pixabayView; }
    CircleView* circleFolder() const { return m_circleFolder; }
    MyButton* folderButton() const { return m_folderButton; }
    Label* photoLabel() const { return m_photoLabel; }
    MyButton* pixabayLogo() const { return m_pixabayLogo; }
    View* selectedViewLine() const { return m_selectedViewLine; }
    DarkroomView* darkroomView() const { return m_darkroomView; }
    CameraRollFolderView* cameraRollFolderView() const { return m_cameraRollFolderView; }
    TextView* declinedText() const { return m_declinedText; }
    MyButton* declinedButton() const { return m_declinedButton; }
    bool hasPendingHint() const { return m_hintTimer != 0; }

    static QColor lightGrey();

public:
    // Over the articles, Escape slides the screen away again.
    bool acceptsKeys() const override { return true; }
    bool keyPressed(QKeyEvent* event) override;
protected:
    void resized(QSizeF old) override;

private:
    bool isInFrontOverArticles() const;
    void buildPhotoArea();
    void buildDeclinedArea();
    void removeDeclinedArea();
    void setBottomAlpha(double alpha);
    void setPhotoAreaAlpha(double alpha);
    double pictureHeight() const;
    double topHeight() const { return pictureHeight() + buttonStripHeight; }
    QColor buttonTint() const;
    QColor circleColour() const;

    std::shared_ptr<PhotoLibrary> m_library;
    ImageManager* m_images;
    View* m_top = nullptr;
    CommercialTopImage* m_topImageView = nullptr;
    MyButton* m_editorialButton = nullptr;
    MyButton* m_cameraButton = nullptr;
    QPointer<ScrollView> m_scroll;
    QPointer<CameraRollView> m_cameraRollView;
    QPointer<PixabayView> m_pixabayView;
    QPointer<CircleView> m_circleFolder;
    QPointer<MyButton> m_folderButton;
    QPointer<Label> m_photoLabel;
    // True once the pages have left the photographs: the free photos load then.
    bool m_awayFromPhotos = false;
    QPointer<MyButton> m_pixabayLogo;
    QPointer<View> m_selectedViewLine;
    QPointer<DarkroomView> m_darkroomView;
    QPointer<CameraRollFolderView> m_cameraRollFolderView;
    QPointer<TextView> m_declinedText;
    QPointer<MyButton> m_declinedButton;
    bool m_leaving = false;
    int m_hintTimer = 0;
    CancelToken m_alive;  // cancelled when this goes: late answers are dropped
};

} // namespace halvane
