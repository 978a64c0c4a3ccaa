/*
 * Hosts a real QLineEdit in a QGraphicsProxyWidget that is a child of this view, so editing is
 * done entirely by Qt. Most accessors simply forward to the line edit. The text colour goes
 * through a style sheet that applyStyle rebuilds on each change. The line edit's signals are
 * forwarded to the onReturn and onTextChanged callbacks, and layoutSubviews keeps the proxy
 * covering the bounds.
 */
#include "platform/views/TextField.h"

#include "platform/views/Label.h"

#include <QGraphicsProxyWidget>
#include <QLineEdit>

namespace halvane {

TextField::TextField(const QRectF& frame)
    : View(frame)
    , m_proxy(new QGraphicsProxyWidget(this))
    , m_edit(new QLineEdit)
{
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_TranslucentBackground);
    m_edit->setFont(Label::defaultFont());
    m_proxy->setWidget(m_edit); // the proxy owns the line edit
    applyStyle();
    // With this as the connection context, the connection ends when the view is destroyed; the
    // callback is looked up on each signal, so it can be set after construction.
    QObject::connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        if (onReturn)
            onReturn();
    });
    QObject::connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (onTextChanged)
            onTextChanged(t);
    });
    // Sizes the proxy to the frame given at construction.
    layoutSubviews();
}

void TextField::applyStyle()
{
    // HexArgb keeps the alpha in the colour name, so a translucent text colour survives the style
    // sheet.
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                              .arg(m_textColor.name(QColor::HexArgb)));
}

QString TextField::text() const
{
    return m_edit->text();
}

void TextField::setText(const QString& text)
{
    m_edit->setText(text);
}

QString TextField::placeholder() const
{
    return m_edit->placeholderText();
}

void TextField::setPlaceholder(const QString& placeholder)
{
    m_edit->setPlaceholderText(placeholder);
}

void TextField::setFont(const QFont& font)
{
    m_edit->setFont(font);
}

void TextField::setTextColor(const QColor& color)
{
    m_textColor = color;
    applyStyle();
}

void TextField::setAlignment(Qt::Alignment alignment)
{
    // Vertical centring is always added, so the text stays at mid-height whatever alignment is
    // passed.
    m_edit->setAlignment(alignment | Qt::AlignVCenter);
}

void TextField::setSecureTextEntry(bool secure)
{
    m_edit->setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::becomeFirstResponder()
{
    // Focus is set on both the proxy, which takes scene focus, and the line edit inside it, which
    // then receives the keys.
    m_proxy->setFocus(Qt::OtherFocusReason);
    m_edit->setFocus(Qt::OtherFocusReason);
}

void TextField::resignFirstResponder()
{
    m_edit->clearFocus();
    m_proxy->clearFocus();
}

bool TextField::isFirstResponder() const
{
    return m_proxy->hasFocus();
}

void TextField::layoutSubviews()
{
    m_proxy->setPos(bounds().topLeft());
    m_proxy->resize(bounds().size());
}

} // namespace halvane
