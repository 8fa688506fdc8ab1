#pragma once

#include <QMenu>
#include <QString>
#include <vector>

class CDialog;
class QAction;
class QShortcut;

enum menu_flags : unsigned { MF_STRING = 0x0000, MF_SEPARATOR = 0x0800 };

// A dialog's window menu. Window managers let no program add to their own menu, so this is
// the dialog's context menu (right click, Shift+F10 or the Menu key), starting with the platform's
// minimise and close items; every item sends its id to the dialog's OnSysCommand.
class CMenu {
  public:
    explicit CMenu(CDialog& owner);
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    bool AppendMenu(unsigned flags, unsigned id = 0, const QString& text = {});
    void popup(const QPoint& at) { menu_.popup(at); }

    QMenu& menu() { return menu_; }
    // The item with this command id, or null.
    QAction* item(unsigned id) const;

  private:
    CDialog& owner_;
    QMenu menu_;
    // Children of the owner, so that they work in its window.
    std::vector<QShortcut*> open_shortcuts_;
};
