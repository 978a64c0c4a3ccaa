/*
 * Lays out the save chooser as stacked 67.5-point rows on an inset panel, each row a full-width
 * View whose subviews are, in order, the tap button, icon, title, body and, optionally, a
 * separator line; later code finds parts by those indices. setChoices adds or drops the modify,
 * greyed-reason and revert rows, and placeRows restacks them and resizes the frame to fit. The
 * copy row also carries the PNG/JPEG toggles; choosing JPEG fades the share row out and a quality
 * slider in over it, and format and quality go straight to Settings. Taps go to the
 * DarkroomToolbarView host given to setParent.
 */
#include "darkroom/SaveToolbar.h"

#include <cstdio>
#include <iterator>
#include <vector>

#include "darkroom/DarkroomToolbarView.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "platform/Localization.h"
#include "platform/views/ImageView.h"
#include "platform/views/Label.h"
#include "platform/views/Slider.h"
#include "print/SaveDestination.h"
#include "widgets/MyButton.h"
#include "widgets/WidgetImages.h"
#include "widgets/WidgetStyle.h"

namespace halvane {

namespace {
// Centres of up to four stacked rows: 33.75 plus 67.5 per row, so row i spans i * 67.5 to (i + 1)
// * 67.5.
constexpr double kRowCentres[] = {33.75, 101.25, 168.75, 236.25};
constexpr int kRowButtonType = 136;
// A row that is there but cannot be chosen.
constexpr double kGreyedAlpha = 0.35;

// Localized title text in capitals, as every row title shows it.
QString upper(const std::string& key) { return QString::fromStdString(localized(key)).toUpper(); }
} // namespace

// Three rows of 67.5 plus 5 make 207.5, truncated to 207; two rows make exactly 140.
int SaveToolbar::getToolbarHeightAndIncludeModifyImageButton(bool includeModify) { return includeModify ? 207 : 140; }

int SaveToolbar::rowCountForChoices(const SaveChoices& choices) {
    // A library photo that cannot be modified still takes the modify row's place with its greyed
    // reason, so either case counts one row.
    const bool modifyRow = choices.modify || !choices.modifyUnavailableReason.empty();
    // Copy and share are always there; no modify, a reason and revert give 2 + 1 + 1 = 4 rows.
    return 2 + (modifyRow ? 1 : 0) + (choices.revert ? 1 : 0);
}

int SaveToolbar::getToolbarHeightForChoices(const SaveChoices& choices) {
    // Four rows give 67.5 * 4 + 5 = 275; int() drops the half point an odd count leaves, as three
    // rows give 207.5 and so 207.
    return int(rowHeight * rowCountForChoices(choices) + 5);
}

QString SaveToolbar::jpegText(double quality) {
    char text[32];
    // %.0f rounds to whole percent, so 0.1, the slider's minimum, shows as JPEG 10%; snprintf
    // truncates rather than overrun the buffer.
    std::snprintf(text, sizeof text, "JPEG %.0f%%", quality * 100.0);
    return QString::fromUtf8(text);
}

SaveToolbar::SaveToolbar(const QRectF& frame) : View(frame) {
    const double W = frame.width();
    const double H = frame.height();
    // The panel is inset 5 points left, right and bottom; resized and placeRows keep that inset.
    m_whiteView = new View(QRectF(5, 0, W - 10, H - 5));
    m_whiteView->setBackgroundColor(WidgetStyle::almostWhite());
    // Only light mode styles and shows the panel.
    if (!Util::useDarkMode()) {
        WidgetStyle::applyLightPanelLook(*m_whiteView);
        addSubview(m_whiteView);
    } else {
        // Not shown in dark mode; kept so the field is never dangling.
        m_whiteView->setHidden(true);
        addSubview(m_whiteView);
    }

    // The constructor always builds the modify row, so the stored choices say so until setChoices
    // changes them.
    m_choices.modify = true;
    m_modifyButton = createButtonWithImage("toolbar_main_film", kSaveModify, upper("Modify image"),
                                           QString::fromStdString(localized("Modify the image in your photo library")),
                                           true, false);
    // Subview 3 is the body label, by createButtonWithImage's order: button, icon, title, body,
    // line.
    m_modifyBody = qobject_cast<Label*>(m_modifyButton->subviews().at(3));
    m_modifyButton->setCenter(QPointF(W / 2, kRowCentres[0]));
    m_copyButton = createButtonWithImage("toolbar_main_copy", kSaveCopy, upper("Create a copy"),
                                         QString::fromStdString(localized("Save a copy in your photo library")),
                                         true, false);
    m_copyButton->setCenter(QPointF(W / 2, kRowCentres[1]));
    m_sharebutton = createButtonWithImage("toolbar_shareicon", kSaveShare, upper("Share"),
                                          QString::fromStdString(localized("Share the image: save, copy or e-mail it")),
                                          true, false);
    m_sharebutton->setCenter(QPointF(W / 2, kRowCentres[2]));
    // Only a revert row below it needs the line.
    m_shareLine = m_sharebutton->subviews().back();
    m_shareLine->setHidden(true);
    // Only the copy row gets the PNG/JPEG toggles; they come after its line, so the copy row's
    // last subview is not the line.
    addFormatButtons(m_copyButton);

    const Settings& settings = Settings::getInstance();
    // The quality slider sits on the share row's centre, invisible at alpha 0 until JPEG is
    // chosen.
    m_jpgSlider = addSubview(std::make_unique<Slider>(QRectF(0, 0, W - 45, 45)));
    m_jpgSlider->setCenter(QPointF(W / 2, m_sharebutton->center().y()));
    // Quality runs from 0.1 to 1.0, shown as 10% to 100%.
    m_jpgSlider->setMinimumValue(0.1);
    m_jpgSlider->setMaximumValue(1.0);
    m_jpgSlider->setValue(settings.getJpegCompressionWhenSavingImages());
    m_jpgSlider->setBackgroundColor(Qt::transparent);
    m_jpgSlider->setMinimumTrackTintColor(WidgetStyle::almostBlack());
    m_jpgSlider->setMaximumTrackTintColor(WidgetStyle::almostBlack());
    m_jpgSlider->setAlpha(0.0);
    m_jpgSlider->onValueChanged = [this] { valueChanged(m_jpgSlider); };
    m_jpgSlider->onTouchEnded = [this] { sliderExit(m_jpgSlider); };

    // Button text and highlight start from the saved settings, not from the values used while
    // building.
    m_jpgButton->setText(jpegText(settings.getJpegCompressionWhenSavingImages()));
    showFormat(settings.getUserWantsToSaveImagesWithJpeg());
}

View* SaveToolbar::createButtonWithImage(const std::string& image, int destinationType, const QString& text,
                                         const QString& bodyText, bool addLine, bool centerText) {
    const double W = width();
    auto* row = addSubview(std::make_unique<View>(QRectF(0, 0, W, rowHeight)));

    // The tap target covers the left three quarters of the row, leaving the right end to the copy
    // row's format buttons; the tag carries the destination to saveButtonPressed.
    auto* button = row->addSubview(std::make_unique<MyButton>(QRectF(0, 0, 3 * W / 4, rowHeight)));
    button->setTypeOfButton(kRowButtonType);
    button->setTag(destinationType);
    button->setMethodToRunWhenReleased(&SaveToolbar::saveButtonPressed, this);

    // A tinted template icon centred in the row's left 67.5-point square, letting taps through to
    // the button.
    auto* icon = row->addSubview(std::make_unique<ImageView>(WidgetImages::imageNamed(image)));
    icon->setTemplate(true);
    icon->setTintColor(WidgetStyle::almostBlack());
    icon->setCenter(QPointF(33.75, 33.75));
    icon->setUserInteractionEnabled(false);

    // Title and body span x 67.5 to the right edge (width W - 67.5 centred at W / 2 + 33.75); with
    // a body the title sits 7.5 above centre and the body 7.5 below.
    auto* title = row->addSubview(std::make_unique<Label>(QRectF(0, 0, W - 67.5, 45)));
    title->setCenter(QPointF(W / 2 + 33.75, centerText ? 33.75 : 33.75 - 7.5));
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title->setFont(WidgetStyle::fontWithName("HelveticaNeue-Bold", 14));
    title->setTextColor(WidgetStyle::almostBlack());
    title->setText(text);
    title->setUserInteractionEnabled(false);

    auto* body = row->addSubview(std::make_unique<Label>(QRectF(0, 0, W - 67.5, 45)));
    body->setCenter(QPointF(W / 2 + 33.75, 33.75 + 7.5));
    body->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    body->setFont(WidgetStyle::fontWithName("HelveticaNeue-Thin", 12));
    body->setTextColor(WidgetStyle::almostBlack());
    body->setText(bodyText);
    body->setUserInteractionEnabled(false);

    // The line is the row's last subview, which the share row relies on; y 66.5 puts it along the
    // row's bottom edge.
    if (addLine) {
        auto* line = row->addSubview(std::make_unique<View>(QRectF(5, 0, W - 10, 1)));
        // On the dark ground a full white line would glare; a faint one parts the rows.
        line->setBackgroundColor(Util::useDarkMode() ? QColor(255, 255, 255, 38) : QColor(Qt::white));
        line->setCenter(QPointF(W / 2, 66.5));
        line->setUserInteractionEnabled(false);
    }
    return row;
}

void SaveToolbar::addFormatButtons(View* row) {
    const double W = width();
    // Two pills stacked in one row: h = 67.5 / 2 - 4 = 29.75, PNG centred at 17.875 and JPEG at
    // 49.625, each 3 points from the row's top or bottom edge.
    const double h = rowHeight / 2 - 4;
    auto make = [&](const QString& text, double centreY) {
        auto* button = row->addSubview(std::make_unique<MyButton>(QRectF(0, 0, 64, h)));
        button->setCornerRadius(h / 2);
        button->setTypeOfButton(kRowButtonType);
        button->setFont(WidgetStyle::fontWithName("HelveticaNeue-Bold", 10), text);
        button->setTextAlignment(Qt::AlignCenter);
        // Clear of the panel's right edge (the panel is inset 5 points).
        button->setCenter(QPointF(W - 32 - 14, centreY));
        return button;
    };
    m_pngButton = make(QStringLiteral("PNG"), h / 2 + 3);
    // The JPEG text is a placeholder until the constructor writes the saved quality.
    m_jpgButton = make(jpegText(1.0), rowHeight - h / 2 - 3);
    m_pngButton->setMethodToRunWhenReleased(&SaveToolbar::pngButtonPressed, this);
    m_jpgButton->setMethodToRunWhenReleased(&SaveToolbar::jpgButtonPressed, this);
}

void SaveToolbar::resized(QSizeF old) {
    const double W = width();
    m_whiteView->setFrame(QRectF(5, 0, W - 10, height() - 5));
    // Only the modify, copy and share rows are reworked here; each keeps its vertical centre.
    for (View* row : {m_modifyButton, m_copyButton, m_sharebutton}) {
        if (!row) continue;
        const double y = row->center().y();
        row->setBounds(QRectF(0, 0, W, rowHeight));
        row->setCenter(QPointF(W / 2, y));
        for (View* part : row->subviews()) {
            // Format buttons keep their size and just follow the right edge.
            if (part == m_pngButton || part == m_jpgButton) {
                part->setCenter(QPointF(W - 32 - 14, part->center().y()));
            } else if (qobject_cast<MyButton*>(part)) {
                part->setFrame(QRectF(0, 0, 3 * W / 4, rowHeight));
            } else if (qobject_cast<Label*>(part)) {
                part->setBounds(QRectF(0, 0, W - 67.5, 45));
                part->setCenter(QPointF(W / 2 + 33.75, part->center().y()));
            } else if (!qobject_cast<ImageView*>(part) && part->width() == old.width() - 10) {
                part->setBounds(QRectF(0, 0, W - 10, 1));
                part->setCenter(QPointF(W / 2, part->center().y()));
            }
        }
    }
    // The slider keeps a 22.5-point margin on each side.
    m_jpgSlider->setBounds(QRectF(0, 0, W - 45, 45));
    m_jpgSlider->setCenter(QPointF(W / 2, m_jpgSlider->center().y()));
}

void SaveToolbar::showFormat(bool jpeg) {
    // The chosen format is drawn inverted, white on black; the other black on white.
    auto look = [](MyButton* button, bool chosen) {
        button->setTextColor(chosen ? WidgetStyle::almostWhite() : WidgetStyle::almostBlack());
        button->setBackgroundColor(chosen ? WidgetStyle::almostBlack() : WidgetStyle::almostWhite());
    };
    look(m_pngButton, !jpeg);
    look(m_jpgButton, jpeg);
}

void SaveToolbar::modifyGraphicsAndHideModifyButton(bool hide) {
    // False, or no modify row, leaves everything as it is; otherwise the rest of the choices, such
    // as revert and the reason, are kept.
    if (!hide || !m_modifyButton) return;
    SaveChoices choices = m_choices;
    choices.modify = false;
    setChoices(choices);
}

void SaveToolbar::setChoices(const SaveChoices& choices) {
    const double W = width();
    m_choices = choices;
    // Rows are added or dropped only when a choice changes, so repeated calls keep existing rows
    // until placeRows moves them.
    if (!choices.modify && m_modifyButton) {
        m_modifyButton->removeFromSuperview();
        m_modifyButton = nullptr;
        m_modifyBody = nullptr;
    }
    if (choices.modify && !m_modifyButton) {
        // A rebuilt modify row has no body text yet; the next step fills it.
        m_modifyButton = createButtonWithImage("toolbar_main_film", kSaveModify, upper("Modify image"), QString(),
                                               true, false);
        m_modifyBody = qobject_cast<Label*>(m_modifyButton->subviews().at(3));
    }
    // The body text follows modifyKeepsOriginal on every call, for a kept or a rebuilt row.
    if (m_modifyBody)
        m_modifyBody->setText(QString::fromStdString(
            choices.modifyKeepsOriginal ? localized("Keep the raw original; the edit is saved beside it")
                                        : localized("Modify the image in your photo library")));

    // The greyed row is rebuilt on every call, so a changed reason shows at once.
    if (m_modifyUnavailable) {
        m_modifyUnavailable->removeFromSuperview();
        m_modifyUnavailable = nullptr;
        m_modifyUnavailableText = nullptr;
    }
    if (!choices.modify && !choices.modifyUnavailableReason.empty()) {
        // The row stays where it would be, greyed, with the reason in words.
        View* row = createButtonWithImage("toolbar_main_film", kSaveModify, upper("Modify image"), QString(), true,
                                          false);
        // parts is a copy taken before the button is removed, so indices 1 to 3 still name icon,
        // title and body.
        const auto parts = row->subviews();
        parts.at(0)->removeFromSuperview(); // no button: nothing to choose
        parts.at(1)->setAlpha(kGreyedAlpha);
        parts.at(2)->setAlpha(kGreyedAlpha);
        // The title moves 13.5 points above centre to make room for a two-line reason.
        parts.at(2)->setCenter(QPointF(W / 2 + 33.75, 33.75 - 13.5));
        auto* reason = qobject_cast<Label*>(parts.at(3));
        // The body becomes the reason label, from x 67.5 to 10 points short of the right edge and
        // 24 to 64 down.
        reason->setFrame(QRectF(67.5, 24, W - 67.5 - 10, 40));
        reason->setNumberOfLines(2);
        reason->setText(QString::fromStdString(choices.modifyUnavailableReason));
        m_modifyUnavailable = row;
        m_modifyUnavailableText = reason;
    }

    if (!choices.revert && m_revertButton) {
        m_revertButton->removeFromSuperview();
        m_revertButton = nullptr;
    }
    if (choices.revert && !m_revertButton) {
        // The revert row has no line and tag 0; its button's release handler is then set to
        // revertButtonPressed.
        m_revertButton = createButtonWithImage(
            "toolbar_revert", 0, upper("Revert to original"),
            QString::fromStdString(localized("Remove the edit and bring back the original")), false, false);
        auto* button = qobject_cast<MyButton*>(m_revertButton->subviews().at(0));
        button->setMethodToRunWhenReleased(&SaveToolbar::revertButtonPressed, this);
    }
    // Positions and frame height are recomputed after every change.
    placeRows();
}

void SaveToolbar::placeRows() {
    const double W = width();
    // Top-to-bottom order; the greyed row needs modify off, so it never joins the modify row and
    // at most four rows fill kRowCentres.
    std::vector<View*> rows;
    if (m_modifyButton) rows.push_back(m_modifyButton);
    if (m_modifyUnavailable) rows.push_back(m_modifyUnavailable);
    rows.push_back(m_copyButton);
    rows.push_back(m_sharebutton);
    if (m_revertButton) rows.push_back(m_revertButton);
    for (std::size_t i = 0; i < rows.size() && i < std::size(kRowCentres); ++i)
        rows[i]->setCenter(QPointF(W / 2, kRowCentres[i]));
    // The share row's line only parts it from a revert row beneath.
    m_shareLine->setHidden(m_revertButton == nullptr);
    // The slider follows the share row wherever it moved.
    m_jpgSlider->setCenter(QPointF(W / 2, m_sharebutton->center().y()));
    // Three rows give 67.5 * 3 + 5 = 207.5; heights are compared and set in whole points, so 207.
    const double H = rowHeight * double(rows.size()) + 5;
    if (int(H) != int(height())) {
        QRectF f = frame();
        f.setHeight(int(H));
        setFrame(f);
    }
    // The panel ends 5 points above the new bottom.
    m_whiteView->setFrame(QRectF(5, 0, W - 10, int(H) - 5));
}

void SaveToolbar::revertButtonPressed(MyButton*) {
    // Without a live host the tap does nothing.
    if (auto* host = parent()) host->revertToOriginalPressed();
}

void SaveToolbar::saveButtonPressed(MyButton* button) {
    // The tag set in createButtonWithImage names the destination.
    if (auto* host = parent()) host->saveImageToDestination(button->tag());
}

void SaveToolbar::pngButtonPressed(MyButton*) {
    showFormat(false);
    // PNG has no quality, so the slider hides and the share row shows again.
    m_sharebutton->setAlpha(1.0);
    m_jpgSlider->setAlpha(0.0);
    Settings::getInstance().setUserWantsToSaveImagesWithJpeg(false);
}

void SaveToolbar::jpgButtonPressed(MyButton*) {
    showFormat(true);
    // JPEG puts the quality slider in the share row's place until a touch on it ends.
    m_sharebutton->setAlpha(0.0);
    m_jpgSlider->setAlpha(1.0);
    Settings::getInstance().setUserWantsToSaveImagesWithJpeg(true);
}

// Only the label follows the drag; the setting is written in sliderExit.
void SaveToolbar::valueChanged(Slider* slider) { m_jpgButton->setText(jpegText(slider->value())); }

void SaveToolbar::sliderExit(Slider* slider) {
    m_jpgButton->setText(jpegText(slider->value()));
    // When the touch ends the share row comes back and the quality is stored.
    m_sharebutton->setAlpha(1.0);
    m_jpgSlider->setAlpha(0.0);
    Settings::getInstance().setJpegCompressionWhenSavingImages(slider->value());
}

void SaveToolbar::setParent(DarkroomToolbarView* parent) {
    // Held in a QPointer, so it reads null once the host is destroyed.
    m_parent = parent;
}

DarkroomToolbarView* SaveToolbar::parent() const {
    // Null when the host is gone or is not a DarkroomToolbarView.
    return qobject_cast<DarkroomToolbarView*>(m_parent.data());
}

} // namespace halvane
