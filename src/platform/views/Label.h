#pragma once

#include "platform/views/View.h"

#include <QFont>
#include <QTextLayout>

#include <memory>

class QTextDocument;

namespace halvane {

// Text in the bounds: one font and colour, or rich text (an HTML subset);
// centred vertically, aligned horizontally, wrapped into at most
// numberOfLines lines (0: any number), the last one cut with an ellipsis.
// Font sizes are in points: use QFont::setPixelSize.
class Label : public View {
    Q_OBJECT
public:
    enum { TextColorProperty = FirstSubclassProperty };

    explicit Label(const QRectF& frame = {});
    ~Label() override;

    QString text() const { return m_text; }
    void setText(const QString& text);
    // Rich text; the label's colour and font are the defaults inside it.
    void setAttributedText(const QString& html);
    bool hasAttributedText() const { return m_document != nullptr; }
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    int numberOfLines() const { return m_lines; }
    void setNumberOfLines(int lines);

    QSizeF sizeThatFits(QSizeF size) const override;

    static QFont defaultFont();

protected:
    void draw(QPainter& painter, const QRectF& rect) override;
    void applyPresentation(int property, const AnimatableValue& value) override;

private:
    void invalidate();
    void ensureLayout(double width) const;
    QSizeF layoutText(QTextLayout& layout, const QString& text, double width, int maxLines) const;

    QString m_text;
    QFont m_font;
    QColor m_textColor = Qt::black;
    QColor m_presentedTextColor = Qt::black;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    int m_lines = 1;
    std::unique_ptr<QTextDocument> m_document;

    // Laid out text for a width, reused until text, font or width change.
    mutable QTextLayout m_layout;
    mutable double m_layoutWidth = -1.0;
    mutable QSizeF m_layoutSize;
};

} // namespace halvane
