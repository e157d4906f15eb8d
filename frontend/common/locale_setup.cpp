/*
 * Builds a Boost.Locale locale for a given id with the "zorvana" message domain, read from a given
 * catalogue folder, and makes it the global C++ locale. It records the id and folder so
 * catalogueInstalled can later check whether a catalogue file exists there. setApplicationLocale
 * supplies the folder beside the running program, and initTranslations supplies a fixed id.
 */
#include "frontend/common/locale_setup.h"

#include <boost/dll/runtime_symbol_info.hpp>
#include <boost/locale/generator.hpp>

#include <locale>
#include <stdexcept>

namespace {

void checkLocaleId(const std::string& localeId)
{
    // The encoding is what follows the last dot: "ru_RU.UTF-8" passes, "ru_RU" has no dot, and
    // "ru_RU.utf8" fails the exact, case-sensitive compare.
    const auto dot = localeId.rfind('.');
    if (dot == std::string::npos) {
        throw std::invalid_argument("Wrong locale id.");
    }
    if (localeId.compare(dot + 1, std::string::npos, "UTF-8") != 0) {
        throw std::invalid_argument("Unsupported encoding.");
    }
}

InstalledLocale& lastInstalled()
{
    static InstalledLocale installed;
    return installed;
}

} // namespace

void installApplicationLocale(const std::string& localeId, const std::filesystem::path& messagesPath)
{
    boost::locale::generator generator;
    // The check runs before anything changes, so a bad id throws and leaves both the global locale
    // and the record as they were.
    checkLocaleId(localeId);
    generator.add_messages_path(messagesPath.string());
    generator.add_messages_domain("zorvana");
    generator.characters(boost::locale::char_facet);
    // Later default-constructed std::locale objects copy this one, which is how translations
    // elsewhere pick it up.
    std::locale::global(generator(localeId));
    // Recorded only after installing succeeded.
    lastInstalled() = {localeId, messagesPath};
}

const InstalledLocale& installedLocale()
{
    return lastInstalled();
}

bool catalogueInstalled()
{
    const InstalledLocale& installed = installedLocale();
    // "ru_RU.UTF-8": the catalogue lies under "ru_RU" or under "ru".
    const std::string country = installed.id.substr(0, installed.id.find('.'));
    const std::string language = country.substr(0, country.find('_'));
    std::error_code ignored;
    // Tries the full "ru_RU" folder before "ru". An empty part, as for an id starting with '.', is
    // skipped. The error_code makes a failing exists() count as absent instead of throwing.
    for (const std::string& folder : {country, language}) {
        if (!folder.empty() &&
            std::filesystem::exists(installed.messagesPath / folder / "LC_MESSAGES" / "zorvana.mo", ignored)) {
            return true;
        }
    }
    return false;
}

void setApplicationLocale(const std::string& localeId)
{
    // The folder holding the running executable.
    const std::filesystem::path programDir = boost::dll::program_location().parent_path().string();
    installApplicationLocale(localeId, programDir / "locale");
}

void initTranslations()
{
    setApplicationLocale("ru_RU.UTF-8");
}
