#include "tests/ui/dialog_test_support.h"

#include <gtest/gtest.h>
#include <QTimer>
#include <utility>

void soon(QObject& context, std::function<void()> body) {
    QTimer::singleShot(0, &context, std::move(body));
}

message_recorder::message_recorder(std::function<void(const shown_message&)> also) {
    previous_ =
        set_message_box_sink([this, also = std::move(also)](QWidget* owner, const QString& caption,
                                                            const QString& text) {
            messages.push_back({owner, caption, text});
            if (also) also(messages.back());
        });
}

message_recorder::~message_recorder() {
    set_message_box_sink(std::move(previous_));
}

file_dialog_script::file_dialog_script(std::deque<std::optional<QString>> answers)
    : answers_(std::move(answers)) {
    previous_ = set_file_dialog_sink([this](file_dialog_kind kind) -> std::optional<QString> {
        asked.push_back(kind);
        // Calls beyond the last answer count as cancelled, but are still recorded in asked.
        if (next_ == answers_.size()) return std::nullopt;
        return answers_[next_++];
    });
}

file_dialog_script::~file_dialog_script() {
    set_file_dialog_sink(std::move(previous_));
}

std::vector<QWidget*> tab_chain(QWidget& window) {
    std::vector<QWidget*> chain;
    // The focus chain is a ring, so the walk ends on returning to the window.
    for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
        if (w->window() == &window && (w->focusPolicy() & Qt::TabFocus)) chain.push_back(w);
    }
    return chain;
}
