#pragma once

#include <QString>

namespace dotwren {

/// Answers whether a path names an ordinary file.
class FileProbe
{
public:
    virtual ~FileProbe() = default;
    /// True for a regular file; folders and hidden files (on Windows, system
    /// files too) do not count.
    virtual bool isRegularFile(const QString &path) const = 0;
};

/// Asks the local file system: Windows by the file's attributes, elsewhere Qt.
class LocalFileProbe : public FileProbe
{
public:
    bool isRegularFile(const QString &path) const override;
};

} // namespace dotwren
