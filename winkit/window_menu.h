#pragma once

#include <QMenu>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QShortcut;
class QWidget;

enum menu_flags : unsigned { MF_STRING = 0x0000, MF_SEPARATOR = 0x0800 };

// Window-menu commands of the platform's own.
inline constexpr unsigned SC_MINIMIZE = 0xF020;
inline constexpr unsigned SC_CLOSE = 0xF060;

// A window's window menu. Window managers let no program add to their own menu, so this is
// the window's context menu (right click, Shift+F10 or the Menu key), starting with the
// platform's minimise and close items as the window's styles give them (WS_MINIMIZEBOX,
// WS_SYSMENU); every item sends its id to on_command, the window's OnSysCommand.
class CMenu {
  public:
    CMenu(QWidget& owner, std::uint32_t style, std::function<void(unsigned id)> on_command);
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    bool AppendMenu(unsigned flags, unsigned id = 0, const QString& text = {});
    void popup(const QPoint& at) { menu_.popup(at); }

    QMenu& menu() { return menu_; }
    // The item with this command id, or null.
    QAction* item(unsigned id) const;

  private:
    QWidget& owner_;
    std::function<void(unsigned id)> on_command_;
    QMenu menu_;
    // Children of the owner, so that they work in its window.
    std::vector<QShortcut*> open_shortcuts_;
};
