#include "shell/StartScreens.h"

#include "platform/views/Label.h"
#include "platform/views/View.h"
#include "widgets/WidgetStyle.h"

namespace halvane {

const char* StartScreens::name(Kind kind) {
    switch (kind) {
    case Kind::PhotoAccess: return "photo library access page";
    case Kind::Main: return "photo screen";
    case Kind::Editorial: return "article start screen";
    }
    return "start screen";
}

QString StartScreens::notBuiltYetText(Kind kind) {
    return QStringLiteral("The %1 is not built yet.").arg(QLatin1String(name(kind)));
}

std::unique_ptr<View> StartScreens::notBuiltYet(const QString& what, const QRectF& bounds) {
    auto page = std::make_unique<View>(bounds);
    page->setBackgroundColor(WidgetStyle::almostWhite());
    auto label = std::make_unique<Label>(QRectF(30, 0, bounds.width() - 60, bounds.height()));
    label->setText(what);
    label->setNumberOfLines(0);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(WidgetStyle::font(Util::getAppFontForSize(18)));
    label->setTextColor(WidgetStyle::almostBlack());
    page->addSubview(std::move(label));
    return page;
}

} // namespace halvane
