#pragma once

#include <QCache>
#include <QImage>
#include <QPointer>
#include <QString>
#include <optional>
#include <vector>

#include "platform/CancelToken.h"
#include "platform/image/Bitmap.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/PhotoAlbum.h"
#include "platform/photos/PhotoAsset.h"
#include "platform/photos/PhotoLibraryChange.h"
#include "platform/views/CollectionViewDataSource.h"
#include "platform/views/CollectionViewDelegate.h"
#include "platform/views/ImageView.h"
#include "platform/views/TextView.h"
#include "platform/views/View.h"
#include "shell/CameraRollCell.h"
#include "widgets/MyButton.h"

#include <QMenu>

namespace halvane {

class CameraRollParent;
class CollectionView;
class PhotoLibrary;

// The user's photographs as a three-column masonry grid of thumbnails, newest
// first, below the main screen's top picture. It follows the library live,
// flies a chosen photograph towards the darkroom and hands it to its parent.
// The wheel scrolls it; Page Up/Down and Home/End move a screen or to an end;
// the arrows move a focus ring over the cells and Enter opens the focused one.
// A right click, a long press or the Menu key on a photograph opens its
// context menu: open it, or put a modified one back to its original.
class CameraRollView : public View,
                       public CollectionViewDataSource,
                       public CollectionViewDelegate,
                       public PhotoLibraryChangeObserver {
    Q_OBJECT
public:
    // True while the library is being listed for the grid.
    bool isListing() const { return m_listingPending; }
    static constexpr const char* reuseIdentifier = "CameraRollViewCell";
    static constexpr int columns = 3;
    static constexpr int thumbnailSize = 200;
    static constexpr double flySeconds = 0.25;
    // Thumbnails kept decoded in memory, in bytes.
    static constexpr qsizetype thumbnailMemoryLimit = 64 * 1024 * 1024;

    // The shared library and its image manager unless others are given
    // (tests, benchmarks); neither is owned.
    explicit CameraRollView(const QRectF& frame, std::shared_ptr<PhotoLibrary> library = nullptr, ImageManager* images = nullptr);
    ~CameraRollView() override;

    // The program's one image manager over the shared library.
    static ImageManager& sharedImageManager();

    // The owning screen, held weakly; it must also be a CameraRollParent.
    void setParent(QObject* parent) { m_parent = parent; }
    void setMainTopHeight(double height) { m_mainTopHeight = height; }
    // The main screen's top picture's height for a screen of this size: the
    // portrait proportion, but never more than 45 % of the height (a wide
    // window keeps room for the grid).
    static double topPictureHeight(double screenWidth, double screenHeight);
    double mainTopHeight() const { return m_mainTopHeight; }

    // Shows the smart album with the most pictures and follows the library.
    void startWithADefaultFolder();
    void showImagesFromFetchResult(std::vector<PhotoAsset> fetch, const PhotoAlbum& album);
    void changeFolderInCameraRoll(std::vector<PhotoAsset> fetch, const PhotoAlbum& album);
    // The darkroom has shown its picture: the grid is visible again (inside
    // its hidden parent) and the flying picture goes.
    void restoreViewAfterSelectedImageHasBeenSelected();
    void showErrorText() {}
    // Opens the photograph at the index as a tap on its cell does.
    void selectItem(int index);

    // The photograph's context menu at a point of the window (its item's
    // centre when none is given).
    void showContextMenu(int index, std::optional<QPointF> atWindowPoint = std::nullopt);
    QMenu* contextMenu() const { return m_contextMenu; }
    // Asks first, then puts the photograph back to the original the library
    // kept; the tile shows the original once it is back.
    void askToRevertToOriginal(int index);
    // True from the confirmed revert until the library has answered.
    bool isReverting() const { return m_reverting; }
    static QString revertMenuText();
    static QString openMenuText();

    // The library cannot be reached any more (its folder vanished or access
    // was withdrawn): the grid gives way to a text and a button that asks
    // for the folder again.
    void showDeclinedAccess();
    bool isShowingDeclinedAccess() const { return m_declinedText != nullptr; }
    // Asks for the library again (the desktop's access dialog).
    void showAppsSettings();

    // CollectionViewDataSource / CollectionViewDelegate
    int numberOfItems(CollectionView& view) override;
    CollectionViewCell* cellForItem(CollectionView& view, int index) override;
    QSizeF sizeForItem(CollectionView& view, int index) override;
    void didSelectItem(CollectionView& view, int index) override;
    void scrollViewDidScroll(ScrollView& view) override;
    void scrollViewWillBeginDragging(ScrollView& view) override;

    // PhotoLibraryChangeObserver
    void photoLibraryDidChange(const PhotoLibraryChange& change) override;

    // Keyboard (the window's keys while the grid is in front).
    bool handleKey(int key);
    int focusedIndex() const { return m_focusedIndex; }
    void setFocusedIndex(int index);
    View* focusRing() const { return m_focusRing; }

    // ---- parts and state, for the host and tests ----
    CollectionView* negativeCollectionView() const { return m_collection; }
    const std::optional<PhotoAlbum>& currentAssetCollection() const { return m_currentAssetCollection; }
    const std::vector<PhotoAsset>& allPhotos() const { return m_allPhotos; }
    CameraRollCell* selectedCell() const { return m_selectedCell; }
    QRectF selectedCellFrame() const { return m_selectedCellFrame; }
    ImageView* selectedEnlargedImage() const { return m_selectedEnlargedImage; }
    BitmapRef fullNegativeImage() const { return m_fullNegativeImage; }
    int contentOffsetStartY() const { return m_contentOffsetStartY; }
    bool isObservingLibrary() const { return m_observing; }
    bool isSelecting() const { return m_selecting; }
    TextView* declinedText() const { return m_declinedText; }
    MyButton* declinedButton() const { return m_declinedButton; }
    // Thumbnail requests started and cancelled by cell reuse so far.
    int thumbnailRequestsStarted() const { return m_requestsStarted; }
    int thumbnailRequestsCancelled() const { return m_requestsCancelled; }
    int thumbnailsInMemory() const { return int(m_thumbnails.count()); }
    qsizetype thumbnailMemoryBytes() const { return m_thumbnails.totalCost() * 1024; }

    // The library root's folder as it was shown (for the declined text).
    static QString declinedAccessText(const QString& folder);

public:
    // Arrows move the ring, Enter opens, Page Up/Down, Home and End scroll.
    bool acceptsKeys() const override { return true; }
    bool keyPressed(QKeyEvent* event) override;
protected:
    void resized(QSizeF old) override;
    void layoutSubviews() override;

private:
    CameraRollParent* parentScreen() const;
    PhotoLibrary& library() const;
    std::shared_ptr<PhotoLibrary> sharedLibrary() const;
    // Cancels the listing that runs and starts a new one's token.
    CancelToken startListing();
    CancelToken m_listing;
    bool m_listingPending = false;
    ImageManager& images() const;
    void observeLibrary();
    void reloadGrid();
    void refetchSoon();
    void requestThumbnail(CameraRollCell* cell, int index);
    void cancelThumbnail(CameraRollCell* cell);
    static QString thumbnailKey(const PhotoAsset& asset);
    bool keyboardActive() const;
    void placeFocusRing();
    int itemAbove(int index, int direction) const;
    int itemBeside(int index, int direction) const;
    void hideDeclinedAccess();
    void flyToDarkroom(int index, const PhotoAsset& asset, const BitmapRef& picture);
    void revertToOriginal(const PhotoAsset& asset);

    QPointer<QObject> m_parent;
    std::shared_ptr<PhotoLibrary> m_library;
    ImageManager* m_images;
    CollectionView* m_collection = nullptr;
    std::optional<PhotoAlbum> m_currentAssetCollection;
    std::vector<PhotoAsset> m_allPhotos;
    QPointer<CameraRollCell> m_selectedCell;
    QRectF m_selectedCellFrame;
    QPointer<ImageView> m_selectedEnlargedImage;
    BitmapRef m_fullNegativeImage;
    double m_mainTopHeight = 0.0;
public:
    // The photograph at the top of the grid's sight and how far (a fraction
    // of its height) the sight's top edge lies into it; -1 at the very top.
    std::pair<int, double> topPhoto() const;
private:
    int m_contentOffsetStartY = 0;
    bool m_observing = false;
    bool m_selecting = false;
    bool m_refetchPending = false;
    ImageRequestId m_selectRequest = 0;
    QCache<QString, QImage> m_thumbnails;
    int m_requestsStarted = 0;
    int m_requestsCancelled = 0;
    int m_focusedIndex = -1;
    View* m_focusRing = nullptr;
    QPointer<QMenu> m_contextMenu;
    bool m_reverting = false;
    QPointer<TextView> m_declinedText;
    QPointer<MyButton> m_declinedButton;
    CancelToken m_alive;  // cancelled when this goes: late answers are dropped
};

} // namespace halvane
