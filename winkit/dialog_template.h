#pragma once

#include <cstdint>
#include <span>

// A dialog template as data: the window's frame, then one row per control in template order,
// which is also the tab order. Positions and sizes are in dialog units. The kit builds a
// dialog from one; the program that uses the kit keeps its own templates.

// Window and control styles, named as the templates name them. Only the styles that the kit
// renders are here; each kind of control reads the ones that apply to it.
enum window_style : std::uint32_t {
    WS_CHILD = 1u << 0,
    WS_VISIBLE = 1u << 1,
    WS_TABSTOP = 1u << 2,
    WS_GROUP = 1u << 3,
    WS_BORDER = 1u << 4,
    WS_POPUP = 1u << 5,
    WS_CAPTION = 1u << 6,
    WS_SYSMENU = 1u << 7,
    WS_MINIMIZEBOX = 1u << 8,
    DS_MODALFRAME = 1u << 9,
    DS_SETFONT = 1u << 10,
    DS_FIXEDSYS = 1u << 11,
    BS_DEFPUSHBUTTON = 1u << 12,
    SS_NOTIFY = 1u << 13,
    SS_NOPREFIX = 1u << 14,
    ES_READONLY = 1u << 15,
    ES_AUTOHSCROLL = 1u << 16,
    PBS_SMOOTH = 1u << 17,
};

enum window_ex_style : std::uint32_t {
    WS_EX_APPWINDOW = 1u << 0,
};

enum class control_kind {
    push_button,
    static_text,
    edit,
    progress_bar,  // "msctls_progress32"
};

struct control_template {
    control_kind kind;
    int id;
    const char16_t* text;
    int x, y, cx, cy;
    std::uint32_t style;
};

struct dialog_template {
    int id;
    const char16_t* caption;
    int cx, cy;
    std::uint32_t style;
    std::uint32_t ex_style;
    const char16_t* font_face;
    int font_points;
    int font_weight;
    std::span<const control_template> controls;
};
