/*
 * Places a QGraphicsTextItem inside the scroll view. relayout sets the item's text width to the
 * view width minus the inset, positions it at the inset, and makes the content size the text
 * height plus the top and bottom insets, so scrolling covers all the text. Setters that change the
 * text geometry call relayout. setText and setHtml reapply the alignment because the new content
 * replaces the document's blocks.
 */
#include "platform/views/TextView.h"

#include "platform/views/Label.h"

#include <QGraphicsTextItem>
#include <QTextDocument>
#include <QTextOption>

namespace halvane {

TextView::TextView(const QRectF& frame)
    : ScrollView(frame)
    , m_item(new QGraphicsTextItem(this))
    , m_font(Label::defaultFont())
{
    // With no document margin, the inset alone sets the spacing around the text.
    m_item->document()->setDocumentMargin(0);
    m_item->setFont(m_font);
    m_item->setDefaultTextColor(m_textColor);
    setShowsHorizontalScrollIndicator(false);
    applyFlags();
    relayout();
}

QTextDocument* TextView::document() const
{
    return m_item->document();
}

QString TextView::text() const
{
    return m_item->toPlainText();
}

void TextView::setText(const QString& text)
{
    m_item->setPlainText(text);
    setAlignment(m_alignment);
}

void TextView::setHtml(const QString& html)
{
    m_item->setHtml(html);
    setAlignment(m_alignment);
}

QString TextView::html() const
{
    return m_item->toHtml();
}

void TextView::setFont(const QFont& font)
{
    m_font = font;
    m_item->setFont(font);
    relayout();
}

void TextView::setTextColor(const QColor& color)
{
    m_textColor = color;
    m_item->setDefaultTextColor(color);
}

void TextView::setAlignment(Qt::Alignment alignment)
{
    // Only the horizontal bits are kept; vertical placement comes from the inset and scrolling.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(m_alignment);
    document()->setDefaultTextOption(option);
    // The default option reaches only new blocks; existing ones follow here.
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setAlignment(m_alignment);
    cursor.mergeBlockFormat(format);
    relayout();
}

void TextView::setEditable(bool editable)
{
    m_editable = editable;
    applyFlags();
}

void TextView::setSelectable(bool selectable)
{
    m_selectable = selectable;
    applyFlags();
}

void TextView::setTextContainerInset(const QMarginsF& inset)
{
    m_inset = inset;
    relayout();
}

void TextView::applyFlags()
{
    Qt::TextInteractionFlags flags = Qt::NoTextInteraction;
    // Editable wins over selectable; with neither, the text takes no interaction at all.
    if (m_editable)
        flags = Qt::TextEditorInteraction;
    else if (m_selectable)
        flags = Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse;
    m_item->setTextInteractionFlags(flags);
    // With no accepted buttons, presses on the text go to the scroll view instead.
    m_item->setAcceptedMouseButtons(flags == Qt::NoTextInteraction ? Qt::NoButton : Qt::LeftButton);
}

void TextView::relayout()
{
    const double w = std::max(0.0, width() - m_inset.left() - m_inset.right());
    m_item->setTextWidth(w);
    m_item->setPos(m_inset.left(), m_inset.top());
    // The content width equals the view width, so there is no sideways scrolling; 100 points of
    // text with 8-point top and bottom insets give a content height of 116.
    setContentSize(QSizeF(width(), m_item->boundingRect().height() + m_inset.top() + m_inset.bottom()));
}

void TextView::layoutSubviews()
{
    relayout();
}

QSizeF TextView::sizeThatFits(QSizeF size) const
{
    // Measures on a clone, so the shown document's text width is left alone; the clone is deleted
    // before returning.
    QTextDocument* doc = document()->clone();
    doc->setTextWidth(std::max(0.0, size.width() - m_inset.left() - m_inset.right()));
    const QSizeF s(size.width(), doc->size().height() + m_inset.top() + m_inset.bottom());
    delete doc;
    return s;
}

} // namespace halvane
