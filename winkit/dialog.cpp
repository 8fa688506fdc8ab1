/*
 * Runs dialogs made from templates on Qt widgets. The constructor turns template units into a
 * fixed pixel size and builds the controls; DoModal then fills them, shows the window and waits in
 * an event loop until EndDialog stores a result and stops it. Dialogs in their loops share one
 * stack, whose last entry is the owner a new dialog is centred on. UpdateData passes text both
 * ways through DoDataExchange and DDX_Text.
 */
#include "winkit/dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "winkit/controls.h"
#include "winkit/dialog_builder.h"
#include "winkit/dialog_font.h"
#include "winkit/window_menu.h"

namespace {

std::vector<CDialog*>& modal_stack() {
    static std::vector<CDialog*> stack;
    return stack;
}

Qt::WindowFlags window_flags(const dialog_template& t) {
    // A window with a taskbar button of its own is a top-level window; the others are dialogs.
    Qt::WindowFlags flags = (t.ex_style & WS_EX_APPWINDOW) ? Qt::Window : Qt::Dialog;
    // Turns off Qt's default title bar hints, so the style bits below alone decide on the caption
    // and buttons.
    flags |= Qt::CustomizeWindowHint;
    if (t.style & WS_CAPTION) flags |= Qt::WindowTitleHint;
    if (t.style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (t.style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

}  // namespace

void DDX_Text(CDataExchange& dx, int id, std::u16string& value) {
    QWidget* control = dx.m_pDlgWnd->GetDlgItem(id);
    if (!control) return;
    if (dx.m_bSaveAndValidate)
        value = GetWindowText(control).toStdU16String();
    else
        SetWindowText(control, QString::fromStdU16String(value));
}

QString GetWindowText(const QWidget* window) {
    if (auto* edit = qobject_cast<const QLineEdit*>(window)) return edit->text();
    if (auto* label = qobject_cast<const QLabel*>(window)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(window)) return button->text();
    return window->windowTitle();
}

void SetWindowText(QWidget* window, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(window)) {
        edit->setText(text);
        edit->setCursorPosition(0);  // show the start of a long text, as an edit does
    } else if (auto* control = qobject_cast<static_control*>(window)) {
        // Has to be tried before QLabel, which it derives from: set_text also refreshes the
        // tooltip, and plain setText would leave it stale.
        control->set_text(text);
    } else if (auto* label = qobject_cast<QLabel*>(window)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(window)) {
        button->setText(text);
    } else {
        window->setWindowTitle(text);
    }
}

CDialog::CDialog(const dialog_template& layout) : QDialog(nullptr), template_(&layout) {
    setWindowFlags(window_flags(*template_));
    setWindowTitle(QString::fromUtf16(template_->caption));
    // The font comes before any measuring: the base units here and in build_controls are taken
    // from it. The text font is set on the controls last, after their places are fixed.
    setFont(dialog_layout_font());
    const dialog_base_units base = base_units_of(font());
    setFixedSize(MapDialogRect(QRect(0, 0, template_->cx, template_->cy), base).size());
    controls_ = build_controls(*this, *template_);
    const QFont text_font = dialog_text_font(font());
    for (const auto& [id, control] : controls_) control->setFont(text_font);
}

CDialog::~CDialog() = default;

int CDialog::DoModal() {
    ended_ = false;
    result_ = -1;
    if (OnInitDialog()) focus_first_tab_stop();
    setWindowModality(Qt::ApplicationModal);
    place_over_owner();
    show();
    // EndDialog may already have run, from OnInitDialog for one; modal_loop_ was null then, so a
    // loop started now would miss that call and keep waiting.
    if (!ended_) {
        // A loop of our own rather than QDialog::exec, which would end when the dialog is
        // hidden: the main window hides itself while it runs another dialog.
        QEventLoop loop;
        modal_loop_ = &loop;
        modal_stack().push_back(this);
        loop.exec(QEventLoop::DialogExec);
        std::erase(modal_stack(), this);
        modal_loop_ = nullptr;
    }
    hide();
    return result_;
}

void CDialog::EndDialog(int result) {
    result_ = result;
    ended_ = true;
    hide();
    // exit() only asks the loop to return: the caller's code runs on, and another EndDialog before
    // DoModal resumes replaces the result.
    if (modal_loop_) modal_loop_->exit();
}

std::vector<CDialog*> CDialog::open_dialogs() {
    return modal_stack();
}

QWidget* CDialog::GetDlgItem(int id) const {
    for (const auto& [control_id, control] : controls_) {
        if (control_id == id) return control;
    }
    return nullptr;
}

bool CDialog::UpdateData(bool save_and_validate) {
    CDataExchange dx{this, save_and_validate};
    DoDataExchange(dx);
    // True whatever DoDataExchange did, so a dialog that refuses bad input does so in its own
    // OnOK.
    return true;
}

void CDialog::MessageBox(const QString& text, const QString& caption) {
    services_.message_box(this, caption, text);
}

CMenu* CDialog::GetSystemMenu(bool revert) {
    if (revert) {
        // Destroys the menu, so pointers from earlier calls go bad; the next call with false
        // builds a fresh one from the template's style.
        system_menu_.reset();
        return nullptr;
    }
    if (!system_menu_)
        system_menu_ = std::make_unique<CMenu>(*this, template_->style,
                                               [this](unsigned id) { OnSysCommand(id, 0); });
    return system_menu_.get();
}

void CDialog::ShowWindow(show_command command) {
    if (command == SW_HIDE) {
        if (isVisible()) left_at_ = pos();
        hide();
        return;
    }
    // A dialog that was never moved by the program is centred again on every show; the user
    // expects it back where they left it.
    if (left_at_) move(*left_at_);
    show();
}

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::OnOK() {
    if (UpdateData(true)) EndDialog(QDialog::Accepted);
}

void CDialog::OnCancel() {
    EndDialog(QDialog::Rejected);
}

void CDialog::OnSysCommand(unsigned id, long /*param*/) {
    // The low four bits do not count: 0xF063 and 0xF060 both give 0xF060 and run the same command.
    switch (id & 0xFFF0) {
        case SC_CLOSE:
            close();
            break;
        case SC_MINIMIZE:
            showMinimized();
            break;
        default:
            break;
    }
}

void CDialog::DoDataExchange(CDataExchange& /*dx*/) {}

// QDialog calls this for Esc and from its closeEvent. Its own version would hide the window but
// leave DoModal's loop running. When an override of OnCancel keeps the dialog open, closeEvent
// finds it still visible and ignores the close.
void CDialog::reject() {
    OnCancel();
}

void CDialog::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (enter && plain && !has_default_button()) {
        OnOK();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDialog::contextMenuEvent(QContextMenuEvent* event) {
    if (system_menu_)
        system_menu_->popup(event->globalPos());
    else
        event->ignore();
}

void CDialog::bind_notification(int id, notification code, std::function<void()> handler) {
    QWidget* control = GetDlgItem(id);
    switch (code) {
        case BN_CLICKED:
            if (auto* button = qobject_cast<QAbstractButton*>(control))
                connect(button, &QAbstractButton::clicked, this, std::move(handler));
            break;
        case STN_CLICKED:
            if (auto* label = qobject_cast<static_control*>(control))
                connect(label, &static_control::clicked, this, std::move(handler));
            break;
        case EN_KILLFOCUS:
            if (auto* edit = qobject_cast<edit_control*>(control))
                connect(edit, &edit_control::kill_focus, this, std::move(handler));
            break;
    }
}

// build_controls left the statics out of the tab chain, so the whole chain is linked again. For a
// button, a clickable static and an edit, all tab stops, the calls are (button, static), then
// (static, edit).
void CDialog::make_clickable_statics_tab_stops() {
    QWidget* previous_tab_stop = nullptr;
    for (const auto& [id, control] : controls_) {
        if (auto* label = qobject_cast<static_control*>(control)) label->set_tab_stop(true);
        if (!(control->focusPolicy() & Qt::TabFocus)) continue;
        if (previous_tab_stop) QWidget::setTabOrder(previous_tab_stop, control);
        previous_tab_stop = control;
    }
}

// A dialog has the main window as its owner, as the platform makes it, and opens centred on
// where its owner last was, hidden or not, kept on the owner's screen.
void CDialog::place_over_owner() {
    const std::vector<CDialog*>& open = modal_stack();
    // DoModal calls this before pushing the dialog, so back() is the one already running. With
    // none, the window system picks the place.
    if (open.empty() || open.back() == this) return;
    const CDialog& owner = *open.back();
    QRect placed(QPoint(0, 0), size());
    placed.moveCenter(owner.geometry().center());
    if (const QScreen* screen = owner.screen()) {
        // The owner's frame is the best guess of this window's before it has one.
        const QRect frame = owner.frameGeometry();
        const QRect inner = owner.geometry();
        const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                               frame.right() - inner.right(), frame.bottom() - inner.bottom());
        // setGeometry places the window without its frame, so the area shrinks by the frame: an
        // inner top 30 below the frame's top takes 30 off the area's top.
        const QRect area = screen->availableGeometry().marginsRemoved(margins);
        // Left and top are corrected last, so they win when the dialog is too big. In an area from
        // 0 to 799, a dialog 1000 wide that sticks out on the right first goes to -200, then to 0.
        if (placed.right() > area.right()) placed.moveRight(area.right());
        if (placed.bottom() > area.bottom()) placed.moveBottom(area.bottom());
        if (placed.left() < area.left()) placed.moveLeft(area.left());
        if (placed.top() < area.top()) placed.moveTop(area.top());
    }
    setGeometry(placed);
}

void CDialog::focus_first_tab_stop() {
    for (const auto& [id, control] : controls_) {
        // isVisibleTo, because DoModal asks before show(), when isVisible() would still be false
        // for the controls.
        if ((control->focusPolicy() & Qt::TabFocus) && control->isVisibleTo(this) &&
            control->isEnabled()) {
            control->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool CDialog::has_default_button() const {
    for (const auto& [id, control] : controls_) {
        auto* button = qobject_cast<QPushButton*>(control);
        // A hidden default button does not count, so Enter then runs OnOK.
        if (button && button->isDefault() && button->isVisible()) return true;
    }
    return false;
}
