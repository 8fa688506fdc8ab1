// The labels that act on a click look like it: a hand cursor, underlined under the mouse, and
// a tooltip whose last line says what the click does; their size and place stay the
// template's. A long typed number is shortened in the middle, keeping its port, and only as
// drawn. The progress bar has no frame and still reads as one, empty and full.
#include <gtest/gtest.h>
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include "core/transfer_stream.h"
#include "ids/resource_ids.h"
#include "tests/ui/dialog_test_support.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"
#include "winkit/controls.h"
#include "winkit/dialog_units.h"
#include "winkit/progress_control.h"

namespace {

struct receive_traits {
    using dialog = receive_file;
    static constexpr int peer_edit = idc_sender_number;
    static constexpr int peer_label = idc_sender_label;
    static constexpr const char16_t* file_hint = u"щракни, за да избереш къде да се запише файлът";
    static constexpr const char16_t* number_hint = u"щракни, за да въведеш номера на изпращача";
    static std::u16string& peer(dialog& d) { return d.sender_number; }
    static std::u16string& label(dialog& d) { return d.sender_label; }
};

struct send_traits {
    using dialog = send_file;
    static constexpr int peer_edit = idc_recipient_number;
    static constexpr int peer_label = idc_recipient_label;
    static constexpr const char16_t* file_hint = u"щракни, за да избереш файла за изпращане";
    static constexpr const char16_t* number_hint = u"щракни, за да въведеш номера на получателя";
    static std::u16string& peer(dialog& d) { return d.recipient_number; }
    static std::u16string& label(dialog& d) { return d.recipient_label; }
};

const QString own_number_hint = QStringLiteral("щракни, за да маркираш и копираш номера си");

QString q(const char16_t* text) {
    return QString::fromUtf16(text);
}

static_control* label_of(CDialog& d, int id) {
    return qobject_cast<static_control*>(d.GetDlgItem(id));
}

QImage picture(QWidget* control) {
    return control->grab().toImage();
}

void hover(QWidget* control) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), control->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(control, &enter);
}

void leave(QWidget* control) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(control, &event);
}

// Key by key, as a person types; QTest's own typing knows only ASCII.
void type_into(QWidget* edit, const QString& text) {
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The place and size of the control as its dialog's template gives them.
QRect template_rect(CDialog& d, int id) {
    const dialog_base_units base = base_units_of(d.font());
    for (const control_template& c : d.template_data().controls)
        if (c.id == id) return MapDialogRect(QRect(c.x, c.y, c.cx, c.cy), base);
    return {};
}

template <class T>
class clickable_label : public testing::Test {
  protected:
    message_recorder recorder;
};

using both_dialogs = testing::Types<receive_traits, send_traits>;
TYPED_TEST_SUITE(clickable_label, both_dialogs);

TYPED_TEST(clickable_label, shows_a_hand_and_says_what_a_click_does) {
    typename TypeParam::dialog d;
    this->recorder.record(d.services());
    run_modal(d, [&] {
        const std::pair<int, QString> labels[] = {
            {idc_file_label, q(TypeParam::file_hint)},
            {TypeParam::peer_label, q(TypeParam::number_hint)},
            {idc_own_label, own_number_hint},
        };
        for (const auto& [id, hint] : labels) {
            SCOPED_TRACE(id);
            static_control* label = label_of(d, id);
            EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
            EXPECT_TRUE(label->toolTip().endsWith(hint)) << label->toolTip().toStdString();
            EXPECT_EQ(label->toolTip().split(u'\n').back(), hint);
        }
        // The captions are plain text.
        for (const auto& [id, control] : d.controls()) {
            if (id != idc_static) continue;
            EXPECT_FALSE(control->testAttribute(Qt::WA_SetCursor));
            EXPECT_TRUE(control->toolTip().isEmpty());
        }
    });
}

TYPED_TEST(clickable_label, is_underlined_under_the_mouse_and_keeps_its_place) {
    typename TypeParam::dialog d;
    this->recorder.record(d.services());
    run_modal(d, [&] {
        for (int id : {idc_file_label, TypeParam::peer_label, idc_own_label}) {
            SCOPED_TRACE(id);
            static_control* label = label_of(d, id);
            const QImage plain = picture(label);
            hover(label);
            const QImage pointed = picture(label);
            EXPECT_EQ(label->geometry(), template_rect(d, id));
            leave(label);
            EXPECT_NE(pointed, plain);
            EXPECT_EQ(picture(label), plain);
            EXPECT_EQ(label->geometry(), template_rect(d, id));
            EXPECT_EQ(label->shown_text(), label->text());
        }
        // Under the mouse, only the underline is new: the rows above the text's base stay.
        static_control* label = label_of(d, TypeParam::peer_label);
        const QImage plain = picture(label);
        hover(label);
        const QImage pointed = picture(label);
        leave(label);
        const int base_line = label->fontMetrics().ascent() * label->devicePixelRatio();
        EXPECT_EQ(plain.copy(0, 0, plain.width(), base_line),
                  pointed.copy(0, 0, pointed.width(), base_line));
    });
}

TYPED_TEST(clickable_label, while_disabled_looks_like_text) {
    typename TypeParam::dialog d;
    this->recorder.record(d.services());
    run_modal(d, [&] {
        static_control* label = label_of(d, idc_file_label);
        const QImage plain_enabled = picture(label);
        // As a run has it, from its start to its end.
        d.enable_control(idc_file_label, false);
        EXPECT_FALSE(label->testAttribute(Qt::WA_SetCursor));
        EXPECT_FALSE(label->toolTip().contains(q(TypeParam::file_hint)));
        const QImage plain_disabled = picture(label);
        hover(label);
        EXPECT_EQ(picture(label), plain_disabled);
        leave(label);
        d.enable_control(idc_file_label, true);
        EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(label->toolTip(), q(TypeParam::file_hint));
        EXPECT_EQ(picture(label), plain_enabled);
    });
}

// A number of 60 characters, as a person types it: the middle left out, the port in view.
TYPED_TEST(clickable_label, a_long_number_keeps_its_port_in_view) {
    const QString host =
        QStringLiteral("архивен-сървър.отдел-счетоводство.клон-пловдив.пример.бг").left(54);
    const QString number = host + QStringLiteral(":51234");
    ASSERT_EQ(number.size(), 60);
    typename TypeParam::dialog d;
    this->recorder.record(d.services());
    run_modal(d, [&] {
        static_control* label = label_of(d, TypeParam::peer_label);
        auto* edit = qobject_cast<QLineEdit*>(d.GetDlgItem(TypeParam::peer_edit));
        QTest::mouseClick(label, Qt::LeftButton);
        QTest::mouseClick(edit, Qt::LeftButton);
        type_into(edit, number);
        QTest::keyClick(edit, Qt::Key_Tab);
        ASSERT_TRUE(label->isVisible());

        const QString shown = label->shown_text();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral(":51234"))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(host.left(4))) << shown.toStdString();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
        EXPECT_EQ(label->toolTip(), number + u'\n' + q(TypeParam::number_hint));
        EXPECT_EQ(label->geometry(), template_rect(d, TypeParam::peer_label));

        // Only drawn shortened: the control's text, and what UpdateData reads, are whole.
        EXPECT_EQ(GetWindowText(label), number);
        TypeParam::label(d).clear();
        TypeParam::peer(d).clear();
        d.UpdateData(true);
        EXPECT_EQ(TypeParam::label(d), number.toStdU16String());
        EXPECT_EQ(TypeParam::peer(d), number.toStdU16String());
        d.UpdateData(false);
        EXPECT_EQ(label->shown_text(), shown);
    });
}

TYPED_TEST(clickable_label, a_number_that_fits_is_shown_whole) {
    typename TypeParam::dialog d;
    this->recorder.record(d.services());
    run_modal(d, [&] {
        static_control* label = label_of(d, TypeParam::peer_label);
        d.open_number_edit();
        SetWindowText(d.GetDlgItem(TypeParam::peer_edit), QStringLiteral("10.0.0.2:40000"));
        d.close_number_edit();
        EXPECT_EQ(label->shown_text(), QStringLiteral("10.0.0.2:40000"));
        EXPECT_EQ(label->toolTip(), q(TypeParam::number_hint));
    });
}

// Every pixel of the picture's columns [from, to) has this colour.
bool all_of_colour(const QImage& image, int from, int to, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = from; x < to; ++x)
            if (image.pixelColor(x, y).rgb() != colour.rgb()) return false;
    return true;
}

int colour_distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

TEST(progress_bar, has_no_frame_and_reads_as_a_bar_empty_and_full) {
    send_file d;
    message_recorder no_boxes(d.services());
    run_modal(d, [&] {
        auto* bar = qobject_cast<progress_control*>(d.GetDlgItem(idc_progress));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->geometry(), template_rect(d, idc_progress));
        const QColor track = bar->track_colour();
        const QColor fill = bar->fill_colour();
        // The empty track is neither the window around it nor a white text field's box.
        EXPECT_GE(colour_distance(track, d.palette().color(QPalette::Window)), 30);
        EXPECT_GE(colour_distance(track, d.palette().color(QPalette::Base)), 30);
        EXPECT_GE(colour_distance(fill, track), 60);

        // Empty: the track edge to edge, with no frame around it.
        d.progress().set_pos(0);
        QImage image = picture(bar);
        EXPECT_TRUE(all_of_colour(image, 0, image.width(), track));
        // Half: filled from the left.
        d.progress().set_pos(50);
        image = picture(bar);
        const int half = image.width() / 2;
        EXPECT_TRUE(all_of_colour(image, 0, half - 1, fill));
        EXPECT_TRUE(all_of_colour(image, half + 1, image.width(), track));
        // Full: filled edge to edge.
        d.progress().set_pos(100);
        image = picture(bar);
        EXPECT_TRUE(all_of_colour(image, 0, image.width(), fill));
        d.progress().set_pos(0);
    });
}

}  // namespace
