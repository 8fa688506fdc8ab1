#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "winkit/dialog_template.h"
#include "winkit/dialog_units.h"
#include "winkit/window_services.h"

class CDialog;
class CMenu;
class QEventLoop;

// One UpdateData pass: DoDataExchange's DDX_Text calls move each bound member from its
// control (save and validate) or to it.
struct CDataExchange {
    CDialog* m_pDlgWnd;
    bool m_bSaveAndValidate;
};

void DDX_Text(CDataExchange& dx, int id, std::u16string& value);

// The text of a control, or the caption of a window.
QString GetWindowText(const QWidget* window);
void SetWindowText(QWidget* window, const QString& text);

// Notifications that a message map can bind.
enum notification {
    BN_CLICKED,    // a push button was pressed (mouse, space, Enter, access key)
    STN_CLICKED,   // a static with SS_NOTIFY was clicked
    EN_KILLFOCUS,  // an edit lost the keyboard focus
};

enum show_command { SW_HIDE = 0, SW_SHOW = 5 };

// A dialog made from a template, which must outlive it: the controls are built when the
// object is constructed, DoModal runs OnInitDialog and then a modal loop until EndDialog. Esc
// and the close box run the virtual OnCancel; Enter presses the default button, or runs OnOK
// when the dialog has none.
class CDialog : public QDialog {
    Q_OBJECT
  public:
    explicit CDialog(const dialog_template& layout);
    ~CDialog() override;

    int DoModal();
    void EndDialog(int result);

    // The control with this id, or null.
    QWidget* GetDlgItem(int id) const;
    bool UpdateData(bool save_and_validate = true);
    // MB_OK: the caption, the text, an OK button, owned by this dialog; through services().
    void MessageBox(const QString& text, const QString& caption);
    // Where this dialog's message boxes and file dialogs go: the desktop's own until they are
    // replaced, or given by the window that opens this one.
    window_services& services() { return services_; }
    const window_services& services() const { return services_; }
    // The window menu (right click, Shift+F10 or the Menu key), made on first use.
    CMenu* GetSystemMenu(bool revert);
    void ShowWindow(show_command command);

    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnSysCommand(unsigned id, long param);

    const dialog_template& template_data() const { return *template_; }
    // True once EndDialog has run in the current modal run.
    bool ended() const { return ended_; }
    // The dialogs in their modal loops, the outermost first.
    static std::vector<CDialog*> open_dialogs();
    // The controls in template order, statics included.
    const std::vector<std::pair<int, QWidget*>>& controls() const { return controls_; }
    // The statics that report clicks become tab stops, in template order among the others.
    void make_clickable_statics_tab_stops();

  protected:
    virtual void DoDataExchange(CDataExchange& dx);

    template <class D>
    struct message_entry {
        int id;
        notification code;
        void (D::*handler)();
    };

    // Binds every entry's notification to its handler; one call per dialog.
    template <class D, std::size_t N>
    void bind_message_map(const message_entry<D> (&map)[N]) {
        D* self = static_cast<D*>(this);
        for (const message_entry<D>& entry : map)
            bind_notification(entry.id, entry.code,
                              [self, handler = entry.handler] { (self->*handler)(); });
    }

    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void bind_notification(int id, notification code, std::function<void()> handler);
    void focus_first_tab_stop();
    void place_over_owner();
    bool has_default_button() const;

    const dialog_template* template_;
    window_services services_;
    std::vector<std::pair<int, QWidget*>> controls_;
    std::unique_ptr<CMenu> system_menu_;
    std::optional<QPoint> left_at_;  // where SW_HIDE found the window
    QEventLoop* modal_loop_ = nullptr;
    bool ended_ = false;
    int result_ = 0;
};
