#include "ui/transfer_dialog.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <algorithm>

#include "core/peer_number.h"
#include "core/transfer_stream.h"
#include "ids/resource_ids.h"
#include "platform/pump.h"
#include "platform/socket.h"
#include "platform/socket_errors.h"
#include "res/dialog_templates.h"
#include "sessions/own_name_lookup.h"
#include "sessions/own_socket.h"
#include "settings/transfer_settings.h"
#include "settings/window_settings.h"
#include "texts/window_texts.h"
#include "ui/control_descriptions.h"
#include "winkit/chosen_path.h"
#include "winkit/controls.h"
#include "winkit/qt_text.h"
#include "winkit/run_input_filter.h"

namespace {

const QString error_caption = qt_text(messages::error_caption);

}  // namespace

// Progress bar 1003 as the transfer loops see it.
class transfer_dialog::progress_adapter : public progress_bar {
  public:
    explicit progress_adapter(QProgressBar& bar) : bar_(bar) {}
    void set_pos(int position) override {
        // QProgressBar ignores a value outside its range: 120 on the 0 to 100 bar would leave it
        // where it stood, whereas clamped it shows 100.
        bar_.setValue(std::clamp(position, bar_.minimum(), bar_.maximum()));
    }

  private:
    QProgressBar& bar_;
};

transfer_dialog::transfer_dialog(const layout& layout, texts initial)
    : CDialog(dialog_template_of(layout.template_id)),
      texts_(std::move(initial)),
      layout_(layout),
      progress_(std::make_unique<progress_adapter>(
          *qobject_cast<QProgressBar*>(GetDlgItem(idc_progress)))),
      name_lookup_(std::make_unique<own_name_lookup>()) {
    describe_controls(*this);
    // A long path shows its file name, a long number its port; the members keep them whole.
    auto* file_label = qobject_cast<static_control*>(GetDlgItem(idc_file_label));
    auto* number_label = qobject_cast<static_control*>(GetDlgItem(layout_.peer_label));
    auto* own_label = qobject_cast<static_control*>(GetDlgItem(idc_own_label));
    file_label->set_elision(static_control::elision::path);
    number_label->set_elision(static_control::elision::number);
    file_label->set_click_hint(qt_text(layout_.file_hint));
    number_label->set_click_hint(qt_text(layout_.number_hint));
    own_label->set_click_hint(qt_text(window_texts::copy_own_number_hint));
    keyboard_ = read_window_settings().keyboard;
    if (keyboard_) make_clickable_statics_tab_stops();
    message_map();
}

void transfer_dialog::DoDataExchange(CDataExchange& dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, idc_file_label, texts_.file_name);
    DDX_Text(dx, layout_.peer_edit, texts_.peer_number);
    DDX_Text(dx, layout_.peer_label, texts_.peer_label);
    DDX_Text(dx, idc_own_number, texts_.own_number);
    DDX_Text(dx, idc_own_label, texts_.own_label);
}

void transfer_dialog::message_map() {
    // Not static, unlike the main window's map: the peer ids come from layout_ and differ between
    // the send and receive dialogs.
    const message_entry<transfer_dialog> map[] = {
        {IDOK, BN_CLICKED, &transfer_dialog::on_ok},
        {idc_file_label, STN_CLICKED, &transfer_dialog::pick_file},
        {layout_.peer_label, STN_CLICKED, &transfer_dialog::open_number_edit},
        {layout_.peer_edit, EN_KILLFOCUS, &transfer_dialog::close_number_edit},
        {idc_own_label, STN_CLICKED, &transfer_dialog::open_own_number},
        {idc_own_number, EN_KILLFOCUS, &transfer_dialog::close_own_number},
        {IDCANCEL, BN_CLICKED, &transfer_dialog::OnCancel},
    };
    bind_message_map(map);
}

// Defined here because the header only declares the types its unique_ptr members hold, and
// deleting them needs the full definitions.
transfer_dialog::~transfer_dialog() = default;

bool transfer_dialog::OnInitDialog() {
    CDialog::OnInitDialog();

    // The step (PBM_SETSTEP 1) has no counterpart: the bar is only ever set to a position.
    auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(idc_progress));
    bar->setRange(0, 100);
    bar->setValue(0);

    show_control(idc_own_number, false);
    show_control(idc_own_label, true);
    show_control(layout_.peer_edit, false);
    show_control(layout_.peer_label, true);

    if (!make_socket({messages::socket_not_allocated, create_startup_messages,
                      window_texts::fixed_port_in_use, error_caption}))
        return false;
    return show_own_number();
}

// Socket-creation failures after a run are the one place that speaks English.
void transfer_dialog::renew_socket() {
    if (make_socket({messages::socket_not_allocated_on_renewal, create_renewal_messages,
                     window_texts::fixed_port_in_use_on_renewal,
                     qt_text(messages::renewal_error_caption)})) {
        show_own_number();
        return;
    }
    // The old number is that of a port another program may hold now: the other side must
    // not be sent there.
    if (socket_ && port_ != 0) {
        texts_.own_number = std::u16string(messages::no_own_number);
        texts_.own_label = texts_.own_number;
        UpdateData(false);
        show_own_name_tip(nullptr);
    }
}

bool transfer_dialog::make_socket(const socket_texts& texts) {
    // The old socket goes on the port it was made on; the new one on the port the settings
    // give now.
    close_own_socket(socket_, port_);
    port_ = read_transfer_settings().port;
    own_socket made = make_own_socket(port_);
    socket_ = std::move(made.socket);
    if (!socket_) {
        MessageBox(qt_text(texts.not_allocated), texts.caption);
        return false;
    }
    if (made.error == 0) return true;
    if (port_ != 0 && made.error == WSAEADDRINUSE && !message_for(texts.table, made.error))
        MessageBox(qt_text(texts.fixed_port_in_use(port_)), texts.caption);
    else
        show_socket_error(texts.table, made.error, texts.caption);
    return false;
}

bool transfer_dialog::show_own_number() {
    const own_number own = look_up_own_number(socket_.get());
    // A failed lookup still goes on to refresh the texts and clear the tooltip; only the message
    // and the result differ.
    if (!own.end) show_socket_error(lookup_messages, own.error, error_caption);
    texts_.own_number = own.text;
    texts_.own_label = texts_.own_number;
    UpdateData(false);
    show_own_name_tip(own.end ? &*own.end : nullptr);
    return own.end.has_value();
}

// A receiver that compares only the text its own name service gives needs the name form. It
// is looked up off this thread: a slow name service delays the tooltip, never the window.
void transfer_dialog::show_own_name_tip(const socket_end* dotted) {
    const auto set_tip = [this](const QString& tip) {
        // Above the label's click hint, which stays its last line.
        qobject_cast<static_control*>(GetDlgItem(idc_own_label))->set_extra_tip(tip);
        GetDlgItem(idc_own_number)->setToolTip(tip);
    };
    set_tip(QString());
    if (!dotted) return;
    const std::u16string looked_up = texts_.own_number;
    name_lookup_->start(
        *dotted, [this, set_tip, looked_up](const std::optional<socket_end>& named) {
            const QString tip =
                named ? qt_text(messages::own_name_prefix) + qt_text(format_peer_number(*named))
                      : QString();
            // Posted to the dialog's thread: a call still queued when the dialog ends goes with
            // it, and one that comes after a new number is shown finds that number and does
            // nothing.
            QMetaObject::invokeMethod(
                this,
                [this, set_tip, looked_up, tip] {
                    if (texts_.own_number == looked_up) set_tip(tip);
                },
                Qt::QueuedConnection);
        });
}

void transfer_dialog::show_socket_error(std::span<const coded_message> texts, int code,
                                        const QString& caption) {
    if (const auto text = message_for(texts, code)) MessageBox(qt_text(*text), caption);
}

void transfer_dialog::OnCancel() {
    // The run is still on the call stack beneath this call and uses the socket and the dialog, so
    // neither may go yet. on_ok calls this method again once running_ is false.
    if (running_) {
        close_after_run_ = true;
        cancel_.request();
        return;
    }
    socket_.reset();
    CDialog::OnCancel();
}

void transfer_dialog::on_ok() {
    if (running_) return;
    running_ = true;
    close_after_run_ = false;
    cancel_.reset();
    const QPointer<QWidget> focus_before = focusWidget();
    caption_ = windowTitle();
    {
        struct run_end {
            bool& running;
            ~run_end() {
                set_pump_hook({});
                running = false;
            }
        } end{running_};
        const run_input_filter filter(*this, *GetDlgItem(IDCANCEL), [this] {
            close_after_run_ = true;
            cancel_.request();
        });
        set_pump_hook([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
        const cancel_scope scope(cancel_);
        run_transfer();
    }
    setWindowTitle(caption_);
    // Disabling the focused OK button moved the focus on; give it back, so that Enter presses
    // OK again rather than Cancel.
    if (focus_before && focus_before->isVisible() && focus_before->isEnabled())
        focus_before->setFocus(Qt::OtherFocusReason);
    if (close_after_run_) OnCancel();
}

void transfer_dialog::pick_file() {
    take_chosen_file(services().file_dialog(layout_.file_dialog));
}

void transfer_dialog::take_chosen_file(const std::optional<QString>& chosen) {
    if (chosen && !chosen->isEmpty()) {
        switch (fit_of_path(*chosen)) {
            case path_fit::fits:
                texts_.file_name = chosen->toStdU16String();
                break;
            case path_fit::too_long:
                MessageBox(qt_text(window_texts::path_too_long), error_caption);
                break;
            case path_fit::name_too_long:
                MessageBox(qt_text(window_texts::path_name_too_long), error_caption);
                break;
        }
    }
    UpdateData(false);
}

void transfer_dialog::show_edit_instead_of_label(int edit, int label) {
    if (!keyboard_) {
        show_control(label, false);
        show_control(edit, true);
        return;
    }
    // The edit takes the focus before the label goes, so that the focus passes no other
    // control on its way, which would close an edit open there.
    show_control(edit, true);
    GetDlgItem(edit)->setFocus(Qt::OtherFocusReason);
    show_control(label, false);
}

void transfer_dialog::open_number_edit() {
    show_edit_instead_of_label(layout_.peer_edit, layout_.peer_label);
}

void transfer_dialog::close_number_edit() {
    UpdateData(true);
    // An edit left empty keeps the label's former text, though peer_number itself is now empty.
    if (!texts_.peer_number.empty()) texts_.peer_label = texts_.peer_number;
    UpdateData(false);
    show_control(layout_.peer_edit, false);
    show_control(layout_.peer_label, true);
}

void transfer_dialog::open_own_number() {
    show_edit_instead_of_label(idc_own_number, idc_own_label);
}

// Changes only the texts on display; the socket keeps its address.
void transfer_dialog::close_own_number() {
    UpdateData(true);
    if (!texts_.own_number.empty()) texts_.own_label = texts_.own_number;
    UpdateData(false);
    show_control(idc_own_number, false);
    show_control(idc_own_label, true);
}

run_input transfer_dialog::run_began() {
    enable_control(IDOK, false);
    // A number edit still open is folded back, and what it holds shown in the label.
    close_number_edit();
    enable_control(layout_.peer_label, false);
    enable_control(idc_own_label, false);
    enable_control(idc_file_label, false);
    return {texts_.file_name, texts_.peer_number, options()};
}

void transfer_dialog::run_ended() {
    enable_control(layout_.peer_label, true);
    enable_control(idc_own_label, true);
    enable_control(idc_file_label, true);
    enable_control(IDOK, true);
}

void transfer_dialog::enable_control(int id, bool enable) {
    // An id without a control in this dialog is passed over.
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(enable);
}

void transfer_dialog::show_control(int id, bool show) {
    if (QWidget* control = GetDlgItem(id)) control->setVisible(show);
}

void transfer_dialog::message_box(const std::u16string& text) {
    MessageBox(QString::fromStdU16String(text), error_caption);
}

progress_bar& transfer_dialog::progress() {
    return *progress_;
}

void transfer_dialog::last_turned_away(const std::u16string& looked_up,
                                       const std::u16string& dotted) {
    setWindowTitle(
        qt_text(window_texts::turned_away_title(caption_.toStdU16String(), looked_up, dotted)));
}

transfer_options transfer_dialog::options() const {
    // Read afresh on each call, so changed settings count for the next run without reopening the
    // dialog.
    return read_transfer_settings().options;
}
