#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "ids/resource_ids.h"

// What only the windows say: the dialog templates' own captions and control texts, the string
// table, the About box and the window menu. The texts the windows share with the runs and
// halvik-cli are in texts.h.

namespace window_texts {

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
