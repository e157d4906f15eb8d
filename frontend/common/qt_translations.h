// Qt's own texts (the standard buttons of a message box, the file chooser)
// in the language of our catalogue.
#pragma once

// Installs Qt's translation of its own texts for the installed locale's
// language on the running application, replacing one installed before.
// Only when our catalogue is there: a window whose texts are message ids
// stays English throughout. Needs the application object; returns whether a
// translation is installed now.
bool installQtTranslations();
