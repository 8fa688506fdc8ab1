#pragma once

#include <QString>
#include <string_view>

// One of the program's UTF-16 texts as the toolkit takes it.
inline QString qt_text(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
