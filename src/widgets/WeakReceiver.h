#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

namespace halvane {

// The weakly held target of a button action or a popup answer. It never
// keeps its object alive; once the object is gone the action does nothing.
// A QObject (any view or screen) is tracked through QPointer; other objects
// lend a shared_ptr or weak_ptr.
class WeakReceiver {
public:
    WeakReceiver() = default;
    WeakReceiver(std::nullptr_t) {}
    WeakReceiver(QObject* object)
        : m_object(object)
        , m_kind(object ? Kind::Object : Kind::None)
    {
    }
    template<class T>
    WeakReceiver(const std::shared_ptr<T>& object)
        : m_shared(object)
        , m_kind(object ? Kind::Shared : Kind::None)
    {
    }
    template<class T>
    WeakReceiver(const std::weak_ptr<T>& object)
        : m_shared(object)
        , m_kind(object.expired() ? Kind::None : Kind::Shared)
    {
    }

    // True while the object given lives; false for no object at all.
    bool isAlive() const
    {
        switch (m_kind) {
        case Kind::Object:
            return !m_object.isNull();
        case Kind::Shared:
            return !m_shared.expired();
        case Kind::None:
            break;
        }
        return false;
    }
    explicit operator bool() const { return isAlive(); }
    // The QObject receiver, while it lives.
    QObject* object() const { return m_kind == Kind::Object ? m_object.data() : nullptr; }

private:
    enum class Kind { None, Object, Shared };
    QPointer<QObject> m_object;
    std::weak_ptr<const void> m_shared;
    Kind m_kind = Kind::None;
};

} // namespace halvane
