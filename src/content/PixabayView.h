#pragma once

#include "content/Pixabay.h"
#include "content/PixabayViewParent.h"
#include "platform/CancelToken.h"
#include "platform/views/CollectionViewDataSource.h"
#include "platform/views/CollectionViewDelegate.h"
#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "platform/views/View.h"
#include "content/PixabayCell.h"

#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>

namespace halvane {

class CollectionView;
class ImageView;
class Label;
class MyButton;
class PixabayCell;
class TextField;
class TextView;

// The free stock-image page: a search bar, a waterfall of results that
// loads the next page when scrolled to its end, and a chosen picture that
// downloads with a ring, flies to the darkroom's place and is handed to the
// parent. Without a configured host and key it explains how to set them and
// asks nothing of the network.
class PixabayView : public View, public CollectionViewDataSource, public CollectionViewDelegate {
    Q_OBJECT
public:
    static constexpr double flightSeconds = 0.25;
    static constexpr double noticeFadeSeconds = 0.25;
    static constexpr double noticeSeconds = 2.0;

    explicit PixabayView(const QRectF& frame);
    ~PixabayView() override;

    // ---- the parent's calls ----
    void initGraphics();
    // The first look at the page loads its first results; a look after the
    // page was left asks again for what did not come.
    void parseInitialEditorialImages();
    // The page is out of sight: its downloads (results, thumbnails, a chosen
    // picture) stop; what has arrived stays.
    void leave();
    void restoreViewAfterSelectedImageHasBeenSelected();
    void hideKeyboard();
    void setParent(PixabayViewParent* parent) { m_parent = WeakPixabayViewParent(parent); }
    PixabayViewParent* parent() const { return m_parent.get(); }

    // ---- grid ----
    int numberOfItems(CollectionView& view) override;
    CollectionViewCell* cellForItem(CollectionView& view, int index) override;
    void didSelectItem(CollectionView& view, int index) override;
    QSizeF sizeForItem(CollectionView& view, int index) override;
    void scrollViewDidScroll(ScrollView& scrollView) override;

    // ---- search field ----
    void textFieldDidBeginEditing();
    void textFieldDidChange(const QString& text);
    void textFieldShouldReturn();
    void deleteText();
    void search();

    void transitionToDarkroom();

    // ---- state ----
    bool isEnabled() const { return m_enabled; }
    View* searchBg() const { return m_searchBg; }
    ImageView* searchImage() const { return m_searchImage; }
    TextField* textView() const { return m_textView; }
    MyButton* deleteTextButton() const { return m_deleteTextButton; }
    CollectionView* mediaCollectionView() const { return m_collection; }
    // The text shown instead of the page when the search is switched off.
    TextView* disabledText() const { return m_disabledText; }
    const std::vector<Pixabay>& pixabayObjects() const { return m_objects; }
    const std::string& lastSearch() const { return m_lastSearch; }
    int32_t currentPage() const { return m_currentPage; }
    bool isLoadingNextPage() const { return m_isLoadingNextPage; }
    // A search or page is being fetched.
    bool isFetching() const { return m_pendingFetches > 0; }
    bool parsedInitialEditorial() const { return m_parsedInitialEditorial; }
    PixabayCell* selectedCell() const { return m_selectedCell.data(); }
    ImageView* selectedEnlargedImage() const { return m_selectedEnlargedImage.data(); }
    const BitmapRef& fullNegativeImage() const { return m_fullNegativeImage; }
    QRectF selectedCellFrame() const { return m_selectedCellFrame; }
    // The "No internet" notice while it is shown.
    View* notice() const { return m_notice.data(); }
    // Shown in place of the grid while the first page of the editors' choice
    // or of a search could not be had; the next load takes it away.
    Label* pageNotice() const { return m_pageNotice.data(); }
    // A chosen picture is downloading.
    bool isDownloading() const { return m_downloading; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void resetResults();
    void loadPage(int page, bool append);
    void showDownloadPercentageForURL(const std::string& url, double fraction);
    void chosenPictureArrived(const std::string& url, const BitmapRef& picture);
    void showNoInternetNotice();
    void showPageNotice(const QString& text);
    void removePageNotice();
    void stopChosenDownload();

    WeakPixabayViewParent m_parent;
    bool m_enabled = false;
    View* m_searchBg = nullptr;
    ImageView* m_searchImage = nullptr;
    TextField* m_textView = nullptr;
    MyButton* m_deleteTextButton = nullptr;
    CollectionView* m_collection = nullptr;
    TextView* m_disabledText = nullptr;

    std::vector<Pixabay> m_objects;
    std::string m_lastSearch;
    int32_t m_currentPage = 1;
    bool m_isLoadingNextPage = false;
    bool m_parsedInitialEditorial = false;
    bool m_left = false;
    bool m_nextPageInFlight = false;
    int m_pendingFetches = 0;
    // The result pages being fetched; cancelled by a new search, by leaving
    // and with the page: their answers are dropped.
    CancelToken m_pageLoads;
    // Every cell the grid made (visible or waiting for reuse).
    std::vector<QPointer<PixabayCell>> m_cells;

    QPointer<PixabayCell> m_selectedCell;
    QRectF m_selectedCellFrame;
    QPointer<ImageView> m_selectedEnlargedImage;
    BitmapRef m_fullNegativeImage;
    QPointer<View> m_notice;
    QPointer<Label> m_pageNotice;
    bool m_downloading = false;
    // The chosen picture's download; a new choice cancels the one before.
    CancelToken m_chosenDownload;
    std::string m_chosenURL;
    bool m_inFlight = false;
};

} // namespace halvane
