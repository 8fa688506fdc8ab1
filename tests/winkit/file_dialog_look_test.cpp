// The file dialogs are Bulgarian whatever the system's language (these tests run under
// C.UTF-8): the sizes, kinds and dates in their columns too; and at their opening size no
// column title is cut, the entries' names fit, and the side bar's entries have room.
#include <gtest/gtest.h>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <map>

#include "winkit/file_dialog.h"
#include "winkit/file_dialog_look.h"

namespace {

bool has_latin_letter(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.isLetter() && c.script() == QChar::Script_Latin; });
}

bool has_cyrillic(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

// A folder to open the dialogs in: a folder, a text file of 393 bytes and a file of 1.2 MB,
// all last changed on 18 December 2026 at 14:03.
class sample_folder {
  public:
    sample_folder() {
        EXPECT_TRUE(folder_.isValid());
        const QDateTime changed(QDate(2026, 12, 18), QTime(14, 3));
        QDir dir(folder_.path());
        EXPECT_TRUE(dir.mkdir(QStringLiteral("Документи")));
        for (const auto& [name, size] : {std::pair{"бележка.txt", 393}, {"отчет.pdf", 1234567}}) {
            QFile file(dir.filePath(QString::fromUtf8(name)));
            EXPECT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(size));
            EXPECT_TRUE(file.setFileTime(changed, QFileDevice::FileModificationTime));
        }
        previous_ = QDir::currentPath();
        // The dialogs open in the current folder.
        EXPECT_TRUE(QDir::setCurrent(folder_.path()));
    }
    ~sample_folder() { QDir::setCurrent(previous_); }

  private:
    QTemporaryDir folder_;
    QString previous_;
};

// The texts of one entry of the detail view, by column.
using entry_texts = std::vector<QString>;

struct seen_dialog {
    bool seen = false;
    std::map<QString, entry_texts> entries;  // by name
    QStringList titles;
    std::vector<int> title_room;  // a column's width less what its title needs
    int columns_width = 0, view_width = 0;
    std::vector<int> name_room;     // the name column's width less what each name needs
    std::vector<int> sidebar_room;  // the side bar's width less what each entry needs
};

// Reads the file dialog that opens next, once it lists the sample folder, and closes it.
void read_next_dialog(QObject& context, seen_dialog& seen) {
    QTimer::singleShot(0, &context, [&seen] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen.seen = true;
        // Where a person goes: the dialog opens where the last one was left.
        dialog->setDirectory(QDir::currentPath());
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
        ASSERT_TRUE(view && sidebar);
        QAbstractItemModel* model = view->model();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) == 3; }, 10000));
        const QModelIndex root = view->rootIndex();
        QHeaderView* header = view->header();
        for (int row = 0; row < model->rowCount(root); ++row) {
            entry_texts texts;
            for (int column = 0; column < header->count(); ++column)
                texts.push_back(model->index(row, column, root).data().toString());
            seen.entries[texts[0]] = texts;
            seen.name_room.push_back(header->sectionSize(0) -
                                     view->sizeHintForIndex(model->index(row, 0, root)).width());
        }
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column)) continue;
            seen.titles << model->headerData(column, Qt::Horizontal).toString();
            seen.title_room.push_back(header->sectionSize(column) -
                                      header->sectionSizeHint(column));
            seen.columns_width += header->sectionSize(column);
        }
        seen.view_width = view->viewport()->width();
        for (int row = 0; row < sidebar->model()->rowCount(); ++row)
            seen.sidebar_room.push_back(
                sidebar->viewport()->width() -
                sidebar->sizeHintForIndex(sidebar->model()->index(row, 0)).width());
        dialog->reject();
    });
}

class file_dialog_look : public testing::TestWithParam<file_dialog_kind> {};

TEST_P(file_dialog_look, is_bulgarian_under_another_language) {
    // What the test is about: the system speaks another language.
    ASSERT_NE(QLocale::system().language(), QLocale::Bulgarian);
    sample_folder samples;
    QObject context;
    seen_dialog seen;
    read_next_dialog(context, seen);
    EXPECT_FALSE(run_qt_file_dialog(GetParam()));
    ASSERT_TRUE(seen.seen);
    ASSERT_EQ(seen.entries.size(), 3u);

    const entry_texts& folder = seen.entries[QStringLiteral("Документи")];
    const entry_texts& note = seen.entries[QStringLiteral("бележка.txt")];
    const entry_texts& report = seen.entries[QStringLiteral("отчет.pdf")];
    ASSERT_EQ(note.size(), 4u);
    EXPECT_EQ(folder[1], QString());
    EXPECT_EQ(folder[2], QStringLiteral("Папка"));
    EXPECT_EQ(note[1], QStringLiteral("393 байта"));
    EXPECT_EQ(report[1], QStringLiteral("1,18 МБ"));
    for (const entry_texts* entry : {&folder, &note, &report}) {
        SCOPED_TRACE((*entry)[0].toStdString());
        EXPECT_FALSE(has_latin_letter((*entry)[1])) << (*entry)[1].toStdString();
        EXPECT_FALSE(has_latin_letter((*entry)[3])) << (*entry)[3].toStdString();
        // The kind in Bulgarian words, with at most a format's own name ("PDF").
        EXPECT_TRUE(has_cyrillic((*entry)[2])) << (*entry)[2].toStdString();
    }
    // The date as a Bulgarian reader writes it: day, month, year; no month's name in English.
    EXPECT_TRUE(note[3].startsWith(QStringLiteral("18.12.26"))) << note[3].toStdString();
    EXPECT_EQ(note[3], file_date_text(QDateTime(QDate(2026, 12, 18), QTime(14, 3))));

    EXPECT_EQ(seen.titles, (QStringList{QStringLiteral("Име"), QStringLiteral("Размер"),
                                        QStringLiteral("Тип"), QStringLiteral("Дата на промяна")}));
    for (int room : seen.title_room) EXPECT_GE(room, 0);
    EXPECT_LE(seen.columns_width, seen.view_width);
    for (int room : seen.name_room) EXPECT_GE(room, 0);
    ASSERT_FALSE(seen.sidebar_room.empty());
    for (int room : seen.sidebar_room) EXPECT_GE(room, 4);  // not up against the edge
}

INSTANTIATE_TEST_SUITE_P(kinds, file_dialog_look,
                         testing::Values(file_dialog_kind::open, file_dialog_kind::save),
                         [](const testing::TestParamInfo<file_dialog_kind>& info) {
                             return info.param == file_dialog_kind::save ? "save" : "open";
                         });

struct size_case {
    const char* name;
    std::int64_t bytes;
    const char* shown;
};

void PrintTo(const size_case& c, std::ostream* os) {
    *os << c.name;
}

class file_size_texts : public testing::TestWithParam<size_case> {};

TEST_P(file_size_texts, are_bulgarian) {
    EXPECT_EQ(file_size_text(GetParam().bytes), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(sizes, file_size_texts,
                         testing::Values(size_case{"empty", 0, "0 байта"},
                                         size_case{"one_byte", 1, "1 байт"},
                                         size_case{"bytes", 393, "393 байта"},
                                         size_case{"most_bytes", 1023, "1023 байта"},
                                         size_case{"a_kilobyte", 1024, "1,00 КБ"},
                                         size_case{"megabytes", 1234567, "1,18 МБ"},
                                         size_case{"tens_of_megabytes", 73400320, "70,0 МБ"},
                                         size_case{"hundreds_of_megabytes", 524288000, "500 МБ"},
                                         size_case{"gigabytes", 5368709120, "5,00 ГБ"},
                                         size_case{"terabytes", 3298534883328, "3,00 ТБ"}),
                         [](const testing::TestParamInfo<size_case>& info) {
                             return info.param.name;
                         });

}  // namespace
