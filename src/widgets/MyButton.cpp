/*
 * An image button with an optional caption label, a background picture and a right-hand arrow. The
 * m_typeOfButton bit flags decide how a touch changes the selection and which picture is shown.
 * The factory functions load the normal and selected pictures by name, size the button to the
 * normal picture and set a tooltip from ButtonToolTips. touchesBegan shows the pressed picture
 * shrunk to 90% and, when a long-press action is set, starts a timer on AnimationClock.
 * touchesEnded or touchesCancelled stops that timer, fires the actions through fire and animates
 * the picture back to its full size.
 */
#include "widgets/MyButton.h"

#include "widgets/ButtonToolTips.h"

#include "platform/qt/QtDispatch.h"
#include "platform/views/AnimationClock.h"
#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

namespace halvane {

namespace {
// Point size is the pixel size divided by the device pixel ratio; for example, 88x88 pixels at
// ratio 2 give 44x44 points. A null image gives an empty size.
QSizeF pointSize(const QImage& image)
{
    if (image.isNull())
        return {};
    return QSizeF(image.size()) / image.devicePixelRatio();
}

QRectF centredRect(QSizeF size, QPointF center)
{
    QRectF r(QPointF(0, 0), size);
    r.moveCenter(center);
    return r;
}
} // namespace

MyButton::MyButton(const QRectF& frame)
    : View(frame)
{
    // The picture view starts with zero size at the centre. fitImageViewIfEmpty later gives it the
    // size of the first picture shown.
    m_image = addSubview(std::make_unique<ImageView>(centredRect({}, bounds().center())));
}

MyButton::~MyButton()
{
    cancelLongTimer();
}

// Creation -------------------------------------------------------------------

std::unique_ptr<MyButton> MyButton::initWithImage(const std::string& name)
{
    // The same picture is used for normal and selected, so selecting the button does not change
    // its look.
    return initWithNormalImage(name, name);
}

std::unique_ptr<MyButton> MyButton::initWithNormalImage(const std::string& normal, const std::string& selected)
{
    auto button = std::make_unique<MyButton>();
    button->setNormalImage(normal);
    button->setSelectedImage(selected);
    // The button takes the normal picture's size in points at the origin; the caller positions it.
    button->setFrame(QRectF(QPointF(0, 0), pointSize(button->m_normalImage)));
    button->m_image->setFrame(centredRect(pointSize(button->m_normalImage), button->bounds().center()));
    // The tooltip is looked up by the normal picture's name only.
    button->setToolTip(ButtonToolTips::forImage(normal));
    return button;
}

std::unique_ptr<MyButton> MyButton::initWithImage(const std::string& name, const QString& text)
{
    // The selected picture is found by adding "_selected" to the name, so "toolbar_crop" pairs
    // with "toolbar_crop_selected".
    auto button = initWithNormalImage(name, name + "_selected");
    button->setText(text);
    return button;
}

std::unique_ptr<MyButton> MyButton::initWithImageReadLater(const std::string& name, QSizeF size)
{
    // The size must be given here because the picture is not loaded yet. The picture view is sized
    // to it as well, so fitImageViewIfEmpty will not resize it when the picture arrives.
    auto button = std::make_unique<MyButton>(QRectF(QPointF(0, 0), size));
    button->m_normalImageName = name;
    button->setToolTip(ButtonToolTips::forImage(name));
    button->m_image->setFrame(centredRect(size, button->bounds().center()));
    Dispatch::async(
        WorkQueue::Library,
        [target = QPointer<MyButton>(button.get()), name] {
            // Runs on the Library queue at Prefetch priority. The later imageNamed calls on the
            // window's thread then read from the cache.
            WidgetImages::imageNamed(name);  // into the shared cache, off the window's thread
            Dispatch::main(target, [target, name] {
                // Normal and selected are the same picture here, as in initWithImage(name).
                target->setNormalImage(name);
                target->setSelectedImage(name);
            });
        },
        WorkPriority::Prefetch);
    return button;
}

std::unique_ptr<MyButton> MyButton::initWithRealImage(const QImage& image, const QString& text)
{
    auto button = std::make_unique<MyButton>(QRectF(QPointF(0, 0), pointSize(image)));
    button->m_normalImage = image;
    button->m_selectedImage = image;
    // show also applies the tint colour, if one has been set.
    button->show(image);
    button->m_image->setFrame(centredRect(pointSize(image), button->bounds().center()));
    button->setText(text);
    return button;
}

// Images ---------------------------------------------------------------------

void MyButton::show(const QImage& picture)
{
    m_image->setImage(picture);
    // With an invalid tint colour, which is the default, the picture is shown as it is. A valid
    // colour marks the picture as a template and tints it with that colour.
    if (m_tintColor.isValid()) {
        m_image->setTemplate(true);
        m_image->setTintColor(m_tintColor);
    } else {
        m_image->setTemplate(false);
    }
}

QSizeF MyButton::shownImageSize() const
{
    // This is whichever picture is on screen, normal or selected. The shrink and restore
    // animations use it as their full size.
    return pointSize(m_image->image());
}

void MyButton::fitImageViewIfEmpty()
{
    // A picture view of no size takes its first picture's size.
    if (m_image->bounds().isEmpty())
        m_image->setFrame(centredRect(shownImageSize(), bounds().center()));
}

void MyButton::setNormalImage(const std::string& name)
{
    m_normalImageName = name;
    m_normalImage = WidgetImages::imageNamed(name);
    // NeverSelected keeps the selected picture equal to the normal one, so any swap shows the same
    // picture.
    if (m_typeOfButton & NeverSelected)
        m_selectedImage = m_normalImage;
    // A selected button that can be selected keeps showing its selected picture until it is
    // deselected.
    if (!m_selected || (m_typeOfButton & NeverSelected))
        show(m_normalImage);
    fitImageViewIfEmpty();
}

void MyButton::setSelectedImage(const std::string& name)
{
    m_selectedImage = WidgetImages::imageNamed(name);
    if (m_selected)
        show(m_selectedImage);
    fitImageViewIfEmpty();
}

void MyButton::changeNormalImage(const std::string& normal, const std::string& selected)
{
    m_normalImageName = normal;
    m_normalImage = WidgetImages::imageNamed(normal);
    m_selectedImage = WidgetImages::imageNamed(selected);
    // Unlike setNormalImage, this ignores NeverSelected and shows whichever picture matches the
    // current state.
    show(m_selected ? m_selectedImage : m_normalImage);
    fitImageViewIfEmpty();
}

void MyButton::setNormalImage(const std::string& name, const QString& text)
{
    setNormalImage(name);
    QPointer<Label> label = ensureLabel();
    // The caption fades out over one second, takes the new text, then fades back in over half a
    // second. The label is held through a QPointer because setFont or removeFromSuperview can
    // remove it before the fade finishes.
    View::animate(1.0, [&] { label->setAlpha(0.0); },
        [label, text](bool) {
            if (!label)
                return;
            label->setText(text);
            View::animate(0.5, [&] { label->setAlpha(1.0); });
        });
}

void MyButton::setBackgroundImage(const std::string& name)
{
    const QImage picture = WidgetImages::imageNamed(name);
    // The background view is created once, below the picture view; later calls only swap its
    // picture.
    if (!m_backgroundImage) {
        m_backgroundImage = new ImageView();
        insertSubviewBelow(m_backgroundImage, m_image);
    }
    m_backgroundImage->setImage(picture);
    m_backgroundImage->setBounds(QRectF(QPointF(0, 0), pointSize(picture)));
    // The button is resized to the background picture, keeping its top-left corner.
    setFrame(QRectF(frame().topLeft(), pointSize(picture)));
    centreImageViews();
}

void MyButton::changeArrowImageToImage(const std::string& name)
{
    const QImage picture = WidgetImages::imageNamed(name);
    if (!m_arrowImage)
        m_arrowImage = addSubview(std::make_unique<ImageView>());
    m_arrowImage->setImage(picture);
    m_arrowImage->setBounds(QRectF(QPointF(0, 0), pointSize(picture)));
    placeArrow();
}

void MyButton::setTintColor(const QColor& color)
{
    m_tintColor = color;
    // Reapplies the tint to the picture already on screen, so the new colour shows without a
    // change of state.
    show(m_image->image());
}

void MyButton::centreImageViews()
{
    if (m_image)
        m_image->setCenter(bounds().center());
    if (m_backgroundImage)
        m_backgroundImage->setCenter(bounds().center());
}

void MyButton::placeArrow()
{
    if (m_arrowImage)
        m_arrowImage->setCenter(QPointF(bounds().left() + width() - m_arrowImage->width() / 2, bounds().center().y()));
}

void MyButton::boundsChanged(const QRectF& old)
{
    View::boundsChanged(old);
    // Keeps the pictures centred and the arrow at the right edge after any change of size, such as
    // the one made by setBackgroundImage.
    centreImageViews();
    placeArrow();
}

// Text -----------------------------------------------------------------------

Label* MyButton::makeLabel(const QFont& font, const QColor& color, Qt::Alignment alignment)
{
    // The label covers the whole button and has a transparent background; its alignment places the
    // text inside it.
    auto* label = addSubview(std::make_unique<Label>(bounds()));
    label->setFont(font);
    label->setTextColor(color);
    label->setAlignment(alignment);
    label->setBackgroundColor(Qt::transparent);
    return label;
}

Label* MyButton::ensureLabel()
{
    if (!m_label) {
        // The caption sits low in the button, under its picture.
        m_label = makeLabel(WidgetStyle::fontWithName("HelveticaNeue-Medium", 8), Qt::white, Qt::AlignCenter);
        // For example, a 60-point-high button puts the label's centre at y = 50.
        m_label->setCenter(QPointF(width() / 2, height() - 10));
    }
    return m_label;
}

void MyButton::setText(const QString& text)
{
    ensureLabel()->setText(text);
}

QString MyButton::getText() const
{
    return m_label ? m_label->text() : QString();
}

void MyButton::setFont(const QFont& font, const QString& text)
{
    // A new label each time; the old one would otherwise stay on screen under it.
    if (m_label)
        m_label->removeFromSuperview();
    // This label is left-aligned and almost white, unlike the centred white caption made by
    // ensureLabel.
    m_label = makeLabel(font, WidgetStyle::almostWhite(), Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setCenter(bounds().center());
    m_label->setText(text);
}

void MyButton::setFont(const FontDescription& font, const QString& text)
{
    setFont(WidgetStyle::font(font), text);
}

void MyButton::setFont(const QFont& font)
{
    // An existing label only changes its font and keeps its text, colour and position.
    if (!m_label)
        setFont(font, QString());
    else
        m_label->setFont(font);
}

void MyButton::setFont(const FontDescription& font)
{
    setFont(WidgetStyle::font(font));
}

void MyButton::setTextColor(const QColor& color)
{
    ensureLabel()->setTextColor(color);
}

void MyButton::setAttributeText(const QString& html)
{
    ensureLabel()->setAttributedText(html);
}

void MyButton::setTextAlignment(Qt::Alignment alignment)
{
    ensureLabel()->setAlignment(alignment);
}

void MyButton::setTextPosition(QPointF center)
{
    ensureLabel()->setCenter(center);
}

void MyButton::useOnlyTextAsButton(const QString& text)
{
    if (!m_label) {
        // With no label yet, a 16-point centred one is made. An existing label keeps its font and
        // position and only gets the new text.
        m_label = makeLabel(WidgetStyle::fontWithName("HelveticaNeue-Medium", 16), Qt::white, Qt::AlignCenter);
        m_label->setCenter(bounds().center());
    }
    m_label->setText(text);
}

void MyButton::transformText(double angle, double duration)
{
    // Without a label, there is nothing to rotate.
    if (!m_label)
        return;
    Label* label = m_label;
    // The rotation replaces any earlier one rather than adding to it.
    View::animate(duration, [&] { label->setViewTransform(ViewTransform::rotated(angle)); });
}

// State ----------------------------------------------------------------------

void MyButton::setTypeOfButton(int type)
{
    m_typeOfButton = type;
    // ShowsArrow adds the "toolbar_right" arrow unless an arrow already exists. Clearing the flag
    // removes whichever arrow is there.
    if (type & ShowsArrow) {
        if (!m_arrowImage)
            changeArrowImageToImage("toolbar_right");
    } else if (m_arrowImage) {
        m_arrowImage->removeFromSuperview();
        m_arrowImage = nullptr;
    }
}

void MyButton::setSelected(bool selected)
{
    // Ignored while the button is disabled or NeverSelected. Code inside the button calls
    // applySelection to get past this check.
    if (m_disabled || (m_typeOfButton & NeverSelected))
        return;
    applySelection(selected);
}

void MyButton::applySelection(bool selected)
{
    m_selected = selected;
    // With SelectedBackground, m_selectedColor is painted while the button is selected and
    // transparent is painted otherwise.
    if (m_typeOfButton & SelectedBackground)
        setBackgroundColor(selected ? m_selectedColor : QColor(Qt::transparent));
    if (!(m_typeOfButton & NoImageSwap))
        show(selected ? m_selectedImage : m_normalImage);
}

void MyButton::setSelectedBackgroundColor(const QColor& color)
{
    m_selectedColor = color;
    if ((m_typeOfButton & SelectedBackground) && m_selected)
        setBackgroundColor(color);
}

void MyButton::setDisabled(bool disabled)
{
    setDisabledWithoutAlteringGrahics(disabled);
    // Only the picture is dimmed, to an alpha of 0.2; the caption and background keep their look.
    m_image->setAlpha(disabled ? 0.2 : 1.0);
}

void MyButton::setDisabledWithoutAlteringGrahics(bool disabled)
{
    m_disabled = disabled;
    // A long press pending from before must not fire on a disabled button.
    if (disabled)
        cancelLongTimer();
}

// Actions --------------------------------------------------------------------

void MyButton::setMethodToRunWhenPressed(Action action, WeakReceiver receiver)
{
    m_pressed = std::move(action);
    m_receiver = std::move(receiver);
}

void MyButton::setMethodToRunWhenReleased(Action action, WeakReceiver receiver)
{
    m_released = std::move(action);
    // All three actions share one receiver, so the receiver passed last applies to every action.
    m_receiver = std::move(receiver);
}

void MyButton::setMethodToRunWhenLongPressed(Action action, WeakReceiver receiver)
{
    m_longPressed = std::move(action);
    m_receiver = std::move(receiver);
}

void MyButton::fire(const Action& action)
{
    // Nothing runs when the action is empty or its receiver is gone.
    if (!action || !m_receiver.isAlive())
        return;
    // A copy: the action may replace the button's actions while it runs.
    Action run = action;
    run(this);
}

// Animation and removal ------------------------------------------------------

void MyButton::animateToSize(QSizeF size)
{
    // There is no shrink while the button is disabled or has NoShrink or NoImageSwap set.
    if (m_disabled || (m_typeOfButton & (NoShrink | NoImageSwap)))
        return;
    ImageView* image = m_image;
    const QRectF target = centredRect(size, bounds().center());
    View::animate(shrinkSeconds, [&] { image->setFrame(target); });
}

void MyButton::removeFromSuperview()
{
    cancelLongTimer();
    m_normalImage = QImage();
    m_selectedImage = QImage();
    m_image->setImage(QImage());
    if (m_label) {
        m_label->removeFromSuperview();
        m_label = nullptr;
    }
    View::removeFromSuperview();
}

// Touches --------------------------------------------------------------------

void MyButton::cancelLongTimer()
{
    // Bumping the generation makes any callback already queued do nothing, even one on a clock
    // that cannot be cancelled here.
    ++m_longTimerGeneration;
    // The timer is cancelled only if its clock is still the current one.
    if (m_longTimerId && m_longTimerClock == &AnimationClock::current())
        m_longTimerClock->cancel(m_longTimerId);
    m_longTimerId = 0;
    m_longTimerClock = nullptr;
}

void MyButton::activate()
{
    const QPointF at = mapToScene(bounds().center());
    const double now = AnimationClock::current().now();
    // A press and release at the same instant at the button's centre, in scene coordinates.
    // touchesEnded cancels the long-press timer before it can fire.
    const Touch touch {0, at, at, at, now, now, now, Qt::LeftButton, Qt::NoModifier};
    touchesBegan(touch);
    touchesEnded(touch);
}

void MyButton::longPressed()
{
    // Tells touchesEnded that the long press has used up this touch.
    m_allowPressWhenHavingLongPress = false;
    cancelLongTimer();
    fire(m_longPressed);
}

void MyButton::restoreLook()
{
    if (!(m_typeOfButton & NoImageSwap))
        show(m_selected ? m_selectedImage : m_normalImage);
    animateToSize(shownImageSize());
}

void MyButton::touchesBegan(const Touch&)
{
    if (m_disabled)
        return;
    QPointer<MyButton> self(this);
    m_allowPressWhenHavingLongPress = true;
    if (m_longPressed) {
        cancelLongTimer();
        AnimationClock& clock = AnimationClock::current();
        const int generation = m_longTimerGeneration;
        m_longTimerClock = &clock;
        // The callback checks that the button still exists and the generation is unchanged, then
        // clears the timer fields before running the long press.
        m_longTimerId = clock.after(longPressSeconds, [self, generation] {
            if (!self || self->m_longTimerGeneration != generation)
                return;
            self->m_longTimerId = 0;
            self->m_longTimerClock = nullptr;
            self->longPressed();
        });
    }
    // Records whether the button was selected, so a release outside can restore that state.
    m_stateIsNormalBeforeMoving = m_selected;

    if ((m_typeOfButton & PushButton) && m_pressed) {
        // A push button fires on touch down. The action may delete or disable the button, hence
        // the check straight after.
        fire(m_pressed);
        if (!self || m_disabled)
            return;
    }

    // The pressed look is the selected picture, unless the button is already selected and not
    // StaySelected.
    if (!m_selected || (m_typeOfButton & StaySelected)) {
        if (m_typeOfButton & NoImageSwap)
            return;
        show(m_selectedImage);
    } else {
        // A selected button shows its normal picture only as a toggle that swaps pictures.
        if ((m_typeOfButton & (Toggle | NoImageSwap)) != Toggle)
            return;
        show(m_normalImage);
    }
    // The picture shrinks to 90% of its size; for example, 44x44 becomes 39.6x39.6.
    animateToSize(shownImageSize() * 0.9);
}

void MyButton::touchesEnded(const Touch& touch)
{
    if (m_disabled)
        return;
    // Taken off the screen while held: the touch no longer counts.
    if (!window()) {
        touchesCancelled(touch);
        return;
    }
    cancelLongTimer();
    if (!m_allowPressWhenHavingLongPress) {
        // The long press was the action; only the pressed look goes.
        restoreLook();
        return;
    }
    QPointer<MyButton> self(this);
    const int type = m_typeOfButton;

    if (m_selected) {
        // A selected button that is neither Toggle nor StaySelected changed nothing on touch down,
        // so there is nothing to undo here.
        if (!(type & (Toggle | StaySelected)))
            return;
        // Toggle deselects the button. StaySelected alone stays selected but still fires the
        // release action.
        if (type & Toggle)
            setSelected(false);
        fire(m_released);
        if (self)
            animateToSize(shownImageSize());
        return;
    }

    // The touch location is taken in the button's own coordinates.
    const bool inside = pointInside(touch.location(this));
    if (type & PushButton) {
        // A push button never stays selected, and its release action fires whether the touch ends
        // inside or outside.
        applySelection(false);
        fire(m_released);
    } else if (inside) {
        setSelected(true);
        // A button that can never be selected goes back to its normal picture.
        if (!m_selected && !(type & NoImageSwap))
            show(m_normalImage);
        fire(m_released);
    } else {
        // Released outside: back to the state before the touch, no action.
        setSelected(m_stateIsNormalBeforeMoving);
        if (!m_selected && !(type & NoImageSwap))
            show(m_normalImage);
    }
    // The release action may have destroyed the button, hence the self check before animating.
    if (self && !(type & NoImageSwap))
        animateToSize(shownImageSize());
}

void MyButton::touchesCancelled(const Touch&)
{
    // A scroll took the touch over: nothing fires and the pressed look goes.
    cancelLongTimer();
    // A disabled button did not change its look on touch down, so it has nothing to restore.
    if (!m_disabled)
        restoreLook();
}

} // namespace halvane
