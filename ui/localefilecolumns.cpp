/*
 * Builds the shown text of the size and date cells from the file's own figures and passes other
 * columns and roles through, as it does when the source is no QFileSystemModel.
 */
#include "ui/localefilecolumns.h"

#include <QDateTime>
#include <QFileSystemModel>
#include <QLocale>

namespace dotwren {

namespace {
// QFileSystemModel's columns.
constexpr int SizeColumn = 1;
constexpr int DateColumn = 3;
} // namespace

QVariant LocaleFileColumns::data(const QModelIndex &index, int role) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (role != Qt::DisplayRole || !files || (index.column() != SizeColumn && index.column() != DateColumn))
        return QIdentityProxyModel::data(index, role);
    // The file model answers only for its own indexes, so the proxy's is mapped back first.
    const QModelIndex source = mapToSource(index);
    if (index.column() == DateColumn)
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    // Folders and drives show no size.
    if (files->isDir(source))
        return QIdentityProxyModel::data(index, role);
    return QLocale().formattedDataSize(files->size(source));
}

} // namespace dotwren
