// A settings file is whatever its user or an editor made of it. The program reads it with its
// own reader (settings/ini_text.cpp), while the user's picture of the file is what Qt's
// QSettings reads from it. For every key the program reads, the two must agree, or our reader
// must refuse the value (an entry that is no text, which the program warns about): a value
// that differs silently would, for the start value, be a transfer that cannot be read at the
// other end.
#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "core/text.h"
#include "settings/ini_text.h"

namespace {

// The keys of the program, and a few around them that sort just before or after, where the
// library's look-up in the nearest section shows.
constexpr std::u16string_view keys[] = {
    u"keystream/start_value",
    u"transfer/chunks_in_flight",
    u"transfer/flush_each_chunk",
    u"transfer/port",
    u"transfer/connect_wait_seconds",
    u"window/keyboard",
    u"keystream/a",
    u"transfer/z",
};

std::filesystem::path folder;
unsigned long long files_made = 0;

std::string shown(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char escaped[12];
            std::snprintf(escaped, sizeof escaped, "<%x>", static_cast<unsigned>(c));
            out += escaped;
        }
    }
    return out;
}

[[noreturn]] void differ(std::u16string_view key, const std::string& why) {
    std::fprintf(stderr, "settings reader differs from QSettings on %s: %s\n", shown(key).c_str(),
                 why.c_str());
    std::abort();
}

void compare(const QSettings& qt, std::string_view text, std::u16string_view key) {
    const std::optional<ini_entry> ours = ini_lookup(text, key);
    // Qt's reading of this key depends on what it read before: refused, with a warning.
    if (ours && ours->unsure) return;
    const QString qt_key = QString::fromStdU16String(std::u16string(key));
    const bool qt_has = qt.contains(qt_key);
    if (ours.has_value() != qt_has)
        differ(key, qt_has ? "ours has no entry, Qt has one" : "ours has one, Qt none");
    // An entry that is no text is refused with a warning, whatever Qt makes of it (and Qt's
    // reading of a serialised value may take any amount of memory).
    if (!ours || !ours->is_text) return;
    const QVariant value = qt.value(qt_key);
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray)
        differ(key, std::string("Qt reads a ") + value.typeName() + ", ours a text");
    const std::u16string qt_value = value.toString().toStdU16String();
    if (ours->text != qt_value)
        differ(key, "Qt reads [" + shown(qt_value) + "], ours [" + shown(ours->text) + "]");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The library's complaints about the files it is given are no finding.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    std::error_code error;
    const std::filesystem::path base =
        std::getenv("TMPDIR") ? std::getenv("TMPDIR") : std::filesystem::temp_directory_path();
    std::string name = (base / "halvik-fuzz-settings-XXXXXX").string();
    if (!mkdtemp(name.data())) std::abort();
    folder = name;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const std::u16string_view key : keys) {
        // The library's reading of one key depends on the keys it was asked for before, so
        // each key is asked of a file of its own (the library keeps what it read of a file
        // it has seen), as the program reads each key afresh.
        const std::filesystem::path path = folder / (std::to_string(++files_made) + ".conf");
        {
            std::ofstream out(path, std::ios::binary);
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            if (!out) std::abort();
        }
        {
            const QSettings qt(QString::fromStdString(path.string()), QSettings::IniFormat);
            compare(qt, text, key);
        }
        std::filesystem::remove(path);
    }
    return 0;
}
