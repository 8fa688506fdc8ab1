/*
 * Fills a dialog's window menu from its template's style bits and opens it on Alt+Space; a chosen
 * item hands the id stored in its action to the owner's OnSysCommand.
 */
#include "ui/window_menu.h"

#include <QAction>
#include <QKeySequence>
#include <QShortcut>

#include "res/dialog_template.h"
#include "ui/dialog.h"

CMenu::CMenu(CDialog& owner) : owner_(owner), menu_(&owner) {
    const std::uint32_t style = owner.template_data().style;
    if (style & WS_MINIMIZEBOX) AppendMenu(MF_STRING, SC_MINIMIZE, QStringLiteral("Mi&nimize"));
    if (style & WS_SYSMENU) AppendMenu(MF_STRING, SC_CLOSE, QStringLiteral("&Close"));
    open_shortcut_ = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), &owner);
    QObject::connect(open_shortcut_, &QShortcut::activated, &menu_,
                     [this] { menu_.popup(owner_.mapToGlobal(QPoint(0, 0))); });
}

CMenu::~CMenu() {
    // The shortcut is a child of the dialog, so it would otherwise stay there after the menu is
    // gone.
    delete open_shortcut_;
}

bool CMenu::AppendMenu(unsigned flags, unsigned id, const QString& text) {
    if (flags & MF_SEPARATOR) {
        menu_.addSeparator();
        return true;
    }
    QAction* action = menu_.addAction(text);
    action->setData(id);
    QObject::connect(action, &QAction::triggered, &owner_,
                     [this, id] { owner_.OnSysCommand(id, 0); });
    return true;
}

QAction* CMenu::item(unsigned id) const {
    for (QAction* action : menu_.actions()) {
        // A separator has no data, which would read as 0 and match a search for id 0.
        if (!action->isSeparator() && action->data().toUInt() == id) return action;
    }
    return nullptr;
}
