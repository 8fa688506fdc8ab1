#pragma once

#include <QString>
#include <QStringList>
#include <string>

class QWidget;

// Every text that a person can see in the window: captions, labels, buttons, tooltips of
// the tool buttons, the entries of the combo boxes, the column titles, the menu items.
QStringList visible_texts(QWidget& window);

// The English ones among the texts, Qt's own that its windows show when no translation is in
// force, joined by "|"; empty when there are none.
std::string english_among(const QStringList& texts);
