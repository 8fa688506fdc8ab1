// qt_settings_probe KEY: what the desktop program's settings give for KEY, on one line:
// "absent", "other" (a value that is no text) or "text:" and the text in UTF-8.
// qt_settings_probe --file: the file the settings are written to.
#include <QCoreApplication>
#include <QSettings>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
    QCoreApplication::setApplicationName(QStringLiteral("halvik"));
    if (argc != 2) return 2;
    const QSettings settings;
    if (QByteArray(argv[1]) == "--file") {
        std::printf("%s\n", settings.fileName().toUtf8().constData());
        return 0;
    }
    const QString key = QString::fromUtf8(argv[1]);
    if (!settings.contains(key)) {
        std::puts("absent");
        return 0;
    }
    const QVariant value = settings.value(key);
    const int type = value.typeId();
    if (type != QMetaType::QString && type != QMetaType::QByteArray) {
        std::puts("other");
        return 0;
    }
    std::printf("text:%s\n", value.toString().toUtf8().constData());
    return 0;
}
