#pragma once

// What the save fault tables of both systems share: the messages a user
// reads, the old file a row saves over, and a picture opened and made ready
// to save the way the user would.

#include "core/brush.h"
#include "document/document.h"
#include "document/filecommands.h"
#include "formats/bitmap.h"
#include "formats/icon.h"
#include "support/filecommand.h"
#include "support/filefixtures.h"
#include "support/scriptedprompts.h"

#include <QMetaType>
#include <QString>
#include <QTest>

namespace savecase {

namespace Command {
inline const FileCommand SaveIcon = FileCommand::saveWithName("icon");
inline const FileCommand SaveBitmap = FileCommand::saveWithName("bitmap");
inline const FileCommand Overwrite = FileCommand::overwrite();
} // namespace Command

inline const QString DiskFull = QStringLiteral("ディスクの空きが足りません。");
inline const QString ReadOnlyFolder = QStringLiteral("保存先のフォルダに書き込む権限がありません。");
inline const QString ReadOnlyFile = QStringLiteral("ファイルが書き込み禁止になっています。");
inline const QString FolderInTheWay = QStringLiteral("同じ名前のフォルダがあるので保存できません。");
inline const QString FolderMissing = QStringLiteral("保存先のフォルダがありません。");
inline const QString ParentIsAFile = QStringLiteral("保存先がフォルダではなくファイルです。");
inline const QString NotAFile = QStringLiteral("同じ名前のデバイスや FIFO などがあるので保存できません。");
inline const QString NameTooLong = QStringLiteral("名前が長すぎます。短い名前を付けてください。");

/// What the old file is before the save, if there is one.
enum class OldFile { None, SmallIcon, SmallBitmap, LargeBitmap, TinyBitmap, TinyBeforeHuge };

/// The old file's bytes (none for OldFile::None) and the picture that is
/// opened to be saved over it; the two always differ.
struct Before
{
    QByteArray oldBytes;
    QImage picture;
};

inline Before before(OldFile old)
{
    using namespace fixtures;
    switch (old) {
    case OldFile::None: return {{}, patternImage(32, 32)};
    case OldFile::SmallIcon:
        return {dotwren::encodeIcon(dotwren::makeIcon(filledImage(32, 32, dotwren::rgbColor(0, 0, 255)))),
                patternImage(32, 32)};
    case OldFile::SmallBitmap:
        return {bitmap24(filledImage(32, 32, dotwren::rgbColor(0, 128, 0))), patternImage(32, 32)};
    case OldFile::LargeBitmap:
        return {bitmap24(filledImage(100, 80, dotwren::rgbColor(128, 0, 0))), patternImage(100, 80)};
    case OldFile::TinyBitmap:
        // 102 bytes, replaced by a picture that needs several more blocks.
        return {bitmap24(filledImage(4, 4, dotwren::rgbColor(128, 0, 128))), patternImage(100, 80)};
    case OldFile::TinyBeforeHuge:
        // Over a megabyte of pixels, which the bitmap writer hands over in pieces.
        return {bitmap24(filledImage(4, 4, dotwren::rgbColor(128, 0, 128))), patternImage(640, 560)};
    }
    return {};
}

/// Whether the file saved to has a bitmap's name: the overwrite save writes
/// the kind its name says, so the old file's kind decides.
inline bool bitmapName(OldFile old, const FileCommand &command)
{
    return old == OldFile::None ? command == Command::SaveBitmap : old != OldFile::SmallIcon;
}

/// Whether `command` writes a bitmap: the overwrite save by the name, the
/// others by their format.
inline bool writesBitmap(const FileCommand &command, bool bitmapName)
{
    return command == Command::Overwrite ? bitmapName : command == Command::SaveBitmap;
}

/// Opens the picture as the user would before `command`: the overwrite save
/// opens `target` itself and paints a cell, so the new file differs from the
/// old; a save with a name opens `picture` written to `source`. Gives the
/// bytes the command should then write; a failed check ends the test.
inline QByteArray openToSave(dotwren::Document &document, ScriptedPrompts &prompts, dotwren::FileCommands &commands,
                             const FileCommand &command, const QString &target, const QString &source,
                             const QImage &picture, bool bitmapName)
{
    using namespace fixtures;
    const bool overwrite = command == Command::Overwrite;
    if (!overwrite && !writeBytes(source, bitmap24(picture))) {
        QTest::qFail("the picture to open could not be written", __FILE__, __LINE__);
        return {};
    }
    prompts.answer(overwrite ? target : source);
    if (commands.open() != dotwren::FileCommands::Result::Done || !prompts.messages.isEmpty()) {
        QTest::qFail("the picture to save did not open", __FILE__, __LINE__);
        return {};
    }
    if (overwrite
        && !document.paint(dotwren::MouseButton::Left, QPointF(6, 6), dotwren::rgbColor(255, 255, 0),
                           dotwren::TransparentColor, dotwren::BrushSize::Thin)) {
        QTest::qFail("the opened picture could not be painted on", __FILE__, __LINE__);
        return {};
    }
    const QImage image = document.picMonitor().raster();
    return writesBitmap(command, bitmapName) ? dotwren::encodeBitmap(image)
                                             : dotwren::encodeIcon(dotwren::makeIcon(image));
}

} // namespace savecase

Q_DECLARE_METATYPE(savecase::OldFile)
