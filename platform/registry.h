#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace dotwren {

/// A registry key handle: a predefined root or a key that openKey returned.
/// As wide as a pointer, since the system's own handles are.
using RegKey = std::uintptr_t;

/// The few registry facts the About window relies on. Named after their
/// Windows counterparts, but spelt so that <windows.h>, whose names are
/// macros, can stand beside this header.
namespace reg {

/// A predefined root: a 32-bit value that the system widens with its sign.
constexpr RegKey predefinedKey(std::uint32_t value)
{
    return static_cast<RegKey>(static_cast<std::intptr_t>(static_cast<std::int32_t>(value)));
}

inline constexpr RegKey hkeyCurrentUser = predefinedKey(0x80000001u);
inline constexpr RegKey hkeyLocalMachine = predefinedKey(0x80000002u);

inline constexpr std::uint32_t keyQueryValue = 0x0001;
inline constexpr std::uint32_t keySetValue = 0x0002;
inline constexpr std::uint32_t keyCreateSubKey = 0x0004;
inline constexpr std::uint32_t keyEnumerateSubKeys = 0x0008;
inline constexpr std::uint32_t keyNotify = 0x0010;
inline constexpr std::uint32_t keyCreateLink = 0x0020;
inline constexpr std::uint32_t readControl = 0x00020000;

/// The access GetKeyValue asks for when it opens a key (0x2003F).
inline constexpr std::uint32_t getKeyValueAccess = keyQueryValue | keySetValue | keyCreateSubKey | keyEnumerateSubKeys
    | keyNotify | keyCreateLink | readControl;
static_assert(getKeyValueAccess == 0x2003F);

inline constexpr std::uint32_t regSz = 1;
inline constexpr std::uint32_t regDword = 4;

inline constexpr long errorSuccess = 0;
inline constexpr long errorFileNotFound = 2;
inline constexpr long errorAccessDenied = 5;
inline constexpr long errorInvalidHandle = 6;
inline constexpr long errorMoreData = 234;

} // namespace reg

/// The three registry calls of the About window, shaped like their Windows
/// counterparts. Key paths and value names are in the system's 8-bit encoding.
class Registry
{
public:
    virtual ~Registry() = default;

    /// Opens `path` below `root`. On success `key` receives a handle for
    /// queryValue and closeKey.
    virtual long openKey(RegKey root, const QByteArray &path, std::uint32_t options, std::uint32_t access,
                         RegKey &key) = 0;
    /// Copies the value's bytes into `data`, which holds `size` bytes; on
    /// success `size` becomes the number of bytes written. A value that does
    /// not fit gives errorMoreData with `size` set to the bytes it needs.
    virtual long queryValue(RegKey key, const QByteArray &name, std::uint32_t &type, char *data,
                            std::uint32_t &size) = 0;
    virtual long closeKey(RegKey key) = 0;
};

/// Reads value `name` of key `path` below `root` into `value`. Text values
/// come back as text, 32-bit numbers as "&h" and hexadecimal digits, and
/// values of other types leave `value` as it was. Returns false, with `value`
/// empty, when the key or value is missing or does not fit in 1024 bytes.
/// The key is closed before it returns.
bool GetKeyValue(Registry &registry, RegKey root, const QString &path, const QString &name, QString &value);

} // namespace dotwren
