// The layout that docs/architecture.md draws, held against the code: each folder of the
// program includes only itself and the folders its row of the table names, each target made
// in one links only targets of those folders, and the rows point down the table, so that no
// include runs back up. The window kit links nothing of the windows' target and includes no
// window header, and the files of the kit and of the windows include each other one way only.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path source_dir = HALVIK_SOURCE_DIR;

// The kit and the windows that stand on it.
const std::string kit_folder = "winkit";
const std::string window_folders[] = {"ui", "app"};

struct layer {
    std::string folder;
    std::set<std::string> may_include;
};

// The folders a cell of the table names, as `name/`.
std::set<std::string> folders_named(const std::string& cell) {
    static const std::regex folder("`([a-z_]+)/`");
    std::set<std::string> folders;
    for (auto it = std::sregex_iterator(cell.begin(), cell.end(), folder);
         it != std::sregex_iterator(); ++it)
        folders.insert((*it)[1]);
    return folders;
}

// The rows of the table under "## Which folder may include which", top row first.
std::vector<layer> read_table() {
    std::ifstream doc(source_dir / "docs" / "architecture.md");
    std::vector<layer> table;
    bool in_section = false;
    std::string line;
    while (std::getline(doc, line)) {
        if (line.rfind("## ", 0) == 0) in_section = line == "## Which folder may include which";
        if (!in_section || line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, '|');) cells.push_back(cell);
        if (cells.size() < 3) continue;
        const std::set<std::string> own = folders_named(cells[1]);
        if (own.size() != 1) continue;
        table.push_back({*own.begin(), folders_named(cells[2])});
    }
    return table;
}

const std::vector<layer>& table() {
    static const std::vector<layer> rows = read_table();
    return rows;
}

const layer* row_of(const std::string& folder) {
    for (const layer& row : table())
        if (row.folder == folder) return &row;
    return nullptr;
}

bool may_use(const std::string& folder, const std::string& other) {
    if (folder == other) return true;
    const layer* row = row_of(folder);
    return row && row->may_include.count(other) != 0;
}

struct include_line {
    fs::path file;  // from the source folder
    int line;
    std::string target;  // as written between the quotes
};

bool is_source(const fs::path& file) {
    static const std::set<std::string> endings = {".h", ".hpp", ".cpp", ".cc", ".inc"};
    return endings.count(file.extension().string()) != 0;
}

// Every #include "..." of the files under the folder.
std::vector<include_line> includes_of(const std::string& folder) {
    static const std::regex include(R"(^\s*#\s*include\s+"([^"]+)\")");
    std::vector<include_line> found;
    const fs::path root = source_dir / folder;
    if (!fs::is_directory(root)) return found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file() || !is_source(entry.path())) continue;
        std::ifstream file(entry.path());
        std::string text;
        for (int number = 1; std::getline(file, text); ++number) {
            std::smatch match;
            if (std::regex_search(text, match, include))
                found.push_back({fs::relative(entry.path(), source_dir), number, match[1]});
        }
    }
    return found;
}

std::string folder_of(const std::string& include) {
    const auto slash = include.find('/');
    return slash == std::string::npos ? std::string() : include.substr(0, slash);
}

struct target_row {
    std::string folder;
    std::vector<std::string> links;  // the names of the targets it links
};

// The targets of the build, from the file CMake writes: "folder target links".
std::map<std::string, target_row> read_targets() {
    static const std::regex name(R"([A-Za-z0-9_+-]+(::[A-Za-z0-9_+-]+)*)");
    std::ifstream file(HALVIK_TARGET_LINKS);
    std::map<std::string, target_row> targets;
    std::string folder, target, links;
    for (std::string line; std::getline(file, line);) {
        std::stringstream row(line);
        row >> folder >> target;
        std::getline(row, links);
        target_row& entry = targets[target];
        entry.folder = folder;
        for (auto it = std::sregex_iterator(links.begin(), links.end(), name);
             it != std::sregex_iterator(); ++it)
            entry.links.push_back(it->str());
    }
    return targets;
}

TEST(layout_table, names_the_kit_and_points_down) {
    ASSERT_NE(row_of(kit_folder), nullptr) << "docs/architecture.md has no row for winkit/";
    for (const std::string& windows : window_folders) ASSERT_NE(row_of(windows), nullptr);
    std::set<std::string> above;
    for (const layer& row : table()) {
        for (const std::string& other : row.may_include)
            EXPECT_TRUE(above.count(other))
                << row.folder << "/ may include " << other << "/, which is not in a row above it";
        above.insert(row.folder);
    }
}

TEST(includes, follow_the_table) {
    ASSERT_FALSE(table().empty());
    std::vector<std::string> wrong;
    for (const layer& row : table()) {
        for (const include_line& include : includes_of(row.folder)) {
            if (!may_use(row.folder, folder_of(include.target)))
                wrong.push_back(include.file.string() + ":" + std::to_string(include.line) +
                                " includes " + include.target);
        }
    }
    EXPECT_TRUE(wrong.empty()) << testing::PrintToString(wrong);
}

TEST(links, follow_the_table) {
    const std::map<std::string, target_row> targets = read_targets();
    ASSERT_FALSE(targets.empty()) << HALVIK_TARGET_LINKS;
    std::vector<std::string> wrong;
    for (const auto& [target, row] : targets) {
        if (!row_of(row.folder)) continue;  // tests, benchmarks, manual pages
        for (const std::string& link : row.links) {
            const auto linked = targets.find(link);
            if (linked == targets.end()) continue;  // Qt, the system's libraries
            if (!may_use(row.folder, linked->second.folder))
                wrong.push_back(target + " (" + row.folder + "/) links " + link + " (" +
                                linked->second.folder + "/)");
        }
    }
    EXPECT_TRUE(wrong.empty()) << testing::PrintToString(wrong);
}

TEST(window_kit, links_nothing_of_the_windows) {
    const std::map<std::string, target_row> targets = read_targets();
    std::vector<std::string> kit_targets;
    for (const auto& [target, row] : targets)
        if (row.folder == kit_folder) kit_targets.push_back(target);
    if (kit_targets.empty()) GTEST_SKIP() << "built without the windows";
    // Everything the kit's targets link, straight or through others.
    std::set<std::string> reached;
    std::function<void(const std::string&)> reach = [&](const std::string& target) {
        if (!reached.insert(target).second) return;
        const auto row = targets.find(target);
        if (row == targets.end()) return;
        for (const std::string& link : row->second.links) reach(link);
    };
    for (const std::string& target : kit_targets) reach(target);
    for (const std::string& target : reached) {
        const auto row = targets.find(target);
        if (row == targets.end()) continue;
        for (const std::string& windows : window_folders)
            EXPECT_NE(row->second.folder, windows) << "the kit links " << target;
    }
}

TEST(window_kit, includes_no_window_header) {
    for (const include_line& include : includes_of(kit_folder)) {
        for (const std::string& windows : window_folders)
            EXPECT_NE(folder_of(include.target), windows)
                << include.file.string() << ":" << include.line << " includes " << include.target;
    }
}

// A file and its header are one: a circle is a file that reaches itself.
TEST(window_files, include_each_other_one_way) {
    std::map<std::string, std::set<std::string>> uses;  // by path without its ending
    const auto without_ending = [](fs::path path) { return path.replace_extension().string(); };
    std::vector<std::string> folders = {kit_folder, "res"};
    folders.insert(folders.end(), std::begin(window_folders), std::end(window_folders));
    for (const std::string& folder : folders) {
        for (const include_line& include : includes_of(folder)) {
            const std::string file = without_ending(include.file);
            const std::string used = without_ending(include.target);
            uses[file];
            if (used != file) uses[file].insert(used);
        }
    }
    std::map<std::string, int> state;  // 1: on the way, 2: done
    std::vector<std::string> way;
    std::vector<std::string> circles;
    std::function<void(const std::string&)> visit = [&](const std::string& file) {
        state[file] = 1;
        way.push_back(file);
        for (const std::string& used : uses[file]) {
            if (!uses.count(used)) continue;  // a folder below
            if (state[used] == 1) {
                std::string circle;
                for (auto it = std::find(way.begin(), way.end(), used); it != way.end(); ++it)
                    circle += *it + " -> ";
                circles.push_back(circle + used);
            } else if (state[used] == 0) {
                visit(used);
            }
        }
        way.pop_back();
        state[file] = 2;
    };
    for (const auto& [file, used] : uses)
        if (state[file] == 0) visit(file);
    EXPECT_TRUE(circles.empty()) << testing::PrintToString(circles);
}

}  // namespace
