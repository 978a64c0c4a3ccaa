/*
 * Turns the core's colour and font descriptions into QColor and QFont, adds the simplified Chinese
 * face as fallback while the texts are Chinese, and gives a view the light panel look.
 */
#include "widgets/WidgetStyle.h"

#include "platform/views/View.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace halvane {

QColor WidgetStyle::color(const Color& c)
{
    // Each channel is clamped to 0–1 first: a red of 1.2 becomes 1.0.
    return QColor::fromRgbF(float(std::clamp(c.red, 0.0, 1.0)), float(std::clamp(c.green, 0.0, 1.0)),
        float(std::clamp(c.blue, 0.0, 1.0)), float(std::clamp(c.alpha, 0.0, 1.0)));
}

QFont WidgetStyle::font(const FontDescription& d)
{
    QFont f(QString::fromStdString(d.family));
    if (Util::isPhoneUsingChinese())
        f.setFamilies({QString::fromStdString(d.family), QString::fromLatin1(chineseFamily)});
    // Sizes below a pixel would make Qt fall back to its default size.
    f.setPixelSize(std::max(1, int(std::lround(d.pointSize))));
    // Weight is kept within 100–900, so 50 becomes 100.
    f.setWeight(QFont::Weight(std::clamp(d.weight, 100, 900)));
    return f;
}

void WidgetStyle::installLanguageFonts()
{
    if (!Util::isPhoneUsingChinese()) return;
    QFont f = QApplication::font();
    // A font with no families list stands for its single family.
    const QStringList families = f.families().isEmpty() ? QStringList{f.family()} : f.families();
    // Already present: repeat calls add no second copy.
    if (families.contains(QString::fromLatin1(chineseFamily))) return;
    f.setFamilies(families + QStringList{QString::fromLatin1(chineseFamily)});
    QApplication::setFont(f);
}

void WidgetStyle::applyLightPanelLook(View& view) {
    view.setBorderColor(Qt::white);
    view.setBorderWidth(1);
    view.setCornerRadius(4);
    view.setShadowColor(Qt::black);
    view.setShadowOpacity(0.1);
    view.setShadowRadius(6);
    view.setShadowOffset({0, 0});
}

} // namespace halvane
