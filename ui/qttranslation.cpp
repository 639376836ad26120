#include "ui/qttranslation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace dotwren {

namespace {

/// Qt 6 asks for the file dialog's "Folder" and "%1 File" under the icon
/// provider's name; Qt's Japanese translation still has them under the
/// dialog's. This asks the translation under the old name.
class FileTypeNames : public QTranslator
{
public:
    FileTypeNames(const QTranslator &qt, QObject *parent)
        : QTranslator(parent)
        , m_qt(qt)
    {
    }

    QString translate(const char *context, const char *sourceText, const char *, int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        return m_qt.translate("QFileDialog", sourceText, nullptr, n);
    }

    bool isEmpty() const override { return false; }

private:
    const QTranslator &m_qt;
};

} // namespace

QTranslator *installQtJapanese(QCoreApplication &app, const QString &translationsFolder)
{
    auto *translator = new QTranslator(&app);
    // By file name, not by QLocale: the user's locale must not matter, and
    // the first file tried is the one that is there.
    if (!translator->load(QStringLiteral("qtbase_ja"), translationsFolder)) {
        delete translator;
        return nullptr;
    }
    app.installTranslator(new FileTypeNames(*translator, translator));
    app.installTranslator(translator);
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    return translator;
}

} // namespace dotwren
