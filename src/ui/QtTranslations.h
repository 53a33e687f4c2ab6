#pragma once

class QCoreApplication;

namespace tw {

// Loads Qt's own texts (standard buttons, the text views' context menu, the progress dialog's
// Cancel) in the language of the system locale, so a Portuguese station reads "Sim" and "Não".
// Call before any widget exists: widgets take their texts when they are built. False when Qt
// has no translation for the locale, or none is needed (English); its English texts stay.
bool InstallQtTranslations(QCoreApplication &app);

} // namespace tw
