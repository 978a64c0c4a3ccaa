// The darkroom's keys (through the window's responder chain) and the files
// dropped on it.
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

namespace {

// A path counts as a picture only if it is an existing regular file whose name maps to a known
// format. The contents are not read.
bool isPictureFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return false;
    return imageFormatForName(info.fileName().toStdString()) != ImageFormat::Unknown;
}


// The crop tool's overlay is up: it works on the fitted picture.
bool cropToolIsOpen(const View& darkroom) {
    // Checks direct subviews only.
    for (View* view : darkroom.subviews())
        if (qobject_cast<CropManagerView*>(view)) return true;
    return false;
}

} // namespace

// ---- keyboard and drops --------------------------------------------------------------------

bool DarkroomView::keyPressed(QKeyEvent* event) { return handleKey(event, true); }

// Presses and releases share one handler and differ only by the flag.
bool DarkroomView::keyReleased(QKeyEvent* event) { return handleKey(event, false); }

bool DarkroomView::canTakeDrop(const QMimeData& mime) const {
    // Drops are refused while saving. Otherwise one local picture URL among several is enough to
    // accept.
    if (m_saving || !mime.hasUrls()) return false;
    for (const QUrl& url : mime.urls())
        if (url.isLocalFile() && isPictureFile(url.toLocalFile())) return true;
    return false;
}

void DarkroomView::takeDrop(const QMimeData& mime) {
    // Only the first acceptable file is opened; the rest are ignored.
    for (const QUrl& url : mime.urls())
        if (url.isLocalFile() && isPictureFile(url.toLocalFile())) {
            openDroppedFile(url.toLocalFile().toStdString());
            return;
        }
}

bool DarkroomView::handleKey(QKeyEvent* event, bool pressed) {
    const int key = event->key();
    // Space is checked before the saving state, so holding it shows the original even while
    // saving. Auto-repeat is swallowed so a held key does not flicker between original and edit.
    if (key == Qt::Key_Space) {
        if (event->isAutoRepeat()) return true;
        if (pressed) viewOriginalImage();
        else restoreFromOriginalImage();
        return true;
    }
    // Releases of any other key are left unhandled.
    if (!pressed) return false;
    // Escape during a save cancels that save.
    if (key == Qt::Key_Escape && m_saving) {
        cancelSaving();
        return true;
    }
    if (m_saving) {
        // Nothing below a darkroom that is saving acts on a key meanwhile.
        return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    // An open setting or the save chooser takes its keys first.
    if (m_toolbar && m_toolbar->handleKey(event)) return true;
    // Zoom keys act only when the darkroom is shown, has an actual-pixels view, and the crop
    // overlay is closed, because that overlay works on the fitted picture.
    if (m_shown && m_actualPixels && !cropToolIsOpen(*this) && m_actualPixels->handleZoomKey(key, event->modifiers()))
        return true;
    // Ctrl+S is the same as the export button.
    if (key == Qt::Key_S && (event->modifiers() & Qt::ControlModifier)) {
        exportButtonPressed();
        return true;
    }
    // Escape is tried in order: a saved popup that is not already leaving, then the blurred save
    // chooser, then Back. The save chooser is removed through the toolbar when there is one.
    if (key == Qt::Key_Escape) {
        if (m_savedPopup && !m_savedPopup->isLeaving()) {
            m_savedPopup->animateOut();
            return true;
        }
        if (m_blurredView) {
            if (m_toolbar) m_toolbar->removeSavingDialog();
            else removeBlurredSavingView();
            return true;
        }
        // Back only while the top buttons are in view: an open slider's
        // button bar answers Escape itself.
        if (m_shown && m_backButton->center().y() > 0) {
            // hideButtonsInTop moves the Back button to a negative centre y, so this branch is
            // skipped while the buttons are hidden.
            backButtonPressed();
            return true;
        }
        return false;
    }
    // Enter only dismisses the saved popup; in every other case it falls through as unhandled.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_savedPopup && !m_savedPopup->isLeaving()) {
            m_savedPopup->animateOut();
            return true;
        }
    }
    return false;
}


} // namespace halvane
