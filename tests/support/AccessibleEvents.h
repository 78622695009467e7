#pragma once

#include <QAccessible>
#include <QObject>
#include <QPointer>

#include <utility>
#include <vector>

namespace pole::test {

// What the program tells screen readers while it lives: every accessibility
// event, by the object it is about, in place of the platform's bridge. One at
// a time; UI thread only.
class AccessibleEvents {
public:
    AccessibleEvents() : previous_(QAccessible::installUpdateHandler(&AccessibleEvents::noted)) { current() = this; }
    ~AccessibleEvents() {
        QAccessible::installUpdateHandler(previous_);
        current() = nullptr;
    }
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    // Whether an event of the kind was told about the object.
    bool told(const QObject* object, QAccessible::Event kind) const {
        for (const auto& [about, type] : events_) {
            if (about.data() == object && type == kind) return true;
        }
        return false;
    }

private:
    static AccessibleEvents*& current() {
        static AccessibleEvents* events = nullptr;
        return events;
    }
    static void noted(QAccessibleEvent* event) {
        if (current() != nullptr) current()->events_.emplace_back(event->object(), event->type());
    }

    QAccessible::UpdateHandler previous_;
    std::vector<std::pair<QPointer<QObject>, QAccessible::Event>> events_;
};

}  // namespace pole::test
