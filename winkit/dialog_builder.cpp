#include "winkit/dialog_builder.h"

#include <QPushButton>

#include "winkit/controls.h"
#include "winkit/dialog_units.h"
#include "winkit/progress_control.h"
#include "winkit/static_control_accessible.h"

namespace {

QWidget* make_control(QWidget& dialog, const control_template& c) {
    const QString text = QString::fromUtf16(c.text);
    switch (c.kind) {
        case control_kind::push_button: {
            auto* button = new push_button(text, &dialog);
            button->setAutoDefault(true);
            button->setDefault((c.style & BS_DEFPUSHBUTTON) != 0);
            return button;
        }
        case control_kind::static_text: {
            // SS_NOPREFIX is how every static here behaves: ampersands are shown as they are.
            auto* label = new static_control((c.style & SS_NOTIFY) != 0, &dialog);
            label->setText(text);
            return label;
        }
        case control_kind::edit: {
            // ES_AUTOHSCROLL is how QLineEdit always behaves.
            auto* edit = new edit_control(&dialog);
            edit->setReadOnly((c.style & ES_READONLY) != 0);
            edit->setFrame((c.style & WS_BORDER) != 0);
            edit->setText(text);
            return edit;
        }
        case control_kind::progress_bar:
            // Smooth (PBS_SMOOTH), no percentage, no border.
            return new progress_control(&dialog);
    }
    return nullptr;
}

Qt::FocusPolicy focus_policy(const control_template& c) {
    if (c.kind == control_kind::static_text || c.kind == control_kind::progress_bar)
        return Qt::NoFocus;
    return (c.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus;
}

}  // namespace

std::vector<std::pair<int, QWidget*>> build_controls(QWidget& dialog, const dialog_template& tmpl) {
    // A screen reader reads the statics as the kit's own kind of control.
    install_static_control_accessibility();
    const dialog_base_units base = base_units_of(dialog.font());
    std::vector<std::pair<int, QWidget*>> controls;
    QWidget* previous_tab_stop = nullptr;
    for (const control_template& c : tmpl.controls) {
        QWidget* control = make_control(dialog, c);
        control->setGeometry(MapDialogRect(QRect(c.x, c.y, c.cx, c.cy), base));
        control->setFocusPolicy(focus_policy(c));
        // WS_GROUP marks arrow-key groups, which Qt's dialogs do not have.
        control->setVisible((c.style & WS_VISIBLE) != 0);
        if (control->focusPolicy() & Qt::TabFocus) {
            if (previous_tab_stop) QWidget::setTabOrder(previous_tab_stop, control);
            previous_tab_stop = control;
        }
        controls.emplace_back(c.id, control);
    }
    return controls;
}
