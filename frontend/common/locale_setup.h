// The process-wide locale every translation reads. Installed once at start-up,
// before any other thread exists.
#pragma once

#include <filesystem>
#include <string>

// Installs the locale `localeId` (which must end in ".UTF-8") with the
// catalogues of the "locale" folder beside the running program.
// Throws std::invalid_argument "Wrong locale id." or "Unsupported encoding.".
void setApplicationLocale(const std::string& localeId);

// The same with catalogues from `messagesPath` (a folder with the
// language/LC_MESSAGES/zorvana.mo layout); a missing folder gives the ids.
void installApplicationLocale(const std::string& localeId, const std::filesystem::path& messagesPath);

// The program's fixed locale, "ru_RU.UTF-8".
void initTranslations();

// The locale installed last and the folder its catalogues were looked for in.
struct InstalledLocale {
    std::string id;
    std::filesystem::path messagesPath;
};
const InstalledLocale& installedLocale();

// Whether the catalogue of our domain for the installed locale's language is
// there: without it every text shows as its English message id.
bool catalogueInstalled();
