#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace dotwren {

/// A registry key handle: a predefined root or a key that openKey returned.
using RegKey = std::uint32_t;

/// The few registry facts the About window relies on, under their Windows names.
namespace reg {

inline constexpr RegKey HKEY_LOCAL_MACHINE = 0x80000002u;

inline constexpr std::uint32_t KEY_QUERY_VALUE = 0x0001;
inline constexpr std::uint32_t KEY_SET_VALUE = 0x0002;
inline constexpr std::uint32_t KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr std::uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr std::uint32_t KEY_NOTIFY = 0x0010;
inline constexpr std::uint32_t KEY_CREATE_LINK = 0x0020;
inline constexpr std::uint32_t READ_CONTROL = 0x00020000;

/// The access GetKeyValue asks for when it opens a key (0x2003F).
inline constexpr std::uint32_t getKeyValueAccess = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY
    | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY | KEY_CREATE_LINK | READ_CONTROL;
static_assert(getKeyValueAccess == 0x2003F);

inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_DWORD = 4;

inline constexpr long ERROR_SUCCESS = 0;
inline constexpr long ERROR_FILE_NOT_FOUND = 2;
inline constexpr long ERROR_ACCESS_DENIED = 5;
inline constexpr long ERROR_INVALID_HANDLE = 6;
inline constexpr long ERROR_MORE_DATA = 234;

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
    /// not fit gives ERROR_MORE_DATA with `size` set to the bytes it needs.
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
