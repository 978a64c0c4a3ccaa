#pragma once

#include "platform/views/ScrollView.h"

#include <QFont>
#include <QMarginsF>

class QGraphicsTextItem;
class QTextDocument;

namespace halvane {

// Scrolling rich text: plain text or an HTML subset through QTextDocument,
// optionally selectable or editable (then it takes the mouse and keyboard
// as a Qt text item). The text sits inside textContainerInset.
class TextView : public ScrollView {
    Q_OBJECT
public:
    explicit TextView(const QRectF& frame = {});

    QString text() const;
    void setText(const QString& text);
    void setHtml(const QString& html);
    QString html() const;
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable);
    QMarginsF textContainerInset() const { return m_inset; }
    void setTextContainerInset(const QMarginsF& inset);

    QTextDocument* document() const;
    QSizeF sizeThatFits(QSizeF size) const override;
    bool handlesNativeInput() const override { return m_editable || m_selectable; }

protected:
    void layoutSubviews() override;

private:
    void applyFlags();
    void relayout();

    QGraphicsTextItem* m_item;
    QFont m_font;
    QColor m_textColor = Qt::black;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    QMarginsF m_inset {5, 8, 5, 8};
    bool m_editable = false;
    bool m_selectable = true;
};

} // namespace halvane
