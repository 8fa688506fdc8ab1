/*
 * Builds the box on the stack and blocks in exec() until it closes.
 */
#include "winkit/message_box.h"

#include <QMessageBox>

void show_qt_message_box(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
    // Qt's default, AutoText, would render a text that looks like HTML as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
