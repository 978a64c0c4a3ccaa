/*
 * Builds a sideways strip of buttons: "Original" with tag 0, then one entry for each texture
 * number from 1 up to the kind's registered count. A tap goes through pickEntry, which asks
 * LayerEngine for a layer of the kind with that number and rebuilds the chain. markActive then
 * works out the number in use from the visible layers, moves the dot there, swaps in a fresh
 * controls button and scrolls the entry into view. The controls button calls showControls, which
 * hands over to the host's slider. When not over the camera, "Original" also receives a thumbnail
 * of the photograph: it is scaled on the library queue, and a request counter drops stale results.
 */
#include "darkroom/TexturePickerToolbar.h"
#include "foundation/NotificationNames.h"

#include "darkroom/DarkroomToolbarView.h"
#include "darkroom/FilmToolbar.h"
#include "foundation/ImageExtensions.h"
#include "foundation/Util.h"
#include "layers/DarkroomTextureLayer.h"
#include "layers/LayerEngine.h"
#include "layers/LayerKinds.h"
#include "platform/qt/QtDispatch.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "widgets/CircleView.h"
#include "widgets/MyButton.h"
#include "widgets/ScreenOperations.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace halvane {

namespace {


// A function-local static, so every toolbar shares one query; it stays empty until
// setCameraVisibleQuery is called.
std::function<bool()>& cameraQuery()
{
    static std::function<bool()> query;
    return query;
}

// Fills the format's number: a format "thumb_%d" with 3 gives "thumb_3". snprintf cuts the result
// to 127 characters.
std::string numbered(const char* format, int number)
{
    char name[128];
    std::snprintf(name, sizeof name, format, number);
    return name;
}

// centreFraction places the label vertically as a share of the button's height: 0.85 on a 100-high
// button puts its centre at y = 85.
void addEntryLabel(MyButton* button, const QString& text, double centreFraction, const QColor& colour)
{
    auto label = std::make_unique<Label>(QRectF(0, 0, button->width(), 45));
    label->setCenter({button->width() / 2, button->height() * centreFraction});
    label->setFont(WidgetStyle::fontWithName("HelveticaNeue-Medium", 8));
    label->setAlignment(Qt::AlignCenter);
    label->setTextColor(colour);
    label->setBackgroundColor(Qt::transparent);
    label->setUserInteractionEnabled(false);
    label->setText(text);
    button->addSubview(std::move(label));
}

} // namespace

void TexturePickerToolbar::setCameraVisibleQuery(std::function<bool()> query)
{
    cameraQuery() = std::move(query);
}

bool TexturePickerToolbar::isCameraViewControllerVisible()
{
    // False while no query has been set.
    return cameraQuery() && cameraQuery()();
}

int TexturePickerToolbar::heightForThumbnail(const char* thumbnailFormat)
{
    const QImage image = WidgetImages::imageNamed(numbered(thumbnailFormat, 1));
    // The height is in device-independent units: a 200-pixel image at ratio 2 gives 100 + 20 =
    // 120. A missing image gives 20.
    return image.isNull() ? 20 : int(image.height() / image.devicePixelRatio() + 20);
}

// The count is the maxValue of the kind's field whose key equals its dataKey. It is 0 when the
// kind is not registered, has no dataKey or has no such field.
int TexturePickerToolbar::textureCount() const
{
    const LayerKind* kind = LayerKinds::find(m_kind.layerType);
    if (!kind || !kind->dataKey)
        return 0;
    for (const LayerField& field : kind->fields)
        if (std::string(field.key) == kind->dataKey)
            return int(field.maxValue);
    return 0;
}

// m_kind is stored as a reference, so the Kind passed in must outlive the toolbar.
TexturePickerToolbar::TexturePickerToolbar(const QRectF& frame, const Kind& kind)
    : View(frame)
    , m_kind(kind)
{
    setBackgroundColor(WidgetStyle::almostWhite());
    if (!Util::useDarkMode())
        WidgetStyle::applyLightPanelLook(*this);

    // The film strip's scroll view: a plain wheel turns it sideways.
    auto scroll = std::make_unique<FilmStripScrollView>(bounds());
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    m_scroll = addSubview(std::move(scroll));

    // Read once: it picks the image on "Original" and decides whether that entry gets a thumbnail
    // and the notification observer.
    const bool camera = isCameraViewControllerVisible();
    const double middle = height() / 2;
    double right = 0;
    // The bound is inclusive, so a count of 5 gives 6 buttons: "Original" plus 1 to 5.
    for (int number = 0; number <= textureCount(); ++number) {
        std::unique_ptr<MyButton> entry = number == 0 ? makeOriginal(camera) : makeEntry(number);
        entry->setTypeOfButton(entryButtonType);
        entry->setTag(number);
        // Entries run left to right with a gap of 5 before each: a first entry 60 wide is centred
        // at 35 and spans 5 to 65, and the next one starts at 70.
        entry->setCenter({right + 5 + entry->width() / 2, middle});
        entry->setMethodToRunWhenReleased(&TexturePickerToolbar::entryPressed, this);
        MyButton* placed = m_scroll->addSubview(std::move(entry));
        // Over the camera m_originalButton stays null, so no thumbnail is ever put there and no
        // observer is registered.
        if (number == 0 && !camera)
            m_originalButton = placed;
        right = placed->frame().right();
    }
    // A 5-unit margin after the last entry, matching the gap before each one.
    m_scroll->setContentSize({right + 5, height()});

    // m_observing records the registration so that the destructor removes the observer only when
    // one was added.
    if (m_originalButton) {
        NotificationCenter::defaultCenter().addObserver(
            this, notification::updateToolbarWithInitialImage, [this](const Notification&) { updateToolbarWithInitialImage(); });
        m_observing = true;
    }
}

TexturePickerToolbar::~TexturePickerToolbar()
{
    if (m_observing)
        NotificationCenter::defaultCenter().removeObserver(this);
}

std::unique_ptr<MyButton> TexturePickerToolbar::makeOriginal(bool camera)
{
    // Over the camera, "Original" shows its own no-film image instead of a photograph.
    auto button = MyButton::initWithImage(camera ? "film_no_film" : "film_0");
    addEntryLabel(button.get(), QString::fromStdString(localized("Original")), 0.85, Qt::white);
    return button;
}

std::unique_ptr<MyButton> TexturePickerToolbar::makeEntry(int number)
{
    // The first thumbnail is read now and gives every entry its size; the
    // others are read on the library queue and shown when they come.
    const std::string name = numbered(m_kind.thumbnailFormat, number);
    std::unique_ptr<MyButton> button;
    // Empty only on the first call (number 1), so that thumbnail is read at once and sets the size
    // of all the later ones.
    if (m_entrySize.isEmpty()) {
        button = MyButton::initWithImage(name);
        m_entrySize = button->bounds().size();
    } else {
        button = MyButton::initWithImageReadLater(name, m_entrySize);
    }
    button->setToolTip(QString::fromStdString(localized(m_kind.name)) + QLatin1Char(' ') + QString::number(number));
    // The band is centred on the button, under both labels added below.
    auto band = std::make_unique<ImageView>(WidgetImages::imageNamed(m_kind.labelBackground));
    band->setCenter(button->bounds().center());
    band->setUserInteractionEnabled(false);
    button->addSubview(std::move(band));
    // The light-mode almost-white in both modes: the band behind the labels
    // is dark in both, and the dark mode's "almost white" would vanish on it.
    const QColor colour = WidgetStyle::colorFromHexString("#eeeeee");
    // Chinese characters fill their whole em box: the name stands a little
    // higher so that it clears the number under it.
    const double nameCentre = Util::isPhoneUsingChinese() ? 0.775 : 0.81;
    addEntryLabel(button.get(), QString::fromStdString(localized(m_kind.name)), nameCentre, colour);
    // The number sits under the name, at 92% of the button's height.
    addEntryLabel(button.get(), QStringLiteral("# %1").arg(number), 0.92, colour);
    return button;
}

DarkroomToolbarView* TexturePickerToolbar::getParent() const
{
    return m_parent.data();
}

void TexturePickerToolbar::setParent(DarkroomToolbarView* parent)
{
    m_parent = parent;
}

// The controls button's tag is never matched. A fading one carries -45678, which no non-negative
// tag equals.
MyButton* TexturePickerToolbar::entryWithTag(int tag) const
{
    for (View* view : m_scroll->subviews())
        if (auto* button = qobject_cast<MyButton*>(view); button && button->tag() == tag && tag != controlsButtonTag)
            return button;
    return nullptr;
}

// Counts "Original" and the texture entries; the current controls button and the fading ones
// (negative tag) are left out.
int TexturePickerToolbar::entryCount() const
{
    int count = 0;
    for (View* view : m_scroll->subviews())
        if (qobject_cast<MyButton*>(view) && view->tag() >= 0 && view->tag() != controlsButtonTag)
            ++count;
    return count;
}

// The first button carrying a CircleView; only markActive adds one, and it clears every earlier
// one first.
int TexturePickerToolbar::markedTag() const
{
    for (View* view : m_scroll->subviews()) {
        if (!qobject_cast<MyButton*>(view) || view->tag() == controlsButtonTag)
            continue;
        for (View* inner : view->subviews())
            if (qobject_cast<CircleView*>(inner))
                return view->tag();
    }
    return -1;
}

MyButton* TexturePickerToolbar::controlsButton() const
{
    // The newest one: an old one may still be fading out.
    MyButton* found = nullptr;
    // Walks the whole list and keeps the last match instead of stopping at the first.
    for (View* view : m_scroll->subviews())
        if (auto* button = qobject_cast<MyButton*>(view); button && button->tag() == controlsButtonTag)
            found = button;
    return found;
}

// The last visible layer of the kind wins. The result is 0 ("Original") when there is none, and a
// layer of the kind that is not a DarkroomTextureLayer leaves the number unchanged.
int TexturePickerToolbar::numberInUse() const
{
    int number = 0;
    for (const DarkroomLayerRef& layer : LayerEngine::getInstance().getAllVisibleLayers()) {
        if (layer->getLayerType() != m_kind.layerType)
            continue;
        if (auto texture = std::dynamic_pointer_cast<DarkroomTextureLayer>(layer))
            number = texture->getTextureId();
    }
    return number;
}

// A null entry does nothing.
void TexturePickerToolbar::pickEntry(MyButton* entry)
{
    if (!entry)
        return;
    LayerEngine& engine = LayerEngine::getInstance();
    // The tag is passed as the texture's id string: entry 3 gives "3", and "Original" gives "0".
    engine.createOrReuseLayerOfType(m_kind.layerType, std::to_string(entry->tag()));
    engine.remakeTargetChain();
    // The dot follows what the engine now holds, not simply the button that was tapped.
    markActive();
}

void TexturePickerToolbar::markActive()
{
    // Copies: removing changes the lists.
    const std::vector<View*> strip = m_scroll->subviews();
    for (View* view : strip) {
        const std::vector<View*> inner = view->subviews();
        for (View* child : inner)
            if (qobject_cast<CircleView*>(child))
                child->removeFromSuperview();
    }
    for (View* view : strip) {
        auto* old = qobject_cast<MyButton*>(view);
        if (!old || old->tag() != controlsButtonTag)
            continue;
        // No longer the controls button: a touch during the fade does nothing.
        old->setTag(-controlsButtonTag);
        old->setUserInteractionEnabled(false);
        QPointer<MyButton> fading(old);
        // The button fades over 0.25 s and is then removed, unless it has already been destroyed.
        View::animate(controlsFadeSeconds, [old] { old->setAlpha(0.0); }, [fading](bool) {
            if (fading)
                fading->removeFromSuperview();
        });
    }

    // When no entry matches the number, the method ends here: old marks are cleared, but no dot,
    // controls or scroll follow.
    const int number = numberInUse();
    MyButton* entry = entryWithTag(number);
    if (!entry)
        return;
    auto dot = std::make_unique<CircleView>(QRectF(0, 0, 8, 8));
    dot->setColor(WidgetStyle::almostBlack());
    // Centred 5 below the entry's bottom edge: on a 100-high entry, y = 105.
    dot->setCenter({entry->width() / 2, entry->height() + 4 + 1});
    dot->setUserInteractionEnabled(false);
    entry->addSubview(std::move(dot));

    // "Original" gets only the dot, never a controls button.
    if (number != 0) {
        auto controls = MyButton::initWithImage(Util::useDarkMode() ? m_kind.controlsDark : m_kind.controls);
        controls->setTypeOfButton(entryButtonType);
        controls->setTag(controlsButtonTag);
        // Added to the strip after the entries and centred on the marked one, so it lies over it
        // and takes its taps.
        controls->setCenter(entry->center());
        controls->setMethodToRunWhenReleased(&TexturePickerToolbar::controlsPressed, this);
        controls->setAlpha(0.0);
        ScreenOperations::fadeView(m_scroll->addSubview(std::move(controls)), 1.0);
    }

    const double w = width();
    const double content = m_scroll->contentSize().width();
    const double centre = entry->center().x();
    // Centres the entry where possible: with w 320 and content 1000, a centre at 950 overshoots
    // (950 + 160 > 1000), giving x = 680. A centre at 100 gives max(0, -60) = 0. The outer max
    // below catches content narrower than the view.
    const double x = centre + w / 2 > content ? content - w : std::max(0.0, centre - w / 2);
    m_scroll->setContentOffset({std::max(0.0, x), 0}, true);
}

void TexturePickerToolbar::showControls()
{
    LayerEngine& engine = LayerEngine::getInstance();
    (engine.*m_kind.setAsCurrentLayer)();
    const DarkroomLayerRef layer = engine.getCurrentWorkingLayer();
    // Only a layer of this kind has a strength to set here.
    if (!layer || layer->getLayerType() != m_kind.layerType)
        return;
    layer->enterEditMode();
    // Calls the kind's slider opener on the host, if there is one.
    if (m_parent)
        (m_parent.data()->*m_kind.showSlider)();
}

void TexturePickerToolbar::updateToolbarWithInitialImage()
{
    // Nothing to do over the camera (no thumbnail target) or without a host.
    if (!m_originalButton || !m_parent)
        return;
    const BitmapRef original = m_parent->getOriginalImage();
    if (!original)
        return;
    // The photograph may be the full-size picture: scaled off the main thread.
    const double scale = std::max(1.0, Util::getScreenScale());
    // Each call takes a new number; only the newest result is shown, so when two calls overlap the
    // first image is dropped.
    const int request = ++m_thumbnailRequest;
    QPointer<TexturePickerToolbar> self(this);
    Dispatch::async(WorkQueue::Library, [self, original, scale, request] {
        // At least the thumbnail's size in pixels: 83 x 73 at scale 2 asks for at least 166 x 146.
        BitmapRef small = imageByScalingProportionallyToMinimumSize(
            original, PixelSize {thumbnailWidth * scale, thumbnailHeight * scale});
        // QImage::copy gives the picture its own pixel data before it crosses threads.
        QImage picture = small ? WidgetImages::toQImage(small, scale).copy() : QImage();
        // With the ratio set, deviceIndependentSize later returns units rather than pixels.
        picture.setDevicePixelRatio(scale);
        Dispatch::main(self, [self, picture, request] {
            // Stale or empty pictures are discarded.
            if (self->m_thumbnailRequest == request && !picture.isNull())
                self->putThumbnail(picture);
        });
    });
}

void TexturePickerToolbar::putThumbnail(const QImage& picture)
{
    // One photograph at a time: a new one replaces the last.
    if (m_thumbnail)
        m_thumbnail->removeFromSuperview();
    const QSizeF size = picture.deviceIndependentSize();
    // Kept within the entry's picture, under the "Original" label.
    // (A cover-scaled landscape photograph is exactly the thumbnail's height.)
    auto frame = std::make_unique<View>(QRectF(0, 0, std::min(size.width(), thumbnailWidth),
                                               std::min(size.height(), thumbnailHeight)));
    // The frame's top sits 2 below the button's top.
    frame->setCenter({m_originalButton->width() / 2, frame->height() / 2 + 2});
    frame->setClipsToBounds(true);
    frame->setCornerRadius(4);
    frame->setUserInteractionEnabled(false);
    auto image = std::make_unique<ImageView>(QRectF(0, 0, size.width(), size.height()));
    image->setCenter(frame->bounds().center());
    image->setImage(picture);
    frame->addSubview(std::move(image));
    // Released because insertSubviewAbove takes a plain pointer.
    View* placed = frame.release();
    // Placed directly above the button's own image view, so the photograph covers that picture.
    m_originalButton->insertSubviewAbove(placed, m_originalButton->imageView());
    m_thumbnail = placed;
}

} // namespace halvane
