#pragma once

// Qt's own texts (the buttons and labels of the file, print and colour dialogs, the standard
// buttons of message boxes) in Spanish, the language of the clerks.

// Installs Qt's Spanish translation ("qtbase" for "es" from Qt's translations folder) in the
// running application, once per application object. Answers whether it is installed; a missing
// translation file leaves Qt's English texts and is no error. Does nothing before the
// application object exists.
bool InstallQtTranslations();
