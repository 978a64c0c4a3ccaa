#pragma once

#include <QPointer>
#include <vector>

#include "platform/CancelToken.h"
#include "platform/photos/ImageManager.h"
#include "platform/photos/PhotoAlbum.h"
#include "platform/photos/PhotoAsset.h"
#include "platform/views/TableViewDataSource.h"
#include "platform/views/TableViewDelegate.h"
#include "platform/views/View.h"

namespace halvane {

class MyButton;
class PhotoLibrary;
class TableView;
class TableViewCell;

// The list of albums that hold pictures, fullest first, each row with the
// newest picture, the title and the count. Choosing one hands its pictures
// to the parent (a CameraRollParent); the back button slides the list away.
// Up and Down move over the rows, Enter chooses, Escape goes back.
class CameraRollFolderView : public View, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    static constexpr const char* reuseIdentifier = "CollectionCell";
    static constexpr double rowHeight = 100.0;
    static constexpr int countLabelTag = 3245;
    static constexpr double slideSeconds = 0.25;

    // Fetches the albums at once; the shared library and image manager
    // unless others are given.
    explicit CameraRollFolderView(const QRectF& frame, std::shared_ptr<PhotoLibrary> library = nullptr, ImageManager* images = nullptr);
    ~CameraRollFolderView() override;

    void setParent(QObject* parent) { m_parent = parent; }
    // Slides the list down off the screen and removes it.
    void removeUs();
    // As choosing the row does.
    void selectRow(int row);
    // The row the keyboard is on (Up and Down move it, Enter chooses it); -1 for none.
    int highlightedRow() const { return m_highlightedRow; }
    // True while the albums are being listed.
    bool isListing() const { return m_listingPending; }
    void setHighlightedRow(int row);
    static QColor highlightColor();

    // The albums listed, in display order, and their picture counts.
    const std::vector<PhotoAlbum>& sectionFetchResults() const { return m_albums; }
    const std::vector<int>& counts() const { return m_counts; }
    std::vector<QString> sectionLocalizedTitles;
    TableView* tableView() const { return m_table; }
    MyButton* backButton() const { return m_backButton; }

    // The centred square of a picture, scaled so its shorter side is `side`
    // pixels.
    static QImage centredSquare(const QImage& picture, int side);

    // TableViewDataSource / TableViewDelegate
    int numberOfRows(TableView& view) override;
    TableViewCell* cellForRow(TableView& view, int row) override;
    void didSelectRow(TableView& view, int row) override;

public:
    // Escape closes the list, arrows move the marked album, Enter picks it.
    bool acceptsKeys() const override { return true; }
    bool keyPressed(QKeyEvent* event) override;
private:
    PhotoLibrary& library() const;
    ImageManager& images() const;
    void gatherAlbums();

    QPointer<QObject> m_parent;
    std::shared_ptr<PhotoLibrary> m_library;
    ImageManager* m_images;
    std::vector<PhotoAlbum> m_albums;
    std::vector<int> m_counts;
    std::vector<PhotoAsset> m_newest;
    std::vector<std::vector<PhotoAsset>> m_fetches;
    // The albums' listing; cancelled when the list goes.
    CancelToken m_listing;
    bool m_listingPending = false;
    TableView* m_table = nullptr;
    MyButton* m_backButton = nullptr;
    bool m_removing = false;
    int m_highlightedRow = -1;
    CancelToken m_alive;  // cancelled when this goes: late answers are dropped
};

} // namespace halvane
