#include "ui/program_icon.h"

#include <QGuiApplication>
#include <QIcon>

#include "res/icon.h"

void use_program_icon() {
    // The application's icon is the one a window without its own shows; set once, it is the
    // same picture in every window.
    if (QGuiApplication::windowIcon().isNull())
        QGuiApplication::setWindowIcon(load_application_icon());
}
