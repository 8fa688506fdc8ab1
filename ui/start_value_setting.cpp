#include "ui/start_value_setting.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include "core/keystream.h"

start_value_setting apply_start_value_setting() {
    const QSettings settings;
    const QVariant value = settings.value(QStringLiteral("keystream/start_value"));
    if (!value.isValid()) return start_value_setting::absent;
    // A value that is not one text (a list, say) converts to the empty text, which is invalid.
    const parsed_start_value parsed = parse_start_value(value.toString().toStdString());
    if (!parsed.value) return start_value_setting::invalid;
    put_start_value_in_force(*parsed.value);
    return start_value_setting::put_in_force;
}
