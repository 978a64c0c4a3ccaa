/*
 * Shows the manager's fully loaded editorials as cards in a collection view, acting as that view's
 * data source and delegate, and opens a chosen card as an EditorialView laid over the list. The
 * constructor builds the collection and a hidden focus ring inside it, fills m_editorials from the
 * manager and listens for the full-data notification to refill it. m_editorials is the one list
 * behind item counts, cells, selection and keyboard focus. m_open and m_openIndex track the open
 * article, which stops a second one from opening and lets a resize move its close target. Resizes
 * and keys use the collection's item frames to keep the top card, the ring and the open article in
 * place.
 */
#include "content/EditorialSelectorView.h"

#include <QKeyEvent>

#include <algorithm>

#include "foundation/NotificationNames.h"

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
} // namespace

EditorialSelectorView::EditorialSelectorView(const QRectF& frame, EditorialManager* manager)
    : View(frame)
    , m_manager(manager ? manager : &EditorialManager::getInstance())
{
    setBackgroundColor(WidgetStyle::almostWhite());
    // The layout is built from the current width, the adjustForiPhoneX value and the toolbar
    // height; resized builds the same layout again for a new width.
    auto layout = std::make_unique<EditorialCollectionFlowLayout>(width(), Util::adjustForiPhoneX(),
                                                                  EditorialToolbar::getHeight());
    auto collection = std::make_unique<CollectionView>(bounds(), std::move(layout));
    collection->setBackgroundColor(Qt::transparent);
    collection->setShowsVerticalScrollIndicator(false);
    collection->setShowsHorizontalScrollIndicator(false);
    // Registers the factory under the identifier cellForItem dequeues with, which is what its
    // static_cast to EditorialCell relies on.
    collection->registerCell(EditorialCell::reuseIdentifier, [] { return new EditorialCell(); });
    collection->setDataSource(this);
    collection->setCollectionDelegate(this);
    // addSubview takes the unique_ptr and hands back a raw pointer that the rest of the class
    // uses.
    m_collection = addSubview(std::move(collection));

    auto ring = std::make_unique<View>();
    ring->setBorderWidth(2.5);
    ring->setBorderColor(WidgetStyle::almostBlack());
    ring->setCornerRadius(8);
    ring->setUserInteractionEnabled(false);
    ring->setHidden(true);
    // The ring lives inside the collection, so its frame uses the same content coordinates as
    // frameForItem and it scrolls with the cards; it takes no input so clicks still reach the
    // cells.
    m_focusRing = m_collection->addSubview(std::move(ring));

    m_editorials = m_manager->getAllEditorialsThatContainsAllData();
    m_collection->reloadData();

    // Posted on the main thread by the store; a post from elsewhere is
    // carried over to it.
    QPointer<EditorialSelectorView> self(this);
    // The QPointer lets a late callback see that the view is gone; the destructor also removes the
    // observer.
    NotificationCenter::defaultCenter().addObserver(this, notification::newEditorialHasFullData, [self](const Notification&) {
        auto reload = [self] {
            if (self) self->newEditorialHasFullData();
        };
        // On the main thread the reload runs at once; from any other thread it is queued to the
        // main thread, so m_editorials and the collection change only there.
        if (Dispatch::isMainThread())
            reload();
        else
            Dispatch::main(reload);
    });
}

EditorialSelectorView::~EditorialSelectorView() {
    NotificationCenter::defaultCenter().removeObserver(this);
    // Clears the collection's pointers back to this object so they are not left pointing at it
    // once destruction starts.
    if (m_collection) {
        m_collection->setDataSource(nullptr);
        m_collection->setCollectionDelegate(nullptr);
    }
}

// Replaces the whole list and reloads every item; the ring and m_focusedIndex are not touched
// here, and setFocusedIndex clamps the next move into the new list.
void EditorialSelectorView::newEditorialHasFullData() {
    m_editorials = m_manager->getAllEditorialsThatContainsAllData();
    m_collection->reloadData();
}

int EditorialSelectorView::numberOfItems(CollectionView&) { return int(m_editorials.size()); }

CollectionViewCell* EditorialSelectorView::cellForItem(CollectionView& view, int index) {
    auto* cell = static_cast<EditorialCell*>(view.dequeueReusableCell(EditorialCell::reuseIdentifier, index));
    // An index outside m_editorials leaves the dequeued cell unfilled instead of reading past the
    // vector.
    if (index >= 0 && index < int(m_editorials.size())) cell->useEditorial(m_editorials[size_t(index)]);
    return cell;
}

void EditorialSelectorView::didSelectItem(CollectionView& view, int index) {
    // Ignored while an article is open, so only one EditorialView is opened at a time, and for
    // indexes outside the list.
    if (index < 0 || index >= int(m_editorials.size()) || m_open) return;
    const EditorialRef editorial = m_editorials[size_t(index)];
    Settings::getInstance().setEditorialIdHasBeenRead(editorial->getEditorialId());
    // false asks the main screens to hide their toolbar; EditorialView::removeUs posts true when
    // the article closes.
    NotificationCenter::defaultCenter().post(notification::showOrHideMainToolbar, false);

    const double w = width();
    const double h = height();
    // The card's on-screen top is its content frame top minus the scroll offset, less the article
    // margin: a card at 600 with the list scrolled 450 and a margin of 22.5 gives y = 127.5.
    const double y = view.frameForItem(index).top() - view.contentOffset().y() - EditorialView::margin();
    auto article = std::make_unique<EditorialView>(bounds(), editorial, y);
    // The article starts centred y below the screen centre, so its picture lies over the card, and
    // the animation then moves it up to the centre.
    article->setCenter(QPointF(w / 2.0, y + h / 2.0));
    EditorialView* open = addSubview(std::move(article));
    m_open = open;
    m_openIndex = index;
    // The completion shows the body only if the article still exists when the animation ends.
    QPointer<EditorialView> guard(open);
    View::animate(openSeconds, [&] { open->setCenter(QPointF(w / 2.0, h / 2.0)); }, [guard](bool) {
        if (guard) guard->showRestOfEditorialInformation();
    });
}

// Null when nothing is open, including after the article removed itself, because m_open is a
// QPointer.
EditorialView* EditorialSelectorView::openEditorialView() const { return m_open.data(); }

void EditorialSelectorView::resized(QSizeF old) {
    // The card at the top of the sight and how far into it the sight begins.
    const double y = m_collection->contentOffset().y();
    int top = -1;
    double into = 0.0;
    // At an offset of zero or less nothing is anchored, so the list goes back to the top after the
    // relayout.
    if (y > 0.0)
        for (int i = 0; i < m_collection->numberOfItems(); ++i) {
            const QRectF card = m_collection->frameForItem(i);
            // Cards wholly above the offset are skipped. The first card reaching below it is the
            // anchor, and into is the share of its height above the offset: a card from 400 to 700
            // with offset 475 gives 0.25.
            if (card.bottom() <= y) continue;
            top = i;
            // The divisor is never below 1, so a zero-height card cannot divide by zero.
            into = (y - card.top()) / std::max(1.0, card.height());
            break;
        }

    View::resized(old); // the list and an open article cover the screen
    // Cards are laid out again for the new width before their new frames are read.
    m_collection->setCollectionLayout(std::make_unique<EditorialCollectionFlowLayout>(
        width(), Util::adjustForiPhoneX(), EditorialToolbar::getHeight()));
    double now = 0.0;
    if (top >= 0 && top < m_collection->numberOfItems()) {
        const QRectF card = m_collection->frameForItem(top);
        // The same share of the card's new height: at 0.25, a card now spanning 300 to 500 gives
        // an offset of 350.
        now = card.top() + into * card.height();
    }
    // Clamped to the scrollable range, since the list may now be shorter than the old offset.
    m_collection->setContentOffset(QPointF(0, std::clamp(now, 0.0, m_collection->maximumContentOffset().y())));
    // A visible ring follows its card, 3 larger on each side, as in setFocusedIndex.
    if (!m_focusRing->isHidden() && m_focusedIndex >= 0 && m_focusedIndex < m_collection->numberOfItems())
        m_focusRing->setFrame(m_collection->frameForItem(m_focusedIndex).adjusted(-3, -3, 3, 3));
    // An open article closes onto its card where the card lies now.
    if (m_open && m_openIndex >= 0 && m_openIndex < m_collection->numberOfItems())
        m_open->setCellYPos(m_collection->frameForItem(m_openIndex).top() - m_collection->contentOffset().y() -
                            EditorialView::margin());
}

void EditorialSelectorView::setFocusedIndex(int index) {
    const int count = int(m_editorials.size());
    // With no editorials nothing changes and the ring stays hidden.
    if (count == 0) return;
    // Clamping keeps Up on the first card and Down on the last card where they are.
    m_focusedIndex = std::clamp(index, 0, count - 1);
    const QRectF card = m_collection->frameForItem(m_focusedIndex);
    m_focusRing->setFrame(card.adjusted(-3, -3, 3, 3));
    m_focusRing->setHidden(false);
    // Raised above the cells so the reused cells do not cover it.
    m_collection->bringSubviewToFront(m_focusRing);
    // Scrolls with animation until the whole marked card is in sight.
    m_collection->scrollRectToVisible(card, true);
}

bool EditorialSelectorView::keyPressed(QKeyEvent* event) {
    // Keys go to the open article instead. A key with any modifier other than the keypad flag,
    // such as Shift, is left to others.
    if (m_open || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    // A page is the height less 90, never under 45: a 600-high view scrolls 510 per page.
    const double page = std::max(45.0, height() - 90.0);
    // The offset is read before any scrolling; the first arrow press uses it to find the card in
    // sight.
    const double y = m_collection->contentOffset().y();
    // When the collection consumes the key as a scroll, nothing else happens; only keys it does
    // not consume reach the switch.
    if (m_collection->scrollVerticallyForKey(event->key(), page)) return true;
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        const bool shown = !m_focusRing->isHidden();
        if (!shown) {
            // The first arrow marks the first card in sight.
            std::vector<int> visible = m_collection->indexesForVisibleItems();
            // Sorting makes the loop below find the topmost visible card, whatever order the
            // indexes come in.
            std::sort(visible.begin(), visible.end());
            // Falls back to the first visible card, or 0 when none are visible, if no visible
            // card's top is at or below the offset.
            int first = visible.empty() ? 0 : visible.front();
            for (int index : visible)
                if (m_collection->frameForItem(index).top() >= y) {
                    first = index;
                    break;
                }
            setFocusedIndex(first);
        } else {
            // setFocusedIndex clamps this, so a step past either end stays on the end card.
            setFocusedIndex(m_focusedIndex + (event->key() == Qt::Key_Down ? 1 : -1));
        }
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter with no marked card is left to others.
        if (m_focusRing->isHidden()) return false;
        // Takes the same path as a click, so the index and open-article checks apply.
        didSelectItem(*m_collection, m_focusedIndex);
        return true;
    default:
        return false;
    }
}

} // namespace halvane
