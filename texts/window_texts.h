#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "ids/resource_ids.h"

// What only the windows say: the dialog templates' own captions and control texts, the string
// table, the About box and the window menu. The texts the windows share with the runs and
// halvik-cli are in texts.h.

namespace window_texts {

// A number in decimal digits, in the windows' UTF-16.
inline std::u16string ascii_digits(unsigned value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// The templates' own texts, terminated, as the templates take them. The transfer dialogs'
// captions are the main window's buttons, in texts.h.
inline constexpr char16_t main_caption[] = u"Halvik";
inline constexpr char16_t about_caption[] = u"about Halvik";
inline constexpr char16_t ok_button[] = u"&добре";
inline constexpr char16_t cancel_button[] = u"&отказ";
inline constexpr char16_t file_caption[] = u"файл:";
// The main window's buttons in its template, never seen: OnInitDialog sets the texts the user
// sees before the window shows.
inline constexpr char16_t receive_button_placeholder[] = u"Button1";
inline constexpr char16_t send_button_placeholder[] = u"Button2";

// The string table by string id: the window menu's About item, and what a failed start of the
// sockets says.
inline constexpr std::array<std::pair<int, std::u16string_view>, 2> strings{{
    {ids_about_item, u"&About Halvik..."},
    {ids_sockets_failed, u"Windows sockets initialization failed."},
}};

inline constexpr std::u16string_view about_text = u"Име: Halvik developers\nЕлектронна поща: няма";

// The names a Bulgarian desktop gives its own window menu's items.
inline constexpr std::u16string_view minimize_item = u"&Минимизиране";
inline constexpr std::u16string_view close_item = u"&Затваряне";

// The send dialog's own-number label until a number is known; it stays when no socket can be
// had.
inline constexpr std::u16string_view no_own_number_yet = u"undefined";

// A fixed port (transfer/port) that another socket holds, when the dialog opens and when its
// socket is renewed: the socket-creation tables have no text for a port in use, since the
// system's own choice is never one.
inline std::u16string fixed_port_in_use(unsigned port) {
    return u"портът " + ascii_digits(port) + u" вече се използва";
}
inline std::u16string fixed_port_in_use_on_renewal(unsigned port) {
    return u"port " + ascii_digits(port) + u" is already in use";
}

// The send dialog's title while a refused connect is tried again (transfer/connect_wait_seconds).
inline std::u16string retrying_connect_title(std::u16string_view caption, unsigned seconds_left) {
    return std::u16string(caption) + u" — опитвам да се свържа, още " + ascii_digits(seconds_left) +
           u" с";
}

// The receive window's title while it waits, once it has turned a connection away: the
// connection's number as the name service gives it, and the dotted form beside it where that
// differs, as halvik-cli's line has them.
inline std::u16string turned_away_title(std::u16string_view caption, std::u16string_view looked_up,
                                        std::u16string_view dotted) {
    std::u16string title(caption);
    title += u" — отхвърлена връзка от ";
    title += looked_up;
    if (looked_up != dotted) {
        title += u" (";
        title += dotted;
        title += u")";
    }
    return title;
}

// The last line of the tooltip of each label that acts on a click.
inline constexpr std::u16string_view pick_source_hint = u"щракни, за да избереш файла за изпращане";
inline constexpr std::u16string_view pick_target_hint =
    u"щракни, за да избереш къде да се запише файлът";
inline constexpr std::u16string_view type_recipient_hint =
    u"щракни, за да въведеш номера на получателя";
inline constexpr std::u16string_view type_sender_hint =
    u"щракни, за да въведеш номера на изпращача";
inline constexpr std::u16string_view copy_own_number_hint =
    u"щракни, за да маркираш и копираш номера си";

// A chosen path that the system cannot take (PATH_MAX and NAME_MAX, in bytes of UTF-8).
inline constexpr std::u16string_view path_too_long =
    u"пътят до файла е твърде дълъг: системата приема най-много 4095 байта";
inline constexpr std::u16string_view path_name_too_long =
    u"име в пътя до файла е твърде дълго: системата приема най-много 255 байта за едно име";

// What the file dialogs show in their columns whatever the system's language: the kinds
// Qt's translation leaves in English, and the units of a file's size.
inline constexpr std::u16string_view folder_kind = u"Папка";
inline constexpr std::u16string_view drive_kind = u"Устройство";
// Before the file name's extension in capitals ("Файл BIN") where the system names no kind
// in Bulgarian.
inline constexpr std::u16string_view file_kind = u"Файл";
inline constexpr std::u16string_view one_byte = u"байт";
inline constexpr std::u16string_view bytes = u"байта";
inline constexpr std::array<std::u16string_view, 4> size_units{u"КБ", u"МБ", u"ГБ", u"ТБ"};

// What a screen reader says of each control, in template order: its name (empty where the
// control's own text is its name) and what it is for. A label that acts on a click is read
// as its name followed by the text it shows.
struct accessible_text {
    std::u16string_view name;
    std::u16string_view description;
};

inline constexpr std::array<accessible_text, 1> about_accessible{{
    {u"", u"кой е направил програмата и как да се свържеш с него"},
}};

inline constexpr std::array<accessible_text, 2> main_accessible{{
    {u"", u"отваря прозореца за приемане на файл"},
    {u"", u"отваря прозореца за изпращане на файл"},
}};

inline constexpr std::array<accessible_text, 11> send_accessible{{
    {u"", u"свързва се с получателя и му изпраща файла"},
    {u"", u"затваря прозореца; докато файлът се изпраща, спира изпращането"},
    {u"", u"надпис на файла за изпращане"},
    {u"напредък", u"каква част от файла е изпратена"},
    {u"", u"надпис на номера на получателя"},
    {u"номер на получател",
     u"номерът на получателя, хост и порт с двоеточие между тях; излизането от полето го запазва"},
    {u"файл:", u"файлът за изпращане; щракни, за да го избереш"},
    {u"номер на получател:", u"номерът на получателя; щракни, за да го въведеш"},
    {u"", u"надпис на твоя номер"},
    {u"твоят номер", u"твоят номер, готов за маркиране и копиране; не може да се променя"},
    {u"твоят номер:", u"номерът, който казваш на получателя; щракни, за да го копираш"},
}};

inline constexpr std::array<accessible_text, 11> receive_accessible{{
    {u"", u"чака връзка от изпращача и приема файла"},
    {u"", u"затваря прозореца; докато се чака или приема, спира приемането"},
    {u"", u"надпис на мястото за записа на файла"},
    {u"напредък", u"каква част от файла е приета"},
    {u"", u"надпис на номера на изпращача"},
    {u"номер на изпращач",
     u"номерът на изпращача, хост и порт с двоеточие между тях; излизането от полето го запазва"},
    {u"файл:", u"къде да се запише приетият файл; щракни, за да го избереш"},
    {u"номер на изпращач:", u"номерът на изпращача; щракни, за да го въведеш"},
    {u"", u"надпис на твоя номер"},
    {u"твоят номер", u"твоят номер, готов за маркиране и копиране; не може да се променя"},
    {u"твоят номер:", u"номерът, който казваш на изпращача; щракни, за да го копираш"},
}};

// The texts of the dialog with this template id; empty for an id without a template.
constexpr std::span<const accessible_text> accessible_texts(int dialog_id) {
    switch (dialog_id) {
        case idd_about:
            return about_accessible;
        case idd_main:
            return main_accessible;
        case idd_send_file:
            return send_accessible;
        case idd_receive_file:
            return receive_accessible;
        default:
            return {};
    }
}

// The box at start that names the settings the windows cannot use: a line for each, with the
// key and the value that holds in its place.
inline constexpr std::u16string_view settings_warning_caption = u"внимание";
inline std::u16string invalid_setting_line(std::u16string_view key, std::u16string_view used) {
    std::u16string line = u"настройката ";
    line += key;
    line += u" е невалидна; важи стойността ";
    line += used;
    return line;
}

}  // namespace window_texts
