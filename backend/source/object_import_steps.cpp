/*
 * Each step's run returns the step after it. ReadFileStep turns the file into DER, a parse step
 * decodes it into import data, and ImportOnTokenStep hands that to the provider manager. The
 * manager's run loops while the status stays Done, so a step that sets another status stays
 * current until the user's answer reaches the shared ImportContext. Failures leave through
 * exceptionConverter.
 */
#include "backend/source/object_import_steps.h"

#include "backend/source/application.h"
#include "backend/backend_interface.h"
#include "backend/source/backend_interface_frame.h"
#include "backend/source/exception_converter.h"
#include "backend/source/exceptions.h"
#include "backend/source/parser/der_encoding.h"
#include "backend/source/parser/importer.h"
#include "backend/source/token.h"
#include "backend/source/token_manager.h"

namespace Backend {
namespace {

// Tokens of this class keep their key pairs in the maker's own CSP.
constexpr std::int32_t kMarvoCspTokenClass = 2;

// Encodes the object just read back to DER; a failed encoding is InternalError, not DecodeError,
// since the file itself was read.
template <typename T, typename I2d>
Bytes derOf(I2d i2d, const T* object) {
    std::optional<Bytes> der = encodeDer<T>(i2d, object);
    if (!der) throw BackendException(StatusCode::InternalError);
    return std::move(*der);
}

// Reads the token's class from its cached info: NotInitialized once the token manager is gone,
// TokenNotPresent once the token is.
std::int32_t tokenKind(Types::tid_t tid) {
    const auto tokenManager = application.tokenManager().lock();
    if (!tokenManager) throw BackendException(StatusCode::NotInitialized);
    const auto token = tokenManager->getToken(tid).lock();
    if (!token) throw BackendException(StatusCode::TokenNotPresent);
    return token->getInfo().tokenClass;
}

}  // namespace

// A certificate is tried before a container, so a file both readers accept is imported as a
// certificate.
std::shared_ptr<ObjectImportStep> ReadFileStep::run(ImportContext&, ImportStatus&) {
    if (X509Handle certificate = readX509File(path_))
        return std::make_shared<ParseX509Step>(derOf(i2d_X509, certificate.get()));
    if (Pkcs12Handle container = readPkcs12File(path_))
        return std::make_shared<ParseP12Step>(derOf(i2d_PKCS12, container.get()));
    throw BackendException(StatusCode::DecodeError);
}

std::shared_ptr<ObjectImportStep> ParseX509Step::run(ImportContext&, ImportStatus&) {
    const X509Handle certificate = x509FromDer(certificateDer_);
    if (!certificate) throw BackendException(StatusCode::DecodeError);
    return std::make_shared<ImportOnTokenStep>(importDataFromX509(certificate.get()));
}

std::shared_ptr<ObjectImportStep> ParseP12Step::run(ImportContext& context, ImportStatus& status) {
    // Asks for the password and stays current; setPassword fills context.password for the next
    // run.
    if (!context.password) {
        status = ImportStatus::PasswordRequired;
        return shared_from_this();
    }
    const Pkcs12Handle container = pkcs12FromDer(containerDer_);
    if (!container) throw BackendException(StatusCode::DecodeError);
    return std::make_shared<ImportOnTokenStep>(importDataFromPkcs12(container.get(), *context.password));
}

std::shared_ptr<ObjectImportStep> ImportOnTokenStep::run(ImportContext& context, ImportStatus& status) {
    // An Admin login does not do: key pairs are written as the User's.
    if (getAccessLevel(context.tokenId) != Types::Token::AccessLevel::User) {
        status = ImportStatus::LoginRequired;
        return shared_from_this();
    }
    try {
        importData(context);
    } catch (const BackendException& e) {
        // Only an existing matching object becomes a question; after confirmOverwrite sets
        // context.overwrite, the rerun passes it to the manager.
        if (e.code() != static_cast<int>(StatusCode::MatchingObjectExist)) throw;
        status = ImportStatus::ObjectExists;
        return shared_from_this();
    }
    return nullptr;
}

void ImportOnTokenStep::importData(const ImportContext& context) {
    const auto manager = application.providerManager().lock();
    if (!manager) throw BackendException(StatusCode::NotInitialized);
    // Data without a key is a lone certificate; key pairs go to the maker's CSP on tokens of that
    // class, else to the default provider.
    if (std::holds_alternative<std::monostate>(data_.key)) {
        manager->importCertificate(data_, context.tokenId, context.overwrite);
    } else if (tokenKind(context.tokenId) == kMarvoCspTokenClass) {
        manager->importKeyPair(data_, context.tokenId, ProviderType::MarvoCsp, context.overwrite);
    } else {
        manager->importKeyPairDefault(data_, context.tokenId, context.overwrite);
    }
}

ImportStatus ObjectImportManagerImpl::run() {
    try {
        // The steps use OpenSSL and the module: no run once the backend is stopping.
        const detail::GuardedCall call;
        ImportStatus status = ImportStatus::Done;
        // A step that throws stays current, so the next run repeats it.
        while (step_ && status == ImportStatus::Done) step_ = step_->run(context_, status);
        // Another status returns with step_ still set; Done with step_ empty means the chain has
        // ended.
        return status;
    } catch (...) {
        exceptionConverter();
    }
}

}  // namespace Backend
