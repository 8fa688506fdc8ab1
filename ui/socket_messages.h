#pragma once

#include <span>
#include <string_view>

// The transfer dialogs' texts for socket errors, keyed by WSAGetLastError(). A code that a
// table does not hold has no text, and no message is shown for it.
struct error_text {
    int code;
    std::u16string_view text;
};

// Create failing when the dialog opens (caption "грешка") and in renew_socket ("error").
extern const std::span<const error_text> create_startup_texts;
extern const std::span<const error_text> create_renewal_texts;
// The own-number lookup failing (caption "грешка").
extern const std::span<const error_text> lookup_texts;

// Empty for a code outside the table.
std::u16string_view text_for(std::span<const error_text> table, int code);
