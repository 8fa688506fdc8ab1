#pragma once

// Where a minimised window draws its icon: centred in the client area, each coordinate
// (client - icon + 1) / 2 in signed arithmetic that truncates toward zero.
constexpr int centred_icon_offset(int client_extent, int icon_extent) {
    return (client_extent - icon_extent + 1) / 2;
}
