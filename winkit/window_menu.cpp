/*
 * Builds a popup menu whose items carry command ids and hand them to on_command_ when triggered.
 * The constructor adds the items that the style bits ask for and two shortcuts that open the menu
 * at the owner's top left corner.
 */
#include "winkit/window_menu.h"

#include <QAction>
#include <QKeySequence>
#include <QShortcut>
#include <utility>

#include "texts/window_texts.h"
#include "winkit/dialog_template.h"
#include "winkit/qt_text.h"

CMenu::CMenu(QWidget& owner, std::uint32_t style, std::function<void(unsigned id)> on_command)
    : owner_(owner), on_command_(std::move(on_command)), menu_(&owner) {
    if (style & WS_MINIMIZEBOX)
        AppendMenu(MF_STRING, SC_MINIMIZE, qt_text(window_texts::minimize_item));
    if (style & WS_SYSMENU) AppendMenu(MF_STRING, SC_CLOSE, qt_text(window_texts::close_item));
    // Alt+Space belongs to the desktop's own window menu; these two keys reach ours.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)}) {
        auto* shortcut = new QShortcut(keys, &owner);
        QObject::connect(shortcut, &QShortcut::activated, &menu_,
                         [this] { menu_.popup(owner_.mapToGlobal(QPoint(0, 0))); });
        open_shortcuts_.push_back(shortcut);
    }
}

CMenu::~CMenu() {
    // The shortcuts belong to the owner as children, so this has to run before the owner deletes
    // its children; otherwise they would be deleted twice.
    qDeleteAll(open_shortcuts_);
}

bool CMenu::AppendMenu(unsigned flags, unsigned id, const QString& text) {
    // MF_STRING is zero and cannot be tested as a bit, so whatever lacks the separator bit becomes
    // a text item.
    if (flags & MF_SEPARATOR) {
        menu_.addSeparator();
        return true;
    }
    QAction* action = menu_.addAction(text);
    action->setData(id);
    QObject::connect(action, &QAction::triggered, &owner_, [this, id] { on_command_(id); });
    return true;
}

QAction* CMenu::item(unsigned id) const {
    for (QAction* action : menu_.actions()) {
        // A separator has no data, which would read as id 0. With duplicate ids the first item
        // wins.
        if (!action->isSeparator() && action->data().toUInt() == id) return action;
    }
    return nullptr;
}
