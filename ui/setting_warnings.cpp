/*
 * Gathers the warnings of the transfer and window settings readers, transfer first, and joins them
 * into the text of one message box.
 */
#include "ui/setting_warnings.h"

#include <QString>
#include <utility>

#include "core/text.h"
#include "settings/transfer_settings.h"
#include "settings/window_settings.h"
#include "texts/window_texts.h"
#include "winkit/qt_text.h"

setting_warnings window_setting_warnings() {
    // Each reader of settings the windows use adds its own here.
    setting_warnings warnings = read_transfer_settings().warnings;
    for (setting_warning& warning : read_window_settings().warnings)
        warnings.push_back(std::move(warning));
    return warnings;
}

void show_setting_warnings(const setting_warnings& warnings, const message_box_sink& show) {
    if (warnings.empty()) return;
    QString text;
    for (const setting_warning& warning : warnings) {
        // The break goes in front of a line once text holds something, so two warnings give one
        // break, and none is left at the end.
        if (!text.isEmpty()) text += u'\n';
        text += qt_text(window_texts::invalid_setting_line(from_utf8(warning.key),
                                                           from_utf8(warning.value_used)));
    }
    show(nullptr, qt_text(window_texts::settings_warning_caption), text);
}
