// The custom pointer holds pixmaps, which belong to the application that made
// them: the pointer must go with that application, and the next one reads
// the pointer file again. Two applications one after the other need a main()
// of their own.

#include "formats/pointerfile.h"
#include "ui/custompointer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

using namespace dotwren;

namespace {

bool writePointerFile(const QString &from)
{
    QFile::remove(pointerFilePath());
    return QFile::copy(from, pointerFilePath());
}

/// The hot spot of the pointer a control shows in a fresh application.
QPoint hotSpotShown(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget control;
    CustomPointer::apply(&control);
    if (!CustomPointer::isApplied(&control))
        return QPoint(-1, -1);
    return control.cursor().hotSpot();
}

} // namespace

int main(int argc, char **argv)
{
    const QString sources = QDir::currentPath();
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir(dir.path()).mkpath(QStringLiteral("private")) || !QDir::setCurrent(dir.path()))
        return 2;

    // The arrow's tip is at (0, 0); the hand's fingertip at (13, 9).
    const struct
    {
        QString file;
        QPoint hotSpot;
    } runs[] = {{sources + QStringLiteral("/private/Lgbarrow.cur"), QPoint(0, 0)},
                {sources + QStringLiteral("/pictures/hand.cur"), QPoint(13, 9)}};
    for (const auto &run : runs) {
        if (!writePointerFile(run.file)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(run.file));
            return 2;
        }
        const QPoint shown = hotSpotShown(argc, argv);
        if (shown != run.hotSpot) {
            std::fprintf(stderr, "FAIL: the pointer from %s shows its hot spot at (%d, %d), not (%d, %d)\n",
                         qPrintable(run.file), shown.x(), shown.y(), run.hotSpot.x(), run.hotSpot.y());
            return 1;
        }
    }
    std::printf("PASS: each application read the pointer file itself\n");
    return 0;
}
