/*
 * Measures a path in UTF-8 bytes, the whole before its names, so one over both limits gives
 * too_long.
 */
#include "winkit/chosen_path.h"

#include <QByteArray>
#include <QList>
#include <climits>

path_fit fit_of_path(const QString& path) {
    const QByteArray bytes = path.toUtf8();
    if (bytes.size() >= PATH_MAX) return path_fit::too_long;
    for (const QByteArray& name : bytes.split('/'))
        if (name.size() > NAME_MAX) return path_fit::name_too_long;
    return path_fit::fits;
}
