// The icon files installed into the desktop's theme: every size as a PNG and a scalable SVG,
// written by the real drawing program, all the same picture as the window icon.
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <cstdlib>

#include "res/icon.h"

namespace {

// The mean difference per channel of two images of one size, 0 to 255.
double mean_difference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    double total = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row), q = y.pixel(column, row);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                     std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    }
    return total / (4.0 * x.width() * x.height());
}

class icon_files : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        QProcess draw;
        draw.start(QStringLiteral(HALVIK_DRAW_ICON_FILES), {folder.path()});
        ASSERT_TRUE(draw.waitForFinished(30000));
        ASSERT_EQ(draw.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(draw.exitCode(), 0) << draw.readAllStandardError().toStdString();
    }
    QTemporaryDir folder;
};

TEST_F(icon_files, every_size_is_the_window_icon_picture) {
    for (int size : installed_icon_sizes) {
        SCOPED_TRACE(size);
        const QImage png(folder.filePath(QStringLiteral("halvik-%1.png").arg(size)));
        ASSERT_FALSE(png.isNull());
        EXPECT_EQ(png.size(), QSize(size, size));
        EXPECT_EQ(mean_difference(png, draw_application_icon(size)), 0.0);
    }
}

TEST_F(icon_files, the_svg_draws_the_same_picture) {
    QSvgRenderer svg(folder.filePath(QStringLiteral("halvik.svg")));
    ASSERT_TRUE(svg.isValid());
    for (int size : {48, 256}) {
        SCOPED_TRACE(size);
        QImage rendered(size, size, QImage::Format_ARGB32_Premultiplied);
        rendered.fill(Qt::transparent);
        QPainter painter(&rendered);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        // Anti-aliasing differs a little between the two renderers; another picture differs
        // by far more.
        EXPECT_LT(mean_difference(rendered, draw_application_icon(size)), 4.0);
        QImage blank(size, size, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        EXPECT_GT(mean_difference(rendered, blank), 20.0);
    }
}

}  // namespace
