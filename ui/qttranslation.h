#pragma once

class QCoreApplication;
class QString;
class QTranslator;

namespace dotwren {

/// Gives Qt's own texts (the file dialog, the standard buttons, the context
/// menus) in Japanese, whatever the user's locale, so that no window mixes
/// two languages: loads Qt's "qtbase_ja" from `translationsFolder` and
/// installs it on `app`, which owns it, and makes Japanese the default
/// locale, in which the file dialog names file types. Returns the
/// translation, or nullptr when the folder has none; Qt's English then stays
/// and nothing else changes.
QTranslator *installQtJapanese(QCoreApplication &app, const QString &translationsFolder);

} // namespace dotwren
