#include "Ui/Accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QLabel>
#include <QTextDocumentFragment>
#include <QVariant>

namespace pole::ui {
namespace {

constexpr const char* kRoleProperty = "orlanticAccessibleRole";

// What every interface made for a given role is, so that one made before the
// role was given can be told apart and replaced.
// A caption as it reads: "&&" shows as "&", a single "&" (marking the
// shortcut letter) not at all.
QString withoutMnemonics(const QString& caption) {
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&') && ++i >= caption.size()) {
            break;
        }
        shown += caption.at(i);
    }
    return shown;
}

class GivenRole {
public:
    virtual ~GivenRole() = default;
};

class RoleInterface : public QAccessibleWidget, public GivenRole {
public:
    RoleInterface(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
};

// An on/off control (check box, radio button, switch) as a screen reader sees
// it: its whole area, its state, and the action that flips it as a tap does.
class ToggleInterface : public QAccessibleWidget, public GivenRole {
public:
    ToggleInterface(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        if (const auto* box = qobject_cast<const QCheckBox*>(button())) {
            state.checkStateMixed = box->checkState() == Qt::PartiallyChecked;
        }
        state.pressed = button()->isDown();
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && button()->accessibleName().isEmpty()) {
            return withoutMnemonics(button()->text());
        }
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override {
        QStringList names;
        if (button()->isEnabled()) {
            names << toggleAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == toggleAction() || action == pressAction()) {
            if (button()->isEnabled()) {
                button()->click();
            }
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// A label as screen readers hear it: by its text, or, when it is named for
// what it shows ("Status", "Sunday value"), by that name with what it shows as
// its description (unless it was given a description of its own). The text is
// read at every request, so it is heard as it is drawn now.
class LabelInterface : public QAccessibleWidget {
public:
    explicit LabelInterface(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QAccessible::Role role() const override {
        return label()->pixmap().isNull() ? QAccessible::StaticText : QAccessible::Graphic;
    }

    QString text(QAccessible::Text kind) const override {
        const QString name = label()->accessibleName();
        QString shown = label()->text();
        if (label()->textFormat() == Qt::RichText ||
            (label()->textFormat() == Qt::AutoText && Qt::mightBeRichText(shown))) {
            shown = QTextDocumentFragment::fromHtml(shown).toPlainText();
        } else if (label()->buddy() != nullptr) {
            // A label for a control marks its shortcut letter, which is not heard.
            shown = withoutMnemonics(shown);
        }
        if (kind == QAccessible::Name) {
            return name.isEmpty() ? shown : name;
        }
        if (kind == QAccessible::Description && label()->accessibleDescription().isEmpty()) {
            return name.isEmpty() || name == shown ? QString() : shown;
        }
        return QAccessibleWidget::text(kind);
    }

private:
    QLabel* label() const { return static_cast<QLabel*>(widget()); }
};

// A widget given a role of its own is announced with it: an on/off button as
// above, any other widget with what every widget offers. A label that shows
// data under a fixed name is heard with the data.
QAccessibleInterface* roleFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    const QVariant value = widget->property(kRoleProperty);
    if (!value.isValid()) {
        // Made as the label is (its text changing asks for it), before the
        // label has its name and format: the interface reads both when asked.
        auto* label = qobject_cast<QLabel*>(widget);
        return label != nullptr ? new LabelInterface(label) : nullptr;
    }
    const auto role = static_cast<QAccessible::Role>(value.toInt());
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (button != nullptr && (role == QAccessible::CheckBox || role == QAccessible::RadioButton)) {
        return new ToggleInterface(button, role);
    }
    return new RoleInterface(widget, role);
}

}  // namespace

void setAccessibleText(QWidget* widget, const QString& name) {
    widget->setAccessibleName(name);
    widget->setToolTip(name);
}

void announce(QWidget* widget) {
    if (widget == nullptr) return;
    for (const QAccessible::Event kind :
         {QAccessible::NameChanged, QAccessible::DescriptionChanged, QAccessible::Alert}) {
        QAccessibleEvent event(widget, kind);
        QAccessible::updateAccessibility(&event);
    }
}

void useAccessibleInterfaces() {
    static const bool installed = [] {
        QAccessible::installFactory(roleFactory);
        return true;
    }();
    (void)installed;
}

void setAccessibleRole(QWidget* widget, QAccessible::Role role) {
    useAccessibleInterfaces();
    widget->setProperty(kRoleProperty, static_cast<int>(role));
    // An interface made earlier (while the widget was being built) goes; the
    // next one asked for takes the role.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    if (face != nullptr && dynamic_cast<GivenRole*>(face) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
    }
}

}  // namespace pole::ui
