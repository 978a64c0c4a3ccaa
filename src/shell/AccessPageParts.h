#pragma once

#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

#include "widgets/WeakReceiver.h"

namespace halvane {

class MyButton;
class TextView;

// The pieces the two permission pages share: the explanation text and the
// round black button under it.
namespace AccessPageParts {

// Thin 20-point text, centred, not interactive.
std::unique_ptr<TextView> makeExplanation(const QRectF& frame, const QString& text);
// A button half the page's width and 45 high, type 136, white text on black
// with round ends, centred 45 points below the text; `pressed` runs on
// release while the receiver lives.
std::unique_ptr<MyButton> makeButton(double pageWidth, double textBottom, const QString& text,
                                     std::function<void()> pressed, WeakReceiver receiver);

} // namespace AccessPageParts

} // namespace halvane
