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

}  // namespace window_texts
