#include "files/savefile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace dotwren {

namespace {

// The system's own words, where it has any, after our sentence.
QString withDetail(const QString &sentence, const QSaveFile &file)
{
    if (file.error() == QFileDevice::NoError || file.error() == QFileDevice::UnspecifiedError)
        return sentence;
    return QStringLiteral("%1（%2）").arg(sentence, file.errorString());
}

QString openFailureReason(const QString &path, const QSaveFile &file)
{
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    if (!folder.exists())
        return QStringLiteral("保存先のフォルダがありません。");
    if (!folder.isDir())
        return QStringLiteral("保存先がフォルダではなくファイルです。");
    if (target.isDir())
        return QStringLiteral("同じ名前のフォルダがあるので保存できません。");
    if (target.exists() && !target.isWritable())
        return QStringLiteral("ファイルが書き込み禁止になっています。");
    return withDetail(QStringLiteral("ファイルを作れませんでした。"), file);
}

} // namespace

WriteOutcome writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return WriteOutcome::failure(QStringLiteral("ファイルの名前がありません。"));

    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return WriteOutcome::failure(openFailureReason(path, file));

    if (file.write(bytes) != bytes.size()) {
        const QString reason = withDetail(QStringLiteral("ファイルに書き込めませんでした。ディスクの空きを確かめてください。"), file);
        file.cancelWriting();
        return WriteOutcome::failure(reason);
    }
    if (!file.commit())
        return WriteOutcome::failure(withDetail(QStringLiteral("ファイルへの書き込みを終えられませんでした。"), file));
    return WriteOutcome::success();
}

} // namespace dotwren
