#pragma once

#include <string_view>

// What only the windows say: the dialog templates' own captions and control texts, the string
// table, the About box and the window menu. Each is a whole literal, so data() is also a
// terminated string for the templates. The texts the windows share with the runs and
// halvik-cli are in texts.h.

namespace window_texts {

// The captions of the main window and the About box (the transfer dialogs take theirs from
// the main window's buttons, in texts.h).
inline constexpr std::u16string_view main_caption = u"Halvik";
inline constexpr std::u16string_view about_caption = u"about Halvik";

// The transfer dialogs' buttons and the caption before the file.
inline constexpr std::u16string_view ok_button = u"&добре";
inline constexpr std::u16string_view cancel_button = u"&отказ";
inline constexpr std::u16string_view file_caption = u"файл:";

// The main window's buttons in its template, never seen: OnInitDialog sets the texts the user
// sees before the window shows.
inline constexpr std::u16string_view receive_button_placeholder = u"Button1";
inline constexpr std::u16string_view send_button_placeholder = u"Button2";

// The send dialog's own-number label until a number is known; it stays when no socket can be
// had.
inline constexpr std::u16string_view no_own_number_yet = u"undefined";

// The string table (ids in ids/resource_ids.h): the window menu's About item, and what a
// failed start of the sockets says.
inline constexpr std::u16string_view about_item = u"&About Halvik...";
inline constexpr std::u16string_view sockets_failed = u"Windows sockets initialization failed.";

inline constexpr std::u16string_view about_text = u"Име: Halvik developers\nЕлектронна поща: няма";

// The names a Bulgarian desktop gives its own window menu's items.
inline constexpr std::u16string_view minimize_item = u"&Минимизиране";
inline constexpr std::u16string_view close_item = u"&Затваряне";

}  // namespace window_texts
