#pragma once

#include "foundation/Util.h"
#include "platform/views/View.h"
#include "widgets/WeakReceiver.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace halvane {

class AnimationClock;
class ImageView;
class Label;

// The program's button: an image (and optionally a text) with press,
// release and long-press actions and behaviour chosen by bit flags.
//
// Actions run with the button as their argument, and only while the
// receiver given with the last action (theReceiver) still lives: a screen
// passes itself and its method, and a button that outlives its screen does
// nothing.
class MyButton : public View {
    Q_OBJECT
public:
    using Action = std::function<void(MyButton*)>;

    // typeOfButton flags; they combine.
    enum : int {
        NeverSelected = 0x002,
        PushButton = 0x008,
        NoShrink = 0x010,
        Toggle = 0x020,
        StaySelected = 0x040,
        NoImageSwap = 0x080,
        SelectedBackground = 0x100,
        ShowsArrow = 0x200,
    };
    static constexpr double longPressSeconds = 0.7;
    static constexpr double shrinkSeconds = 0.2;

    explicit MyButton(const QRectF& frame = {});
    ~MyButton() override;

    // The button sized to the picture, both states showing it.
    static std::unique_ptr<MyButton> initWithImage(const std::string& name);
    // The button sized to the normal picture.
    static std::unique_ptr<MyButton> initWithNormalImage(const std::string& normal, const std::string& selected);
    // Selected picture "<name>_selected"; then setText.
    static std::unique_ptr<MyButton> initWithImage(const std::string& name, const QString& text);
    // A button of the given size whose picture (both states) is read on the
    // library queue and shown when it comes: for long rows of pictures that
    // are not yet in sight.
    static std::unique_ptr<MyButton> initWithImageReadLater(const std::string& name, QSizeF size);
    // A picture made by the program, for both states; then setText.
    static std::unique_ptr<MyButton> initWithRealImage(const QImage& image, const QString& text);

    // ---- images ----
    void setNormalImage(const std::string& name);
    void setSelectedImage(const std::string& name);
    void changeNormalImage(const std::string& normal, const std::string& selected);
    // Sets the normal picture and fades the text over to the new one.
    void setNormalImage(const std::string& name, const QString& text);
    // The button takes the background picture's size; both pictures are centred.
    void setBackgroundImage(const std::string& name);
    void changeArrowImageToImage(const std::string& name);
    // Pictures are drawn as templates in this colour; an invalid colour
    // draws them as they are.
    void setTintColor(const QColor& color);
    QColor tintColor() const { return m_tintColor; }
    std::string getNormalImageName() const { return m_normalImageName; }
    QImage normalImage() const { return m_normalImage; }
    QImage selectedImage() const { return m_selectedImage; }
    // The view showing the normal or selected picture.
    ImageView* imageView() const { return m_image; }
    ImageView* backgroundImageView() const { return m_backgroundImage; }
    ImageView* arrowImageView() const { return m_arrowImage; }

    // ---- text ----
    void setText(const QString& text);
    QString getText() const;
    // Always a new label, over the whole button, left-aligned, almost white.
    void setFont(const QFont& font, const QString& text);
    void setFont(const FontDescription& font, const QString& text);
    void setFont(const QFont& font);
    void setFont(const FontDescription& font);
    void setTextColor(const QColor& color);
    void setAttributeText(const QString& html);
    void setTextAlignment(Qt::Alignment alignment);
    // Where the label's centre sits, in the button.
    void setTextPosition(QPointF center);
    // The text alone is the button: centred, 16 points.
    void useOnlyTextAsButton(const QString& text);
    // Turns the text by the angle (radians, clockwise) over the duration.
    void transformText(double angle, double duration);
    Label* label() const { return m_label; }

    // ---- state ----
    void setTypeOfButton(int type);
    int getTypeOfButton() const { return m_typeOfButton; }
    void setSelected(bool selected);
    bool getSelected() const { return m_selected; }
    void setSelectedBackgroundColor(const QColor& color);
    QColor selectedBackgroundColor() const { return m_selectedColor; }
    void setDisabled(bool disabled);
    // Only the flag: touches are ignored, nothing changes on screen.
    void setDisabledWithoutAlteringGrahics(bool disabled);
    bool isDisabled() const { return m_disabled; }
    void setMetaData(const std::string& metaData) { m_metaData = metaData; }
    std::string getMetaData() const { return m_metaData; }

    // ---- actions (each also replaces theReceiver) ----
    void setMethodToRunWhenPressed(Action action, WeakReceiver receiver);
    void setMethodToRunWhenReleased(Action action, WeakReceiver receiver);
    void setMethodToRunWhenLongPressed(Action action, WeakReceiver receiver);
    template<class R>
    void setMethodToRunWhenPressed(void (R::*method)(MyButton*), R* receiver)
    {
        setMethodToRunWhenPressed(bind(method, receiver), receiver);
    }
    template<class R>
    void setMethodToRunWhenReleased(void (R::*method)(MyButton*), R* receiver)
    {
        setMethodToRunWhenReleased(bind(method, receiver), receiver);
    }
    template<class R>
    void setMethodToRunWhenLongPressed(void (R::*method)(MyButton*), R* receiver)
    {
        setMethodToRunWhenLongPressed(bind(method, receiver), receiver);
    }
    const WeakReceiver& theReceiver() const { return m_receiver; }
    void setTheReceiver(WeakReceiver receiver) { m_receiver = std::move(receiver); }

    // ---- other ----
    // The picture's frame becomes the size over 0.2 s, centred in the button.
    void animateToSize(QSizeF size);
    // Drops the pictures and the label before leaving the superview.
    void removeFromSuperview();
    // The long-press timer's end: fires the long-press action.
    void longPressed();
    // What a tap on it does (the keyboard's Enter on a marked button).
    void activate();
    bool hasPendingLongPress() const { return m_longTimerId != 0; }

    void touchesBegan(const Touch& touch) override;
    void touchesEnded(const Touch& touch) override;
    void touchesCancelled(const Touch& touch) override;

protected:
    void boundsChanged(const QRectF& old) override;

private:
    template<class R>
    static Action bind(void (R::*method)(MyButton*), R* receiver)
    {
        // Each bound method checks its own receiver too: theReceiver is only
        // the one given last.
        return [target = QPointer<R>(receiver), method](MyButton* button) {
            if (target)
                (target.data()->*method)(button);
        };
    }
    void fire(const Action& action);
    void show(const QImage& picture);
    QSizeF shownImageSize() const;
    void fitImageViewIfEmpty();
    void centreImageViews();
    void placeArrow();
    void applySelection(bool selected);
    void cancelLongTimer();
    // Shows the picture of the current selection state at its own size.
    void restoreLook();
    Label* ensureLabel();
    Label* makeLabel(const QFont& font, const QColor& color, Qt::Alignment alignment);

    ImageView* m_image = nullptr;
    ImageView* m_backgroundImage = nullptr;
    ImageView* m_arrowImage = nullptr;
    Label* m_label = nullptr;
    QImage m_normalImage;
    QImage m_selectedImage;
    std::string m_normalImageName;
    QColor m_tintColor;
    QColor m_selectedColor;
    int m_typeOfButton = PushButton;
    bool m_selected = false;
    bool m_disabled = false;
    bool m_stateIsNormalBeforeMoving = false;
    bool m_allowPressWhenHavingLongPress = true;
    int m_longTimerId = 0;
    int m_longTimerGeneration = 0;
    AnimationClock* m_longTimerClock = nullptr;
    Action m_pressed;
    Action m_released;
    Action m_longPressed;
    WeakReceiver m_receiver;
    std::string m_metaData;
};

} // namespace halvane
