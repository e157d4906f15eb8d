#include "backend/source/object_import_steps.h"

#include "backend/source/exception_converter.h"
#include "backend/source/exceptions.h"
#include "backend/source/log.h"
#include "backend/source/parser/importer.h"

namespace Backend {

std::shared_ptr<ObjectImportStep> ReadFileStep::run(ImportContext&, ImportStatus&) {
    if (!readX509File(path_) && !readPkcs12File(path_)) throw BackendException(StatusCode::DecodeError);
    log("Writing imported objects to a token is not available");
    throw BackendException(StatusCode::InternalError);
}

ImportStatus ObjectImportManagerImpl::run() {
    try {
        ImportStatus status = ImportStatus::Done;
        // A step that throws stays current, so the next run repeats it.
        while (step_ && status == ImportStatus::Done) step_ = step_->run(context_, status);
        return status;
    } catch (...) {
        exceptionConverter();
    }
}

}  // namespace Backend
