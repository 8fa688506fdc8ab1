#include "res/strings.h"

#include <array>
#include <utility>

#include "ids/resource_ids.h"
#include "texts/window_texts.h"

namespace {

constexpr std::array<std::pair<int, std::u16string_view>, 2> strings{{
    {ids_about_item, window_texts::about_item},
    {ids_sockets_failed, window_texts::sockets_failed},
}};

}  // namespace

std::u16string_view load_string(int id) {
    for (const auto& [string_id, text] : strings) {
        if (string_id == id) return text;
    }
    return {};
}
