#include "ui/japanesefont.h"

#include <QApplication>
#include <QFontDatabase>

#include <algorithm>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dotwren {

namespace {

#ifdef Q_OS_WIN
// The windows were laid out in MS PGothic, which every Japanese Windows has;
// a Japanese Windows lists it by its Japanese name, others by the English one.
// The later faces are wider and taller, but still fit most texts. A Windows
// without Japanese faces (or Wine) may still have one of the others.
constexpr const char *faces[] = {"ＭＳ Ｐゴシック", "MS PGothic", "Meiryo UI",
                                 "Yu Gothic UI",    "IPAPGothic", "Noto Sans CJK JP"};
#else
// IPAPGothic's widths and line height suit the labels' fixed sizes best;
// the others are wider or taller but still fit most texts.
constexpr const char *faces[] = {"IPAPGothic", "VL PGothic", "TakaoPGothic", "Noto Sans CJK JP"};
#endif

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// fontconfig as Qt loaded it, looked up rather than linked (as for the
// warm-up); its pattern type is opaque here.
struct FontConfig
{
    using NameParse = void *(*)(const char *);
    using Substitute = int (*)(void *, void *, int);
    using DefaultSubstitute = void (*)(void *);
    using FontMatch = void *(*)(void *, void *, int *);
    using GetString = int (*)(void *, const char *, int, const char **);
    using Destroy = void (*)(void *);

    template<typename F>
    static F find(const char *name)
    {
        return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
    }

    NameParse parse = find<NameParse>("FcNameParse");
    Substitute substitute = find<Substitute>("FcConfigSubstitute");
    DefaultSubstitute defaults = find<DefaultSubstitute>("FcDefaultSubstitute");
    FontMatch match = find<FontMatch>("FcFontMatch");
    GetString getString = find<GetString>("FcPatternGetString");
    Destroy destroy = find<Destroy>("FcPatternDestroy");

    bool usable() const { return parse && substitute && defaults && match && getString && destroy; }

    /// The file of `family`, when fontconfig has that very family rather
    /// than a stand-in.
    QByteArray fileOf(const char *family) const
    {
        void *pattern = parse(family);
        if (!pattern)
            return {};
        substitute(nullptr, pattern, 0 /* FcMatchPattern */);
        defaults(pattern);
        int result = 0;
        void *found = match(nullptr, pattern, &result);
        destroy(pattern);
        if (!found)
            return {};
        QByteArray file;
        const char *value = nullptr;
        for (int i = 0; file.isEmpty() && getString(found, "family", i, &value) == 0; ++i) {
            const char *path = nullptr;
            if (qstrcmp(value, family) == 0 && getString(found, "file", 0, &path) == 0)
                file = path;
        }
        destroy(found);
        return file;
    }
};

// The kernel maps, on each read of a file mapping, the pages already cached
// up to 64 KB around it, but never past the mapped region it lies in. Regions
// of 16 KB, kept apart by advising every other one as read at random, bring in
// 16 KB at most a read: a Japanese face is read in small places all over
// (the glyphs of the windows' texts and those the hinter measures).
constexpr size_t Piece = 16 * 1024;

QByteArray mapInPieces(const QByteArray &file)
{
    const int fd = open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st;
    void *base = MAP_FAILED;
    if (fstat(fd, &st) == 0 && st.st_size > 0)
        base = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (base == MAP_FAILED)
        return {};
    const size_t size = size_t(st.st_size);
    for (size_t at = Piece; at < size; at += 2 * Piece)
        madvise(static_cast<char *>(base) + at, std::min(Piece, size - at), MADV_RANDOM);
    return QByteArray::fromRawData(static_cast<const char *>(base), qsizetype(size));
}
#endif

} // namespace

MappedFace mapJapaneseFace()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const FontConfig fc;
    if (!fc.usable())
        return {};
    for (const char *face : faces) {
        const QByteArray file = fc.fileOf(face);
        if (file.isEmpty())
            continue;
        return {QString::fromUtf8(face), file, mapInPieces(file)};
    }
#endif
    return {};
}

void useMappedFace(const MappedFace &face)
{
    if (face.data.isEmpty())
        return;
    // Qt adds application faces after the installed ones, so this one takes
    // their place for its family; added before Qt first reads the installed
    // faces, it costs no second reading of them.
    if (QFontDatabase::addApplicationFontFromData(face.data) >= 0)
        return;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    munmap(const_cast<char *>(face.data.constData()), size_t(face.data.size()));
#endif
}

QString japaneseFaceAmong(const QStringList &families)
{
    for (const char *face : faces) {
        const QString name = QString::fromUtf8(face);
        if (families.contains(name))
            return name;
    }
    return {};
}

QFont proportionalJapaneseFont(int points)
{
    const QString face = japaneseFaceAmong(QFontDatabase::families());
    if (!face.isEmpty())
        return QFont(face, points);
    QFont font = QApplication::font();
    font.setPointSize(points);
    return font;
}

} // namespace dotwren
