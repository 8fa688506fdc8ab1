/*
 * Queues body on a zero timer before DoModal blocks, so that the dialog's own modal loop runs it.
 */
#include "tests/ui/run_modal.h"

#include <gtest/gtest.h>
#include <QTest>
#include <QTimer>
#include <utility>

int run_modal(CDialog& dialog, std::function<void()> body) {
    QTimer::singleShot(0, &dialog, [&dialog, body = std::move(body)] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        body();
        if (dialog.isVisible()) dialog.close();
    });
    return dialog.DoModal();
}
