// The step-by-step import of a certificate or PKCS#12 file onto a token, as
// the user interface drives it: each run goes as far as it can and says which
// answer it is missing.
#pragma once

#include <string>

namespace Backend {

enum class ImportStatus : int {
    ObjectExists = 0,      // ask to overwrite, confirmOverwrite, run again
    PasswordRequired = 1,  // ask for the container's password, setPassword, run again
    LoginRequired = 2,     // log in as User, run again
    Done = 3,
};

class ObjectImportManager {
public:
    virtual ~ObjectImportManager() = default;
    // Failures leave as interface exceptions.
    virtual ImportStatus run() = 0;
    virtual void setPassword(const std::string& password) = 0;
    virtual void confirmOverwrite() = 0;
};

}  // namespace Backend
