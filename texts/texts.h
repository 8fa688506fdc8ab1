#pragma once

#include <string_view>

// The program's texts that the windows, the runs and halvik-cli show, in one place, so that the
// same thing always reads the same. Every other text is in this folder too: those keyed by
// socket error code in socket_error_texts.h, what only the windows say (the templates' own
// texts, the string table) in window_texts.h, what only halvik-cli says in cli_texts.h and its
// usage in cli_help_text.h.

namespace messages {

inline constexpr std::u16string_view no_file_chosen = u"трябва да избереш файл";
inline constexpr std::u16string_view file_cannot_be_opened = u"грешка при отварянето на файла";
inline constexpr std::u16string_view file_cannot_be_deleted = u"файлът не може да бъде изтрит";
inline constexpr std::u16string_view no_connection_socket =
    u"грешка при заделянето на свързано гнездо";
inline constexpr std::u16string_view communication_error = u"грешка в комуникацията";
inline constexpr std::u16string_view file_write_error = u"грешка при записа на данни във файла";
inline constexpr std::u16string_view file_read_error = u"грешка при четенето на данни от файла";
inline constexpr std::u16string_view start_value_invalid =
    u"началната стойност на ключовия поток в настройките е невалидна";
inline constexpr std::u16string_view socket_not_allocated = u"грешка при заделянето на гнездото";
// The one message in English: a new socket after a run that cannot be had.
inline constexpr std::u16string_view socket_not_allocated_on_renewal =
    u"failed to allocate a socket";

// The caption of every message box but the renewal's; also what the own number reads when it
// cannot be looked up.
inline constexpr std::u16string_view error_caption = u"грешка";
inline constexpr std::u16string_view no_own_number = error_caption;
inline constexpr std::u16string_view renewal_error_caption = u"error";

// The labels that stand for a value not yet given.
inline constexpr std::u16string_view no_number_typed = u"въведи";
inline constexpr std::u16string_view no_target_chosen = u"запази";
inline constexpr std::u16string_view no_source_chosen = u"отвори";

// The captions before the numbers, in the transfer dialogs and before halvik-cli's lines and
// prompts. Each is a whole literal, so data() is also a terminated string for the templates.
inline constexpr std::u16string_view own_number_caption = u"твоят номер:";
inline constexpr std::u16string_view sender_number_caption = u"номер на изпращач:";
inline constexpr std::u16string_view recipient_number_caption = u"номер на получател:";

// The main window's buttons, and the captions of the dialogs they open.
inline constexpr std::u16string_view send_a_file = u"изпрати файл";
inline constexpr std::u16string_view receive_a_file = u"приеми файл";

// Before the name form of the own number, in its tooltip.
inline constexpr std::u16string_view own_name_prefix = u"по име: ";

}  // namespace messages
