// The import manager and its steps. This build has the first step only: the
// file is read and recognised, and writing it to the token is refused until
// the object layer, which replaces these two files, brings the later steps.
#pragma once

#include "backend/source/object_import_manager.h"
#include "backend/source/types.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace Backend {

struct ImportContext {
    Types::tid_t tokenId = 0;
    std::optional<std::string> password;
    bool overwrite = false;
};

class ObjectImportStep : public std::enable_shared_from_this<ObjectImportStep> {
public:
    virtual ~ObjectImportStep() = default;
    // The next step, this step when it waits for an answer (the status then
    // says which), or empty when the import is finished.
    virtual std::shared_ptr<ObjectImportStep> run(ImportContext& context, ImportStatus& status) = 0;
};

class ReadFileStep : public ObjectImportStep {
public:
    explicit ReadFileStep(const std::filesystem::path& path) : path_(path) {}
    std::shared_ptr<ObjectImportStep> run(ImportContext& context, ImportStatus& status) override;

private:
    std::filesystem::path path_;
};

class ObjectImportManagerImpl : public ObjectImportManager {
public:
    ObjectImportManagerImpl(ImportContext context, std::shared_ptr<ObjectImportStep> firstStep)
        : context_(std::move(context)), step_(std::move(firstStep)) {}

    ImportStatus run() override;
    void setPassword(const std::string& password) override { context_.password = password; }
    void confirmOverwrite() override { context_.overwrite = true; }

private:
    ImportContext context_;
    std::shared_ptr<ObjectImportStep> step_;
};

}  // namespace Backend
