#pragma once

#include "content/Editorial.h"
#include "platform/views/ScrollViewDelegate.h"
#include "platform/views/View.h"

#include <vector>

namespace halvane {

class ImageView;
class MyButton;
class ScrollView;
class TextView;

// One article read in full: it grows out of its card, shows the main
// picture with the title over it, then the body of text and pictures, and
// shrinks back to the card when closed.
class EditorialView : public View, public ScrollViewDelegate {
    Q_OBJECT
public:
    static constexpr int headerTag = 1234;
    static constexpr double blockSpacing = 11.25;
    static constexpr double closeSeconds = 0.25;

    // `restoreYPosition`: the on-screen top of the card the article came
    // from, less the margin; the article goes back there when closed.
    EditorialView(const QRectF& frame, EditorialRef editorial, double restoreYPosition);
    ~EditorialView() override;

    // The safe inset where there is one, else 22.5.
    static double margin();
    // The style sheet the body text is rendered with.
    static QString styleSheet(bool darkMode);

    View* createTextObjectFromDictionary(const EditorialObject& object);
    View* createImageViewFromDictionary(const EditorialObject& object);
    void showRestOfEditorialInformation();
    void removeUs();
    void scrollViewDidScroll(ScrollView& scrollView) override;

    EditorialRef currentEditorial() const { return m_editorial; }
    View* bg() const { return m_bg; }
    ScrollView* scroll() const { return m_scroll; }
    MyButton* backButton() const { return m_backButton; }
    MyButton* bottomBackButton() const { return m_bottomBackButton; }
    ImageView* mainImageView() const { return m_mainImage; }
    TextView* titleView() const { return m_title; }
    // The body blocks in order (text views and image views).
    const std::vector<View*>& blocks() const { return m_blocks; }
    double cellYPos() const { return m_cellYPos; }
    // Where the card now lies (the list was laid out again for another size).
    void setCellYPos(double y) { m_cellYPos = y; }

    // Escape closes the article, as the close buttons do.
    bool acceptsKeys() const override { return true; }
    bool keyPressed(QKeyEvent* event) override;

protected:
    // Another window size: the article is set again for the new width, the
    // reader keeping the place they had reached.
    void resized(QSizeF old) override;

private:
    // Places the header, the body blocks and the bottom button for the
    // current width, as the article is built.
    void placeContent();
    EditorialRef m_editorial;
    View* m_bg = nullptr;
    ScrollView* m_scroll = nullptr;
    MyButton* m_backButton = nullptr;
    MyButton* m_bottomBackButton = nullptr;
    ImageView* m_mainImage = nullptr;
    TextView* m_title = nullptr;
    std::vector<View*> m_blocks;
    double m_cellYPos = 0.0;
    bool m_backButtonShown = true;
    bool m_closing = false;
};

} // namespace halvane
