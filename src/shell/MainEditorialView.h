#pragma once

#include <QPointer>
#include <functional>

#include "platform/views/View.h"
#include "shell/AllowPhotoFolderAccessView.h"
#include "shell/MainView.h"

namespace halvane {

class AllowPhotoFolderAccessView;
class EditorialManager;
class EditorialSelectorView;
class EditorialToolbar;
class ImageManager;
class MainView;
class PhotoLibrary;

// The article start screen: the article list filling the screen and the
// article toolbar along the bottom. The toolbar's centre button slides the
// photo screen up over the articles (after the photo access page when access
// was never asked for); its settings button opens the settings.
class MainEditorialView : public View {
    Q_OBJECT
public:
    static constexpr double slideSeconds = 0.25;

    // The process-wide article store, library and image manager unless
    // others are given (tests).
    explicit MainEditorialView(const QRectF& frame, EditorialManager* manager = nullptr,
                               std::shared_ptr<PhotoLibrary> library = nullptr, ImageManager* images = nullptr);
    ~MainEditorialView() override;

    // Notification handlers.
    void showOrHideMainToolbar(bool show);
    void showSettings();
    void showNormalStartPage();
    void showCameraRoll();
    bool hasUserBeenAskedTogivePermissionsToPhotoLibrary() const;

    EditorialSelectorView* editorialView() const { return m_editorialView; }
    EditorialToolbar* toolbar() const { return m_toolbar; }
    AllowPhotoFolderAccessView* accessView() const { return m_accessView; }
    // The photo screen slid up over the articles, while it is there.
    MainView* mainView() const { return m_mainView; }

protected:
    void resized(QSizeF old) override;

private:
    void slideUpMainView(std::function<void()> done);

    std::shared_ptr<PhotoLibrary> m_library;
    ImageManager* m_images;
    EditorialSelectorView* m_editorialView = nullptr;
    EditorialToolbar* m_toolbar = nullptr;
    QPointer<AllowPhotoFolderAccessView> m_accessView;
    QPointer<MainView> m_mainView;
};

} // namespace halvane
