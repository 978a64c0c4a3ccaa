/*
 * Builds the crop tool's strip of aspect choices and its delete button, and maps crop types to
 * labels and ratios through one fixed table. Each choice button's tag is its row in that table.
 * Pressing a choice moves the dot under it and posts "changeCropSize" with the tag. setCropType
 * marks a choice the same way without posting, and scrolls the strip toward it. The "Original"
 * choice has no picture: an outlined view under it takes the full negative's proportions. The
 * delete button forwards to the parent toolbar, which is held through a QPointer and skipped once
 * it is gone.
 */
#include "darkroom/CropToolbar.h"
#include "foundation/NotificationNames.h"

#include "darkroom/DarkroomToolbarView.h"
#include "darkroom/FilmToolbar.h"
#include "foundation/Util.h"
#include "layers/LayerEngine.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/views/Label.h"
#include "widgets/CircleView.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

#include <algorithm>
#include <array>

namespace halvane {

namespace {


// One row per crop type, where the index is the type number. The label goes through localized()
// only when localisable is true.
struct CropChoice {
    const char* label; // localisable
    bool localisable;
    double ratio; // width / height; 0 for none
};

// The row order is the contract: the index is the button tag, the crop type, and the N in
// "crop_icon_N" for N ≥ 1. The two "Gold" rows differ in ratio: 8 is portrait (0.618) and 14 is
// landscape (about 1.618).
constexpr std::array<CropChoice, CropToolbar::typeCount> kChoices {{
    {"Original", true, 0.0},
    {"Freeform", true, 0.0},
    {"1:1", false, 1.0},
    {"2:3", false, 2.0 / 3.0},
    {"3:4", false, 3.0 / 4.0},
    {"4:5", false, 4.0 / 5.0},
    {"5:7", false, 5.0 / 7.0},
    {"9:16", false, 9.0 / 16.0},
    {"Gold", true, 0.618 / 1.0},
    {"3:2", false, 3.0 / 2.0},
    {"4:3", false, 4.0 / 3.0},
    {"5:4", false, 5.0 / 4.0},
    {"7:5", false, 7.0 / 5.0},
    {"16:9", false, 16.0 / 9.0},
    {"Gold", true, 1.0 / 0.618},
}};

// A picture that cannot be loaded counts as 60 × 60 points, so the layout still gets a size.
QSizeF pointSize(const QImage& image)
{
    return image.isNull() ? QSizeF(60, 60) : image.deviceIndependentSize();
}

} // namespace

int CropToolbar::getToolbarHeight()
{
    // For example, a 60-point-high icon gives a 80-point bar.
    return int(pointSize(WidgetImages::imageNamed("crop_icon_1")).height() + 20);
}

QString CropToolbar::getTextForCropType(int type)
{
    // Out-of-range types get an empty string instead of a read past the table.
    if (type < 0 || type >= typeCount)
        return {};
    const CropChoice& choice = kChoices[size_t(type)];
    // Words like "Original" are translated, while ratio labels such as "3:2" are shown exactly as
    // written.
    return QString::fromStdString(choice.localisable ? localized(choice.label) : std::string(choice.label));
}

double CropToolbar::ratioForCropType(int type)
{
    if (type < 0 || type >= typeCount)
        return 0.0;
    return kChoices[size_t(type)].ratio;
}

CropToolbar::CropToolbar(const QRectF& frame)
    : View(frame)
{
    // Kept for updateOriginalOutline, which sizes the outline inside half this size.
    m_icon = pointSize(WidgetImages::imageNamed("crop_icon_1"));
    const double W = width();
    const double iw = m_icon.width();
    const double ih = m_icon.height();

    // The pale panel is used only in light mode, and it ignores touches so they reach the buttons.
    // In dark mode m_panel stays null, which resized() checks for.
    if (!Util::useDarkMode()) {
        auto panel = std::make_unique<View>(QRectF(5, 0, W - 10, ih + 15));
        panel->setBackgroundColor(WidgetStyle::almostWhite());
        WidgetStyle::applyLightPanelLook(*panel);
        panel->setUserInteractionEnabled(false);
        m_panel = addSubview(std::move(panel));
    }

    // The strip stops 45 points short of the right edge to leave room for the delete button, which
    // is centred at W − 22.5.
    auto scroll = std::make_unique<FilmStripScrollView>(QRectF(5, 0, W - 45 - 10, ih + 20));
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    m_scroll = addSubview(std::move(scroll));

    // Set-up shared by every choice: the tag is the type, the caption is centred along the
    // button's bottom edge, and releasing the button calls choicePressed.
    auto captionChoice = [this](MyButton* choice, int type) {
        choice->setTag(type);
        choice->setTintColor(WidgetStyle::almostBlack());
        choice->setText(getTextForCropType(type));
        choice->setTextColor(WidgetStyle::almostBlack());
        choice->setTextPosition({choice->width() / 2, choice->height()});
        choice->setMethodToRunWhenReleased(&CropToolbar::choicePressed, this);
    };

    // Choice 0: an outline of the photograph's proportions, under a button
    // without a picture.
    const QPointF first(iw / 2, ih / 2 - 5);
    // Starts at half the icon size, centred where choice 0 will sit, then updateOriginalOutline
    // reshapes it to the photograph's proportions.
    auto outline = std::make_unique<View>(QRectF(0, 0, iw / 2, ih / 2));
    outline->setBorderColor(WidgetStyle::almostBlack());
    outline->setBorderWidth(1);
    outline->setUserInteractionEnabled(false);
    outline->setCenter(first);
    m_outline = m_scroll->addSubview(std::move(outline));
    updateOriginalOutline();

    // Choice 0 is a pictureless button the size of an icon, placed over the outline so touches on
    // the outline still press it.
    auto original = std::make_unique<MyButton>(QRectF(0, 0, iw, ih));
    original->setCenter(first);
    captionChoice(original.get(), 0);
    // right tracks the right edge of the last choice placed, and each later choice starts exactly
    // there.
    double right = m_scroll->addSubview(std::move(original))->frame().right();

    for (int type = 1; type < typeCount; ++type) {
        auto choice = MyButton::initWithImage("crop_icon_" + std::to_string(type));
        // The x centre puts the button's left edge on `right`, so choices sit edge to edge. The y
        // is lifted 5 points, the same as choice 0.
        choice->setCenter({right + choice->width() / 2, choice->height() / 2 - 5});
        captionChoice(choice.get(), type);
        choice->setToolTip(getTextForCropType(type));
        right += m_scroll->addSubview(std::move(choice))->width();
    }
    // The content width is the right edge of the last choice, so the strip scrolls sideways over
    // all 15 choices.
    m_scroll->setContentSize({right, 22.5});

    auto remove = MyButton::initWithImage("toolbar_delete_icon");
    remove->setTintColor(WidgetStyle::almostBlack());
    remove->setCenter({W - 22.5, ih / 2 - 5});
    remove->setMethodToRunWhenReleased(&CropToolbar::deletePressed, this);
    m_deleteButton = addSubview(std::move(remove));
}

// Only horizontal placement follows the new width; heights and y positions stay as they were
// built.
void CropToolbar::resized(QSizeF)
{
    const double W = width();
    if (m_panel)
        m_panel->setFrame(QRectF(5, 0, W - 10, m_panel->height()));
    m_scroll->setFrame(QRectF(5, 0, W - 45 - 10, m_scroll->height()));
    m_deleteButton->setCenter({W - 22.5, m_deleteButton->center().y()});
}

void CropToolbar::updateOriginalOutline()
{
    const CIImageRef full = LayerEngine::getInstance().getFullNegative();
    Util::Size size {m_icon.width() / 2, m_icon.height() / 2};
    // With no photograph, or an empty extent, the outline stays the half-icon box. Otherwise the
    // negative's width and height are fitted into that box.
    if (full && full->extent().width > 0 && full->extent().height > 0)
        size = Util::getSizeThatFitsInCGSize({full->extent().width, full->extent().height}, size);
    // The centre is saved before setBounds and restored after it, so the outline stays under
    // choice 0's caption.
    const QPointF centre = m_outline->center();
    m_outline->setBounds(QRectF(0, 0, size.width, size.height));
    m_outline->setCenter(centre);
}

DarkroomToolbarView* CropToolbar::getParent() const
{
    return m_parent.data();
}

void CropToolbar::setParent(DarkroomToolbarView* parent)
{
    m_parent = parent;
}

MyButton* CropToolbar::choiceWithTag(int type) const
{
    // Only MyButton subviews are checked, so the outline and the dot are skipped. Returns null
    // when no tag matches.
    for (View* view : m_scroll->subviews())
        if (auto* button = qobject_cast<MyButton*>(view); button && button->tag() == type)
            return button;
    return nullptr;
}

int CropToolbar::markedType() const
{
    if (!m_dot)
        return -1;
    // The dot is placed at its button's centre x (see addDotUnder), so a button within half a
    // point of the dot's centre is the marked one.
    for (View* view : m_scroll->subviews())
        if (auto* button = qobject_cast<MyButton*>(view);
            button && std::abs(button->center().x() - m_dot->center().x()) < 0.5)
            return button->tag();
    return -1;
}

void CropToolbar::removeTinyPlutt()
{
    // Removes the first CircleView only. This is enough because every addDotUnder call in this
    // file is preceded by this removal.
    for (View* view : m_scroll->subviews())
        if (qobject_cast<CircleView*>(view)) {
            view->removeFromSuperview();
            break;
        }
    m_dot = nullptr;
}

void CropToolbar::addDotUnder(const MyButton* choice)
{
    auto dot = std::make_unique<CircleView>(QRectF(0, 0, 8, 8));
    dot->setColor(WidgetStyle::almostBlack());
    // Placed 14 points below the button's bottom edge, beneath the caption.
    dot->setCenter({choice->center().x(), choice->frame().bottom() + 14});
    dot->setUserInteractionEnabled(false);
    m_dot = m_scroll->addSubview(std::move(dot));
}

void CropToolbar::setCropType(int type)
{
    // The photograph may have changed since the strip was made.
    updateOriginalOutline();
    removeTinyPlutt();
    MyButton* choice = choiceWithTag(type);
    // For an unknown type the old dot is still removed, and no new dot is added.
    if (!choice)
        return;
    addDotUnder(choice);
    const double barWidth = m_scroll->width();
    const double content = m_scroll->contentSize().width();
    const double centre = choice->center().x();
    // Centres the choice where possible. With a 300-point bar and 1000 points of content: a centre
    // at 900 gives 900 + 150 > 1000, so x = 700 (the end). A centre at 100 gives max(0, −50) = 0.
    // A centre at 500 gives 350.
    const double x = centre + barWidth / 2 > content ? content - barWidth : std::max(0.0, centre - barWidth / 2);
    // The outer max covers content narrower than the bar, where content − barWidth is negative.
    // The scroll is not animated.
    m_scroll->setContentOffset({std::max(0.0, x), 0}, false);
}

void CropToolbar::buttonPressed(MyButton* choice)
{
    if (!choice)
        return;
    removeTinyPlutt();
    addDotUnder(choice);
    // The dot moves first, then listeners of changeCropSize receive the tag as the crop type.
    NotificationCenter::defaultCenter().post(notification::changeCropSize, choice->tag());
}

void CropToolbar::deleteButtonPressed()
{
    // Does nothing once the parent toolbar is gone.
    if (m_parent)
        m_parent->deleteCurrentLayer();
}

} // namespace halvane
