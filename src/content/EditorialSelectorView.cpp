#include "content/EditorialSelectorView.h"

#include "content/EditorialCell.h"
#include "content/EditorialCollectionFlowLayout.h"
#include "content/EditorialManager.h"
#include "content/EditorialToolbar.h"
#include "content/EditorialView.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "platform/views/CollectionView.h"
#include "widgets/WidgetStyle.h"

namespace halvane {

namespace {
constexpr const char* kNewEditorialHasFullData = "newEditorialHasFullData";
constexpr const char* kShowOrHideMainToolbar = "showOrHideMainToolbar";
} // namespace

EditorialSelectorView::EditorialSelectorView(const QRectF& frame, EditorialManager* manager)
    : View(frame)
    , m_manager(manager ? manager : &EditorialManager::getInstance())
{
    setBackgroundColor(WidgetStyle::almostWhite());
    auto layout = std::make_unique<EditorialCollectionFlowLayout>(width(), Util::adjustForiPhoneX(),
                                                                  EditorialToolbar::getHeight());
    auto collection = std::make_unique<CollectionView>(bounds(), std::move(layout));
    collection->setBackgroundColor(Qt::transparent);
    collection->setShowsVerticalScrollIndicator(false);
    collection->setShowsHorizontalScrollIndicator(false);
    collection->registerCell(EditorialCell::reuseIdentifier, [] { return new EditorialCell(); });
    collection->setDataSource(this);
    collection->setCollectionDelegate(this);
    m_collection = addSubview(std::move(collection));

    m_editorials = m_manager->getAllEditorialsThatContainsAllData();
    m_collection->reloadData();

    // Posted on the main thread by the store; a post from elsewhere is
    // carried over to it.
    QPointer<EditorialSelectorView> self(this);
    NotificationCenter::defaultCenter().addObserver(this, kNewEditorialHasFullData, [self](const Notification&) {
        auto reload = [self] {
            if (self) self->newEditorialHasFullData();
        };
        if (Dispatch::isMainThread())
            reload();
        else
            Dispatch::main(reload);
    });
}

EditorialSelectorView::~EditorialSelectorView() {
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_collection) {
        m_collection->setDataSource(nullptr);
        m_collection->setCollectionDelegate(nullptr);
    }
}

void EditorialSelectorView::newEditorialHasFullData() {
    m_editorials = m_manager->getAllEditorialsThatContainsAllData();
    m_collection->reloadData();
}

int EditorialSelectorView::numberOfItems(CollectionView&) { return int(m_editorials.size()); }

CollectionViewCell* EditorialSelectorView::cellForItem(CollectionView& view, int index) {
    auto* cell = static_cast<EditorialCell*>(view.dequeueReusableCell(EditorialCell::reuseIdentifier, index));
    if (index >= 0 && index < int(m_editorials.size())) cell->useEditorial(m_editorials[size_t(index)]);
    return cell;
}

void EditorialSelectorView::didSelectItem(CollectionView& view, int index) {
    if (index < 0 || index >= int(m_editorials.size()) || m_open) return;
    const EditorialRef editorial = m_editorials[size_t(index)];
    Settings::getInstance().setEditorialIdHasBeenRead(editorial->getEditorialId());
    NotificationCenter::defaultCenter().post(kShowOrHideMainToolbar, false);

    const double w = width();
    const double h = height();
    const double y = view.frameForItem(index).top() - view.contentOffset().y() - EditorialView::margin();
    auto article = std::make_unique<EditorialView>(bounds(), editorial, y);
    article->setCenter(QPointF(w / 2.0, y + h / 2.0));
    EditorialView* open = addSubview(std::move(article));
    m_open = open;
    QPointer<EditorialView> guard(open);
    View::animate(openSeconds, [&] { open->setCenter(QPointF(w / 2.0, h / 2.0)); }, [guard](bool) {
        if (guard) guard->showRestOfEditorialInformation();
    });
}

EditorialView* EditorialSelectorView::openEditorialView() const { return m_open.data(); }

} // namespace halvane
