// An import file the user chose: a certificate as PEM or DER, else a
// PKCS#12 container opened with the password the user gives, read by the
// import's first steps into the data that would go to the token.
//
// Input: one byte n, n bytes of password, then the file.
#include "backend/source/exceptions.h"
#include "backend/source/object_import_steps.h"
#include "fuzz/support/fuzz_input.h"
#include "fuzz/support/memory_file.h"
#include "fuzz/support/openssl_target.h"

#include <memory>
#include <string>

void zv_fuzz::fuzzOne(const std::uint8_t* data, std::size_t size) {
    zv_fuzz::InputReader input(data, size);
    Backend::ImportContext context;
    context.password = std::string(zv_fuzz::asText(input.shortPiece()));
    const zv_fuzz::MemoryFile file(input.rest());

    std::shared_ptr<Backend::ObjectImportStep> step = std::make_shared<Backend::ReadFileStep>(file.path());
    try {
        // Up to the step that would write to the token, which needs one.
        while (step && !std::dynamic_pointer_cast<Backend::ImportOnTokenStep>(step)) {
            Backend::ImportStatus status = Backend::ImportStatus::Done;
            step = step->run(context, status);
            if (status != Backend::ImportStatus::Done) std::abort();  // the password is given
        }
    } catch (const Backend::BackendException&) {
    }
}
