#pragma once

#include <QIdentityProxyModel>

namespace dotwren {

/// The file dialog's list with its size and date columns written in the
/// program's locale (the default QLocale, Japanese once Qt's Japanese texts
/// are loaded). Qt's file list writes them in the system's locale, which
/// would leave "766 bytes" and "20 Dec" in an otherwise Japanese dialog.
class LocaleFileColumns : public QIdentityProxyModel
{
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

} // namespace dotwren
