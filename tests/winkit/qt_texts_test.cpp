// Qt's own texts in the windows it makes for the program (the file dialogs, the message
// boxes, the edits' context menu) are Bulgarian: none of Qt's English texts is visible.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <string>

#include "ids/resource_ids.h"
#include "tests/ui/dialog_test_support.h"
#include "ui/file_dialog.h"
#include "ui/message_box.h"
#include "ui/receive_file.h"

namespace {

// Texts of Qt's English that these windows show when no translation is in force.
const QStringList english = {
    QStringLiteral("Look in:"),
    QStringLiteral("File name:"),
    QStringLiteral("Files of type:"),
    QStringLiteral("Save"),
    QStringLiteral("&Save"),
    QStringLiteral("Open"),
    QStringLiteral("&Open"),
    QStringLiteral("Cancel"),
    QStringLiteral("&Cancel"),
    QStringLiteral("OK"),
    QStringLiteral("&OK"),
    QStringLiteral("Save As"),
    QStringLiteral("All Files (*)"),
    QStringLiteral("Back"),
    QStringLiteral("Forward"),
    QStringLiteral("Parent Directory"),
    QStringLiteral("Create New Folder"),
    QStringLiteral("List View"),
    QStringLiteral("Detail View"),
    QStringLiteral("Name"),
    QStringLiteral("Size"),
    QStringLiteral("Type"),
    QStringLiteral("Date Modified"),
    QStringLiteral("&Undo"),
    QStringLiteral("&Redo"),
    QStringLiteral("Cu&t"),
    QStringLiteral("&Copy"),
    QStringLiteral("&Paste"),
    QStringLiteral("Delete"),
    QStringLiteral("Select All"),
};

// Every text that a person can see in the window: captions, labels, buttons, tooltips of
// the tool buttons, the entries of the combo boxes, the column titles, the menu items.
QStringList visible_texts(QWidget& window) {
    QStringList texts{window.windowTitle()};
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window)) continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text() << button->toolTip();
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
        }
        if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            for (int i = 0; i < header->count(); ++i)
                texts << header->model()->headerData(i, header->orientation()).toString();
        }
    }
    if (auto* menu = qobject_cast<QMenu*>(&window)) {
        // An item's text carries its shortcut after a tab.
        for (QAction* action : menu->actions()) texts << action->text().section(u'\t', 0, 0);
    }
    texts.removeAll(QString());
    return texts;
}

// The English ones among the texts, joined by "|"; empty when there are none.
std::string english_among(const QStringList& texts) {
    QStringList found;
    for (const QString& text : texts) {
        if (english.contains(text)) found << text;
    }
    return found.join(u'|').toStdString();
}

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
    EXPECT_FALSE(choose_file(GetParam()));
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
            show_message_box(box_owner, QStringLiteral("грешка"), QStringLiteral("текст"));
        else
            AfxMessageBox(QStringLiteral("текст"));
        ASSERT_TRUE(reader.seen);
        EXPECT_TRUE(reader.texts.contains(QStringLiteral("текст")));
        EXPECT_EQ(english_among(reader.texts), "") << reader.texts.join(u'|').toStdString();
    }
}

TEST(edit_context_menu, is_bulgarian) {
    receive_file d;
    QStringList texts;
    run_modal(d, [&] {
        d.open_number_edit();
        auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItem(idc_sender_number));
        ASSERT_NE(edit, nullptr);
        edit->setText(QStringLiteral("алфа:1"));
        QMenu* menu = edit->createStandardContextMenu();
        texts = visible_texts(*menu);
        delete menu;
    });
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) {
        return t.contains(QStringLiteral("Копиране")) || t.contains(QStringLiteral("опиран"));
    })) << texts.join(u'|').toStdString();
    EXPECT_EQ(english_among(texts), "") << texts.join(u'|').toStdString();
}

}  // namespace
