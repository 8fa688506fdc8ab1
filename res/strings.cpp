#include "res/strings.h"

#include <array>
#include <utility>

#include "ids/resource_ids.h"

namespace {

constexpr std::array<std::pair<int, std::u16string_view>, 2> strings{{
    {ids_about_item, u"&About Halvik..."},
    {ids_sockets_failed, u"Windows sockets initialization failed."},
}};

}  // namespace

std::u16string_view load_string(int id) {
    for (const auto& [string_id, text] : strings) {
        if (string_id == id) return text;
    }
    return {};
}
