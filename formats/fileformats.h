#pragma once

#include "storage/savefile.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

namespace dotwren {

struct DecodeJob;
struct LoadedPicture;

/// One kind of picture file that Dotwren reads or writes. The loader's choice
/// of decoder, the file dialogs' filters, the overwrite save's rule and the
/// save-with-a-name menu all follow from the rows of fileFormats(): a new
/// format is a row there and a file of its own that reads or writes it.
struct FileFormat
{
    using Signature = QByteArray (*)(QByteArrayView head);
    using Decoder = LoadedPicture (*)(DecodeJob &job);
    /// Every writer takes the picture as it is shown, at its size.
    using Writer = WriteOutcome (*)(const QImage &raster, const QString &path);

    /// Short and fixed: code and tests find the row by it.
    QString id;
    /// What the user calls it, in filter labels and messages.
    QString kind;
    /// What its dialog filter matches; also the name a save dialog starts with.
    QString patterns;
    /// The extensions of its files, lower case; "" stands for a name that ends in ".".
    QStringList extensions;
    /// Whether the overwrite save writes it over a file of one of its extensions.
    bool overwrite = false;
    /// Whether Open's dialog lists it (else Open reaches it through all files).
    bool offeredToOpen = false;
    /// The caption and object name of its entry in the save-with-a-name menu;
    /// empty for a format that has no such entry.
    QString saveCaption{};
    QString saveEntryName{};

    /// The names of the Qt readers whose files `decode` reads, each as Qt
    /// spells it; the decoder is told which one the file is.
    QByteArrayList reads{};
    /// Which of `reads` a file's first bytes show, or empty. Checked before
    /// Qt's own content check, which recognises the formats without one.
    Signature signature = nullptr;
    Decoder decode = nullptr;
    /// Whether `decode` is handed the Qt reader that recognised the file (see
    /// DecodeJob::reader).
    bool wantsQtReader = false;

    /// Writes the raster to a file of this format; null for a format that is
    /// only read.
    Writer write = nullptr;

    /// Its entry in a dialog's filter list: "label(patterns)".
    QString filterLabel() const;
};

/// Every format, in the order the dialogs and the menu list them.
const std::vector<FileFormat> &fileFormats();

/// The row whose decoder reads files of the Qt reader `qtName`; null for a
/// format without one, which the loader reads through Qt's reader.
const FileFormat *formatReading(QByteArrayView qtName);

/// Open's filter list, "label|patterns|…": every format offered to it, then all files.
QString openFilterList();
/// A save's filter list: `format`, then all files.
QString saveFilterList(const FileFormat &format);

} // namespace dotwren
