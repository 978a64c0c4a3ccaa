// Where the darkroom places its photograph and top buttons.
#include "darkroom/DarkroomView.h"
#include "foundation/NotificationNames.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

#include "darkroom/CropManagerView.h"
#include "darkroom/CropToolbar.h"
#include "darkroom/CropToolbarButtons.h"
#include "darkroom/DarkroomImageView.h"
#include "darkroom/DarkroomToolbarView.h"
#include "darkroom/FilmToolbar.h"
#include "darkroom/SavedPopupView.h"
#include "foundation/DarkroomGeometry.h"
#include "foundation/Settings.h"
#include "foundation/Util.h"
#include "layers/DarkroomCropLayer.h"
#include "layers/DarkroomLayer.h"
#include "layers/DarkroomRenderer.h"
#include "layers/LayerEngine.h"
#include "platform/qt/QtDispatch.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/ImageMetadata.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/views/Label.h"
#include "platform/views/ProgressView.h"
#include "platform/views/TextView.h"
#include "platform/views/VisualEffectView.h"
#include "platform/views/Window.h"
#include "print/DateStamp.h"
#include "print/Development.h"
#include "print/DevelopmentJob.h"
#include "print/SaveAnalytics.h"
#include "print/SaveDestination.h"
#include "print/save/AssetModifier.h"
#include "print/save/PhotoAlbumSaver.h"
#include "print/save/PrintReopener.h"
#include "print/save/ShareImage.h"
#include "widgets/MyButton.h"
#include "widgets/Popup.h"
#include "widgets/ScreenOperations.h"
#include "widgets/WidgetStyle.h"


namespace halvane {

// Forwards to FilmToolbar so the layout arithmetic here uses the same strip height.
double DarkroomView::filmToolbarHeight() { return FilmToolbar::getFilmToolbarHeight(); }

// ---- placing -------------------------------------------------------------------------------

double DarkroomView::toolbarHeight() const {
    // Uses the toolbar host's real height when there is one. Otherwise the height is computed by
    // DarkroomGeometry from the view's size and the inset.
    if (View* host = toolbarView()) return host->height();
    return DarkroomGeometry(width(), height(), Util::adjustForiPhoneX()).toolbarHostHeight();
}

double DarkroomView::currentToolBarTotalHeight() const {
    if (m_toolbar) return m_toolbar->photographPlacingHeight();
    // Without a toolbar the fallback is inset + 60 (the button bar) + 10 + the film strip height.
    return Util::adjustForiPhoneX() + 60 + 10 + filmToolbarHeight();
}

void DarkroomView::positionImageInMiddleOfPhoneWithAnimation(bool animated) {
    if (!m_imageView) return;
    const double W = width();
    const double H = height();
    const double a = Util::adjustForiPhoneX() + 10;
    const double t = toolbarHeight() + 10;
    const double T = currentToolBarTotalHeight();
    // The vertical centre lies midway between the top margin a and the toolbars' total T. For
    // example, H = 800, a = 40 and T = 200 give y = 20 + 400 − 100 = 320.
    const QPointF centre(W / 2, a / 2 + H / 2 - T / 2);

    // The animated path only moves the centres; the sizes stay as they are.
    if (animated) {
        View::animate(placeSeconds, [&] {
            m_imageView->setCenter(centre);
            m_viewOriginalButton->setCenter(centre);
        });
        return;
    }
    const CIRect extent = LayerEngine::getInstance().getStartExtent();
    // The fitting box is the full width by H − a − t, where t is toolbarHeight() + 10 and not the
    // total T used for the centre.
    const Util::Size size = Util::getSizeThatFitsInCGSize({extent.width, extent.height}, {W, H - a - t});
    const QRectF bounds(0, 0, size.width, size.height);
    m_imageView->setBounds(bounds);
    m_imageView->setCenter(centre);
    m_viewOriginalButton->setBounds(bounds);
    m_viewOriginalButton->setCenter(centre);
    if (m_actualPixels) m_actualPixels->setFrame(bounds);
    // The date label's centre is expressed in the picture's size, putting the label 22.5 points
    // from its right edge and near its bottom.
    m_dateLabel->setCenter(QPointF(size.width - m_dateLabel->width() / 2 - 22.5, size.height - m_dateLabel->height() / 4));
}

void DarkroomView::updateImageViewWithNewSizeDueToCrop() {
    if (!m_imageView) return;
    const double inset = Util::adjustForiPhoneX();
    const Util::Size finalSize = LayerEngine::getInstance().getFinalImageSize();
    // The crop's final size is fitted into the height left after the inset is taken twice, plus 45
    // and the film strip.
    const Util::Size size = Util::getSizeThatFitsInCGSize(
        finalSize, {width(), height() - inset - (inset + 45 + filmToolbarHeight())});
    m_imageView->setFrame(QRectF(0, 0, size.width, size.height));
    m_viewOriginalButton->setFrame(QRectF(0, 0, size.width, size.height));
    if (m_actualPixels) m_actualPixels->setFrame(QRectF(0, 0, size.width, size.height));
    positionImageInMiddleOfPhoneWithAnimation(false);
}

void DarkroomView::resized(QSizeF old) {
    View::resized(old); // the save chooser's blurred backdrop, the red progress ground
    const double W = width();
    const double H = height();
    if (m_toolbar) m_toolbar->setFrame(QRectF(0, H - m_toolbar->height(), W, m_toolbar->height()));
    m_exportButton->setCenter(QPointF(W - m_exportButton->width() / 2 - 11.25, m_exportButton->center().y()));
    m_dateLabel->setBounds(QRectF(0, 0, W / 4, 45));
    // Any open crop overlay is re-framed to follow the new size.
    for (View* view : subviews())
        if (qobject_cast<CropManagerView*>(view)) view->setFrame(cropOverlayFrame());
    if (m_progressText) {
        m_progressText->setBounds(QRectF(0, 0, 0.9 * W, 90));
        m_progressText->setCenter(QPointF(W / 2, H / 2));
    }
    if (m_progressView) {
        m_progressView->setBounds(QRectF(0, 0, 0.5 * W, 10));
        m_progressView->setCenter(QPointF(W / 2, H / 2));
    }
    if (m_imageView) {
        // Scaled into its new place at once; the sharp picture follows.
        positionImageInMiddleOfPhoneWithAnimation(false);
        refitDisplayPicture();
    }
    if (m_blurredView) m_blurredView->refresh();
}

void DarkroomView::refitDisplayPicture() {
    // A re-fit needs both a photograph and ownership of the layer engine.
    if (!m_initImage || !holdsLayerEngineNow()) return;
    // The pending re-fit is cancelled and a fresh token issued, so only the newest size's result
    // can arrive.
    m_refit.cancel();
    m_refit = CancelToken();
    QPointer<DarkroomView> self(this);
    Dispatch::async(
        WorkQueue::Render,
        [self, token = m_refit, fit = displayFit(), picture = m_initImage] {
            // Skips the work entirely when a newer re-fit cancelled this one before it started.
            if (token.isCancelled()) return;
            BitmapRef fitted = fit(picture);
            // Dispatch::main receives the token, and self is checked again because the view may be
            // gone by then.
            Dispatch::main(token, [self, picture, fitted] {
                if (self) self->refitArrived(picture, fitted);
            });
        },
        WorkPriority::Visible);
}

void DarkroomView::refitArrived(const BitmapRef& picture, const BitmapRef& fitted) {
    LayerEngine& engine = LayerEngine::getInstance();
    // Another photograph meanwhile, or a size that no longer holds (a newer
    // re-fit is on its way): nothing is fitted here on the UI thread.
    if (!fitted || picture != m_initImage || !engine.fitsDisplay(picture, fitted)) return;
    // The engine takes the newly fitted negative. If there are layers, everything from the first
    // one onward is invalidated and the grain rebuilt, so the picture renders again at the new
    // size.
    engine.addNegativeToLayerEngine(picture, fitted);
    if (engine.getNumberOfLayers() > 0) {
        engine.invalidateCachedImageAndEveryOneAfterLayer(engine.getLayerAtPosition(0).get());
        engine.forceRecreateGrainImageInCurrentFilm();
    }
    positionImageInMiddleOfPhoneWithAnimation(false);
    // While comparing, the original stays on screen instead of the edited chain.
    if (m_comparing) engine.showTemporarilyOriginalImage();
    else engine.remakeTargetChain();
}

void DarkroomView::showButtonsInTop() {
    const double top = Util::adjustForiPhoneX();
    // The buttons slide to sit just below the top inset.
    View::animate(buttonSlideSeconds, [&] {
        m_backButton->setCenter(QPointF(m_backButton->center().x(), top + m_backButton->height() / 2));
        m_exportButton->setCenter(QPointF(m_exportButton->center().x(), top + m_exportButton->height() / 2));
    });
}

void DarkroomView::hideButtonsInTop() {
    View::animate(buttonSlideSeconds, [&] {
        // The buttons move above the top edge (a negative centre y), which the Escape handler
        // reads as hidden.
        m_backButton->setCenter(QPointF(m_backButton->center().x(), -m_backButton->height() / 2));
        m_exportButton->setCenter(QPointF(m_exportButton->center().x(), -m_exportButton->height() / 2));
    });
}

void DarkroomView::setCurrentFilmButtonForFilm(int filmId, const std::string& group, double scrollPosition) {
    // Without a toolbar the request is dropped.
    if (m_toolbar) m_toolbar->setCurrentFilmButtonForFilm(filmId, group, scrollPosition);
}


} // namespace halvane
