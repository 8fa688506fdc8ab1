#include "ui/message_box.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <utility>

#include "ui/program_icon.h"

namespace {

void show_qt_message_box(QWidget* owner, const QString& caption, const QString& text) {
    use_program_icon();
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

message_box_sink& current_sink() {
    static message_box_sink sink = show_qt_message_box;
    return sink;
}

}  // namespace

message_box_sink set_message_box_sink(message_box_sink sink) {
    if (!sink) sink = show_qt_message_box;
    return std::exchange(current_sink(), std::move(sink));
}

void show_message_box(QWidget* owner, const QString& caption, const QString& text) {
    current_sink()(owner, caption, text);
}

void AfxMessageBox(const QString& text) {
    show_message_box(nullptr, QCoreApplication::applicationName(), text);
}
