#include "storage/savefile.h"

#include "storage/filesystem.h"
#include "storage/outofmemory.h"

#include <new>
#include <optional>
#include <utility>

namespace dotwren {

namespace {

using filesystem::Cause;
using filesystem::Error;
using filesystem::Kind;

// The reasons a save is refused, as the message box shows them.
QString diskFull()
{
    return QStringLiteral("ディスクの空きが足りません。");
}
QString nameTooLong()
{
    return QStringLiteral("名前が長すぎます。短い名前を付けてください。");
}
QString invalidName()
{
    return QStringLiteral("名前に使えない文字（: * ? \" < > |）が入っています。別の名前を付けてください。");
}
QString folderMissing()
{
    return QStringLiteral("保存先のフォルダがありません。");
}
QString parentIsAFile()
{
    return QStringLiteral("保存先がフォルダではなくファイルです。");
}
QString folderInTheWay()
{
    return QStringLiteral("同じ名前のフォルダがあるので保存できません。");
}
QString notAFile()
{
    return QStringLiteral("同じ名前のデバイスや FIFO などがあるので保存できません。");
}
QString readOnlyFile()
{
    return QStringLiteral("ファイルが書き込み禁止になっています。");
}
QString readOnlyFolder()
{
    return QStringLiteral("保存先のフォルダに書き込む権限がありません。");
}
QString readOnlyPlace()
{
    return QStringLiteral("保存先は読み取り専用です。");
}
QString inUse()
{
    return QStringLiteral("ほかのプログラムがこのファイルを開いているので保存できません。"
                          "そのプログラムでファイルを閉じてから、もう一度保存してください。");
}
QString plantedLink()
{
    return QStringLiteral("保存先は、ほかのユーザーが共有のフォルダに置いたリンクです。"
                          "安全のため、システムはこのリンクをたどりません。");
}
QString nothingToWrite()
{
    return QStringLiteral("保存する中身が空です。");
}

QString withSystemWords(const QString &sentence, const Error &error)
{
    return QStringLiteral("%1（%2）").arg(sentence, error.words);
}

// For the steps after the checks, where any of these may still happen.
QString writeReason(const Error &error)
{
    switch (error.cause) {
    case Cause::NoSpace: return diskFull();
    case Cause::NameTooLong: return nameTooLong();
    case Cause::InvalidName: return invalidName();
    case Cause::ReadOnlyFileSystem: return readOnlyPlace();
    case Cause::AccessDenied:
    case Cause::NotPermitted: return readOnlyFolder();
    case Cause::OutOfMemory: return outOfMemoryReason();
    case Cause::InUse: return inUse();
    default: return withSystemWords(QStringLiteral("ファイルに書き込めませんでした。"), error);
    }
}

// Why the folder, or a link on the way, cannot be looked into.
QString lookupReason(const Error &error)
{
    switch (error.cause) {
    case Cause::NotFound: return folderMissing();
    case Cause::NotAFolder: return parentIsAFile();
    case Cause::NameTooLong: return nameTooLong();
    case Cause::InvalidName: return invalidName();
    case Cause::OutOfMemory: return outOfMemoryReason();
    case Cause::PlantedLink: return plantedLink();
    case Cause::InUse: return inUse();
    case Cause::TooManyLinks: return withSystemWords(QStringLiteral("リンクをたどれません。"), error);
    case Cause::AccessDenied: return withSystemWords(QStringLiteral("保存先のフォルダに入れません。"), error);
    default: return withSystemWords(QStringLiteral("保存先を調べられませんでした。"), error);
    }
}

// Why the existing file may not be written.
QString unwritableReason(const Error &error)
{
    switch (error.cause) {
    case Cause::ReadOnlyFileSystem: return readOnlyPlace();
    case Cause::InUse: return inUse();
    default: return readOnlyFile();
    }
}

using Write = std::function<bool(const char *data, qsizetype size, Error &error)>;

// Every piece written, and exactly as many bytes as announced; `error` says
// why not.
bool writeContent(qint64 size, const ContentWriter &produce, const Write &write, std::optional<Error> &error)
{
    qint64 total = 0;
    std::optional<Error> failure;
    const PieceSink put = [&](const char *data, qsizetype n) {
        total += n;
        Error why;
        if (write(data, n, why))
            return true;
        failure = std::move(why);
        return false;
    };
    if (!produce(put)) {
        error = failure ? std::move(failure) : filesystem::contentMismatch();
        return false;
    }
    if (total != size) {
        error = filesystem::contentMismatch();
        return false;
    }
    return true;
}

// The folder refuses new files, so there is no place for a copy: the file is
// overwritten where it is. Its old bytes are touched only once the disk has
// room for every new byte, and a writer that fails before its first byte
// (out of memory) leaves the file as it was.
WriteOutcome writeInPlace(const filesystem::Place &place, qint64 size, const ContentWriter &produce)
{
    filesystem::FileInPlace file(place);
    if (const std::optional<Error> error = file.open()) {
        const bool denied = error->cause == Cause::AccessDenied || error->cause == Cause::NotPermitted;
        return WriteOutcome::failure(denied ? readOnlyFile() : writeReason(*error));
    }
    if (!file.isTheFileLocated())
        return WriteOutcome::failure(notAFile());

    const qint64 oldLength = file.oldLength();
    const bool grows = size > oldLength;
    if (grows) {
        if (const std::optional<Error> error = file.reserve(size))
            return WriteOutcome::failure(writeReason(*error));
    }
    qint64 offset = 0;
    bool done = false;
    // Space reserved past the old end is given back while no byte is written.
    auto restoreLength = [&] {
        if (!done && grows && offset == 0)
            (void)file.truncate(oldLength);
    };
    std::optional<Error> error;
    bool written = false;
    try {
        written = writeContent(
            size, produce,
            [&](const char *data, qsizetype n, Error &why) { return file.writeAt(offset, data, n, why); }, error);
    } catch (...) {
        restoreLength();
        throw;
    }
    if (written && size < oldLength && (error = file.truncate(size)))
        written = false;
    if (written && (error = file.flush()))
        written = false;
    if (!written) {
        restoreLength();
        if (offset == 0)
            return WriteOutcome::failure(writeReason(*error));
        return WriteOutcome::failure(withSystemWords(
            QStringLiteral("書き込みの途中で失敗しました。ファイルが壊れているかもしれません。"), *error));
    }
    done = true;
    if (const std::optional<Error> closing = file.close())
        return WriteOutcome::failure(writeReason(*closing));
    return WriteOutcome::success();
}

WriteOutcome replaceThroughCopy(qint64 size, const ContentWriter &produce, filesystem::NewFile &copy)
{
    std::optional<Error> error;
    if (!writeContent(
            size, produce, [&](const char *data, qsizetype n, Error &why) { return copy.write(data, n, why); },
            error)) {
        return WriteOutcome::failure(writeReason(*error));
    }
    if ((error = copy.takeOverAttributes()) || (error = copy.finishWriting()) || (error = copy.replace()))
        return WriteOutcome::failure(writeReason(*error));
    return WriteOutcome::success();
}

WriteOutcome save(const QString &path, qint64 size, const ContentWriter &produce)
{
    if (path.isEmpty())
        return WriteOutcome::failure(QStringLiteral("ファイルの名前がありません。"));
    if (size <= 0)
        return WriteOutcome::failure(nothingToWrite());
    if (const std::optional<Cause> refused = filesystem::refusedName(path))
        return WriteOutcome::failure(*refused == Cause::InvalidName ? invalidName() : nameTooLong());

    Error error;
    const std::optional<filesystem::Place> place = filesystem::Place::locate(path, error);
    if (!place)
        return WriteOutcome::failure(lookupReason(error));
    const Kind kind = place->kind();
    if (kind == Kind::Folder)
        return WriteOutcome::failure(folderInTheWay());
    // Never opened: whatever is not a plain file would wait, take the bytes or
    // be replaced by a plain file.
    if (kind == Kind::Other)
        return WriteOutcome::failure(notAFile());
    const bool exists = kind == Kind::File;
    if (exists) {
        if (const std::optional<Error> denied = place->checkWritable())
            return WriteOutcome::failure(unwritableReason(*denied));
    }

    // Before the new file takes its room: what killed saves left may be what
    // fills the disk.
    place->removeLeftovers();

    filesystem::NewFile copy(*place);
    if (const std::optional<Error> failed = copy.create()) {
        // A new file that could not have the old one's access list would
        // widen who may read the picture; the old file keeps it.
        if (exists
            && (failed->cause == Cause::AccessDenied || failed->cause == Cause::NotPermitted
                || failed->cause == Cause::AttributesNotKept))
            return writeInPlace(*place, size, produce);
        return WriteOutcome::failure(writeReason(*failed));
    }
    return replaceThroughCopy(size, produce, copy);
}

} // namespace

WriteOutcome writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    return writeFileAtomically(path, bytes.size(),
                               [&bytes](const PieceSink &put) { return put(bytes.constData(), bytes.size()); });
}

WriteOutcome writeFileAtomically(const QString &path, qint64 size, const ContentWriter &produce)
{
    // Whatever the save had begun is undone on the way out: the temporary
    // file goes with the objects that hold it.
    try {
        return save(path, size, produce);
    } catch (const std::bad_alloc &) {
        return WriteOutcome::failure(outOfMemoryReason());
    }
}

} // namespace dotwren
