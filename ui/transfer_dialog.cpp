#include "ui/transfer_dialog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>
#include <algorithm>
#include <new>

#include "core/peer_number.h"
#include "core/transfer_stream.h"
#include "platform/pump.h"
#include "platform/socket.h"
#include "platform/socket_errors.h"
#include "res/resource.h"
#include "settings/transfer_settings.h"
#include "ui/controls.h"
#include "ui/own_name_lookup.h"
#include "ui/run_input_filter.h"

namespace {

const QString error_caption = QStringLiteral("грешка");

}  // namespace

// Progress bar 1003 as the transfer loops see it.
class transfer_dialog::progress_adapter : public progress_bar {
  public:
    explicit progress_adapter(QProgressBar& bar) : bar_(bar) {}
    void set_pos(int position) override {
        bar_.setValue(std::clamp(position, bar_.minimum(), bar_.maximum()));
    }

  private:
    QProgressBar& bar_;
};

transfer_dialog::transfer_dialog(const layout& layout, member_refs members)
    : CDialog(layout.template_id),
      layout_(layout),
      members_(members),
      progress_(std::make_unique<progress_adapter>(
          *qobject_cast<QProgressBar*>(GetDlgItem(idc_progress)))),
      name_lookup_(std::make_unique<own_name_lookup>(*this)) {
    // A long path shows its file name; file_name keeps the whole path.
    qobject_cast<static_control*>(GetDlgItem(idc_file_label))->set_elide_path(true);
}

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

    members_.socket = new (std::nothrow) CSocket;
    if (!members_.socket) {
        MessageBox(QStringLiteral("грешка при заделянето на гнездото"), error_caption);
        return false;
    }
    if (!members_.socket->Create(0)) {
        show_socket_error(create_startup_messages, WSAGetLastError(), error_caption);
        return false;
    }
    return show_own_number();
}

void transfer_dialog::renew_socket() {
    if (members_.socket) {
        members_.socket->Close();
        delete members_.socket;
    }
    members_.socket = new (std::nothrow) CSocket;
    if (!members_.socket) {
        MessageBox(QStringLiteral("failed to allocate a socket"), QStringLiteral("error"));
        return;
    }
    if (!members_.socket->Create(0)) {
        show_socket_error(create_renewal_messages, WSAGetLastError(), QStringLiteral("error"));
        return;
    }
    show_own_number();
}

bool transfer_dialog::show_own_number() {
    socket_end end;
    const bool found = local_number(*members_.socket, end);
    if (found) {
        members_.own_number = format_peer_number(end);
    } else {
        show_socket_error(lookup_messages, WSAGetLastError(), error_caption);
        members_.own_number = u"грешка";
    }
    members_.own_label = members_.own_number;
    UpdateData(false);
    show_own_name_tip(found ? &end : nullptr);
    return found;
}

// A receiver that compares only the text its own name service gives needs the name form. It
// is looked up off this thread: a slow name service delays the tooltip, never the window.
void transfer_dialog::show_own_name_tip(const socket_end* dotted) {
    const auto set_tip = [this](const std::u16string& named) {
        QString tip;
        if (!named.empty() && named != members_.own_number)
            tip = QStringLiteral("по име: ") +
                  QString::fromUtf16(named.data(), static_cast<qsizetype>(named.size()));
        for (int id : {idc_own_label, idc_own_number})
            if (QWidget* control = GetDlgItem(id)) control->setToolTip(tip);
    };
    set_tip(u"");
    if (dotted) name_lookup_->start(*dotted, set_tip);
}

void transfer_dialog::show_socket_error(std::span<const coded_message> texts, int code,
                                        const QString& caption) {
    if (const auto text = message_for(texts, code))
        MessageBox(QString::fromUtf16(text->data(), static_cast<qsizetype>(text->size())), caption);
}

void transfer_dialog::OnCancel() {
    if (running_) {
        close_after_run_ = true;
        cancel_.request();
        return;
    }
    delete members_.socket;
    members_.socket = nullptr;
    CDialog::OnCancel();
}

void transfer_dialog::on_ok() {
    if (running_) return;
    running_ = true;
    close_after_run_ = false;
    cancel_.reset();
    const QPointer<QWidget> focus_before = focusWidget();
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
    // Disabling the focused OK button moved the focus on; give it back, so that Enter presses
    // OK again rather than Cancel.
    if (focus_before && focus_before->isVisible() && focus_before->isEnabled())
        focus_before->setFocus(Qt::OtherFocusReason);
    if (close_after_run_) OnCancel();
}

void transfer_dialog::pick_file() {
    const std::optional<QString> chosen = choose_file(layout_.file_dialog);
    if (chosen && !chosen->isEmpty() && path_fits(*chosen))
        members_.file_name = chosen->toStdU16String();
    UpdateData(false);
}

void transfer_dialog::open_number_edit() {
    show_control(layout_.peer_label, false);
    show_control(layout_.peer_edit, true);
}

void transfer_dialog::close_number_edit() {
    UpdateData(true);
    if (!members_.peer_number.empty()) members_.peer_label = members_.peer_number;
    UpdateData(false);
    show_control(layout_.peer_edit, false);
    show_control(layout_.peer_label, true);
}

void transfer_dialog::open_own_number() {
    show_control(idc_own_label, false);
    show_control(idc_own_number, true);
}

void transfer_dialog::close_own_number() {
    UpdateData(true);
    if (!members_.own_number.empty()) members_.own_label = members_.own_number;
    UpdateData(false);
    show_control(idc_own_number, false);
    show_control(idc_own_label, true);
}

void transfer_dialog::enable_control(int id, bool enable) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(enable);
}

void transfer_dialog::show_control(int id, bool show) {
    if (QWidget* control = GetDlgItem(id)) control->setVisible(show);
}

void transfer_dialog::update_data(bool save_and_validate) {
    UpdateData(save_and_validate);
}

void transfer_dialog::message_box(const std::u16string& text) {
    MessageBox(QString::fromStdU16String(text), error_caption);
}

progress_bar& transfer_dialog::progress() {
    return *progress_;
}

transfer_options transfer_dialog::options() const {
    return read_transfer_settings().options;
}
