/*
 * Builds the full-screen reading view of one editorial: a backdrop, a scroll view holding the main
 * picture, the title, the body blocks built from the editorial's objects and a bottom close
 * button, plus a top close button outside the scroll view. Body blocks start transparent, and
 * showRestOfEditorialInformation fades them in; the selector calls it once the opening animation
 * ends. placeContent stacks everything from the current width, at construction and on each resize;
 * resized records the reader's place first and restores it afterwards. Either button or Escape
 * closes through removeUs, which animates back toward the card and then removes the view.
 */
#include "content/EditorialView.h"
#include "foundation/NotificationNames.h"

#include "foundation/MyAnalytics.h"
#include "foundation/Util.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/views/ImageView.h"
#include "platform/views/ScrollView.h"
#include "platform/views/TextView.h"
#include "platform/views/Window.h"
#include "widgets/MyButton.h"
#include "widgets/ScreenOperations.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QTextDocument>

#include <algorithm>

namespace halvane {

namespace {


// Shipped with the program; a file of the same name in the resources
// ("editorial.css", "editorial_darkmode.css") replaces it.
const char* kLightStyle = R"(
body { font-family: Roboto; font-size: 16px; color: #2b2b2b; }
p { margin-top: 0px; margin-bottom: 12px; line-height: 140%; }
b { font-weight: 700; color: #111111; }
i { color: #5a5a5a; }
h1, h2, h3 { font-family: Quicksand; font-weight: 400; color: #111111; }
h2 { font-size: 22px; margin-top: 6px; margin-bottom: 8px; }
h3 { font-size: 18px; margin-top: 4px; margin-bottom: 6px; }
a { color: #b5651d; text-decoration: none; }
)";

// The dark counterpart of the light sheet above, with light text for the black backdrop.
const char* kDarkStyle = R"(
body { font-family: Roboto; font-size: 16px; color: #e6e6e6; }
p { margin-top: 0px; margin-bottom: 12px; line-height: 140%; }
b { font-weight: 700; color: #ffffff; }
i { color: #b4b4b4; }
h1, h2, h3 { font-family: Quicksand; font-weight: 400; color: #ffffff; }
h2 { font-size: 22px; margin-top: 6px; margin-bottom: 8px; }
h3 { font-size: 18px; margin-top: 4px; margin-bottom: 6px; }
a { color: #f0a860; text-decoration: none; }
)";

} // namespace

double EditorialView::margin() {
    const double inset = Util::adjustForiPhoneX();
    // A nonzero adjustForiPhoneX value is the margin; zero gives 22.5.
    return inset != 0.0 ? inset : 22.5;
}

QString EditorialView::styleSheet(bool darkMode) {
    const std::string name = darkMode ? "editorial_darkmode.css" : "editorial.css";
    const std::string path = Paths::resourcePath(name);
    // An empty resource path, a file of 1 MiB or more, or one that fails to open falls back to the
    // built-in sheet.
    if (!path.empty()) {
        QFile file(QString::fromStdString(path));
        if (file.size() < 1024 * 1024 && file.open(QIODevice::ReadOnly)) return QString::fromUtf8(file.readAll());
    }
    return QString::fromUtf8(darkMode ? kDarkStyle : kLightStyle);
}

EditorialView::EditorialView(const QRectF& frame, EditorialRef editorial, double restoreYPosition)
    : View(frame)
    , m_editorial(std::move(editorial))
    , m_cellYPos(restoreYPosition)
{
    const int id = m_editorial ? m_editorial->getEditorialId() : -1;
    // Only ids 0 to 2 are logged, under event names ending in 00, 01 or 02.
    if (id >= 0 && id <= 2) MyAnalytics::logEvent("SHOW_EDITORIAL_0" + std::to_string(id));

    const double w = width();
    const double m = margin();
    const bool dark = Util::useDarkMode();

    auto bg = std::make_unique<View>(bounds());
    bg->setBackgroundColor(dark ? Qt::black : Qt::white);
    m_bg = addSubview(std::move(bg));

    auto scroll = std::make_unique<ScrollView>(bounds());
    scroll->setShowsVerticalScrollIndicator(false);
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setDelegate(this);
    m_scroll = addSubview(std::move(scroll));

    // The main picture is square, 45 narrower than the view and centred: at width 400 it is 355
    // square at x 22.5.
    const double side = w - 45.0;
    auto main = std::make_unique<ImageView>(QRectF((w - side) / 2.0, m, side, side));
    main->setContentMode(ImageView::ContentMode::AspectFill);
    main->setClipsToBounds(true);
    main->setCornerRadius(22.5);
    main->setTag(headerTag);
    main->setUserInteractionEnabled(false);
    if (m_editorial) main->setImage(WidgetImages::toQImage(m_editorial->getMainEditorialImage()));
    m_mainImage = m_scroll->addSubview(std::move(main));

    // A starting frame only; placeContent measures the text and sets the real frame.
    auto title = std::make_unique<TextView>(QRectF(0, 0, w - 90.0, 45.0));
    title->setAlignment(Qt::AlignLeft);
    title->setBackgroundColor(Qt::transparent);
    title->setFont(WidgetStyle::font(Util::getEditorialTitleFontForSize(30)));
    title->setEditable(false);
    title->setSelectable(false);
    title->setUserInteractionEnabled(false);
    title->setScrollEnabled(false);
    title->setShowsVerticalScrollIndicator(false);
    title->setTag(headerTag);
    if (m_editorial) {
        title->setTextColor(WidgetStyle::colorFromHexString(m_editorial->getTitleColor()));
        title->setText(QString::fromStdString(m_editorial->getTitle()));
    }
    m_title = m_scroll->addSubview(std::move(title));

    // The light arrow on the black backdrop of the dark appearance.
    const std::string backImage = dark ? "toolbar_back_dark" : "toolbar_back";
    auto back = MyButton::initWithImage(backImage);
    back->setTypeOfButton(MyButton::PushButton);
    back->setMethodToRunWhenReleased([this](MyButton*) { removeUs(); }, WeakReceiver(this));
    m_backButton = addSubview(std::move(back));

    if (m_editorial) {
        // Objects without a type, with a type other than text or image, or whose builder returns
        // null, add no block.
        for (const EditorialObject& object : m_editorial->getEditorialObjects()) {
            auto type = object.find("type");
            if (type == object.end()) continue;
            View* block = nullptr;
            if (type->second == "text")
                block = createTextObjectFromDictionary(object);
            else if (type->second == "image")
                block = createImageViewFromDictionary(object);
            if (!block) continue;
            block->setAlpha(0.0);
            m_scroll->addSubview(block);
            // m_blocks keeps the document's order, which is the order placeContent stacks the
            // blocks in.
            m_blocks.push_back(block);
        }
    }

    auto bottomBack = MyButton::initWithImage(backImage);
    bottomBack->setTypeOfButton(MyButton::PushButton);
    // Starts invisible and fades in with the body blocks.
    bottomBack->setAlpha(0.0);
    bottomBack->setMethodToRunWhenReleased([this](MyButton*) { removeUs(); }, WeakReceiver(this));
    m_bottomBackButton = m_scroll->addSubview(std::move(bottomBack));

    // Both the constructor and resized go through this one layout.
    placeContent();
}

void EditorialView::placeContent() {
    const double w = width();
    const double m = margin();
    const double side = w - 45.0;
    m_mainImage->setFrame(QRectF((w - side) / 2.0, m, side, side));

    const QSizeF titleFits = m_title->sizeThatFits(QSizeF(w - 90.0, 10000.0));
    // The width is never less than w − 90, so even a short title fills that width; the height is
    // what the text needs.
    const double titleWidth = std::max(titleFits.width(), w - 90.0);
    // The title sits 22.5 below the picture's top, over the picture.
    m_title->setFrame(QRectF((w - titleWidth) / 2.0, m_mainImage->frame().top() + 22.5, titleWidth, titleFits.height()));
    // Inset from the right edge by the button's own width, with its top at the margin.
    m_backButton->setCenter(QPointF(w - m_backButton->width(), m + m_backButton->height() / 2.0));

    // Blocks stack down from the picture's bottom, each followed by blockSpacing: a picture ending
    // at 377.5 and a 200-high text put the next block at 588.75.
    double cursor = m_mainImage->frame().bottom();
    for (View* block : m_blocks) {
        QSizeF size = block->size();
        if (auto* text = qobject_cast<TextView*>(block)) {
            // Text is measured again for the current width, since a resize changes how it wraps.
            const QSizeF fits = text->sizeThatFits(QSizeF(w - 45.0, 100000.0));
            size = QSizeF(std::max(fits.width(), w - 45.0), fits.height());
        } else if (auto* image = qobject_cast<ImageView*>(block)) {
            // The picture's own proportions; no picture, no height.
            const QImage picture = image->image();
            const double pictureWidth = w - 45.0;
            // Height follows the picture's proportions: 355 wide and an 800×600 picture give
            // 266.25.
            size = QSizeF(pictureWidth, !picture.isNull() && picture.width() > 0
                                            ? pictureWidth * double(picture.height()) / double(picture.width())
                                            : 0.0);
        }
        block->setFrame(QRectF((w - size.width()) / 2.0, cursor, size.width(), size.height()));
        cursor += size.height() + blockSpacing;
    }
    // The bottom button sits one margin below the last block, and the content reaches a further 45
    // below that.
    m_bottomBackButton->setCenter(QPointF(w / 2.0, cursor + m));
    m_scroll->setContentSize(QSizeF(m_scroll->width(), cursor + m + 45.0));
}

void EditorialView::resized(QSizeF old) {
    // The reader's place: the part of the article at the top of the sight
    // and how far into it, or how far above it in the spacing.
    const double y = m_scroll->contentOffset().y();
    std::vector<View*> parts {m_mainImage};
    parts.insert(parts.end(), m_blocks.begin(), m_blocks.end());
    View* anchor = nullptr;
    double into = 0.0;
    bool inGap = false;
    // At an offset of zero or less no anchor is taken, and the article returns to the top.
    if (y > 0.0) {
        for (View* part : parts) {
            const QRectF frame = part->frame();
            if (frame.bottom() <= y) continue;
            anchor = part;
            inGap = y < frame.top();
            // In the spacing above a part, into is the distance to that part's top; inside a part
            // it is the share of its height, or 0 for a zero-height part.
            into = inGap ? frame.top() - y : (frame.height() > 0 ? (y - frame.top()) / frame.height() : 0.0);
            break;
        }
    }
    // Distance from the end, taken before the relayout, for when no part lies below the offset.
    const double fromEnd = m_scroll->maximumContentOffset().y() - y;

    View::resized(old); // the backdrop and the scroll view cover the article
    placeContent();

    double now = 0.0;
    if (anchor) {
        const QRectF frame = anchor->frame();
        // Puts the same point of the anchor at the top again, at its new position and size.
        now = inGap ? frame.top() - into : frame.top() + into * frame.height();
    } else if (y > 0.0) {
        // Below the last block: as far from the end as before.
        now = m_scroll->maximumContentOffset().y() - fromEnd;
    }
    // Clamped to the scrollable range of the new layout.
    m_scroll->setContentOffset(QPointF(0, std::clamp(now, 0.0, m_scroll->maximumContentOffset().y())));
    // Called directly so the top back button shows or hides for the new offset.
    scrollViewDidScroll(*m_scroll);
}

EditorialView::~EditorialView() {
    // Clears the scroll view's pointer back to this object before the view is torn down.
    if (m_scroll) m_scroll->setDelegate(nullptr);
}

View* EditorialView::createTextObjectFromDictionary(const EditorialObject& object) {
    const double w = width();
    // A starting frame only; the measured frame is set below.
    auto* text = new TextView(QRectF(0, 0, w - 90.0, 45.0));
    text->setBackgroundColor(Qt::transparent);
    text->setEditable(false);
    text->setSelectable(false);
    text->setScrollEnabled(false);
    text->setUserInteractionEnabled(false);
    text->setShowsVerticalScrollIndicator(false);
    const bool dark = Util::useDarkMode();
    text->setTextColor(dark ? QColor(230, 230, 230) : QColor(43, 43, 43));
    text->setFont(WidgetStyle::fontWithName("Roboto", 16));
    std::string html;
    auto encoded = object.find("text");
    // A missing or undecodable text field leaves the block empty.
    if (encoded != object.end()) html = Util::base64Decode(encoded->second).value_or(std::string());
    // The default style sheet is set before the HTML, because Qt applies it only to HTML set after
    // it.
    text->document()->setDefaultStyleSheet(styleSheet(dark));
    text->setHtml(QString::fromStdString(html));
    const QSizeF fits = text->sizeThatFits(QSizeF(w - 45.0, 100000.0));
    // The same size rule placeContent uses: at least w − 45 wide and as tall as the text.
    text->setFrame(QRectF(0, 0, std::max(fits.width(), w - 45.0), fits.height()));
    return text;
}

View* EditorialView::createImageViewFromDictionary(const EditorialObject& object) {
    const double w = width() - 45.0;
    // Height stays 0 unless a usable picture is loaded.
    auto* image = new ImageView(QRectF(0, 0, w, 0));
    image->setUserInteractionEnabled(false);
    image->setContentMode(ImageView::ContentMode::ScaleToFill);
    auto url = object.find("url");
    if (url != object.end()) {
        const QImage picture = WidgetImages::toQImage(Editorial::loadBodyPicture(url->second));
        // A null or zero-width picture keeps the zero height rather than dividing by zero.
        if (!picture.isNull() && picture.width() > 0)
            image->setFrame(QRectF(0, 0, w, w * double(picture.height()) / double(picture.width())));
        image->setImage(picture);
    }
    auto round = object.find("roundcorner");
    // Corners are rounded when roundcorner is absent or YES; any other value leaves them square.
    if (round == object.end() || round->second == "YES") {
        image->setClipsToBounds(true);
        image->setCornerRadius(22.5);
    }
    return image;
}

void EditorialView::showRestOfEditorialInformation() {
    // Called once the opening animation ends, so the body appears after the article has grown.
    for (View* block : m_blocks) ScreenOperations::fadeView(block, 1.0);
    ScreenOperations::fadeView(m_bottomBackButton, 1.0);
}

void EditorialView::scrollViewDidScroll(ScrollView& scrollView) {
    // Shown at offsets up to 100. m_backButtonShown makes it fade only when that state changes.
    const bool show = scrollView.contentOffset().y() <= 100.0;
    if (show == m_backButtonShown) return;
    m_backButtonShown = show;
    ScreenOperations::fadeView(m_backButton, show ? 1.0 : 0.0);
}

bool EditorialView::keyPressed(QKeyEvent* event) {
    // Only Escape is handled, and once closing has begun Escape is left to others.
    if (event->key() != Qt::Key_Escape || m_closing) return false;
    removeUs();
    return true;
}

void EditorialView::removeUs() {
    // m_closing makes a second close from either button or Escape do nothing.
    if (m_closing) return;
    m_closing = true;
    // true brings back the main toolbar that the selector hid on opening.
    NotificationCenter::defaultCenter().post(notification::showOrHideMainToolbar, true);
    // The body and the bottom button vanish at once, so only the header shrinks back.
    for (View* block : m_blocks) block->setAlpha(0.0);
    m_bottomBackButton->setAlpha(0.0);
    const double w = width();
    const double h = height();
    QPointer<EditorialView> self(this);
    View::animate(closeSeconds, [&] {
        // Moves the centre m_cellYPos below the screen centre, undoing the opening move, while the
        // backdrop fades out.
        setCenter(QPointF(w / 2.0, h / 2.0 + m_cellYPos));
        m_bg->setAlpha(0.0);
    }, [self](bool) {
        // The desktop has no rating prompt to ask for.
        if (self) self->removeFromSuperview();
    });
}

} // namespace halvane
