#pragma once

// Resource and control ids, with the numbers the templates and the message maps use. Qt-free,
// so that the runs in sessions/ name the controls they switch with the same numbers.

// Dialog templates.
inline constexpr int idd_about = 100;
inline constexpr int idd_main = 102;
inline constexpr int idd_send_file = 129;
inline constexpr int idd_receive_file = 130;

// Strings.
inline constexpr int ids_about_item = 101;
inline constexpr int ids_sockets_failed = 103;

// The application icon.
inline constexpr int idr_mainframe = 128;

// The About item of the main window's window menu.
inline constexpr unsigned idm_about = 0x0010;

// Controls. Static texts that nothing looks up share -1.
inline constexpr int idc_static = -1;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int idc_send = 1000;
inline constexpr int idc_receive = 1001;
inline constexpr int idc_progress = 1003;
inline constexpr int idc_sender_number = 1004;
inline constexpr int idc_file_label = 1006;
inline constexpr int idc_sender_label = 1026;
inline constexpr int idc_own_number = 1028;
inline constexpr int idc_recipient_number = 1029;
inline constexpr int idc_recipient_label = 1030;
inline constexpr int idc_own_label = 1031;
inline constexpr int idc_about_text = 1032;
