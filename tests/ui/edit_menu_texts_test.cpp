// The context menu of the windows' edits speaks Bulgarian, as Qt's translation has it: none of
// Qt's English texts is visible.
#include <gtest/gtest.h>
#include <QLineEdit>
#include <QMenu>
#include <algorithm>

#include "ids/resource_ids.h"
#include "tests/ui/dialog_test_support.h"
#include "tests/winkit/visible_texts.h"
#include "ui/receive_file.h"

namespace {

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
