#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

// What only halvik-cli says, in UTF-8 as the terminal takes it: its command-line errors, its
// lines on standard error, the words of its progress line and its closing summary. A line with
// a value in it is built here whole, so no format string leaves this file. Its usage text is in
// cli_help_text.h; the texts it shares with the windows are in texts.h.

namespace cli_texts {

inline std::string joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) text += part;
    return text;
}

// Before each of the program's own lines on standard error.
inline constexpr std::string_view program_name = "halvik-cli";

// The command line.
inline std::string option_needs_value(std::string_view option) {
    return joined({"опцията ", option, " иска стойност"});
}
inline std::string option_takes_no_value(std::string_view option) {
    return joined({"опцията ", option, " не приема стойност"});
}
inline std::string unknown_option(std::string_view argument) {
    return joined({"непозната опция ", argument});
}
inline std::string unknown_command(std::string_view command) {
    return joined({"непозната команда ", command});
}
inline std::string extra_argument(std::string_view argument) {
    return joined({"излишен аргумент ", argument});
}
inline constexpr std::string_view no_command = "липсва команда: receive, send или new-start-value";
inline constexpr std::string_view no_file = "липсва файл";
inline constexpr std::string_view new_start_value_takes_only_write =
    "new-start-value приема само --write и --force";
inline constexpr std::string_view write_is_for_new_start_value = "--write е за new-start-value";
inline constexpr std::string_view force_is_for_write = "--force е за new-start-value --write";
inline constexpr std::string_view to_is_for_send =
    "--to е за send; при receive номерът на изпращача се дава с --from";
inline constexpr std::string_view from_is_for_receive =
    "--from е за receive; при send номерът на получателя се дава с --to";
inline constexpr std::string_view in_flight_is_for_send = "--in-flight е за send";
inline constexpr std::string_view flush_at_end_is_for_receive = "--flush-at-end е за receive";
inline constexpr std::string_view wait_is_for_send = "--wait е за send";
inline std::string bad_port(std::string_view given) {
    return joined({"--port иска число от 0 до 65535, не ", given});
}
inline std::string bad_in_flight(unsigned limit, std::string_view given) {
    return joined({"--in-flight иска число от 1 до ", std::to_string(limit), ", не ", given});
}
inline std::string bad_wait(unsigned limit, std::string_view given) {
    return joined({"--wait иска число секунди от 0 до ", std::to_string(limit), ", не ", given});
}
// A number for the other side that is not host:port with a port from 1 to 65535: on the
// command line, and typed at the prompt (which then asks again).
inline std::string bad_peer_number_option(std::string_view option, std::string_view given) {
    return joined({option, " иска номер ХОСТ:ПОРТ с порт от 1 до 65535, не „", given, "“"});
}
inline std::string not_a_peer_number(std::string_view given) {
    return joined({"„", given, "“ не е номер ХОСТ:ПОРТ с порт от 1 до 65535"});
}
// After a usage error, on a line of its own.
inline constexpr std::string_view usage_hint = "виж: halvik-cli --help";

// The other side's number, when standard input ends before one is typed.
inline constexpr std::string_view no_sender_number_typed = "не е въведен номер на изпращач";
inline constexpr std::string_view no_recipient_number_typed = "не е въведен номер на получател";

// The settings.
inline std::string settings_file_exposed(std::string_view path) {
    return joined({"внимание: файлът с настройките ", path,
                   " може да се чете от други потребители, а началната стойност в него е тайна "
                   "(chmod 600)"});
}
inline std::string invalid_setting(std::string_view key) {
    return joined({"настройката ", key, " е невалидна; важи стойността по подразбиране"});
}

// Why the start value in the settings is refused, after the file that holds it.
inline constexpr std::string_view start_value_no_text =
    "keystream/start_value не е текст (например е списък като a,b)";
inline constexpr std::string_view start_value_unsure =
    "keystream/start_value е в повече от една секция или я скрива секция като "
    "[keystream/...], така че стойността ѝ зависи от реда на четене; остави я само в "
    "[keystream]";
inline constexpr std::string_view start_value_not_64_digits =
    "keystream/start_value трябва да е точно 64 шестнадесетични цифри";
inline constexpr std::string_view start_value_position_255 =
    "първата цифра на keystream/start_value трябва да е от 0 до 7";
inline constexpr std::string_view start_value_degenerate =
    "с keystream/start_value ключовият поток спира или дава един и същ байт";
inline std::string start_value_repeats(std::size_t bytes) {
    return joined({"с keystream/start_value ключовият поток се повтаря на всеки ",
                   std::to_string(bytes), " байта"});
}

// new-start-value.
inline constexpr std::string_view no_random_bytes = "системата не даде случайни байтове";
inline std::string start_value_written_to(std::string_view path) {
    return joined({"записана в ", path});
}
inline constexpr std::string_view start_value_not_read_back =
    "стойността не може да бъде записана така, че да бъде прочетена; поправи файла на ръка";
// The file holds a private value in force, which the other machine may share.
inline constexpr std::string_view other_private_start_value =
    "вече има друга частна начална стойност, която другата машина навярно използва; "
    "нищо не е записано (--force я заменя)";

// Why a local file cannot be used: the file, then the reason.
inline std::string about_file(std::string_view path, std::string_view reason) {
    return joined({path, ": ", reason});
}
inline constexpr std::string_view not_a_regular_file = "не е обикновен файл";
// Why a reception cannot write its file, where the system has no words for it.
inline constexpr std::string_view replaced_only_by_owner =
    "в тази папка само собственикът на файла или на папката може да го замени";
inline constexpr std::string_view pipe_without_reader = "никой не чете от канала";
inline constexpr std::string_view cannot_be_written = "не може да бъде създаден или заменен";
inline std::string file_became_shorter(std::uint64_t length) {
    return joined(
        {"файлът стана по-къс от ", std::to_string(length), " байта, докато се изпращаше"});
}

// A socket error code that has no text of the windows: the code and what it means.
inline std::string bare_socket_error(std::string_view caption, int code, std::string_view reason) {
    std::string line = joined({caption, " ", std::to_string(code)});
    if (!reason.empty()) line += joined({": ", reason});
    return line;
}

// A code that stands for no system error the C library can word.
inline std::string error_code(int code) {
    return joined({"код ", std::to_string(code)});
}

// Why the connection broke off during the transfer, beside the message of the windows. when:
// one of the two below.
inline std::string after_bytes(std::uint64_t done, std::uint64_t total) {
    return joined({" след ", std::to_string(done), " от ", std::to_string(total), " байта"});
}
inline constexpr std::string_view before_the_size = ", преди размерът на файла да бъде потвърден";
inline std::string_view other_side(bool receiving) {
    return receiving ? "изпращачът" : "получателят";
}
inline std::string connection_closed(bool receiving, bool reset, std::string_view when) {
    return joined({other_side(receiving), reset ? " прекъсна" : " затвори", " връзката", when});
}
inline std::string no_answer(bool receiving, unsigned seconds, std::string_view when) {
    return joined({other_side(receiving), " не отговаря от ", std::to_string(seconds),
                   " s; връзката е прекъсната", when});
}
inline std::string connection_broke(std::string_view when, std::string_view reason) {
    return joined({"връзката прекъсна", when, ": ", reason});
}
// The receiver closed the connection instead of acknowledging the size header: it turned the
// connection away, or refused the size.
inline std::string size_not_acknowledged(bool reset, std::uint64_t size) {
    return joined({"получателят", reset ? " прекъсна" : " затвори",
                   " връзката, без да потвърди размера на файла (", std::to_string(size),
                   " байта): или чака друг номер на изпращач, или няма място за файла, или двете "
                   "начални стойности вероятно се различават"});
}

// The own socket, the wait and the connection.
inline std::string port_in_use(unsigned port) {
    return joined({"портът ", std::to_string(port), " вече се използва"});
}
inline constexpr std::string_view own_name_caption = "твоят номер по име: ";
inline std::string waiting_for_sender(std::string_view number) {
    return joined({"чакам връзка от изпращача ", number});
}
// A sender with --wait (or transfer/connect_wait_seconds) whose first connect was refused.
inline std::string retrying_connect(std::string_view number, unsigned seconds) {
    return joined({"получателят ", number, " още не чака; опитвам отново до ",
                   std::to_string(seconds), " с"});
}
// looked_up: the name the name service gave for the connection's address, or that address.
inline std::string connection_turned_away(std::string_view looked_up, std::string_view dotted) {
    std::string line = joined({"отхвърлена връзка от ", looked_up});
    if (looked_up != dotted) line += joined({" (", dotted, ")"});
    return line;
}
inline std::string connection_leaves_from(std::string_view leaving, std::string_view own_number) {
    return joined({"връзката излиза от ", leaving, ", а не от ", own_number,
                   ": получателят вижда номера ", leaving});
}

// Once in a run, when a speed mode would take away what holds it: milliseconds with one
// decimal, as the progress line writes its numbers.
inline std::string milliseconds(double ms) {
    const long tenths = ms < 0 ? 0 : static_cast<long>(ms * 10 + 0.5);
    return joined({std::to_string(tenths / 10), ",", std::to_string(tenths % 10), " ms"});
}
inline std::string flushes_hold_the_reception(double average_ms) {
    return joined({"записът на всяко парче на диска отнема средно ", milliseconds(average_ms),
                   ": с --flush-at-end (или flush_each_chunk=false в [transfer] на "
                   "настройките) приемането ще е по-бързо"});
}
inline std::string round_trip_holds_the_sending(double round_trip_ms) {
    return joined({"времето за отиване и връщане до получателя е ", milliseconds(round_trip_ms),
                   ": с --in-flight 64 (или chunks_in_flight=64 в [transfer] на настройките) "
                   "изпращането ще е по-бързо"});
}
// A receiver that refused the size its sender announced: the size, the room for the file
// where known, and, for a size that no real file has, the likely cause.
inline std::string size_refused(std::uint64_t size, std::optional<std::uint64_t> room,
                                bool start_values_likely_differ) {
    std::string line = joined({"изпращачът обяви ", std::to_string(size), " байта"});
    if (room) line += joined({", а мястото за файла е ", std::to_string(*room), " байта"});
    if (start_values_likely_differ)
        line +=
            "; толкова голям файл няма: началните стойности на ключовия поток при двете "
            "страни вероятно се различават";
    return line;
}
// After an abandoned run, while a flush that it gave up on still waits for the disk.
inline constexpr std::string_view waiting_for_the_disk =
    "изчаквам диска да довърши започнатия запис; новият файл вече е изтрит";
inline constexpr std::string_view sender_may_not_know =
    "файлът е записан, но изпращачът може да не е разбрал: връзката прекъсна преди последното "
    "потвърждение";

// The progress line's fields that are words; duration is already formatted.
inline std::string time_left(std::string_view duration) {
    return joined({"остават ", duration});
}
inline std::string time_taken(std::string_view duration) {
    return joined({"за ", duration});
}

// The closing summary with --verbose begins "получен: data.bin, 4096 байта".
inline std::string carried_summary(bool received, std::string_view file, std::uint64_t bytes) {
    return joined(
        {received ? "получен: " : "изпратен: ", file, ", ", std::to_string(bytes), " байта"});
}

}  // namespace cli_texts
