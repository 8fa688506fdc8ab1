#include "tests/ui/dialog_test_support.h"

#include <gtest/gtest.h>
#include <QTimer>
#include <utility>

void soon(QObject& context, std::function<void()> body) {
    QTimer::singleShot(0, &context, std::move(body));
}

message_recorder::message_recorder(std::function<void(const shown_message&)> also)
    : also_(std::move(also)) {}

message_recorder::message_recorder(window_services& services,
                                   std::function<void(const shown_message&)> also)
    : message_recorder(std::move(also)) {
    record(services);
}

void message_recorder::record(window_services& services) {
    services.message_box = [this](QWidget* owner, const QString& caption, const QString& text) {
        messages.push_back({owner, caption, text});
        if (also_) also_(messages.back());
    };
}

file_dialog_script::file_dialog_script(std::deque<std::optional<QString>> answers)
    : answers_(std::move(answers)) {}

file_dialog_script::file_dialog_script(window_services& services,
                                       std::deque<std::optional<QString>> answers)
    : file_dialog_script(std::move(answers)) {
    answer(services);
}

void file_dialog_script::answer(window_services& services) {
    services.file_dialog = [this](file_dialog_kind kind) -> std::optional<QString> {
        asked.push_back(kind);
        if (next_ == answers_.size()) return std::nullopt;
        return answers_[next_++];
    };
}

std::vector<QWidget*> tab_chain(QWidget& window) {
    std::vector<QWidget*> chain;
    // The focus chain is a ring, so the walk ends on returning to the window.
    for (QWidget* w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
        if (w->window() == &window && (w->focusPolicy() & Qt::TabFocus)) chain.push_back(w);
    }
    return chain;
}
