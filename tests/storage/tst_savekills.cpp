// Saves killed at random moments. The file they replace holds either its old
// bytes or its new ones, never a mixture, and once the next save in that
// folder has run nothing of the killed one is left. And which saves of one
// run read their folder again for what killed saves left.

#include "core/surface.h"
#include "formats/bitmap.h"
#include "formats/icon.h"
#include "support/childprocess.h"
#include "support/filefixtures.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>

using namespace dotwren;
using namespace fixtures;
using namespace std::chrono_literals;

namespace {

// Makes every open of an unnamed file fail as it does on a file system that
// has none (EOPNOTSUPP), for the rest of the calling process's life.
bool refuseUnnamedFiles()
{
#if defined(__x86_64__)
    constexpr __u32 UnnamedFlag = O_TMPFILE & ~O_DIRECTORY;
    struct sock_filter filter[] = {
        /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        /* 2 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        /* 3 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        /* 4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat2, 0, 1),
        /* 5 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        /* 6 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 2),
        /* 7 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[2])),
        /* 8 */ BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, UnnamedFlag, 3, 4),
        /* 9 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_open, 0, 3),
        /* 10 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, args[1])),
        /* 11 */ BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, UnnamedFlag, 0, 1),
        /* 12 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        /* 13 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    return false;
#endif
}

QImage pattern(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = patternPixel(x + seed, y);
    }
    return image;
}

} // namespace

class TestSaveKills : public QObject
{
    Q_OBJECT
private slots:
    void killedSaves_data();
    void killedSaves();
    void laterSavesInOneRun_data();
    void laterSavesInOneRun();
};

void TestSaveKills::killedSaves_data()
{
    QTest::addColumn<bool>("withoutUnnamedFiles");
    QTest::newRow("unnamed temporary file") << false;
    QTest::newRow("a file system without unnamed files") << true;
}

void TestSaveKills::killedSaves()
{
    QFETCH(bool, withoutUnnamedFiles);
    constexpr int Rounds = 40;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("picture.bmp"));
    if (withoutUnnamedFiles) {
        const QByteArray folder = QFile::encodeName(dir.path());
        const childprocess::End probe = childprocess::run(
            [&] {
                if (!refuseUnnamedFiles())
                    return 3;
                const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
                return fd < 0 && errno == EOPNOTSUPP ? 0 : 4;
            },
            10s);
        if (probe.exitedWith(3))
            QSKIP("No system call filter to take unnamed files away here.");
        QVERIFY2(probe.exitedWith(0), qPrintable(probe.describe()));
    }

    // Two pictures of 9 MB each as bitmaps, so a save takes long enough to be
    // killed in the middle of any of its steps.
    std::array<std::unique_ptr<Surface>, 2> pictures;
    std::array<QByteArray, 2> bytes;
    for (int i = 0; i < 2; ++i) {
        pictures[size_t(i)] = std::make_unique<Surface>(QSize(32, 32), TransparentColor, Surface::Sizing::AutoSize);
        pictures[size_t(i)]->placePicture(pattern(2048, 1536, 17 * i));
        bytes[size_t(i)] = encodeBitmap(pictures[size_t(i)]->raster());
    }
    QVERIFY(bytes[0] != bytes[1]);
    QVERIFY(writeBytes(target, bytes[0]));

    auto save = [&](int which) {
        return [&, which] {
            if (withoutUnnamedFiles && !refuseUnnamedFiles())
                return 3;
            return WriteBitmapFile(pictures[size_t(which)]->raster(), target).written ? 0 : 1;
        };
    };

    // How long one save takes here (the quickest of three), to spread the
    // kills over all of it.
    auto whole = std::chrono::microseconds::max();
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const childprocess::End end = childprocess::run(save(1), 60s);
        whole = std::min(
            whole, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start));
        QVERIFY2(end.exitedWith(0), qPrintable(end.describe()));
    }
    QCOMPARE(readBytes(target), bytes[1]);
    int current = 1;

    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    int killedPartWay = 0;
    int leftSomething = 0;
    for (int round = 0; round < Rounds; ++round) {
        const int next = 1 - current;
        const pid_t pid = childprocess::start(save(next));
        QVERIFY(pid > 0);
        std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(int(whole.count()) + 1)));
        ::kill(pid, SIGKILL);
        const childprocess::End end = childprocess::wait(pid, 60s);
        QVERIFY2(
            end.exitedWith(0) || (!end.exited && end.signal == SIGKILL),
            qPrintable(QStringLiteral("round %1 (seed %2): the save %3").arg(round).arg(seed).arg(end.describe())));
        if (!end.exited)
            ++killedPartWay;

        const QByteArray now = readBytes(target);
        if (now == bytes[size_t(next)])
            current = next;
        else
            QVERIFY2(now == bytes[size_t(current)],
                     qPrintable(QStringLiteral("round %1 (seed %2): the file holds neither the old nor the new bytes")
                                    .arg(round)
                                    .arg(seed)));
        if (listing(dir.path()).size() > 1)
            ++leftSomething;

        // The next save, left to finish, clears away what the killed one left.
        const childprocess::End after = childprocess::run(save(1 - current), 60s);
        QVERIFY2(after.exitedWith(0), qPrintable(after.describe()));
        current = 1 - current;
        QVERIFY(readBytes(target) == bytes[size_t(current)]);
        QCOMPARE(listing(dir.path()), QStringList{QStringLiteral("picture.bmp")});
    }
    qInfo("a save takes %lld µs; %d of %d saves killed part-way, %d of them left a file for the next save to remove",
          static_cast<long long>(whole.count()), killedPartWay, Rounds, leftSomething);
    // Most kills must land inside the save, or this shows nothing.
    QVERIFY(killedPartWay >= Rounds / 3);
}

void TestSaveKills::laterSavesInOneRun_data()
{
    QTest::addColumn<bool>("withoutUnnamedFiles");
    QTest::addColumn<bool>("folderMadeAnew"); // between the saves, at the same path
    QTest::addColumn<bool>("removed");
    QTest::newRow("unnamed files: the folder is read at the first save only") << false << false << false;
    QTest::newRow("unnamed files: a folder made anew is read again") << false << true << true;
    QTest::newRow("named files: every save reads its folder") << true << false << true;
}

// A leftover that turns up after a run's first save into a folder (another
// program's killed save left it) is removed by the next save there only where
// that save needs a named file itself, or the folder is not the one read.
void TestSaveKills::laterSavesInOneRun()
{
    QFETCH(bool, withoutUnnamedFiles);
    QFETCH(bool, folderMadeAnew);
    QFETCH(bool, removed);
    enum : int { Removed = 0, Kept = 1, SaveFailed = 2, NoFilter = 3, NoFolder = 4 };

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/pictures");
    QVERIFY(QDir().mkdir(folder));
    const QString target = folder + QStringLiteral("/picture.ico");
    const QString leftover = folder + QStringLiteral("/.dotwren-5a5a.tmp");
    const QImage picture = patternImage(32, 32);

    // In a child of its own, which has saved nowhere before.
    const childprocess::End end = childprocess::run(
        [&] {
            if (withoutUnnamedFiles && !refuseUnnamedFiles())
                return int(NoFilter);
            if (!WriteIconFile(picture, target).written)
                return int(SaveFailed);
            if (folderMadeAnew && (!QDir(folder).removeRecursively() || !QDir().mkdir(folder)))
                return int(NoFolder);
            if (!writeBytes(leftover, QByteArray(4096, 'k')))
                return int(NoFolder);
            if (!WriteIconFile(picture, target).written)
                return int(SaveFailed);
            return QFileInfo::exists(leftover) ? int(Kept) : int(Removed);
        },
        30s);
    if (end.exitedWith(NoFilter))
        QSKIP("No system call filter to take unnamed files away here.");
    QVERIFY2(end.exitedWith(Removed) || end.exitedWith(Kept), qPrintable(end.describe()));
    QCOMPARE(end.exitedWith(Removed), removed);
    QCOMPARE(readBytes(target), encodeIcon(makeIcon(picture)));
}

QTEST_GUILESS_MAIN(TestSaveKills)
#include "tst_savekills.moc"
