#pragma once

#include "platform/views/View.h"

#include <QPointer>

#include <functional>
#include <string>

namespace halvane {

class DarkroomToolbarView;
class LayerEngine;
class MyButton;
class ScrollView;

// A sideways strip of texture thumbnails (light leaks, dust, bokeh) with
// "Original" first. A tap lays that texture over the photograph at once; a
// dot marks the texture in use and a controls button over it opens its
// strength slider. The three pickers differ only in what Kind says.
//
// Entries are MyButtons in the strip whose tag is the texture number (0 for
// "Original"); the controls button carries the tag 45678.
class TexturePickerToolbar : public View {
    Q_OBJECT
public:
    struct Kind {
        int layerType;                // the texture layer it makes; its number
                                      // of textures is the registry's
        const char* thumbnailFormat;  // "%d" is the texture number
        const char* labelBackground;  // the band behind the labels
        const char* name;             // localisable
        const char* controls;         // controls button, light mode
        const char* controlsDark;     // and dark mode
        void (LayerEngine::*setAsCurrentLayer)();
        void (DarkroomToolbarView::*showSlider)();
    };
    static constexpr int originalTag = 0;
    static constexpr int controlsButtonTag = 45678;
    static constexpr int entryButtonType = 24;
    static constexpr double controlsFadeSeconds = 0.25;
    static constexpr double thumbnailWidth = 83;
    static constexpr double thumbnailHeight = 73;

    ~TexturePickerToolbar() override;

    // Whether the darkroom lies over the live camera; the shell answers it
    // (the camera screen is above this library). False until told.
    static void setCameraVisibleQuery(std::function<bool()> query);
    static bool isCameraViewControllerVisible();

    // The thumbnail's height + 20.
    static int heightForThumbnail(const char* thumbnailFormat);

    // Step 1 of a pick: the texture of the entry goes into the photograph.
    void pickEntry(MyButton* entry);
    // The dot (and controls button) on the texture in use, scrolled into view.
    void markActive();
    // The controls button: the texture's slider opens.
    void showControls();
    // The photograph on "Original" (made off the main thread from the host's
    // original picture; it arrives a moment later).
    void updateToolbarWithInitialImage();

    DarkroomToolbarView* getParent() const;
    void setParent(DarkroomToolbarView* parent);

    // ---- parts, for the host and tests ----
    ScrollView* strip() const { return m_scroll; }
    MyButton* originalButton() const { return m_originalButton; }
    MyButton* entryWithTag(int tag) const;
    int entryCount() const;
    // The tag of the entry carrying the dot, or -1.
    int markedTag() const;
    MyButton* controlsButton() const;
    // The texture number in use: that of the last visible layer of the kind.
    int numberInUse() const;
    // The photograph's thumbnail on "Original", once it has arrived.
    View* originalThumbnail() const { return m_thumbnail; }
    const Kind& kind() const { return m_kind; }

protected:
    TexturePickerToolbar(const QRectF& frame, const Kind& kind);

private:
    // The kind's number of textures, from the registry.
    int textureCount() const;
    void entryPressed(MyButton* button) { pickEntry(button); }
    void controlsPressed(MyButton*) { showControls(); }
    std::unique_ptr<MyButton> makeOriginal(bool camera);
    std::unique_ptr<MyButton> makeEntry(int number);
    void putThumbnail(const QImage& picture);

    const Kind& m_kind;
    // The size of every entry, taken from the first thumbnail read.
    QSizeF m_entrySize;
    ScrollView* m_scroll = nullptr;
    MyButton* m_originalButton = nullptr;
    QPointer<View> m_thumbnail;
    QPointer<DarkroomToolbarView> m_parent;
    int m_thumbnailRequest = 0;
    bool m_observing = false;
};

} // namespace halvane
