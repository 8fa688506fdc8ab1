// Qt's own texts in the windows it makes for the program (the file dialogs, the message
// boxes) are Bulgarian: none of Qt's English texts is visible.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "tests/winkit/visible_texts.h"
#include "winkit/file_dialog.h"
#include "winkit/message_box.h"

namespace {

// Reads the modal window that opens next, then closes it; a window that never opens fails.
struct window_reader {
    QStringList texts;
    bool seen = false;

    void read_next(QObject& context) {
        QTimer::singleShot(0, &context, [this] {
            QWidget* window = QApplication::activeModalWidget();
            ASSERT_NE(window, nullptr);
            seen = true;
            texts = visible_texts(*window);
            qobject_cast<QDialog*>(window)->reject();
        });
    }
};

class file_dialog_texts : public testing::TestWithParam<file_dialog_kind> {};

TEST_P(file_dialog_texts, are_bulgarian) {
    QObject context;
    window_reader reader;
    reader.read_next(context);
    EXPECT_FALSE(run_qt_file_dialog(GetParam()));
    ASSERT_TRUE(reader.seen);
    EXPECT_GE(reader.texts.size(), 8) << reader.texts.join(u'|').toStdString();
    EXPECT_EQ(english_among(reader.texts), "") << reader.texts.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(kinds, file_dialog_texts,
                         testing::Values(file_dialog_kind::save, file_dialog_kind::open),
                         [](const testing::TestParamInfo<file_dialog_kind>& info) {
                             return info.param == file_dialog_kind::save ? "save" : "open";
                         });

TEST(message_box_texts, are_bulgarian_with_and_without_an_owner) {
    QWidget owner;
    for (QWidget* box_owner : {&owner, static_cast<QWidget*>(nullptr)}) {
        window_reader reader;
        reader.read_next(owner);
        if (box_owner)
            show_qt_message_box(box_owner, QStringLiteral("грешка"), QStringLiteral("текст"));
        else
            show_qt_message_box(nullptr, QCoreApplication::applicationName(),
                                QStringLiteral("текст"));
        ASSERT_TRUE(reader.seen);
        EXPECT_TRUE(reader.texts.contains(QStringLiteral("текст")));
        EXPECT_EQ(english_among(reader.texts), "") << reader.texts.join(u'|').toStdString();
    }
}

}  // namespace
