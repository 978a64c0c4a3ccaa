/*
 * Runs the stock-image page: a search bar over a two-column masonry grid of thumbnails or, when
 * the service is not configured, a text that says how to enable it. Pages of hits come from
 * PixabayParser into m_objects. loadPage counts requests in m_pendingFetches and ties them to
 * m_pageLoads, a token that search, resetResults and leave cancel and replace. Scrolling to the
 * end asks for the next page. Choosing a hit downloads its large picture, shows a ring on matching
 * cells, flies an enlarged copy from the cell to the darkroom position and hands the bitmap to the
 * parent. leave and parseInitialEditorialImages work as a pair: leaving stops all downloads, and
 * coming back resumes whatever is missing.
 */
#include "content/PixabayView.h"

#include "content/ContentConfiguration.h"
#include "content/PictureDownload.h"
#include "content/PixabayCell.h"
#include "content/PixabayParser.h"
#include "foundation/MyAnalytics.h"
#include "foundation/Util.h"
#include "platform/Localization.h"
#include "platform/views/CollectionView.h"
#include "platform/views/CollectionViewMasonryLayout.h"
#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "platform/views/TextField.h"
#include "platform/views/TextView.h"
#include "widgets/MyButton.h"
#include "widgets/ScreenOperations.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

#include <QEvent>
#include <QLineEdit>

#include <algorithm>

namespace halvane {

namespace {
// A hit's proportions as the grid uses them: a hostile answer cannot make a
// cell a thousand screens tall.
constexpr double kMaxAspect = 5.0;
// The configuration text as paragraphs, the lines of the file set apart.
QString disabledMessageHtml() {
    // The text is split into paragraphs at blank lines. A paragraph starting with "[" is shown
    // monospaced with its line breaks kept; in any other paragraph the line breaks become spaces.
    // Escaping comes first, so the configuration text cannot add markup.
    const QString message = QString::fromStdString(ContentConfiguration::pixabayDisabledMessage());
    QString html;
    for (const QString& paragraph : message.split(QStringLiteral("\n\n"))) {
        QString escaped = paragraph.toHtmlEscaped();
        if (paragraph.startsWith(QLatin1Char('[')))
            html += QStringLiteral("<p style=\"font-family: monospace; font-size: 14px; color: #222222;\">") +
                    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>")) + QStringLiteral("</p>");
        else
            html += QStringLiteral("<p>") + escaped.replace(QLatin1Char('\n'), QLatin1Char(' ')) +
                    QStringLiteral("</p>");
    }
    return html;
}

} // namespace

PixabayView::PixabayView(const QRectF& frame)
    : View(frame)
{
    setBackgroundColor(WidgetStyle::almostWhite());
    // This is read once, at construction; a later reloadConfiguration does not change this page.
    m_enabled = PixabayParser::defaultEnvironment().configuration.isPixabayEnabled();
}

PixabayView::~PixabayView() {
    // Both tokens are cancelled because their callbacks capture this and must not run after
    // destruction.
    m_pageLoads.cancel();
    m_chosenDownload.cancel();
    // The filter was installed on the line edit in initGraphics.
    if (m_textView) m_textView->lineEdit()->removeEventFilter(this);
    if (m_collection) {
        // The grid points back at this view as data source and delegate, so both links are cleared
        // before the view goes.
        m_collection->setDataSource(nullptr);
        m_collection->setCollectionDelegate(nullptr);
    }
}

void PixabayView::initGraphics() {
    // Runs once: after the first call, either the search bar or the disabled text exists.
    if (m_searchBg || m_disabledText) return;
    const double w = width();
    const double h = height();
    const double x = Util::adjustForiPhoneX();

    if (!m_enabled) {
        // Say how to switch the search on instead of asking the network.
        auto text = std::make_unique<TextView>(QRectF(22.5, 0, w - 45.0, 100));
        text->setEditable(false);
        text->setSelectable(false);
        text->setUserInteractionEnabled(false);
        text->setScrollEnabled(false);
        text->setShowsVerticalScrollIndicator(false);
        text->setBackgroundColor(Qt::white);
        text->setCornerRadius(22.5);
        text->setTextContainerInset(QMarginsF(22.5, 22.5, 22.5, 22.5));
        text->setFont(WidgetStyle::fontWithName("HelveticaNeue-Thin", 16));
        text->setTextColor(WidgetStyle::almostBlack());
        text->setAlignment(Qt::AlignLeft);
        text->setHtml(disabledMessageHtml());
        const QSizeF fits = text->sizeThatFits(QSizeF(w - 45.0, 100000.0));
        // The height fits the text at the given width. The text is centred vertically, but never
        // placed above the top inset plus 10.
        text->setFrame(QRectF(22.5, std::max(x + 10.0, (h - fits.height()) / 2.0), w - 45.0, fits.height()));
        m_disabledText = addSubview(std::move(text));
        return;
    }

    auto bar = std::make_unique<View>(QRectF(22.5, x + 10.0, w - 45.0, 45.0));
    bar->setBackgroundColor(Qt::white);
    bar->setCornerRadius(22.5);
    const double barWidth = bar->width();
    const double barHeight = bar->height();

    auto magnifier = std::make_unique<ImageView>(WidgetImages::imageNamed("search"));
    magnifier->setCenter(QPointF(22.5, 22.5));
    magnifier->setUserInteractionEnabled(false);
    m_searchImage = bar->addSubview(std::move(magnifier));

    auto field = std::make_unique<TextField>(QRectF(0, 0, barWidth - 67.5, 45.0));
    // The field spans from x 22.5, the magnifier's centre, to barWidth - 45, just before the clear
    // button. Its vertical centre is 25.2, slightly below the middle of the 45-high bar.
    field->setCenter(QPointF(barWidth / 2.0 - 11.25, 0.56 * 45.0));
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setFont(WidgetStyle::fontWithName("HelveticaNeue-Thin", 14));
    field->setTextColor(Qt::black);
    field->setBackgroundColor(Qt::transparent);
    field->setText(QString());
    field->onReturn = [this] { textFieldShouldReturn(); };
    field->onTextChanged = [this](const QString& text) { textFieldDidChange(text); };
    // Focus events reach eventFilter, which fades the magnifier out.
    field->lineEdit()->installEventFilter(this);
    m_textView = bar->addSubview(std::move(field));

    auto clear = MyButton::initWithImage("tinydelete");
    clear->setTypeOfButton(MyButton::PushButton);
    clear->setCenter(QPointF(barWidth - clear->width() / 2.0, barHeight / 2.0));
    // The clear button stays invisible until there is text; textFieldDidChange fades it in.
    clear->setAlpha(0.0);
    clear->setMethodToRunWhenReleased([this](MyButton*) { deleteText(); }, WeakReceiver(this));
    m_deleteTextButton = bar->addSubview(std::move(clear));
    m_searchBg = addSubview(std::move(bar));

    // Two columns 10 apart, kept 10 from the window's edges.
    auto masonry = std::make_unique<CollectionViewMasonryLayout>();
    masonry->sectionInset = QMarginsF(10.0, 0.0, 10.0, 10.0);
    // The grid starts 65 below the top inset, under the bar (10 + 45 + 10); its height leaves 2x +
    // 110 for the bar and the bottom margin.
    auto grid = std::make_unique<CollectionView>(QRectF(0, x + 65.0, w, h - 2.0 * x - 110.0), std::move(masonry));
    grid->setBackgroundColor(Qt::transparent);
    grid->registerCell(PixabayCell::reuseIdentifier, [this] {
        auto* cell = new PixabayCell();
        // Each new cell is recorded so that leave and coming back can reach every cell; a cell
        // that has been destroyed reads as null.
        m_cells.emplace_back(cell);
        return cell;
    });
    grid->setDataSource(this);
    grid->setCollectionDelegate(this);
    m_collection = addSubview(std::move(grid));

    // The page starts at the editors' choice, page 1; parseInitialEditorialImages makes the first
    // request.
    m_lastSearch.clear();
    m_currentPage = 1;
    m_isLoadingNextPage = false;
    m_parsedInitialEditorial = false;
}

void PixabayView::parseInitialEditorialImages() {
    if (!m_enabled || !m_collection) return;
    if (m_parsedInitialEditorial) {
        // After the first load, later calls do something only if leave ran in between.
        if (!m_left) return;
        m_left = false;
        // What leaving stopped: the results, or the thumbnails in sight.
        if (m_objects.empty()) {
            // No results came before leaving, so the current page is requested again.
            loadPage(m_currentPage, false);
            return;
        }
        for (const QPointer<PixabayCell>& cell : m_cells)
            if (cell) cell->loadAgainIfMissing();
        return;
    }
    m_parsedInitialEditorial = true;
    loadPage(m_currentPage, false);
}

void PixabayView::leave() {
    // Does nothing before the first load, and acts only once per visit.
    if (!m_parsedInitialEditorial || m_left) return;
    m_left = true;
    m_pageLoads.cancel();
    m_pageLoads = CancelToken();
    // Reset to zero because the cancelled requests will never call back to decrement it.
    m_pendingFetches = 0;
    if (m_nextPageInFlight) {
        // The next page is asked for again by the next scroll to the end.
        m_nextPageInFlight = false;
        m_isLoadingNextPage = false;
        // Undoes the increment made by scrollViewDidScroll: with page 3 in flight, m_currentPage
        // goes back to 2.
        --m_currentPage;
    }
    for (const QPointer<PixabayCell>& cell : m_cells)
        if (cell) cell->cancelLoad();
    stopChosenDownload();
}

void PixabayView::stopChosenDownload() {
    m_chosenDownload.cancel();
    m_chosenDownload = CancelToken();
    // Without a download running there is no ring to clear.
    if (!m_downloading) return;
    m_downloading = false;
    // Its ring would otherwise stay: the cancelled download never reports again.
    showDownloadPercentageForURL(m_chosenURL, 1.0);
}

void PixabayView::loadPage(int page, bool append) {
    // Counted before the request. The completion decrements it, and the cancelling paths reset it
    // to 0.
    ++m_pendingFetches;
    if (append) m_nextPageInFlight = true;
    // Delivered only while the token stands: a new search or leaving the page
    // cancels it, and so does the page's destructor.
    if (!append) removePageNotice();
    auto done = [this, append](bool ok, std::vector<Pixabay> hits, PixabayParser::Failure failure) {
        --m_pendingFetches;
        if (append) {
            m_nextPageInFlight = false;
            if (!ok) {
                // A failed next page rolls the number back, so the next scroll asks for the same
                // page again.
                --m_currentPage;
                return;
            }
            m_objects.insert(m_objects.end(), hits.begin(), hits.end());
        } else {
            // A failed first page empties the grid. A Disabled failure shows no notice here.
            m_objects = ok ? std::move(hits) : std::vector<Pixabay>();
            // Not a blank page: what kept the pictures away.
            if (failure == PixabayParser::Failure::Unreachable)
                showPageNotice(QString::fromStdString(localized("No internet")).toUpper());
            else if (failure == PixabayParser::Failure::BadAnswer)
                showPageNotice(QString::fromStdString(localized("The free photos could not be loaded.")));
        }
        m_collection->reloadData();
    };
    // An empty m_lastSearch means the editors' choice.
    if (m_lastSearch.empty())
        PixabayParser::loadEditorsChoiceInBackground(page, done, m_pageLoads);
    else
        PixabayParser::loadQueryInBackground(m_lastSearch, page, done, m_pageLoads);
}

void PixabayView::resetResults() {
    // Cancelling and replacing the token drops every answer that is still coming for the old
    // search.
    m_pageLoads.cancel();
    m_pageLoads = CancelToken();
    m_pendingFetches = 0;
    m_nextPageInFlight = false;
    m_currentPage = 1;
    m_objects.clear();
    m_collection->reloadData();
    // Scrolls back to the top so the new results start in view.
    m_collection->setContentOffset(QPointF(0, 0));
}

// Grid ----------------------------------------------------------------------------

int PixabayView::numberOfItems(CollectionView&) { return int(m_objects.size()); }

CollectionViewCell* PixabayView::cellForItem(CollectionView& view, int index) {
    auto* cell = static_cast<PixabayCell*>(view.dequeueReusableCell(PixabayCell::reuseIdentifier, index));
    // An index outside the hits gives a dequeued cell with no picture requested.
    if (index >= 0 && index < int(m_objects.size())) cell->setImage(m_objects[size_t(index)].webformatURL);
    return cell;
}

QSizeF PixabayView::sizeForItem(CollectionView&, int index) {
    // Missing or invalid sizes give a 1x1 cell.
    if (index < 0 || index >= int(m_objects.size())) return QSizeF(1, 1);
    const Pixabay& hit = m_objects[size_t(index)];
    if (hit.webformatWidth <= 0 || hit.webformatHeight <= 0) return QSizeF(1, 1);
    const double w = hit.webformatWidth;
    // The height is limited to between a fifth of the width and five times the width: 640x5000
    // becomes 640x3200, and 640x20 becomes 640x128.
    const double h = std::clamp(double(hit.webformatHeight), w / kMaxAspect, w * kMaxAspect);
    return QSizeF(w, h);
}

void PixabayView::scrollViewDidScroll(ScrollView& scrollView) {
    if (&scrollView != m_collection) return;
    const double b = m_collection->contentSize().height();
    // a is the visible bottom edge in content coordinates and b is the content height, so a >= b
    // means the end has been reached.
    const double a = m_collection->height() + m_collection->contentOffset().y();
    // After a next-page request, another is allowed only once the visible bottom has been seen
    // between 80% and 90% of the content height (a between 800 and 900 when b is 1000).
    if (m_isLoadingNextPage) {
        if (a > 0.8 * b && a < 0.9 * b)
            m_isLoadingNextPage = false;
        else
            return;
    }
    if (a < b) return;
    // Only one next page at a time, and none below an empty grid.
    if (m_nextPageInFlight || m_objects.empty() || m_pendingFetches > 0) return;
    m_isLoadingNextPage = true;
    ++m_currentPage;
    loadPage(m_currentPage, true);
}

void PixabayView::didSelectItem(CollectionView& view, int index) {
    // Choices are ignored while an enlarged picture is flying.
    if (index < 0 || index >= int(m_objects.size()) || m_inFlight) return;
    hideKeyboard();
    m_selectedCell = qobject_cast<PixabayCell*>(view.cellForItem(index));
    // Any earlier enlarged view is removed before a new one is made.
    if (m_selectedEnlargedImage) m_selectedEnlargedImage->removeFromSuperview();
    auto* enlarged = new ImageView();
    enlarged->setUserInteractionEnabled(false);
    enlarged->setContentMode(ImageView::ContentMode::ScaleToFill);
    m_selectedEnlargedImage = enlarged;
    addSubview(enlarged);
    // The enlarged view stays hidden until transitionToDarkroom places it over the cell.
    enlarged->setHidden(true);

    const std::string url = m_objects[size_t(index)].largeImageURL;
    stopChosenDownload(); // another picture was chosen before: its download stops
    m_chosenURL = url;
    // The cell keeps its thumbnail until the picture has been decoded off
    // this thread, from the cache at once or after the download.
    m_downloading = true;
    PictureDownload::start(
        url, m_chosenDownload,
        [this, url](double fraction) { showDownloadPercentageForURL(url, fraction); },
        [this, url](BitmapRef picture, const std::string&) {
            // The ring is removed on every outcome, because 1.0 is above the 0.99 removal limit.
            showDownloadPercentageForURL(url, 1.0);
            m_downloading = false;
            if (picture)
                chosenPictureArrived(url, picture);
            else
                showNoInternetNotice();
        });
}

void PixabayView::showDownloadPercentageForURL(const std::string& url, double fraction) {
    // Every hit with this large address is updated; an item that has no PixabayCell at the moment
    // is skipped.
    for (size_t i = 0; i < m_objects.size(); ++i) {
        if (m_objects[i].largeImageURL != url) continue;
        if (auto* cell = qobject_cast<PixabayCell*>(m_collection->cellForItem(int(i))))
            cell->showDownloadPercentage(fraction);
    }
}

void PixabayView::chosenPictureArrived(const std::string&, const BitmapRef& picture) {
    // Nothing happens if the enlarged view has already been removed.
    if (!m_selectedEnlargedImage) return;
    m_selectedEnlargedImage->setImage(WidgetImages::toQImage(picture));
    // The bitmap is kept to hand to the parent when the flight ends.
    m_fullNegativeImage = picture;
    transitionToDarkroom();
}

void PixabayView::transitionToDarkroom() {
    ImageView* enlarged = m_selectedEnlargedImage.data();
    if (!enlarged || !m_fullNegativeImage) return;
    // Blocks new choices until the animation's completion clears it.
    m_inFlight = true;
    if (m_selectedCell) {
        const QRectF cell = m_selectedCell->convertRectTo(m_selectedCell->bounds(), this);
        const QRectF image = m_selectedCell->getImageFrame();
        // The cell's rectangle in this view's coordinates, shifted by the picture's aspect-fit
        // frame inside the cell, so the flight starts exactly on the thumbnail.
        m_selectedCellFrame = QRectF(cell.topLeft() + image.topLeft(), image.size());
    } else {
        // Without a cell, the flight starts from a 1x1 rectangle at the centre.
        m_selectedCellFrame = QRectF(bounds().center(), QSizeF(1, 1));
    }
    enlarged->setFrame(m_selectedCellFrame);
    enlarged->setHidden(false);
    bringSubviewToFront(enlarged);

    PixabayViewParent* parent = m_parent.get();
    const double x = Util::adjustForiPhoneX();
    const double screenWidth = width();
    const double screenHeight = height();
    const double toolbar = parent ? parent->darkroomToolbarHeight() : 0.0;
    const double film = parent ? parent->filmToolbarHeight() : 0.0;
    // The picture is fitted into the full width and into the height left after the top inset plus
    // 10 and the toolbar plus 10.
    const Util::Size fits = Util::getSizeThatFitsInCGSize(
        {double(m_fullNegativeImage->width()), double(m_fullNegativeImage->height())},
        {screenWidth, screenHeight - (x + 10.0) - (toolbar + 10.0)});
    // Example: with height 800, x 0, film 100 and fits.height 400, top is 400 - 64 - 200 = 136,
    // and then 120 after the 16 subtracted when x is 0.
    double top = screenHeight / 2.0 - (x - 32.0 + 60.0 + film) / 2.0 - fits.height / 2.0;
    if (x == 0.0) top -= 16.0;

    if (parent) parent->showDarkroomWithoutImage();
    const double gridWidth = m_collection ? m_collection->width() : screenWidth;
    // The completion checks this pointer and does nothing if the view was destroyed during the
    // animation.
    QPointer<PixabayView> self(this);
    View::animate(flightSeconds, [&] {
        enlarged->setFrame(QRectF((gridWidth - fits.width) / 2.0, top, fits.width, fits.height));
        if (m_collection) m_collection->setAlpha(0.0);
        if (m_searchBg) m_searchBg->setAlpha(0.0);
    }, [self](bool) {
        if (!self) return;
        self->m_inFlight = false;
        if (PixabayViewParent* p = self->m_parent.get()) {
            // The picture is handed over with no second argument (std::nullopt).
            p->startDevelopImage(self->m_fullNegativeImage, std::nullopt);
            MyAnalytics::logEvent("USED_PIXABAY_IMAGE");
        } else {
            // Nobody to hand the picture to: the page comes back rather than staying blank.
            self->restoreViewAfterSelectedImageHasBeenSelected();
        }
    });
}

void PixabayView::restoreViewAfterSelectedImageHasBeenSelected() {
    if (m_collection) m_collection->setAlpha(1.0);
    if (m_searchBg) m_searchBg->setAlpha(1.0);
    if (m_selectedEnlargedImage) m_selectedEnlargedImage->removeFromSuperview();
    m_selectedEnlargedImage = nullptr;
}

void PixabayView::showNoInternetNotice() {
    // A notice already shown is replaced, not stacked.
    if (m_notice) m_notice->removeFromSuperview();
    const double w = width();
    auto label = std::make_unique<Label>(QRectF(0, 0, w - 60.0, 90.0));
    label->setCenter(bounds().center());
    label->setBackgroundColor(Qt::yellow);
    label->setTextColor(Qt::black);
    label->setFont(WidgetStyle::fontWithName("HelveticaNeue-Thin", 16));
    label->setAlignment(Qt::AlignCenter);
    label->setText(QString::fromStdString(localized("No internet")).toUpper());
    label->setCornerRadius(45.0);
    label->setClipsToBounds(true);
    label->setUserInteractionEnabled(false);
    label->setAlpha(0.0);
    View* notice = addSubview(std::move(label));
    m_notice = notice;
    QPointer<View> guard(notice);
    const QEasingCurve linear(QEasingCurve::Linear);
    // The label fades in, waits noticeSeconds, fades out and removes itself; the guard ends the
    // chain if the label is already gone.
    View::animate(noticeFadeSeconds, 0.0, linear, [&] { notice->setAlpha(1.0); }, [guard, linear](bool) {
        if (!guard) return;
        View* n = guard.data();
        View::animate(noticeFadeSeconds, noticeSeconds, linear, [&] { n->setAlpha(0.0); }, [guard](bool) {
            if (guard) guard->removeFromSuperview();
        });
    });
}

void PixabayView::showPageNotice(const QString& text) {
    removePageNotice();
    const double w = width();
    auto label = std::make_unique<Label>(QRectF(0, 0, w - 60.0, 90.0));
    // In the grid's place, below the search field.
    const QRectF grid = m_collection ? m_collection->frame() : bounds();
    // Centred horizontally, at most 160 below the grid's top: a grid 500 tall puts it at top +
    // 160, one 200 tall at top + 100.
    label->setCenter(QPointF(w / 2, grid.top() + std::min(grid.height() / 2, 160.0)));
    label->setBackgroundColor(Qt::yellow);
    label->setTextColor(Qt::black);
    label->setFont(WidgetStyle::fontWithName("HelveticaNeue-Thin", 16));
    label->setAlignment(Qt::AlignCenter);
    label->setNumberOfLines(0);
    label->setText(text);
    label->setCornerRadius(45.0);
    label->setClipsToBounds(true);
    label->setUserInteractionEnabled(false);
    m_pageNotice = addSubview(std::move(label));
}

void PixabayView::removePageNotice() {
    if (m_pageNotice) m_pageNotice->removeFromSuperview();
    m_pageNotice = nullptr;
}

// Search field ---------------------------------------------------------------------

bool PixabayView::eventFilter(QObject* watched, QEvent* event) {
    // Only focus arriving in the search field is acted on; every event is still passed to the base
    // filter.
    if (m_textView && watched == m_textView->lineEdit() && event->type() == QEvent::FocusIn) textFieldDidBeginEditing();
    return View::eventFilter(watched, event);
}

void PixabayView::hideKeyboard() {
    if (m_textView) m_textView->resignFirstResponder();
}

void PixabayView::textFieldDidBeginEditing() { ScreenOperations::fadeView(m_searchImage, 0.0); }

void PixabayView::textFieldDidChange(const QString& text) {
    ScreenOperations::fadeView(m_deleteTextButton, text.isEmpty() ? 0.0 : 1.0);
}

void PixabayView::textFieldShouldReturn() { search(); }

void PixabayView::deleteText() {
    ScreenOperations::fadeView(m_deleteTextButton, 0.0);
    if (m_textView) m_textView->setText(QString());
}

void PixabayView::search() {
    if (!m_enabled || !m_collection) return;
    hideKeyboard();
    // Trimmed, so a search of only spaces becomes empty and shows the editors' choice.
    m_lastSearch = m_textView ? m_textView->text().trimmed().toStdString() : std::string();
    resetResults();
    loadPage(1, false);
}

} // namespace halvane
