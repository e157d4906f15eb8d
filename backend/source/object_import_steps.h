// The import as a chain of steps: read the file, decode it, write it to the
// token. A step that needs an answer from the user stays current and says
// which answer in the status; the next run resumes there.
#pragma once

#include "backend/object_import_manager.h"
#include "backend/source/parser/import_data.h"
#include "backend/source/pin_record.h"
#include "backend/types.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace Backend {

struct ImportContext {
    Types::tid_t tokenId = 0;
    std::optional<PinText> password;  // of a PKCS#12 container, once given; wiped when freed
    bool overwrite = false;               // once confirmed, every later write overwrites
};

class ObjectImportStep : public std::enable_shared_from_this<ObjectImportStep> {
public:
    virtual ~ObjectImportStep() = default;
    // The next step, this step when it waits for an answer (the status then
    // says which), or empty when the import is finished.
    virtual std::shared_ptr<ObjectImportStep> run(ImportContext& context, ImportStatus& status) = 0;
};

// A certificate (PEM or DER), else a PKCS#12 container; DecodeError when neither.
class ReadFileStep : public ObjectImportStep {
public:
    explicit ReadFileStep(const std::filesystem::path& path) : path_(path) {}
    std::shared_ptr<ObjectImportStep> run(ImportContext& context, ImportStatus& status) override;

private:
    std::filesystem::path path_;
};

// The decoded file waits as DER, not as an OpenSSL object: a manager the
// user interface still holds may outlive OpenSSL's clean-up at shutdown, and
// then must free nothing of OpenSSL's.
class ParseX509Step : public ObjectImportStep {
public:
    explicit ParseX509Step(Bytes certificateDer) : certificateDer_(std::move(certificateDer)) {}
    std::shared_ptr<ObjectImportStep> run(ImportContext& context, ImportStatus& status) override;

private:
    Bytes certificateDer_;
};

// Waits for the container's password.
class ParseP12Step : public ObjectImportStep {
public:
    explicit ParseP12Step(Bytes containerDer) : containerDer_(std::move(containerDer)) {}
    std::shared_ptr<ObjectImportStep> run(ImportContext& context, ImportStatus& status) override;

private:
    Bytes containerDer_;
};

// Waits for the User's login and for the consent to overwrite.
class ImportOnTokenStep : public ObjectImportStep {
public:
    explicit ImportOnTokenStep(ImportData data) : data_(std::move(data)) {}
    std::shared_ptr<ObjectImportStep> run(ImportContext& context, ImportStatus& status) override;

private:
    void importData(const ImportContext& context);

    ImportData data_;
};

class ObjectImportManagerImpl : public ObjectImportManager {
public:
    ObjectImportManagerImpl(ImportContext context, std::shared_ptr<ObjectImportStep> firstStep)
        : context_(std::move(context)), step_(std::move(firstStep)) {}

    ImportStatus run() override;
    void setPassword(const std::string& password) override { context_.password = wipingCopy(password); }
    void confirmOverwrite() override { context_.overwrite = true; }

private:
    ImportContext context_;
    std::shared_ptr<ObjectImportStep> step_;  // empty once the chain has ended
};

}  // namespace Backend
