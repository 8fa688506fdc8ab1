// The dialogs on the port that transfer/port names: the same own number after every renewal,
// and a port that cannot be bound told, at start-up and on renewal.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/peer_number.h"
#include "platform/socket.h"
#include "tests/ui/dialog_test_support.h"
#include "ui/receive_file.h"
#include "ui/send_file.h"

namespace {

unsigned local_port(const CSocket& socket) {
    socket_end end;
    EXPECT_TRUE(local_number(socket, end));
    return end.port;
}

// A port nobody holds: bound once, then given back. The test's network namespace is its own.
unsigned free_port() {
    CSocket probe;
    EXPECT_TRUE(probe.Create(0));
    return local_port(probe);
}

template <class T>
class dialog_on_fixed_port : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        qputenv("XDG_CONFIG_HOME", folder.path().toUtf8());
        ASSERT_TRUE(QDir(folder.path()).mkpath(organisation));
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", config_home_before); }

    void set_port(unsigned port) {
        QFile file(folder.path() + "/" + organisation + "/halvik.conf");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[transfer]\nport=" + QByteArray::number(port) + "\nconnect_wait_seconds=7\n");
    }

    static std::u16string number_on(unsigned port) {
        const std::string text = "127.0.0.1:" + std::to_string(port);
        return std::u16string(text.begin(), text.end());
    }

    const QString organisation = QStringLiteral("Local AppWizard-Generated Applications");
    const QByteArray config_home_before = qgetenv("XDG_CONFIG_HOME");
    QTemporaryDir folder;
};

using both_dialogs = testing::Types<receive_file, send_file>;
TYPED_TEST_SUITE(dialog_on_fixed_port, both_dialogs);

TYPED_TEST(dialog_on_fixed_port, gives_the_same_own_number_after_every_renewal) {
    const unsigned port = free_port();
    this->set_port(port);
    TypeParam d;
    message_recorder recorder(d.services());
    run_modal(d, [&] {
        EXPECT_EQ(d.own_number, this->number_on(port));
        d.renew_socket();
        d.renew_socket();
        EXPECT_EQ(d.own_number, this->number_on(port));
        EXPECT_EQ(d.own_label, this->number_on(port));
        EXPECT_EQ(d.options().connect_wait_seconds, 7u);
    });
    EXPECT_TRUE(recorder.messages.empty());
}

TYPED_TEST(dialog_on_fixed_port, taken_by_another_socket_is_told_at_start_up) {
    CSocket holder;
    ASSERT_TRUE(holder.Create(0));
    const unsigned port = local_port(holder);
    this->set_port(port);
    TypeParam d;
    message_recorder recorder(d.services());
    const std::u16string initial_label = d.own_label;
    run_modal(d, [&] {
        ASSERT_NE(d.socket(), nullptr);
        EXPECT_EQ(d.socket()->handle(), INVALID_SOCKET);
        EXPECT_EQ(d.own_label, initial_label);
    });
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].caption, QStringLiteral("грешка"));
    EXPECT_EQ(recorder.messages[0].text, QStringLiteral("портът %1 вече се използва").arg(port));
}

// Another program that takes the port between the old socket's close and the new bind fails
// that bind; so does a port named in the settings that another socket holds, as here. The old
// number would send the other side to that program.
TYPED_TEST(dialog_on_fixed_port, that_a_renewal_cannot_bind_shows_an_error_for_the_number) {
    this->set_port(free_port());
    TypeParam d;
    message_recorder recorder(d.services());
    run_modal(d, [&] {
        CSocket holder;
        ASSERT_TRUE(holder.Create(0));
        const unsigned taken = local_port(holder);
        this->set_port(taken);
        d.renew_socket();
        EXPECT_EQ(d.own_number, u"грешка");
        EXPECT_EQ(d.own_label, u"грешка");
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].caption, QStringLiteral("error"));
        EXPECT_EQ(recorder.messages[0].text,
                  QStringLiteral("port %1 is already in use").arg(taken));
    });
}

}  // namespace
