/*
 * Collects the texts of a live window by walking its child widgets, then picks out those that
 * match a fixed list of Qt's English. A test passes the result of the first function to the second
 * and expects an empty string. Matching is by whole text, which is why some words are listed both
 * with and without their "&".
 */
#include "tests/winkit/visible_texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QWidget>

namespace {

// Texts of Qt's English that these windows show when no translation is in force.
const QStringList english = {
    QStringLiteral("Look in:"),
    QStringLiteral("File name:"),
    QStringLiteral("Files of type:"),
    QStringLiteral("Save"),
    QStringLiteral("&Save"),
    QStringLiteral("Open"),
    QStringLiteral("&Open"),
    QStringLiteral("Cancel"),
    QStringLiteral("&Cancel"),
    QStringLiteral("OK"),
    QStringLiteral("&OK"),
    QStringLiteral("Save As"),
    QStringLiteral("All Files (*)"),
    QStringLiteral("Back"),
    QStringLiteral("Forward"),
    QStringLiteral("Parent Directory"),
    QStringLiteral("Create New Folder"),
    QStringLiteral("List View"),
    QStringLiteral("Detail View"),
    QStringLiteral("Name"),
    QStringLiteral("Size"),
    QStringLiteral("Type"),
    QStringLiteral("Date Modified"),
    QStringLiteral("&Undo"),
    QStringLiteral("&Redo"),
    QStringLiteral("Cu&t"),
    QStringLiteral("&Copy"),
    QStringLiteral("&Paste"),
    QStringLiteral("Delete"),
    QStringLiteral("Select All"),
};

}  // namespace

QStringList visible_texts(QWidget& window) {
    QStringList texts{window.windowTitle()};
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Asks whether the child would show if the window did, so a window not yet on screen can
        // be read too, while children hidden on purpose are left out.
        if (!widget->isVisibleTo(&window)) continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text() << button->toolTip();
        // Takes the whole list, not just the current entry, since a person sees the rest on
        // opening it.
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
        }
        if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            for (int i = 0; i < header->count(); ++i)
                texts << header->model()->headerData(i, header->orientation()).toString();
        }
    }
    // The search above covers children only, so a window that is itself a menu is handled here.
    if (auto* menu = qobject_cast<QMenu*>(&window)) {
        // An item's text carries its shortcut after a tab.
        for (QAction* action : menu->actions()) texts << action->text().section(u'\t', 0, 0);
    }
    // Drops the blanks left by icon buttons, missing tooltips and separators, so the number of
    // texts counts real ones.
    texts.removeAll(QString());
    return texts;
}

std::string english_among(const QStringList& texts) {
    QStringList found;
    for (const QString& text : texts) {
        if (english.contains(text)) found << text;
    }
    return found.join(u'|').toStdString();
}
