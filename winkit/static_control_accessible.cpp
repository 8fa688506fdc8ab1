/*
 * Gives static_control its own accessible interface, created by a factory registered with Qt. The
 * role is chosen when the interface is created, whereas name, value and actions are read from the
 * control at each query.
 */
#include "winkit/static_control_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "winkit/controls.h"

namespace {

class static_control_accessible : public QAccessibleWidget {
  public:
    explicit static_control_accessible(static_control* control)
        : QAccessibleWidget(control,
                            control->notifies() ? QAccessible::Button : QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        const static_control* c = control();
        switch (kind) {
            case QAccessible::Name: {
                const QString own = c->accessibleName();
                if (own.isEmpty()) return c->text();
                // An own name "Help" with the shown text "Open" is read as "Help Open".
                return c->notifies() ? own + u' ' + c->text() : own;
            }
            case QAccessible::Value:
                return c->text();
            default:
                return QAccessibleWidget::text(kind);
        }
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // A disabled control does not offer the press action; an enabled one lists it first.
        if (control()->notifies() && control()->isEnabled()) names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& action) override {
        if (action == pressAction())
            control()->click();
        else
            QAccessibleWidget::doAction(action);
    }

  private:
    static_control* control() const { return static_cast<static_control*>(widget()); }
};

QAccessibleInterface* make_interface(const QString& class_name, QObject* object) {
    // Qt asks the factories with the object's class name and then those of its base classes, so
    // null lets the search go on to the interface of a base class.
    if (class_name != QLatin1String("static_control")) return nullptr;
    auto* control = qobject_cast<static_control*>(object);
    return control ? new static_control_accessible(control) : nullptr;
}

}  // namespace

void install_static_control_accessibility() {
    // The initialiser of a local static runs on the first call only, so repeated calls register
    // nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(make_interface);
        return true;
    }();
    (void)installed;
}
