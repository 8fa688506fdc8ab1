/*
 * Holds the program's dialogs as constant tables and finds one by its id. Each row places a
 * control by x, y, width and height and gives its styles. The send and receive dialogs put their
 * own rows after a shared set, so a change to the shared rows shows in both. The tables have
 * static storage, so a returned reference stays valid for the whole run.
 */
#include "res/dialog_templates.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "ids/resource_ids.h"
#include "texts/texts.h"
#include "texts/window_texts.h"

// The program's four dialogs. The transfer dialogs and the main window are Bulgarian-language
// resources; the About box carries the English caption of the window menu's item.

namespace {

constexpr std::uint32_t child = WS_CHILD | WS_VISIBLE;
// WS_VISIBLE is left out, so a dialog to be created visible adds it in its own template.
// DS_SETFONT with DS_FIXEDSYS is the pair Windows calls DS_SHELLFONT.
constexpr std::uint32_t dialog_frame =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS;

using K = control_kind;

constexpr std::array about_controls{
    control_template{K::static_text, idc_about_text, u"", 7, 7, 131, 18, child | SS_NOPREFIX},
};

// The receive button is listed first although it sits below the send button (y 23 against 7); in a
// Windows dialog template the list order, not the position, sets the tab order.
constexpr std::array main_controls{
    control_template{K::push_button, idc_receive, window_texts::receive_button_placeholder, 7, 23,
                     85, 14, child | WS_TABSTOP},
    control_template{K::push_button, idc_send, window_texts::send_button_placeholder, 7, 7, 85, 14,
                     child | WS_TABSTOP},
};

// Both transfer dialogs begin with these rows.
constexpr std::array transfer_first_rows{
    control_template{K::push_button, IDOK, window_texts::ok_button, 7, 74, 50, 14,
                     child | BS_DEFPUSHBUTTON | WS_TABSTOP},
    control_template{K::push_button, IDCANCEL, window_texts::cancel_button, 115, 74, 50, 14,
                     child | WS_TABSTOP},
    control_template{K::static_text, idc_static, window_texts::file_caption, 7, 42, 21, 8,
                     child | WS_GROUP},
    control_template{K::progress_bar, idc_progress, u"", 7, 55, 158, 14, child | PBS_SMOOTH},
};

// The transfer dialogs' first rows, then a dialog's own rows: one template's controls.
template <std::size_t n>
constexpr auto after_transfer_first_rows(const std::array<control_template, n>& own) {
    // Four shared rows and, say, seven of a dialog's own make eleven. The braces give every row a
    // value before the copies, so control_template has to be default-constructible.
    std::array<control_template, transfer_first_rows.size() + n> rows{};
    std::copy(transfer_first_rows.begin(), transfer_first_rows.end(), rows.begin());
    std::copy(own.begin(), own.end(), rows.begin() + transfer_first_rows.size());
    return rows;
}

// The recipient's edit field and label take nearly the same place (80, 23 and 81, 26), as do the
// own number's, and all are WS_VISIBLE: the template does not choose between them. The idc_static
// rows share one id, so it cannot single one out. data() passes no length, so these texts must end
// in a null character.
constexpr std::array send_controls = after_transfer_first_rows(std::array{
    control_template{K::static_text, idc_static, messages::recipient_number_caption.data(), 7, 26,
                     72, 8, child | WS_GROUP},
    control_template{K::edit, idc_recipient_number, u"", 80, 23, 85, 14,
                     child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    control_template{K::static_text, idc_file_label, u"", 81, 42, 84, 8,
                     child | SS_NOTIFY | WS_GROUP},
    control_template{K::static_text, idc_recipient_label, u"", 81, 26, 84, 8,
                     child | SS_NOTIFY | WS_GROUP},
    control_template{K::static_text, idc_static, messages::own_number_caption.data(), 7, 9, 46, 8,
                     child | WS_GROUP},
    control_template{K::edit, idc_own_number, u"", 80, 7, 85, 14,
                     child | ES_READONLY | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    control_template{K::static_text, idc_own_label, u"", 81, 10, 84, 8,
                     child | SS_NOTIFY | WS_GROUP},
});

// The second column starts at 77 and is 88 wide, against 80 and 85 for the send dialog's edit
// fields; both end at 165, which leaves a margin of 7 in the width of 172.
constexpr std::array receive_controls = after_transfer_first_rows(std::array{
    control_template{K::static_text, idc_static, messages::sender_number_caption.data(), 7, 26, 69,
                     8, child | WS_GROUP},
    control_template{K::edit, idc_sender_number, u"", 77, 23, 88, 14,
                     child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    control_template{K::static_text, idc_file_label, u"", 77, 41, 88, 8,
                     child | SS_NOTIFY | WS_GROUP},
    control_template{K::static_text, idc_sender_label, u"", 77, 26, 88, 8,
                     child | SS_NOTIFY | WS_GROUP},
    control_template{K::static_text, idc_static, messages::own_number_caption.data(), 7, 9, 46, 8,
                     child | WS_GROUP},
    control_template{K::edit, idc_own_number, u"", 77, 7, 88, 14,
                     child | ES_READONLY | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    control_template{K::static_text, idc_own_label, u"", 77, 10, 88, 8,
                     child | SS_NOTIFY | WS_GROUP},
});

constexpr std::array templates{
    dialog_template{idd_about, window_texts::about_caption, 145, 31, dialog_frame, 0,
                    u"MS Shell Dlg", 8, 400, about_controls},
    dialog_template{idd_main, window_texts::main_caption, 99, 45,
                    dialog_frame | WS_VISIBLE | WS_MINIMIZEBOX, WS_EX_APPWINDOW, u"MS Shell Dlg", 8,
                    400, main_controls},
    dialog_template{idd_send_file, messages::send_a_file.data(), 172, 95, dialog_frame, 0,
                    u"MS Shell Dlg", 8, 400, send_controls},
    dialog_template{idd_receive_file, messages::receive_a_file.data(), 172, 95, dialog_frame, 0,
                    u"MS Shell Dlg", 8, 400, receive_controls},
};

}  // namespace

// The first match wins, so each id may stand in the table only once.
const dialog_template& dialog_template_of(int id) {
    for (const dialog_template& t : templates) {
        if (t.id == id) return t;
    }
    throw std::invalid_argument("no dialog template with this id");
}
