#pragma once

#include "platform/views/View.h"

#include <functional>

class QGraphicsProxyWidget;
class QLineEdit;

namespace halvane {

// A one-line text entry: a real QLineEdit inside the view, so typing,
// selection, the clipboard and input methods behave as on the desktop.
class TextField : public View {
    Q_OBJECT
public:
    explicit TextField(const QRectF& frame = {});

    QString text() const;
    void setText(const QString& text);
    QString placeholder() const;
    void setPlaceholder(const QString& placeholder);
    void setFont(const QFont& font);
    void setTextColor(const QColor& color);
    void setAlignment(Qt::Alignment alignment);
    void setSecureTextEntry(bool secure);
    // Takes and gives back the keyboard.
    void becomeFirstResponder();
    void resignFirstResponder();
    bool isFirstResponder() const;

    QLineEdit* lineEdit() const { return m_edit; }

    std::function<void()> onReturn;
    std::function<void(const QString&)> onTextChanged;

    bool handlesNativeInput() const override { return true; }

protected:
    void layoutSubviews() override;

private:
    void applyStyle();

    QGraphicsProxyWidget* m_proxy;
    QLineEdit* m_edit;
    QColor m_textColor = Qt::black;
};

} // namespace halvane
