// Runs a fuzz target over files and folders of inputs, once each, as libFuzzer
// replays a corpus: so the inputs the fuzzer found stay tested in the ordinary
// build, where glibc's heap scribbling also catches unwritten pixels.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
#ifdef DOTWREN_REPLAY_EVERY_NAME
// A target whose input names its file replays each one under every name.
extern "C" int DotwrenReplayUnderEveryName(const uint8_t *data, size_t size);
#define DOTWREN_REPLAY_ONE DotwrenReplayUnderEveryName
#else
#define DOTWREN_REPLAY_ONE LLVMFuzzerTestOneInput
#endif

int main(int argc, char **argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const QString where = QString::fromLocal8Bit(argv[i]);
        QStringList files;
        if (!QFileInfo::exists(where)) {
            // A folder of found inputs may not exist yet.
            continue;
        } else if (QFileInfo(where).isDir()) {
            QDirIterator it(where, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files.append(it.next());
            files.sort();
        } else {
            files.append(where);
        }
        for (const QString &name : files) {
            QFile file(name);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            DOTWREN_REPLAY_ONE(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
            ++inputs;
        }
    }
    std::printf("replayed %d inputs\n", inputs);
    return inputs > 0 ? 0 : 1;
}
