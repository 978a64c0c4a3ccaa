/*
 * Draws plain or rich text, centred vertically in the bounds. Plain text is laid out once per
 * width in a cached `QTextLayout`. When that layout has more than the allowed number of lines, the
 * layout is rebuilt with the last line elided. Rich text is drawn by a `QTextDocument` that holds
 * the label's font as its default. Setters that change the layout reset the cached width so that
 * the next draw lays the text out again.
 */
#include "platform/views/Label.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

#include <cmath>

namespace halvane {

QFont Label::defaultFont()
{
    QFont f;
    // The size is in pixels, so it is independent of screen resolution.
    f.setPixelSize(17);
    return f;
}

Label::Label(const QRectF& frame)
    : View(frame)
    , m_font(defaultFont())
{
    setUserInteractionEnabled(false);
    // The layout keeps its shaped glyphs between draws.
    m_layout.setCacheEnabled(true);
}

Label::~Label() = default;

void Label::invalidate()
{
    // −1 marks the cached layout as stale, whatever width comes next.
    m_layoutWidth = -1.0;
    update();
}

void Label::setText(const QString& text)
{
    // Setting plain text that equals the current text still proceeds when there is rich text, so
    // that the document is dropped.
    if (text == m_text && !m_document)
        return;
    m_document.reset();
    m_text = text;
    invalidate();
}

void Label::setAttributedText(const QString& html)
{
    m_document = std::make_unique<QTextDocument>();
    // Without a margin, the document's size matches its text.
    m_document->setDocumentMargin(0);
    m_document->setDefaultFont(m_font);
    m_document->setHtml(html);
    // The plain copy lets `draw` skip empty text and `text()` report it.
    m_text = m_document->toPlainText();
    invalidate();
}

void Label::setFont(const QFont& font)
{
    m_font = font;
    if (m_document)
        m_document->setDefaultFont(font);
    invalidate();
}

void Label::setTextColor(const QColor& color)
{
    // As with the tint, an equal colour is still applied during an animation to retarget it.
    if (color == m_textColor && !isAnimating(TextColorProperty))
        return;
    m_textColor = color;
    changeProperty(TextColorProperty, AnimatableValue::of(m_presentedTextColor), AnimatableValue::of(color));
}

void Label::applyPresentation(int property, const AnimatableValue& value)
{
    if (property == TextColorProperty) {
        m_presentedTextColor = value.color();
        update();
        return;
    }
    View::applyPresentation(property, value);
}

void Label::setAlignment(Qt::Alignment alignment)
{
    // Vertical flags are dropped, since the text is always centred vertically.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    invalidate();
}

void Label::setNumberOfLines(int lines)
{
    // A negative count becomes 0, which means any number of lines.
    m_lines = std::max(0, lines);
    invalidate();
}

QSizeF Label::layoutText(QTextLayout& layout, const QString& text, double width, int maxLines) const
{
    layout.setText(text);
    layout.setFont(m_font);
    QTextOption option(m_alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetricsF fm(m_font);
    double y = 0.0;
    double used = 0.0;
    layout.beginLayout();
    // `maxLines` 0 lays out every line.
    for (int n = 0;; ++n) {
        if (maxLines > 0 && n >= maxLines)
            break;
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        // Lines are stacked by the font's line spacing, not by each line's own height.
        y += fm.lineSpacing();
        used = std::max(used, line.naturalTextWidth());
    }
    layout.endLayout();
    // The trailing leading below the last line is not counted. For example, three lines with
    // spacing 20 and leading 2 are 58 tall.
    return {std::ceil(used), std::ceil(y - fm.leading())};
}

void Label::ensureLayout(double width) const
{
    if (width == m_layoutWidth)
        return;
    m_layoutWidth = width;
    // The first pass is unlimited, so that the real line count is known.
    m_layoutSize = layoutText(m_layout, m_text, width, 0);
    const int lines = m_layout.lineCount();
    if (m_lines > 0 && lines > m_lines) {
        // Too long: keep the first lines, cut the rest into the last one.
        const int start = m_layout.lineAt(m_lines - 1).textStart();
        QString rest = m_text.mid(start);
        // Newlines would break the elided text onto more lines.
        rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString last = QFontMetricsF(m_font).elidedText(rest, Qt::ElideRight, width);
        // The limit stops the text at the allowed number of lines.
        m_layoutSize = layoutText(m_layout, m_text.left(start) + last, width, m_lines);
    }
}

QSizeF Label::sizeThatFits(QSizeF size) const
{
    if (m_document) {
        // A text width of −1 lets the document lay itself out without wrapping, so `idealWidth` is
        // its natural width.
        m_document->setTextWidth(size.width() > 0 ? size.width() : -1);
        const QSizeF s(std::ceil(m_document->idealWidth()), std::ceil(m_document->size().height()));
        return s;
    }
    QTextLayout layout;
    // Without a width, plain text is measured at 1e6, which in practice means unwrapped. This
    // measure cuts lines at the limit but does not elide.
    const QSizeF s = layoutText(layout, m_text, size.width() > 0 ? size.width() : 1e6, m_lines);
    return s;
}

void Label::draw(QPainter& painter, const QRectF& rect)
{
    if (m_text.isEmpty() || m_presentedTextColor.alpha() == 0)
        return;
    // Wrapped at the model width: an animated resize moves the text, it does
    // not re-wrap it every frame.
    const double width = bounds().width();
    if (m_document) {
        // `sizeThatFits` may have left a different width on the shared document, so it is set
        // again before each draw.
        m_document->setTextWidth(width);
        const double h = m_document->size().height();
        painter.save();
        painter.translate(rect.left(), rect.top() + (rect.height() - h) / 2.0);
        QAbstractTextDocumentLayout::PaintContext ctx;
        // The colour reaches the document through the palette, as its default text colour. Colours
        // set inside the HTML still override it.
        ctx.palette.setColor(QPalette::Text, m_presentedTextColor);
        m_document->documentLayout()->draw(&painter, ctx);
        painter.restore();
        return;
    }
    ensureLayout(width);
    painter.setPen(m_presentedTextColor);
    // The text block is centred vertically in the drawn rect.
    const QPointF origin(rect.left(), rect.top() + (rect.height() - m_layoutSize.height()) / 2.0);
    m_layout.draw(&painter, origin);
}

} // namespace halvane
