#pragma once

// The system's side of saving and opening a file, one implementation per
// system (storage/posix/, storage/win/: a file for each class or job), chosen
// when the build is configured. It does what it is told and says what the system answered, in
// the system's own terms and in the Causes below; what to refuse and which
// message to show is decided above it, the same for every system.

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace dotwren::filesystem {

/// What went wrong, as far as the messages tell causes apart.
enum class Cause {
    Other,
    NotFound,           ///< a folder on the way, or the file, does not exist
    NotAFolder,         ///< a file stands where the way needs a folder
    NameTooLong,        ///< a name, or the whole path, is longer than the system takes
    InvalidName,        ///< the name holds a character the system does not allow
    NoSpace,            ///< the disk, or the user's quota, is full
    ReadOnlyFileSystem, ///< the whole disk is read-only
    AccessDenied,       ///< the user lacks the permission
    NotPermitted,       ///< the operation is not allowed at all, whoever asks
    OutOfMemory,
    TooManyLinks, ///< links lead to links too many times
    PlantedLink,  ///< a link another user left in a shared folder, which the system will not follow
    InUse,        ///< another program holds the file open and shares it with no one
    /// A new file cannot be given the old one's access list or extended attributes.
    AttributesNotKept,
};

struct Error
{
    Cause cause = Cause::Other;
    QString words; ///< the system's own description of what happened
};

/// What a path names.
enum class Kind { Missing, File, Folder, Other };

/// Why `path` can name no file on this system (too long, or a character the
/// system forbids), before anything is looked up; nothing when it can.
std::optional<Cause> refusedName(const QString &path);

/// The error of content that came to another length than announced.
Error contentMismatch();

class NewFile;
class FileInPlace;

/// Where a save goes: the file that a path names once links are followed
/// (those the system follows for an ordinary open), which need not exist, in
/// a folder that stays the same from the look-up to the last step.
class Place
{
public:
    /// Nothing, with `error` set, when the way to the file cannot be looked up.
    static std::optional<Place> locate(const QString &path, Error &error);
    Place(Place &&) noexcept;
    Place &operator=(Place &&) noexcept;
    ~Place();

    Kind kind() const;
    /// Whether this user may write the existing file; why not otherwise.
    std::optional<Error> checkWritable() const;
    /// Removes the temporary files that saves killed before their last step
    /// left in the folder, and only those. Best effort. Where saves need no
    /// named temporary file, a folder may be read for them only at the first
    /// save into it in a run; a save that does need one then reads its
    /// folder before it makes the file.
    void removeLeftovers() const;

private:
    struct Data;
    explicit Place(std::unique_ptr<Data> data);
    std::unique_ptr<Data> d;
    friend class NewFile;
    friend class FileInPlace;
};

/// The new content's file, beside the place, until it takes the place. Until
/// then it leaves nothing behind.
class NewFile
{
public:
    explicit NewFile(const Place &place);
    ~NewFile();
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    /// Made with what the old file has of an access list and extended
    /// attributes, or not at all (AttributesNotKept): then only writing the
    /// old file in place keeps them.
    std::optional<Error> create();
    /// Appends `size` bytes.
    bool write(const char *data, qsizetype size, Error &error);
    /// Gives the new file what the old one had of permissions, attributes and
    /// owner, where the system lets this user.
    std::optional<Error> takeOverAttributes();
    /// Flushed to the disk.
    std::optional<Error> finishWriting();
    /// Takes the place of the old file, or makes the file if there was none.
    std::optional<Error> replace();

private:
    struct Data;
    std::unique_ptr<Data> d;
};

/// The existing file, written where it stands, for a folder that takes no
/// new files.
class FileInPlace
{
public:
    explicit FileInPlace(const Place &place);
    ~FileInPlace();
    FileInPlace(const FileInPlace &) = delete;
    FileInPlace &operator=(const FileInPlace &) = delete;

    std::optional<Error> open();
    /// Still a regular file, and the one looked up.
    bool isTheFileLocated() const;
    /// Its length when it was opened.
    qint64 oldLength() const;
    /// Room on the disk for `length` bytes; the file is that long after it.
    std::optional<Error> reserve(qint64 length);
    /// Writes at `offset` and advances it by every byte written.
    bool writeAt(qint64 &offset, const char *data, qsizetype size, Error &error);
    std::optional<Error> truncate(qint64 length);
    std::optional<Error> flush();
    std::optional<Error> close();

private:
    struct Data;
    std::unique_ptr<Data> d;
};

/// What is read of a file once it is open: its length as the system gave it
/// then, which the bytes read need not bear out, and the bytes at offsets.
class FileContent
{
public:
    virtual ~FileContent() = default;
    /// Its length when it was opened.
    virtual qint64 size() const = 0;
    /// Up to `length` bytes from `offset` on; fewer where the file ends first.
    virtual std::optional<qint64> readAt(qint64 offset, char *out, qint64 length, Error &error) const = 0;
};

/// A file opened for reading at offsets. Only a regular file is opened: what
/// else a path names (a FIFO, a device) is never opened for reading, so it
/// cannot block or be read from.
class ReadableFile final : public FileContent
{
public:
    /// Nothing when `path` names no regular file that can be opened. Then
    /// `found` says what is there: Missing, Folder or Other; or File, with
    /// `error` set, when it could not be looked at or would not open.
    static std::unique_ptr<ReadableFile> open(const QString &path, Kind &found, Error &error);
    ~ReadableFile() override;
    ReadableFile(const ReadableFile &) = delete;
    ReadableFile &operator=(const ReadableFile &) = delete;

    qint64 size() const override;
    std::optional<qint64> readAt(qint64 offset, char *out, qint64 length, Error &error) const override;

private:
    struct Data;
    explicit ReadableFile(std::unique_ptr<Data> data);
    std::unique_ptr<Data> d;
};

} // namespace dotwren::filesystem
