#include "winkit/file_dialog_look.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QLocale>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>
#include <algorithm>
#include <array>

#include "texts/window_texts.h"
#include "winkit/qt_text.h"

namespace {

// The widths the name and the kind columns open with, in average characters, before the
// folder's entries are known: room for most names and kinds.
constexpr int name_characters = 44;
constexpr int kind_characters = 34;

// The columns of the file system model.
enum column { name_column, size_column, kind_column, date_column, column_count };

const QLocale& bulgarian() {
    static const QLocale locale(QLocale::Bulgarian, QLocale::Bulgaria);
    return locale;
}

bool has_cyrillic(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

// The model's own data, but the sizes, kinds and dates in Bulgarian.
class bulgarian_columns : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files || role != Qt::DisplayRole || index.column() == name_column)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
            case size_column:
                return files->isDir(source) ? QString() : file_size_text(files->size(source));
            case kind_column:
                return kind_of(*files, source);
            case date_column:
                return file_date_text(files->lastModified(source));
            default:
                return QIdentityProxyModel::data(index, role);
        }
    }

  private:
    static QString kind_of(const QFileSystemModel& files, const QModelIndex& source) {
        const QFileInfo info = files.fileInfo(source);
        if (files.isDir(source))
            return qt_text(info.isRoot() ? window_texts::drive_kind : window_texts::folder_kind);
        // The system's description of the file's type, in the program's language where the
        // system has it in Bulgarian.
        const QString described = files.type(source);
        if (has_cyrillic(described)) return described;
        const QString suffix = info.suffix().toUpper();
        return suffix.isEmpty() ? qt_text(window_texts::file_kind)
                                : qt_text(window_texts::file_kind) + u' ' + suffix;
    }
};

// Room on either side of a text in a column or in the side bar, beyond what the view gives.
int text_padding(const QWidget& widget) {
    return 2 * widget.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &widget) + 8;
}

// The widest text a column can show that the dialog itself makes (the longest size, a date
// with the widest digits), and for the others room for a usual name or kind.
int expected_text_width(const QTreeView& view, int column) {
    const QFontMetrics metrics = view.fontMetrics();
    switch (column) {
        case name_column:
            return metrics.averageCharWidth() * name_characters;
        case size_column:
            return metrics.horizontalAdvance(file_size_text(1023));
        case kind_column:
            return metrics.averageCharWidth() * kind_characters;
        case date_column:
            return metrics.horizontalAdvance(
                file_date_text(QDateTime(QDate(2028, 12, 28), QTime(20, 58))));
        default:
            return 0;
    }
}

// What a column's title and texts need: the loaded entries as the view measures them, or
// what the column is expected to show, whichever is wider, up to limit; the title always fits.
int needed_width(QTreeView& view, int column, int limit) {
    QHeaderView& header = *view.header();
    const int before = header.sectionSize(column);
    view.resizeColumnToContents(column);
    const int contents = header.sectionSize(column);
    header.resizeSection(column, before);
    const int texts = std::max(contents, expected_text_width(view, column)) + text_padding(view);
    return std::max(std::min(texts, limit), header.sectionSizeHint(column));
}

int visible_columns_width(const QHeaderView& header, int leaving_out = -1) {
    int width = 0;
    for (int column = 0; column < header.count(); ++column)
        if (column != leaving_out && !header.isSectionHidden(column))
            width += header.sectionSize(column);
    return width;
}

// The widths of a dialog when it opens: taken at its show, before it is on the screen, so
// that it opens as wide as its columns and its side bar need (as far as the screen allows)
// and never grows on the screen. The entries of a folder, listed later, widen the columns
// within the room the view has, the name column giving up what it does not need.
class opening_size : public QObject {
  public:
    explicit opening_size(QFileDialog& dialog) : QObject(&dialog), dialog_(dialog) {
        dialog.installEventFilter(this);
        if (auto* files = dialog.findChild<QFileSystemModel*>())
            connect(files, &QFileSystemModel::directoryLoaded, this, [this] { fit_entries(); });
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &dialog_ && event->type() == QEvent::Show) fit_opening();
        return false;
    }

  private:
    QTreeView* view() const { return dialog_.findChild<QTreeView*>(QStringLiteral("treeView")); }

    int screen_width() const {
        const QScreen* screen = dialog_.screen();
        return screen ? screen->availableGeometry().width() : 1024;
    }

    int column_limit(int column) const {
        // A very long name or kind is shortened rather than the dialog made as wide as the
        // screen.
        return column == name_column ? screen_width() * 2 / 5 : screen_width() / 4;
    }

    void fit_opening() {
        QTreeView* files = view();
        auto* sidebar = dialog_.findChild<QListView*>(QStringLiteral("sidebar"));
        auto* splitter = dialog_.findChild<QSplitter*>(QStringLiteral("splitter"));
        if (!files || !sidebar || !splitter) return;
        QHeaderView& header = *files->header();
        for (int column = 0; column < column_count; ++column)
            header.resizeSection(column,
                                 std::max(header.sectionSize(column),
                                          needed_width(*files, column, column_limit(column))));

        // Room for the widest entry with its icon, and a little beside it.
        const int sidebar_needed =
            sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() + text_padding(*sidebar);
        const int sidebar_wider = std::max(0, sidebar_needed - sidebar->width());
        const int view_wider =
            std::max(0, visible_columns_width(header) - files->viewport()->width());
        const int width =
            std::min(dialog_.width() + view_wider + sidebar_wider, screen_width() * 9 / 10);
        const int grown = std::max(0, width - dialog_.width());
        if (grown > 0) dialog_.resize(width, dialog_.height());
        QList<int> sizes = splitter->sizes();
        int sidebar_growth = 0;
        if (sizes.size() == 2 && sizes[0] < sidebar_needed) {
            const int total = sizes[0] + sizes[1] + grown;
            const int before = sizes[0];
            sizes[0] = std::min(sidebar_needed, total / 3);
            sizes[1] = total - sizes[0];
            sidebar_growth = sizes[0] - before;
            splitter->setSizes(sizes);
        }
        // Where the screen did not allow all of it, the name column gives up the rest.
        viewport_width_ = files->viewport()->width() + grown - sidebar_growth;
        fit_name_column(*files);
    }

    void fit_entries() {
        QTreeView* files = view();
        if (!files) return;
        if (dialog_.isVisible()) viewport_width_ = files->viewport()->width();
        QHeaderView& header = *files->header();
        for (int column : {size_column, kind_column, date_column}) {
            const int needed = needed_width(*files, column, column_limit(column));
            if (header.sectionSize(column) < needed) header.resizeSection(column, needed);
        }
        fit_name_column(*files);
    }

    // The name column as wide as its names need, within the room the other columns leave.
    void fit_name_column(QTreeView& files) {
        QHeaderView& header = *files.header();
        const int room = viewport_width_ - visible_columns_width(header, name_column);
        const int needed = needed_width(files, name_column, column_limit(name_column));
        const int width = std::max(std::min(needed, room), header.sectionSizeHint(name_column));
        if (header.sectionSize(name_column) > room ||
            (header.sectionSize(name_column) < needed && room > header.sectionSize(name_column)))
            header.resizeSection(name_column, width);
    }

    QFileDialog& dialog_;
    int viewport_width_ = 0;
};

}  // namespace

QString file_size_text(std::int64_t bytes) {
    if (bytes < 1024) {
        const QString count = bulgarian().toString(static_cast<qlonglong>(bytes));
        return count + u' ' + qt_text(bytes == 1 ? window_texts::one_byte : window_texts::bytes);
    }
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < window_texts::size_units.size()) {
        value /= 1024;
        ++unit;
    }
    const int decimals = value < 10 ? 2 : value < 100 ? 1 : 0;
    return bulgarian().toString(value, 'f', decimals) + u' ' +
           qt_text(window_texts::size_units[unit]);
}

QString file_date_text(const QDateTime& modified) {
    return bulgarian().toString(modified, QLocale::ShortFormat);
}

void make_file_dialog_bulgarian(QFileDialog& dialog) {
    dialog.setProxyModel(new bulgarian_columns(&dialog));
    new opening_size(dialog);
}
