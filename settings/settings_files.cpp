/*
 * Builds the ordered list of settings paths from three environment values. The overload with
 * parameters does the work from plain strings; the other feeds it this process's environment, and
 * user_settings_file takes the first result, so the order of the list also decides where a user's
 * setting is written.
 */
#include "settings/settings_files.h"

#include <cstdlib>

namespace {

constexpr std::string_view organisation = "Local AppWizard-Generated Applications";
constexpr std::string_view application = "halvik";

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable reads as empty, and settings_files treats the two alike.
    return value ? value : "";
}

}  // namespace

std::vector<std::string> settings_files(std::string_view xdg_config_home, std::string_view home,
                                        std::string_view xdg_config_dirs) {
    // Without HOME the library takes the root folder as home.
    std::string user_folder = !xdg_config_home.empty()
                                  ? std::string(xdg_config_home)
                                  : (home.empty() ? "" : std::string(home)) + "/.config";
    while (user_folder.size() > 1 && user_folder.back() == '/') user_folder.pop_back();

    std::vector<std::string> system_folders;
    std::string_view dirs = xdg_config_dirs.empty() ? "/etc/xdg" : xdg_config_dirs;
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        // Empty parts are skipped: "/a::/b" gives two folders, and ":" gives none, which leaves
        // just the user's two files.
        if (!dir.empty()) system_folders.emplace_back(dir);
        if (colon == std::string_view::npos) break;
        dirs.remove_prefix(colon + 1);
    }

    const std::string app_file =
        std::string(organisation) + "/" + std::string(application) + ".conf";
    const std::string org_file = std::string(organisation) + ".conf";
    std::vector<std::string> files{user_folder + "/" + app_file, user_folder + "/" + org_file};
    for (const std::string& folder : system_folders) files.push_back(folder + "/" + app_file);
    for (const std::string& folder : system_folders) files.push_back(folder + "/" + org_file);
    return files;
}

std::vector<std::string> settings_files() {
    return settings_files(environment("XDG_CONFIG_HOME"), environment("HOME"),
                          environment("XDG_CONFIG_DIRS"));
}

std::string user_settings_file() {
    // The list holds the user's two files whatever the environment, so front() has an element.
    return settings_files().front();
}
