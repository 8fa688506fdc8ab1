/*
 * Reduces drag data to a single local path, checking the URL first and the file system last.
 */
#include "winkit/dropped_file.h"

#include <QFileInfo>
#include <QList>
#include <QMimeData>
#include <QUrl>

std::optional<QString> one_regular_file(const QMimeData* data) {
    if (!data || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    const QString path = urls.front().toLocalFile();
    // isFile() follows symbolic links, so a link to a folder or to nothing is refused.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return std::nullopt;
    return path;
}
